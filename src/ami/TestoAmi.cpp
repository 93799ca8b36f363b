/*
 * Finds fields in the PBX's messages and tells which messages hold a handled marker, working on
 * the received bytes where it can and decoding them to text only when asked. Estrai and haRiga
 * share one search for byte and text views alike, which accepts a key only at the start of a line.
 * E_Un_Avento_Da_Gestire walks the line starts itself and leaves the test of each to eMarcatore.
 * The byte views handed back point into the caller's message, so they must not outlive it.
 */
#include "ami/TestoAmi.h"

#include "shell/Cp1252.h"

#include <array>
#include <cstring>

namespace {

template <typename View> qsizetype trovaInizioRiga(View testo, View chiave) {
    // indexOf finds an empty key at once, which would pass for a match at the start of the text.
    if (chiave.isEmpty())
        return -1;
    qsizetype from = 0;
    while (true) {
        const qsizetype pos = testo.indexOf(chiave, from);
        if (pos < 0)
            return -1;
        // After a line end: LF, or CR alone (the key's first byte is no LF).
        if (pos == 0 || testo[pos - 1] == '\n' || testo[pos - 1] == '\r')
            return pos;
        // A hit inside a line is skipped: searching "Channel: " in "DestChannel: x", LF, "Channel:
        // y" rejects the hit at 4, preceded by "t", and takes the one on the second line.
        from = pos + 1;
    }
}

// Cuts at the line end, then trims spaces but not tabs. Both trims stop where they meet, so a
// value of spaces alone gives an empty view and never runs into the next line.
template <typename View> View valoreDopoRiga(View testo, qsizetype inizio) {
    qsizetype fine = inizio;
    const qsizetype n = testo.size();
    while (fine < n && testo[fine] != '\r' && testo[fine] != '\n')
        ++fine;
    qsizetype a = inizio;
    while (a < fine && testo[a] == ' ')
        ++a;
    while (fine > a && testo[fine - 1] == ' ')
        --fine;
    return testo.sliced(a, fine - a);
}

// The handled markers: the event names after "Event: ", the messages after "Message: ".
constexpr QByteArrayView kEvento("Event: ");
constexpr QByteArrayView kMessaggio("Message: ");
// These are compared as prefixes, so "Dial" also lets "DialBegin" through, and a match does not
// prove the exact event name.
constexpr std::array<QByteArrayView, 9> kEventi = {
    QByteArrayView("Newchannel"), QByteArrayView("Newcallerid"),      QByteArrayView("Newstate"),
    QByteArrayView("Link"),       QByteArrayView("OriginateFailure"), QByteArrayView("Dial"),
    QByteArrayView("PeerEntry"),  QByteArrayView("PeerlistComplete"), QByteArrayView("Hangup"),
};
constexpr std::array<QByteArrayView, 2> kMessaggi = {
    QByteArrayView("Authentication accepted"),
    QByteArrayView("Originate"),
};

bool iniziaCon(QByteArrayView riga, QByteArrayView prefisso) {
    // The length test has to come first, since it keeps memcmp inside a short last line.
    return riga.size() >= prefisso.size() &&
           std::memcmp(riga.data(), prefisso.data(), static_cast<size_t>(prefisso.size())) == 0;
}

template <std::size_t N>
bool iniziaConUno(QByteArrayView resto, const std::array<QByteArrayView, N>& nomi) {
    for (const QByteArrayView& nome : nomi) {
        if (iniziaCon(resto, nome))
            return true;
    }
    return false;
}

} // namespace

QString TestoAmi::Estrai(QStringView cosa, QStringView daDove) {
    const qsizetype pos = trovaInizioRiga(daDove, cosa);
    if (pos < 0)
        return {};
    return valoreDopoRiga(daDove, pos + cosa.size()).toString();
}

QByteArrayView TestoAmi::Estrai(QByteArrayView cosa, QByteArrayView daDove) {
    const qsizetype pos = trovaInizioRiga(daDove, cosa);
    if (pos < 0)
        return {};
    return valoreDopoRiga(daDove, pos + cosa.size());
}

QByteArrayView TestoAmi::valoreDopo(QByteArrayView testo, qsizetype inizio) {
    return valoreDopoRiga(testo, inizio);
}

bool TestoAmi::contiene(QByteArrayView testo, QByteArrayView cosa) {
    if (cosa.isEmpty())
        return true;
    const qsizetype k = cosa.size();
    if (testo.size() < k)
        return false;
    // The texts are short (a channel name, one message): the candidates are the places of the
    // first byte, and each is checked on the spot.
    const char* p = testo.data();
    // One past the last place where a match can start: 10 bytes searched for 3 give starts 0 to 7,
    // so the end is 8. This also keeps the comparison below within the text.
    const char* const fine = testo.data() + (testo.size() - k) + 1;
    const char primo = cosa.front();
    while (p < fine) {
        p = static_cast<const char*>(std::memchr(p, primo, static_cast<size_t>(fine - p)));
        if (!p)
            return false;
        // The first byte is already known to match; for a one-byte search nothing is left to
        // compare and the hit stands.
        if (std::memcmp(p + 1, cosa.data() + 1, static_cast<size_t>(k - 1)) == 0)
            return true;
        ++p;
    }
    return false;
}

bool TestoAmi::haRiga(QByteArrayView testo, QByteArrayView prefisso) {
    return trovaInizioRiga(testo, prefisso) >= 0;
}

bool TestoAmi::haRiga(QStringView testo, QStringView prefisso) {
    return trovaInizioRiga(testo, prefisso) >= 0;
}

bool TestoAmi::eMarcatore(QByteArrayView riga) {
    if (riga.isEmpty())
        return false;
    // The first byte rules out other lines before any longer comparison; case matters.
    if (riga.front() == 'E')
        return iniziaCon(riga, kEvento) && iniziaConUno(riga.sliced(kEvento.size()), kEventi);
    if (riga.front() == 'M')
        return iniziaCon(riga, kMessaggio) &&
               iniziaConUno(riga.sliced(kMessaggio.size()), kMessaggi);
    return false;
}

bool TestoAmi::E_Un_Avento_Da_Gestire(QByteArrayView messaggio) {
    // One pass over the line starts (after CR LF, LF or CR).
    qsizetype inizio = 0;
    const qsizetype n = messaggio.size();
    while (inizio < n) {
        const QByteArrayView riga = messaggio.sliced(inizio);
        if (eMarcatore(riga))
            return true;
        qsizetype fine = 0;
        while (fine < riga.size() && riga[fine] != '\n' && riga[fine] != '\r')
            ++fine;
        // The last line has no line end and has already been tested, so nothing remains.
        if (fine == riga.size())
            break;
        if (riga[fine] == '\r' && fine + 1 < riga.size() && riga[fine + 1] == '\n')
            ++fine;
        // `fine` counts from the line's own start and stands on its last end byte: in "A", CR, LF,
        // "B" it moves from 1 to 2, and the next line starts at 3.
        inizio += fine + 1;
    }
    return false;
}

// Drops control characters and the Unicode line and paragraph separators, so a value cannot break
// out of its line in an action: "20", CR, LF, "X: y" becomes "20X: y".
QString TestoAmi::valoreAzione(const QString& valore) {
    QString out;
    out.reserve(valore.size());
    for (const QChar c : valore) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029)
            continue;
        out.append(c);
    }
    return out;
}

bool TestoAmi::soloAscii(QByteArrayView bytes) {
    // ORing the bytes together leaves the top bit set if a single byte has it, so one comparison
    // at the end is enough; no bytes at all count as ASCII.
    unsigned char o = 0;
    for (const char c : bytes)
        o |= static_cast<unsigned char>(c);
    return o < 0x80;
}

QString TestoAmi::decodifica(QByteArrayView bytes) {
    // Plain ASCII is by far the usual case: decode it directly.
    if (soloAscii(bytes))
        return QString::fromLatin1(bytes);
    return Cp1252::decode(bytes.toByteArray());
}

void TestoAmi::assegna(QString& testo, QByteArrayView bytes) {
    if (!soloAscii(bytes)) {
        testo = decodifica(bytes);
        return;
    }
    // An unchanged value returns before anything is written, so a text shared with other holders
    // stays shared.
    if (testo.size() == bytes.size() && testo == QLatin1StringView(bytes))
        return;
    // Plain ASCII is written over the text's own memory when nobody else shares it and it is
    // large enough (resize() keeps the capacity), so a changing value costs no allocation.
    if (bytes.isEmpty()) {
        // Gives an empty value the same form as decodifica does.
        testo = QString::fromLatin1(bytes);
        return;
    }
    testo.resize(bytes.size());
    // Non-const access detaches a shared text, so its other holders keep the old value.
    QChar* d = testo.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        d[i] = QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes[i])));
}
