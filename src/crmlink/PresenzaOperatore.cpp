/*
 * Builds the operator's presence line, broadcasts and traces it, and tells PQ71 the operator's
 * name. `invia` first fills the gaps in the shared AppState, so a made-up name or a fetched
 * extension stays there for later calls. Name and extension pass through `senzaACapo` before they
 * are sent, since a CR or LF inside them would split the one-line message.
 */
#include "crmlink/PresenzaOperatore.h"

#include "crmlink/CollegamentoComandi.h"
#include "crmlink/ComandoUdp.h"
#include "shell/AppState.h"
#include "shell/Cp1252.h"
#include "shell/VersioneProgramma.h"

#include <QHostInfo>
#include <QNetworkInterface>
#include <QTime>

namespace {
QString senzaACapo(QString s) {
    s.remove(QLatin1Char('\r'));
    s.remove(QLatin1Char('\n'));
    return s;
}
} // namespace

void PresenzaOperatore::invia(const QString& azione) {
    if (azione == QLatin1String("login"))
        login_ = true;
    if (s_.DescrizioneUtente.isEmpty()) {
        s_.DescrizioneUtente = QStringLiteral("IP=") + (indirizzo ? indirizzo() : QString()) +
                               QStringLiteral(" PC=") + (nomeHost ? nomeHost() : QString());
        FattiDireChiSono(s_.DescrizioneUtente);
    }
    const QString identita = senzaACapo(s_.UtenteAttuale + QLatin1Char(' ') + s_.DescrizioneUtente);
    // `utenteIax` may be unset or give nothing: the extension then stays empty and is looked for
    // again at the next call.
    if (s_.InternoLocale.isEmpty() && utenteIax)
        s_.InternoLocale = utenteIax();
    s_.InternoLocale = senzaACapo(s_.InternoLocale);
    const QString interno = s_.internoProprio();
    const QString msg = ComandoUdp::MsgVersione(
        interno, identita, azione, s_.clock->now().time().toString(QStringLiteral("hh:mm:ss")),
        VersioneProgramma::testo());
    link_.AvvisaBroadCast(msg);
    link_.minimess(QStringLiteral("--> ") + msg.chopped(2));
}

void PresenzaOperatore::FattiDireChiSono(const QString& NomeUtente) {
    link_.inviaAPq71(
        Cp1252::encode(QStringLiteral("WHOI:") + senzaACapo(NomeUtente) + QStringLiteral("\r\n")));
}

QString PresenzaOperatore::indirizzoPostazione() {
    // With several network interfaces the first match in Qt's list wins.
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a.toString();
    return QStringLiteral("127.0.0.1");
}

QString PresenzaOperatore::nomeHostPostazione() {
    return QHostInfo::localHostName();
}
