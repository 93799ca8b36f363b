/*
 * Works out the ready screen's texts from a snapshot of the engine and line state, with no widget
 * involved. The engine switch fills the detail labels and decides whether the station is
 * registered; label 0 follows from that, and a connected line then overwrites part of the result.
 * The two early returns leave the number display and the message line empty.
 */
#include "phonewindow/SchermoPronto.h"

SchermoPronto SchermoPronto::calcola(const StatoPronto& s) {
    SchermoPronto r;
    const QString chi = QStringLiteral(" [") + s.UtenteAttuale + QStringLiteral("] ") +
                        s.DescrizioneUtente.left(25);
    const QString nonPuoi = QStringLiteral("Non è possibile chiamare o ricevere");
    bool registrato = false;
    switch (s.motore) {
    case StatoPronto::Motore::ActiveX:
        registrato = s.RegisterReply == 18;
        if (registrato) {
            // User 201 with id 7, manual calls barred and none authorised, reads "Interno=201
            // (7,1,0)".
            r.etichette[1] =
                QStringLiteral("Interno=") + s.UserName + QStringLiteral(" (") +
                QString::number(s.IDLumicarta) +
                (s.ChiamataManualeNonPermessa ? QStringLiteral(",1,") : QStringLiteral(",0,")) +
                (s.ChiamataManualeAutorizzata ? QStringLiteral("1") : QStringLiteral("0")) +
                QStringLiteral(")");
            r.etichette[2] = QStringLiteral("RegisterReply    ") + QString::number(s.RegisterReply);
        } else {
            r.etichette[1] = s.UserName + QLatin1Char('@') + s.HostName;
            r.etichette[2] = nonPuoi;
        }
        break;
    case StatoPronto::Motore::Dll:
        registrato = s.DllRegistrato;
        if (registrato) {
            r.etichette[1] = QStringLiteral("Il tuo Interno è ") + s.UserName;
        } else {
            r.etichette[1] = s.UserName + QLatin1Char('@') + s.HostName;
            r.etichette[2] = nonPuoi;
        }
        break;
    case StatoPronto::Motore::Nessuno:
        r.etichette[0] = QStringLiteral("Non Pronto") + chi;
        return r;
    }
    if (!registrato) {
        r.etichette[0] = QStringLiteral("Non registrato") + chi;
        return r;
    }
    r.etichette[0] = QStringLiteral("Pronto") + chi;
    // Reached only when registered. Label 0 loses the user's name and label 1 its extension text,
    // while label 2 keeps what the ActiveX branch wrote.
    if (s.lineaConnessa) {
        r.etichette[0] = QStringLiteral("Connesso ");
        r.dispNum = s.numeroLinea;
        r.dispMex = s.nomeLinea;
        r.etichette[1] = s.nomeLinea;
    }
    return r;
}
