/*
 * Resolves, composes and writes the comma-separated definitions of the speed-dial keys. The
 * constructor fixes the number of keys, and carica and rilegge fill that many entries of the table
 * which definizione reads. The writing methods go straight to the local file and leave the table
 * alone, so a new definition shows only after rilegge or carica.
 */
#include "tools/TastiRapidi.h"

#include "shell/Conv.h"
#include "shell/IniFile.h"

#include <QFile>

#include <cmath>

namespace {

const QString kSezione = QStringLiteral("SpeedButtons");

QString chiave(int indice) {
    return QStringLiteral("Speed") + QString::number(indice);
}

} // namespace

TastiRapidi::TastiRapidi(QString pathPrefLocali, QString pathIni)
    : pathPrefLocali_(std::move(pathPrefLocali)), pathIni_(std::move(pathIni)),
      n_(numeroTasti(pathIni_)) {}

int TastiRapidi::numeroTasti(const QString& pathIni) {
    const double v = Conv::numericValue(
        IniFile::read(pathIni, kSezione, QStringLiteral("NumeroSpeedButtons"), {}));
    const auto n = Conv::roundToLong(v);
    // A value that does not round to a long counts as missing.
    if (!n || *n == 0)
        return kTastiPredefiniti;
    if (*n < 0)
        return 0;
    // The table has kMassimoTasti entries, so this cap keeps the loops over n_ inside it: 250
    // gives 100.
    return std::min<int>(*n, kMassimoTasti);
}

void TastiRapidi::carica() {
    const auto primo = Conv::roundToLong(Conv::numericValue(
        IniFile::read(pathIni_, QStringLiteral("Tapi"), QStringLiteral("PrimoInterno"), {})));
    // Read once for all keys; a file that cannot be opened gives empty text, and each key then
    // falls back to the site-wide definition.
    const QByteArray locale = [this] {
        QFile f(pathPrefLocali_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    for (int i = 0; i < n_; ++i) {
        QString d = IniFile::readFrom(locale, kSezione, chiave(i), {});
        if (d.isEmpty()) {
            d = IniFile::read(pathIni_, kSezione, chiave(i), {});
            // Only a site-wide definition is copied. The built default stays out of the local
            // file, so it follows a later change of PrimoInterno.
            if (!d.isEmpty())
                IniFile::write(pathPrefLocali_, kSezione, chiave(i), d);
            else
                d = predefinito(i, primo.value_or(0));
        }
        tabella_[static_cast<std::size_t>(i)] = d;
    }
}

void TastiRapidi::rilegge() {
    QFile f(pathPrefLocali_);
    const QByteArray locale = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    for (int i = 0; i < n_; ++i)
        tabella_[static_cast<std::size_t>(i)] = IniFile::readFrom(locale, kSezione, chiave(i), {});
}

const QString& TastiRapidi::definizione(int indice) const {
    static const QString vuota;
    // The limit is the table's size, not n_: an index from n_ to 99 gives an entry that was never
    // filled.
    if (indice < 0 || indice >= kMassimoTasti)
        return vuota;
    return tabella_[static_cast<std::size_t>(indice)];
}

QString TastiRapidi::predefinito(int indice, int primoInterno) {
    // Widened before adding, so the sum cannot overflow an int. Key 3 with primoInterno 200 gives
    // "203,Int 203,Int 203,true,".
    const QString n = QString::number(static_cast<qint64>(indice) + primoInterno);
    return n + QStringLiteral(",Int ") + n + QStringLiteral(",Int ") + n + QStringLiteral(",true,");
}

QString TastiRapidi::definizioneSalvata(const QString& numero, const QString& contatto,
                                        const QString& etichetta) {
    // A comma inside a field would shift the fields after it.
    auto campo = [](QString v) { return v.replace(QLatin1Char(','), QLatin1Char(' ')); };
    return campo(numero) + QLatin1Char(',') + campo(contatto) + QLatin1Char(',') +
           campo(etichetta) + QStringLiteral(",true,");
}

QString TastiRapidi::definizioneNumerata(qint64 n) {
    const QString t = QString::number(n);
    return t + QLatin1Char(',') + t + QLatin1Char(',') + t + QStringLiteral(",true,");
}

std::optional<TastiRapidi::Campi> TastiRapidi::campi(const QString& definizione) {
    const QStringList p = definizione.split(QLatin1Char(','));
    // A cleared key, "----,,,false", has four parts and passes, with an empty tip and label.
    if (definizione.isEmpty() || p.size() < 4)
        return std::nullopt;
    return Campi{p.at(0), p.at(1), p.at(2)};
}

bool TastiRapidi::scrivi(int indice, const QString& definizione) const {
    return IniFile::write(pathPrefLocali_, kSezione, chiave(indice), definizione);
}

void TastiRapidi::numeraDa(int indice, qint64 numero) const {
    // With indice 4 and numero 200, key 5 gets 201 and key 6 gets 202.
    for (int k = indice + 1; k < n_; ++k)
        scrivi(k, definizioneNumerata(++numero));
}

int TastiRapidi::TrovaPosizioneInterno(qint64 interno, const QStringList& numeri) {
    for (qsizetype i = 0; i < numeri.size(); ++i) {
        const double v = Conv::numericValue(numeri.at(i));
        if (std::isfinite(v) && v == static_cast<double>(interno))
            return static_cast<int>(i);
    }
    return -1;
}

QString TastiRapidi::nomeEtichetta(const QString& nome, bool* compatto) {
    const QString t = nome.trimmed().toLower();
    // Measured with the inner blanks still in: "Mario Rossi" has 11 characters and sets compatto,
    // though its label "mariorossi" has 10.
    if (compatto)
        *compatto = t.size() > 10;
    QString senzaSpazi = t;
    senzaSpazi.remove(QLatin1Char(' '));
    return senzaSpazi.left(13);
}
