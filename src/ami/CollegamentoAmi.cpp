#include "ami/CollegamentoAmi.h"

#include "ami/AnalizzatoreAmi.h"
#include "ami/MessaggioAmi.h"
#include "ami/MonitorInterni.h"
#include "ami/TestoAmi.h"
#include "shell/AppState.h"
#include "shell/Cp1252.h"
#include "shell/TestoRete.h"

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
    // The waits go on from here: every change the link sees, each phase's time limit, and a
    // short tick for the closing flag.
    connect(this, &CollegamentoAmi::condizione, this, [this] {
        avanza();
        verificaListaPeer();
    });
    scadenza_.setSingleShot(true);
    connect(&scadenza_, &QTimer::timeout, this, &CollegamentoAmi::scaduto);
    scadenzaListaPeer_.setSingleShot(true);
    connect(&scadenzaListaPeer_, &QTimer::timeout, this, [this] { fineListaPeer(true); });
    controllo_.setInterval(20);
    connect(&controllo_, &QTimer::timeout, this, [this] {
        avanza();
        verificaListaPeer();
        if (fase_ == Fase::Ferma && !attesaListaPeer_)
            controllo_.stop();
    });
}

bool CollegamentoAmi::socketConnesso() const {
    return ws_->state() == QAbstractSocket::ConnectedState;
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

void CollegamentoAmi::avviaFase(Fase f, int ms) {
    fase_ = f;
    scadenza_.start(ms);
    if (!controllo_.isActive())
        controllo_.start();
}

void CollegamentoAmi::fine(bool autenticato) {
    fase_ = Fase::Ferma;
    scadenza_.stop();
    if (autenticato) {
        emit settaTasti();
        emit presenza(QStringLiteral("login"));
    }
    emit connessioneFinita(autenticato);
    if (autenticato && listaPeerDopoLogin_) {
        listaPeerDopoLogin_ = false;
        InviaRichiestaListaPeers();
    }
    if (!autenticato)
        listaPeerDopoLogin_ = false;
}

void CollegamentoAmi::cmdConnetti_Click() {
    // A connect whose login is under way is left to finish; so is a disconnect.
    if (fase_ != Fase::Ferma)
        return;
    if (socketConnesso()) {
        emit mess(QStringLiteral("mi disconnetto"));
        FlagAutenticato = false;
        ws_->disconnectFromHost();
        fase_ = Fase::Chiusura;
        if (ws_->state() == QAbstractSocket::UnconnectedState)
            avanza();
        else
            avviaFase(Fase::Chiusura, tempi.chiusuraMs);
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

    // Connecting: a new connect only from a closed socket; one still under way is waited for.
    if (ws_->state() == QAbstractSocket::UnconnectedState) {
        emit mess(QStringLiteral("tento la connessione"));
        svuota();
        framer_.azzera();
        FlagConnesso = false;
        banner_.clear();
        VersioneManager.clear();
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
        avviaFase(Fase::Connessione, tempi.connessioneMs);
        ws_->connectToHost(host, porta);
    } else {
        avviaFase(Fase::Connessione, tempi.connessioneMs);
    }
    avanza();
}

void CollegamentoAmi::avanza() {
    if (fase_ == Fase::Ferma)
        return;
    if (state_.InChiusura) {
        // The program is closing: every wait ends without a word.
        fase_ = Fase::Ferma;
        scadenza_.stop();
        emit connessioneFinita(false);
        return;
    }
    switch (fase_) {
    case Fase::Ferma:
        return;
    case Fase::Chiusura:
        if (ws_->state() != QAbstractSocket::UnconnectedState)
            return;
        emit mess(QStringLiteral("Disconnessione OK"));
        emit trayConnesso(false, QString());
        emit presenza(QStringLiteral("logout"));
        fine(false);
        return;
    case Fase::Connessione:
        if (socketConnesso()) {
            avviaFase(Fase::Banner, tempi.bannerMs);
            avanza();
        } else if (erroreConnessione_ && ws_->state() == QAbstractSocket::UnconnectedState) {
            emit mess(QStringLiteral("Non Connesso"));
            fine(false);
        }
        return;
    case Fase::Banner:
        if (FlagConnesso && socketConnesso()) {
            emit mess(QStringLiteral("Connessione OK"));
            FlagAutenticato = Autenticato();
            if (FlagAutenticato) {
                fine(true);
                return;
            }
            avviaFase(Fase::Login, tempi.loginMs);
            avanza();
        } else if (!socketConnesso()) {
            emit mess(QStringLiteral("Timeout Connessione"));
            emit mess(QStringLiteral("Non Connesso"));
            fine(false);
        }
        return;
    case Fase::Login:
        if (FlagAutenticato) {
            fine(true);
        } else if (LoginRifiutato) {
            emit mess(QStringLiteral("Autenticazione rifiutata"));
            fine(false);
        } else if (!socketConnesso()) {
            emit mess(QStringLiteral("Non Connesso"));
            fine(false);
        }
        return;
    }
}

void CollegamentoAmi::scaduto() {
    switch (fase_) {
    case Fase::Ferma:
        return;
    case Fase::Chiusura:
        emit mess(QStringLiteral("Timeout in chiusura socket ws"));
        ws_->abort();
        if (fase_ == Fase::Chiusura)
            avanza();
        return;
    case Fase::Connessione:
    case Fase::Banner:
        emit mess(QStringLiteral("Timeout Connessione"));
        emit mess(QStringLiteral("Non Connesso"));
        fine(false);
        return;
    case Fase::Login:
        emit mess(QStringLiteral("Timeout in autentificazione"));
        fine(false);
        return;
    }
}

void CollegamentoAmi::InviaRichiestaListaPeers() {
    if (!state_.ConnettiMonitorAsterisk || state_.IDLumicarta == 190) {
        if (monitor_)
            monitor_->impostaIntervalloAggiornamento(state_.TimerDB);
        return;
    }
    if (!FlagAutenticato || !socketConnesso()) {
        // Before the login is accepted the PBX would refuse the actions: they follow it.
        if (fase_ == Fase::Connessione || fase_ == Fase::Banner || fase_ == Fase::Login)
            listaPeerDopoLogin_ = true;
        return;
    }
    // A list already asked for is still coming: its IAX request follows it.
    if (attesaListaPeer_)
        return;
    Out(QStringLiteral("Action: Sippeers\r\n\r\n"));
    attesaListaPeer_ = true;
    scadenzaListaPeer_.start(tempi.listaPeerMs);
    if (!controllo_.isActive())
        controllo_.start();
    verificaListaPeer();
}

void CollegamentoAmi::verificaListaPeer() {
    if (!attesaListaPeer_)
        return;
    if (state_.InChiusura) {
        fineListaPeer(false);
        return;
    }
    // A dropped link ends the wait at once; its IAX request would go nowhere.
    if (!socketConnesso() || !FlagAutenticato) {
        fineListaPeer(false);
        return;
    }
    if (analizzatore_.UltimoEvento == QLatin1String("PeerlistComplete") && !inElaborazione_)
        fineListaPeer(true);
}

void CollegamentoAmi::fineListaPeer(bool inviaIax) {
    if (!attesaListaPeer_)
        return;
    attesaListaPeer_ = false;
    scadenzaListaPeer_.stop();
    if (inviaIax)
        Out(QStringLiteral("Action: IAXPeers\r\n\r\n"));
}

void CollegamentoAmi::tickRiconnessione() {
    if (!state_.ConnettiMonitorAsterisk || state_.InChiusura || riconnessioneInCorso_)
        return;
    if (socketConnesso() && FlagAutenticato) {
        attesaRiconnessioneMs_ = 0;
        return;
    }
    // A connect under way (a dial's, the button's) is left to finish.
    if (fase_ != Fase::Ferma)
        return;
    if (ultimoTentativo_.isValid() && ultimoTentativo_.elapsed() < attesaRiconnessioneMs_)
        return;
    riconnessioneInCorso_ = true;
    ++tentativiRiconnessione;
    emit testoStato(QStringLiteral("Tento la conn. al Monitor"));
    ws_->abort();
    FlagAutenticato = false;
    auto* const collegamento = new QMetaObject::Connection;
    *collegamento = connect(this, &CollegamentoAmi::connessioneFinita, this,
                            [this, collegamento](bool autenticato) {
                                disconnect(*collegamento);
                                delete collegamento;
                                dopoRiconnessione(autenticato);
                            });
    cmdConnetti_Click();
    if (fase_ == Fase::Ferma && riconnessioneInCorso_) {
        // Nothing was started (cannot happen from a closed socket, but never leave the tick
        // blocked).
        disconnect(*collegamento);
        delete collegamento;
        dopoRiconnessione(false);
    }
}

void CollegamentoAmi::dopoRiconnessione(bool autenticato) {
    if (autenticato && socketConnesso() && !state_.InChiusura)
        InviaRichiestaListaPeers();
    if (autenticato && socketConnesso()) {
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
    const bool inCorso = fase_ != Fase::Ferma;
    fase_ = Fase::Ferma;
    scadenza_.stop();
    listaPeerDopoLogin_ = false;
    fineListaPeer(false);
    ws_->abort();
    FlagAutenticato = false;
    FlagConnesso = false;
    attesaRiconnessioneMs_ = 0;
    if (eraCollegato)
        emit mess(QStringLiteral("Connessione con il server Asterisk chiusa"));
    emit trayConnesso(false, QString());
    emit settaTasti();
    if (inCorso)
        emit connessioneFinita(false);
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
                // The traffic as the framer will read it: its lines, no other control bytes.
                QByteArray righe;
                TestoRete::appendiRighe(righe, dati);
                const QString testo = Cp1252::decode(righe);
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

bool CollegamentoAmi::dialettoSeguito(const QString& versione) {
    if (versione.isEmpty())
        return true;
    const QStringList parti = versione.split(QLatin1Char('.'));
    bool ok = false;
    const int maggiore = parti.value(0).toInt(&ok);
    if (!ok)
        return true;
    return maggiore < 1 || (maggiore == 1 && parti.value(1).toInt() == 0);
}

void CollegamentoAmi::gestisci(const AmiFramer::Vista& p) {
    switch (p.tipo) {
    case AmiFramer::Tipo::Banner: {
        FlagConnesso = true;
        banner_ = QString::fromLatin1(p.testo).trimmed();
        const qsizetype barra = banner_.indexOf(QLatin1Char('/'));
        VersioneManager = barra >= 0 ? banner_.mid(barra + 1).trimmed() : QString();
        emit condizione();
        return;
    }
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
        if (!dialettoSeguito(VersioneManager))
            emit dialettoNonSeguito(banner_);
        emit condizione();
    } else if (m.haRiga("Response: Error") && m.haRiga("Message: Authentication failed")) {
        LoginRifiutato = true;
        emit loginRifiutato();
        emit condizione();
    }
    analizzatore_.AnalizzaMessaggio(m);
    if (osservatore)
        osservatore(m);
}
