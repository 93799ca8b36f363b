#include "ami/CollegamentoAmi.h"

#include "ami/AnalizzatoreAmi.h"
#include "ami/MessaggioAmi.h"
#include "ami/MonitorInterni.h"
#include "ami/TestoAmi.h"
#include "shell/AppState.h"
#include "shell/Cp1252.h"

#include <QEventLoop>
#include <QMetaMethod>
#include <QTimer>

namespace {
// The socket's own buffer and each read from it: a flood of events is taken from the kernel
// in pieces of this size, each handled before the next is read.
constexpr qint64 kLetturaMassima = 64 * 1024;
const QString kTooltipConnesso = QStringLiteral("Server Asterisk CONNESSO");
} // namespace

CollegamentoAmi::CollegamentoAmi(AppState& state, AnalizzatoreAmi& analizzatore,
                                 MonitorInterni* monitor, QObject* parent)
    : QObject(parent), state_(state), analizzatore_(analizzatore), monitor_(monitor),
      ws_(new QTcpSocket(this)) {
    // Without a limit Qt would pull megabytes at a time into its buffer during a flood, in one
    // go of the event loop. With it, Qt stops reading from the kernel while its buffer is full
    // and resumes once elabora() has read from it (the PBX waits in TCP flow control).
    ws_->setReadBufferSize(kLetturaMassima);
    connect(ws_, &QTcpSocket::readyRead, this, &CollegamentoAmi::elabora);
    connect(ws_, &QTcpSocket::disconnected, this, &CollegamentoAmi::chiuso);
    connect(ws_, &QTcpSocket::stateChanged, this, &CollegamentoAmi::condizione);
    connect(ws_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        erroreConnessione_ = true;
        emit mess(QStringLiteral("Errore socket ws: ") + ws_->errorString());
        if (ws_->state() == QAbstractSocket::UnconnectedState)
            chiuso();
        emit condizione();
    });
}

bool CollegamentoAmi::socketConnesso() const {
    return ws_->state() == QAbstractSocket::ConnectedState;
}

CollegamentoAmi::Esito CollegamentoAmi::attendi(int ms, const std::function<bool()>& fatto) {
    QElapsedTimer t;
    t.start();
    while (true) {
        if (state_.InChiusura)
            return Esito::Chiusura;
        if (fatto())
            return Esito::Fatto;
        const qint64 resta = ms - t.elapsed();
        if (resta < 0)
            return Esito::Scaduto;
        QEventLoop loop;
        QTimer passo;
        passo.setSingleShot(true);
        connect(&passo, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(this, &CollegamentoAmi::condizione, &loop, &QEventLoop::quit);
        // Short steps: the closing flag and the deadline are checked at least every 10 ms.
        passo.start(static_cast<int>(std::min<qint64>(10, resta + 1)));
        loop.exec();
    }
}

void CollegamentoAmi::Attesa(double secondi) {
    if (secondi < 0)
        return;
    attendi(static_cast<int>(secondi * 1000.0), [] { return false; });
}

void CollegamentoAmi::send(const QString& cosa) {
    if (!socketConnesso())
        return;
    ws_->write(Cp1252::encode(cosa));
    ws_->flush();
}

void CollegamentoAmi::Out(const QString& cosa) {
    // The debug log masks the secret of a login.
    state_.debugLog.Debugga(cosa);
    send(cosa);
}

bool CollegamentoAmi::Autenticato() {
    if (FlagAutenticato)
        return true;
    const PannelloManager& p = state_.pannello;
    QString login = QStringLiteral("Action: login\r\n");
    const QString maschera =
        !state_.MaskEventManager.isEmpty() ? state_.MaskEventManager : state_.MaskEventUser;
    if (!maschera.isEmpty())
        login += TestoAmi::valoreAzione(maschera) + QStringLiteral("\r\n");
    login +=
        QStringLiteral("Username: ") + TestoAmi::valoreAzione(p.TxtLogin) + QStringLiteral("\r\n");
    login += QStringLiteral("Secret: ") + TestoAmi::valoreAzione(p.TxtSecret) +
             QStringLiteral("\r\n\r\n");
    LoginRifiutato = false;
    Out(login);
    return false;
}

bool CollegamentoAmi::Connetti() {
    if (ws_->state() == QAbstractSocket::UnconnectedState) {
        emit mess(QStringLiteral("tento la connessione"));
        svuota();
        framer_.azzera();
        FlagConnesso = false;
        erroreConnessione_ = false;
        const PannelloManager& p = state_.pannello;
        QString host = p.wsRemoteHost.isEmpty() ? p.TxtServer : p.wsRemoteHost;
        quint16 porta = static_cast<quint16>(p.wsRemotePort);
        if (p.wsRemoteHost.isEmpty()) {
            bool ok = false;
            const uint n = p.TxtPorta.toUInt(&ok);
            if (ok && n > 0 && n < 65536)
                porta = static_cast<quint16>(n);
        }
        ws_->connectToHost(host, porta);
    }
    Esito e = attendi(tempi.connessioneMs, [this] {
        return socketConnesso() ||
               (erroreConnessione_ && ws_->state() == QAbstractSocket::UnconnectedState);
    });
    if (e == Esito::Chiusura)
        return false;
    if (!socketConnesso()) {
        if (e == Esito::Scaduto)
            emit mess(QStringLiteral("Timeout Connessione"));
        return false;
    }
    e = attendi(tempi.bannerMs, [this] { return FlagConnesso || !socketConnesso(); });
    if (e == Esito::Chiusura)
        return false;
    if (FlagConnesso && socketConnesso()) {
        emit mess(QStringLiteral("Connessione OK"));
        return true;
    }
    emit mess(QStringLiteral("Timeout Connessione"));
    return false;
}

void CollegamentoAmi::cmdConnetti_Click() {
    if (socketConnesso()) {
        emit mess(QStringLiteral("mi disconnetto"));
        ws_->disconnectFromHost();
        FlagAutenticato = false;
        const Esito e = attendi(
            tempi.chiusuraMs, [this] { return ws_->state() == QAbstractSocket::UnconnectedState; });
        if (e == Esito::Fatto) {
            emit mess(QStringLiteral("Disconnessione OK"));
        } else {
            emit mess(QStringLiteral("Timeout in chiusura socket ws"));
            ws_->abort();
        }
        emit trayConnesso(false, QString());
        emit presenza(QStringLiteral("logout"));
        return;
    }

    QString& interno = state_.pannello.TxtInterno;
    if (state_.UsaTelefonoInterno) {
        interno = interno.toUpper().replace(QLatin1String("SIP"), QLatin1String("IAX"));
    } else if (interno.contains(QLatin1String("3003"))) {
        interno = interno.toUpper().replace(QLatin1String("IAX2"), QLatin1String("SIP"));
    }
    state_.InternoLocale = QString(interno)
                               .remove(QLatin1String("SIP/"), Qt::CaseSensitive)
                               .remove(QLatin1String("IAX/"), Qt::CaseSensitive);

    if (!Connetti()) {
        emit mess(QStringLiteral("Non Connesso"));
        return;
    }
    FlagAutenticato = Autenticato();
    const Esito e = attendi(
        tempi.loginMs, [this] { return FlagAutenticato || LoginRifiutato || !socketConnesso(); });
    if (e == Esito::Chiusura)
        return;
    if (!FlagAutenticato) {
        if (LoginRifiutato)
            emit mess(QStringLiteral("Autenticazione rifiutata"));
        else if (!socketConnesso())
            emit mess(QStringLiteral("Non Connesso"));
        else
            emit mess(QStringLiteral("Timeout in autentificazione"));
        return;
    }
    emit settaTasti();
    emit presenza(QStringLiteral("login"));
}

void CollegamentoAmi::InviaRichiestaListaPeers() {
    if (!state_.ConnettiMonitorAsterisk || state_.IDLumicarta == 190) {
        if (monitor_)
            monitor_->impostaIntervalloAggiornamento(state_.TimerDB);
        return;
    }
    Out(QStringLiteral("Action: Sippeers\r\n\r\n"));
    const Esito e = attendi(tempi.listaPeerMs, [this] {
        return analizzatore_.UltimoEvento == QLatin1String("PeerlistComplete") && !inElaborazione_;
    });
    if (e == Esito::Chiusura)
        return;
    Out(QStringLiteral("Action: IAXPeers\r\n\r\n"));
}

void CollegamentoAmi::tickRiconnessione() {
    if (!state_.ConnettiMonitorAsterisk || state_.InChiusura || riconnessioneInCorso_)
        return;
    if (socketConnesso() && FlagAutenticato) {
        attesaRiconnessioneMs_ = 0;
        return;
    }
    if (ultimoTentativo_.isValid() && ultimoTentativo_.elapsed() < attesaRiconnessioneMs_)
        return;
    riconnessioneInCorso_ = true;
    ++tentativiRiconnessione;
    emit testoStato(QStringLiteral("Tento la conn. al Monitor"));
    ws_->abort();
    FlagAutenticato = false;
    cmdConnetti_Click();
    if (socketConnesso() && !state_.InChiusura)
        InviaRichiestaListaPeers();
    if (socketConnesso() && FlagAutenticato) {
        attesaRiconnessioneMs_ = 0;
    } else {
        attesaRiconnessioneMs_ = attesaRiconnessioneMs_ == 0 ? tempi.riconnessioneMinMs
                                                             : std::min(attesaRiconnessioneMs_ * 2,
                                                                        tempi.riconnessioneMaxMs);
    }
    ultimoTentativo_.start();
    riconnessioneInCorso_ = false;
}

void CollegamentoAmi::chiudi() {
    const bool eraCollegato = socketConnesso() || FlagConnesso || FlagAutenticato;
    ws_->abort();
    FlagAutenticato = false;
    FlagConnesso = false;
    attesaRiconnessioneMs_ = 0;
    if (eraCollegato)
        emit mess(QStringLiteral("Connessione con il server Asterisk chiusa"));
    emit trayConnesso(false, QString());
    emit settaTasti();
}

void CollegamentoAmi::chiuso() {
    // What the PBX sent before closing is still handled, in order.
    elabora();
    const bool eraCollegato = FlagConnesso || FlagAutenticato;
    FlagAutenticato = false;
    FlagConnesso = false;
    if (eraCollegato)
        emit mess(QStringLiteral("Connessione con il server Asterisk chiusa"));
    emit trayConnesso(false, QString());
    emit settaTasti();
    emit condizione();
}

void CollegamentoAmi::svuota() {
    if (inElaborazione_)
        return;
    inElaborazione_ = true;
    for (AmiFramer::Vista p = framer_.prossimaVista(); p.tipo != AmiFramer::Tipo::Nessuno;
         p = framer_.prossimaVista())
        gestisci(p);
    inElaborazione_ = false;
}

void CollegamentoAmi::elabora() {
    // A nested call (an event handled further up pumps events) leaves the work to the outer
    // one, which goes on reading after the message in hand: order is kept, nothing dropped.
    if (inElaborazione_)
        return;
    inElaborazione_ = true;
    continuazione_ = false;
    QElapsedTimer fetta;
    fetta.start();
    bool resta = false;
    static const QMetaMethod segnaleRicevuto = QMetaMethod::fromSignal(&CollegamentoAmi::ricevuto);
    while (!state_.InChiusura) {
        // The framer takes another read only when it has no whole message to hand out, so it
        // never holds more than one read and a partial message.
        const AmiFramer::Vista p = framer_.prossimaVista();
        if (p.tipo == AmiFramer::Tipo::Nessuno) {
            if (ws_->bytesAvailable() <= 0)
                break;
            const QByteArray dati = ws_->read(kLetturaMassima);
            if (state_.debugLog.LivelloDebug >= 2 || isSignalConnected(segnaleRicevuto)) {
                const QString testo = Cp1252::decode(dati);
                state_.debugLog.Debugga(testo);
                emit ricevuto(testo);
            }
            framer_.aggiungi(dati);
            continue;
        }
        gestisci(p);
        if (fetta.elapsed() >= tempi.fettaMs) {
            resta = true;
            break;
        }
    }
    inElaborazione_ = false;
    if (resta && !continuazione_) {
        continuazione_ = true;
        QTimer::singleShot(0, this, &CollegamentoAmi::elabora);
    }
    emit condizione();
}

void CollegamentoAmi::gestisci(const AmiFramer::Vista& p) {
    switch (p.tipo) {
    case AmiFramer::Tipo::Banner:
        FlagConnesso = true;
        emit condizione();
        return;
    case AmiFramer::Tipo::TroppoGrande:
        ++messaggiScartati;
        emit mess(QStringLiteral("Messaggio AMI troppo lungo scartato (%1 byte)").arg(p.scartati));
        return;
    case AmiFramer::Tipo::Nessuno:
        return;
    case AmiFramer::Tipo::Messaggio:
        break;
    }
    const MessaggioAmi m(p.testo);
    if (m.haRiga("Response: Success") && m.haRiga("Message: Authentication accepted")) {
        emit mess(QStringLiteral("Autenticazione OK"));
        FlagAutenticato = true;
        LoginRifiutato = false;
        emit trayConnesso(true, kTooltipConnesso);
        emit condizione();
    } else if (m.haRiga("Response: Error") && m.haRiga("Message: Authentication failed")) {
        LoginRifiutato = true;
        emit loginRifiutato();
        emit condizione();
    }
    analizzatore_.AnalizzaMessaggio(m);
}
