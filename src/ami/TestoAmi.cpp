#include "ami/TestoAmi.h"

#include "shell/Cp1252.h"

#include <array>

namespace {

template <typename View> qsizetype trovaInizioRiga(View testo, View chiave) {
    if (chiave.isEmpty())
        return -1;
    qsizetype from = 0;
    while (true) {
        const qsizetype pos = testo.indexOf(chiave, from);
        if (pos < 0)
            return -1;
        if (pos == 0 || testo[pos - 1] == '\n')
            return pos;
        from = pos + 1;
    }
}

template <typename View> View valoreDopo(View testo, qsizetype inizio) {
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

constexpr std::array<QByteArrayView, 11> kMarcatori = {
    QByteArrayView("Message: Authentication accepted"),
    QByteArrayView("Event: Newchannel"),
    QByteArrayView("Event: Newcallerid"),
    QByteArrayView("Event: Newstate"),
    QByteArrayView("Event: Link"),
    QByteArrayView("Message: Originate"),
    QByteArrayView("Event: OriginateFailure"),
    QByteArrayView("Event: Dial"),
    QByteArrayView("Event: PeerEntry"),
    QByteArrayView("Event: PeerlistComplete"),
    QByteArrayView("Event: Hangup"),
};

bool iniziaCon(QByteArrayView riga, QByteArrayView prefisso) {
    return riga.size() >= prefisso.size() && riga.first(prefisso.size()) == prefisso;
}

} // namespace

QString TestoAmi::Estrai(QStringView cosa, QStringView daDove) {
    const qsizetype pos = trovaInizioRiga(daDove, cosa);
    if (pos < 0)
        return {};
    return valoreDopo(daDove, pos + cosa.size()).toString();
}

QByteArrayView TestoAmi::Estrai(QByteArrayView cosa, QByteArrayView daDove) {
    const qsizetype pos = trovaInizioRiga(daDove, cosa);
    if (pos < 0)
        return {};
    return valoreDopo(daDove, pos + cosa.size());
}

bool TestoAmi::haRiga(QByteArrayView testo, QByteArrayView prefisso) {
    return trovaInizioRiga(testo, prefisso) >= 0;
}

bool TestoAmi::haRiga(QStringView testo, QStringView prefisso) {
    return trovaInizioRiga(testo, prefisso) >= 0;
}

bool TestoAmi::E_Un_Avento_Da_Gestire(QByteArrayView messaggio) {
    // One pass over the line starts; "Event: " and "Message: " lines are the only candidates.
    qsizetype inizio = 0;
    const qsizetype n = messaggio.size();
    while (inizio < n) {
        const QByteArrayView riga = messaggio.sliced(inizio);
        const char c = riga.front();
        if (c == 'E' || c == 'M') {
            for (const QByteArrayView& m : kMarcatori) {
                if (iniziaCon(riga, m))
                    return true;
            }
        }
        const qsizetype lf = riga.indexOf('\n');
        if (lf < 0)
            break;
        inizio += lf + 1;
    }
    return false;
}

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

QString TestoAmi::decodifica(QByteArrayView bytes) {
    // Plain ASCII is by far the usual case: decode it directly.
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return Cp1252::decode(bytes.toByteArray());
    }
    return QString::fromLatin1(bytes);
}
