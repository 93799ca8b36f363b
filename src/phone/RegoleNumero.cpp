/*
 * Cleans, classifies and prefixes phone numbers with plain text rules. PulisciNumero is the base:
 * ValoreNumero reads its result as a number, IsEsterno compares that with the extension threshold,
 * and NormalizzaNumero builds the number to dial from it. The prefixes and the exception list live
 * in AppState, so CaricaEccezioniPrefisso has to run before its exceptions can take effect.
 */
#include "phone/RegoleNumero.h"

#include "shell/AppState.h"
#include "shell/Cp1252.h"

#include <QFile>
#include <QFileInfo>

#include <array>

namespace RegoleNumero {

namespace {
bool isDialChar(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('*') ||
           c == QLatin1Char('#');
}

// True when the leading digits of a cleaned number are worth more than the extension threshold.
bool leadingValueAboveThreshold(const QString& n) {
    // Leading zeros do not count, and more than four digits settle the answer without a conversion
    // that could overflow: "009999" is not above the threshold, "0010000" is.
    qsizetype i = 0;
    while (i < n.size() && n[i] == QLatin1Char('0'))
        ++i;
    qsizetype end = i;
    while (end < n.size() && n[end].isDigit())
        ++end;
    const qsizetype len = end - i;
    if (len > 4)
        return true;
    return len > 0 && n.mid(i, len).toInt() > SogliaInterni;
}
} // namespace

bool NumeroAccettabile(const QString& testo) {
    static const QString ammessi = QStringLiteral("0123456789*#+ -/.()");
    for (QChar c : testo) {
        if (!ammessi.contains(c))
            return false;
    }
    return true;
}

QString PulisciNumero(const QString& numero) {
    QString out;
    out.reserve(numero.size());
    for (QChar c : numero) {
        if (isDialChar(c))
            out += c;
    }
    return out;
}

Currency ValoreNumero(const QString& numero) {
    QString digits = PulisciNumero(numero);
    digits.remove(QLatin1Char('*'));
    digits.remove(QLatin1Char('#'));
    if (digits.isEmpty())
        return Currency();
    // "*12#34" has the value 1234; an overflow becomes the maximum rather than 0, which would look
    // like an extension.
    return Currency::fromDigits(digits).value_or(Currency::max());
}

bool IsEsterno(const QString& numero) {
    return ValoreNumero(numero) > Currency::fromUnits(SogliaInterni);
}

bool IsPrefissoCellulare(const QString& testo) {
    static const std::array<const char*, 30> prefissi = {
        "330", "333", "334", "335", "336", "337", "338", "339", "360", "363",
        "366", "368", "340", "343", "346", "347", "348", "349", "320", "323",
        "328", "329", "380", "383", "388", "389", "390", "391", "392", "393"};
    for (const char* p : prefissi) {
        if (testo == QLatin1String(p))
            return true;
    }
    return false;
}

void CaricaEccezioniPrefisso(AppState& s) {
    QString path = s.percorso(QStringLiteral("Z:\\work\\pq71\\dati\\EccezioniPrefisso.txt"));
    if (!QFileInfo(path).isFile()) {
        path = s.percorso(QStringLiteral("c:\\work\\pq71\\dati\\EccezioniPrefisso.txt"));
        if (!QFileInfo(path).isFile()) {
            s.EccezioniPrefisso.clear();
            return;
        }
    }
    QFile f(path);
    // A file that exists but cannot be opened leaves the list loaded earlier in place.
    if (!f.open(QIODevice::ReadOnly))
        return;
    s.EccezioniPrefisso = Cp1252::decode(f.readAll()).split(QStringLiteral("\r\n"));
}

bool IsEccezionePrefisso(const AppState& s, const QString& numero) {
    for (const QString& e : s.EccezioniPrefisso) {
        // Empty entries, such as the one after a final line break, must be skipped: every number
        // starts with an empty text.
        if (!e.isEmpty() && numero.startsWith(e))
            return true;
    }
    return false;
}

// Two results: `numero` is left cleaned but without prefix, while the returned text carries the
// prefix.
QString NormalizzaNumero(const AppState& s, QString& numero) {
    numero = PulisciNumero(numero);
    if (IsEccezionePrefisso(s, numero))
        return numero;
    QString n = numero;
    if (leadingValueAboveThreshold(numero) && n.left(3) != s.PrefissoCellulari) {
        if (n.startsWith(QLatin1Char('0')))
            n.prepend(s.PrefissoFissi);
        else if (n.startsWith(QLatin1Char('3')))
            n.prepend(s.PrefissoCellulari);
    }
    // Drops surplus leading zeros, at most three: "00006" becomes "006".
    for (int k = 0; k < 3; ++k) {
        if (n.startsWith(QLatin1String("000")))
            n.remove(0, 1);
    }
    // A mobile number after two zeros keeps only one, "00333" becoming "0333", unless the prefix
    // is to be added every time.
    if (!s.AggiungiSemprePrefisso && n.startsWith(QLatin1String("00")) &&
        IsPrefissoCellulare(n.mid(2, 3)))
        n.remove(0, 1);
    return n;
}

QString TogliPrefissi(const QString& x) {
    const QString head = x.left(2);
    if (head == QLatin1String("00") || head == QLatin1String("03") || head == QLatin1String("90") ||
        head == QLatin1String("93"))
        return x.mid(1);
    return x;
}

} // namespace RegoleNumero
