/*
 * Turns received text into commands and builds the operator lines that go out. On the way in,
 * righe gives the lines that leggi takes one at a time; leggi sets the claimed origin aside before
 * it cuts the argument at "|", so that address never turns up among the fields. On the way out,
 * the field values pass through pulisciCampo before they are joined, so a "|" inside a value
 * cannot shift the fields after it.
 */
#include "crmlink/ComandoUdp.h"

#include "shell/TestoRete.h"

namespace {
const QString kSuffissoOrigine = QStringLiteral("|IP=");
} // namespace

QString ComandoUdp::togliSpazi(const QString& s) {
    qsizetype a = 0;
    qsizetype b = s.size();
    while (a < b && s.at(a) == QLatin1Char(' '))
        ++a;
    while (b > a && s.at(b - 1) == QLatin1Char(' '))
        --b;
    return s.mid(a, b - a);
}

// A CR or LF on its own does not cut: "A\r\n\r\nB" gives two lines, "A\nB" stays one.
QStringList ComandoUdp::righe(const QString& testo) {
    QStringList out;
    for (const QString& pezzo : testo.split(QStringLiteral("\r\n"))) {
        if (!pezzo.isEmpty())
            out << pezzo;
    }
    return out;
}

ComandoUdp ComandoUdp::leggi(const QString& riga) {
    ComandoUdp c;
    c.parola = riga.left(5);
    c.riga = riga;
    // The instances' messages and the answers to them carry an operator's name, which is
    // "IP=<address> PC=<host>" while the operator has none: their senders never add the suffix.
    static const QStringList conNome = {QStringLiteral("MESS:"), QStringLiteral("CLID:"),
                                        QStringLiteral("ACKM:"), QStringLiteral("NACK:")};
    if (!conNome.contains(c.parola)) {
        // The first match cuts the line, in upper or lower case; a second suffix stays inside the
        // claimed origin.
        const qsizetype i = riga.indexOf(kSuffissoOrigine, 0, Qt::CaseInsensitive);
        if (i >= 0) {
            c.haOrigineDichiarata = true;
            c.origineDichiarata = togliSpazi(riga.mid(i + kSuffissoOrigine.size()));
            c.riga = togliSpazi(riga.left(i));
        }
    }
    // A line of five characters or fewer gives an empty argument, which still splits into one
    // empty field, so campi.at(0) exists.
    c.argomento = togliSpazi(c.riga.mid(5));
    c.campi = c.argomento.split(QLatin1Char('|'));
    return c;
}

bool ComandoUdp::parolaEsente(const QString& parola) {
    static const QStringList esenti = {QStringLiteral("AGGI:"), QStringLiteral("PING:"),
                                       QStringLiteral("CLID:"), QStringLiteral("MESS:"),
                                       QStringLiteral("ACKM:"), QStringLiteral("NACK:")};
    // The comparison is exact: "ping:" in lower case is not exempt.
    return esenti.contains(parola);
}

QString ComandoUdp::pulisciCampo(const QString& campo) {
    QString s = campo;
    s.replace(QLatin1Char('|'), QChar(0x00A6));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return TestoRete::testo(s);
}

QString ComandoUdp::MsgBroadcast(const QString& tipo, const QString& achi, const QString& dachi,
                                 const QString& dachinome, const QString& Testo,
                                 const QString& DestinazioneRisposta, const QString& IdMsg,
                                 const QString& CallerID, const QString& CallerIDName) {
    const QStringList campi = {achi,  dachi,    dachinome,   Testo, DestinazioneRisposta,
                               IdMsg, CallerID, CallerIDName};
    QStringList puliti;
    for (const QString& c : campi)
        puliti << pulisciCampo(c);
    return tipo + puliti.join(QLatin1Char('|'));
}

QString ComandoUdp::MsgVersione(const QString& interno, const QString& identita,
                                const QString& azione, const QString& ora,
                                const QString& versione) {
    const QString mittente = pulisciCampo(identita) + QLatin1Char('|') +
                             pulisciCampo(azione.isEmpty() ? QStringLiteral("????") : azione) +
                             QLatin1Char('|') + pulisciCampo(ora);
    // The sender-name value already holds its two "|" on purpose: join it unchanged.
    return QStringLiteral("MESS:") + QStringLiteral("vers|") + pulisciCampo(interno) +
           QLatin1Char('|') + mittente + QLatin1Char('|') + pulisciCampo(versione) +
           QStringLiteral("|*|||") + QStringLiteral("\r\n");
}
