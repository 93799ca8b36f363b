#include "crmlink/PresenzaOperatore.h"

#include "crmlink/CollegamentoComandi.h"
#include "crmlink/ComandoUdp.h"
#include "shell/AppState.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTime>

void PresenzaOperatore::invia(const QString& azione) {
    if (azione == QLatin1String("login"))
        login_ = true;
    const QString identita = s_.DescrizioneUtente.isEmpty()
                                 ? s_.UtenteAttuale
                                 : s_.UtenteAttuale + QLatin1Char(' ') + s_.DescrizioneUtente;
    const QString msg = ComandoUdp::MsgVersione(
        s_.InternoLocale.isEmpty() ? s_.IdTileInterno : s_.InternoLocale, identita, azione,
        QTime::currentTime().toString(QStringLiteral("hh:mm:ss")), versione());
    link_.AvvisaBroadCast(msg);
    link_.minimess(msg.trimmed());
}

QString PresenzaOperatore::versione() {
    const QStringList p = QCoreApplication::applicationVersion().split(QLatin1Char('.'));
    return p.size() >= 3 ? p[1] + QLatin1Char('.') + p[2] : QStringLiteral("0.0");
}
