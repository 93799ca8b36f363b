#pragma once

#include "ami/AmiFramer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

class AnalizzatoreAmi;
class MessaggioAmi;
class AppState;
class MonitorInterni;

// The TCP connection to the PBX's manager interface: connect, login, the actions sent, the
// receive path (framing, queue, parser) and the peer-list request. Received messages are
// handled strictly in order; none is dropped because the parser was busy.
//
// Connecting, logging in, disconnecting and the peer list never wait inside the caller: each
// step goes on from the socket's signals, the parser's progress and a time limit, so a
// datagram or a timer that starts one returns at once. A connect whose login is under way is
// left to finish; asking again meanwhile changes nothing.
class CollegamentoAmi : public QObject {
    Q_OBJECT
public:
    CollegamentoAmi(AppState& state, AnalizzatoreAmi& analizzatore,
                    MonitorInterni* monitor = nullptr, QObject* parent = nullptr);

    void setMonitor(MonitorInterni* monitor) { monitor_ = monitor; }

    // Time limits, in milliseconds; tests shorten them.
    struct Tempi {
        int connessioneMs = 5000;
        int bannerMs = 5000;
        int loginMs = 5000;
        int chiusuraMs = 5000;
        int listaPeerMs = 10000;
        // Reconnect back-off: the first retry after a failure waits the minimum, each further
        // failure doubles the wait up to the maximum.
        int riconnessioneMinMs = 1000;
        int riconnessioneMaxMs = 60000;
        // Longest run of message handling before the event loop gets its turn.
        int fettaMs = 8;
    };
    Tempi tempi;

    // The manager login was accepted (cleared when the socket closes).
    bool FlagAutenticato = false;
    // The manager's banner was seen on this connection.
    bool FlagConnesso = false;
    // The last login was refused by the PBX.
    bool LoginRifiutato = false;
    // The manager interface's version, from its banner ("Asterisk Call Manager/1.0": 1.0).
    QString VersioneManager;
    // The manager interface speaks the dialect this program follows: the one of the 1.2 and
    // 1.4 PBXes (version 1.0, Link and Newstate events with State), or an unknown version.
    // Later generations (1.1 and up: Bridge, ChannelState ...) set calls up that it does not see.
    static bool dialettoSeguito(const QString& versione);

    // The parser is working through received messages.
    bool AnalisiInCorso() const { return inElaborazione_; }
    // Received messages are still waiting for a later slice of the parser.
    bool AnalisiInSospeso() const { return inElaborazione_ || continuazione_; }
    bool socketConnesso() const;
    QAbstractSocket::SocketState statoSocket() const { return ws_->state(); }
    AmiFramer& framer() { return framer_; }
    // Bytes received into the socket's buffer and not read by the link yet.
    qint64 inAttesaSulSocket() const { return ws_->bytesAvailable(); }

    // The connect/disconnect action: starts connecting and logging in (or disconnecting) and
    // returns; connessioneFinita tells the outcome. While one is under way it does nothing.
    void cmdConnetti_Click();
    // A connect, login or disconnect started by cmdConnetti_Click has not ended yet.
    bool connessioneInCorso() const { return fase_ != Fase::Ferma; }
    // Closes the link at once (its settings changed): the socket is dropped, the connected and
    // logged-in flags and the tray are cleared, and the next reconnect does not wait.
    void chiudi();
    // True when logged in; otherwise sends the login and returns false without waiting.
    bool Autenticato();
    // Writes one complete action to the socket when it is connected; otherwise drops it.
    void send(const QString& cosa);
    // Logs the action (secrets masked) and sends it.
    void Out(const QString& cosa);
    // Asks the PBX for its SIP and IAX peers (or leaves the monitor to the database). The
    // actions go only on a logged-in link; asked for while the login is under way, they follow
    // its acceptance. The IAX request follows the end of the SIP list, at most listaPeerMs
    // later, and is not sent when the link drops meanwhile.
    void InviaRichiestaListaPeers();
    bool listaPeerInAttesa() const { return attesaListaPeer_; }
    // The one-second tick: reconnects while ConnettiMonitorAsterisk is set and the link is
    // down, backing off while the PBX stays away.
    void tickRiconnessione();

    // Also given every received message, after the parser has handled it (the manager-mode
    // transfer follows its action's answer and the events after it).
    std::function<void(const MessaggioAmi&)> osservatore;

    quint64 messaggiScartati = 0;
    int tentativiRiconnessione = 0;

signals:
    // The main trace (Mess) and the receive trace (Inn).
    void mess(const QString& riga);
    void ricevuto(const QString& testo);
    // The tray icon: connected or not, and its tooltip.
    void trayConnesso(bool connesso, const QString& tooltip);
    // A presence broadcast ("login", "logout").
    void presenza(const QString& azione);
    void settaTasti();
    void loginRifiutato();
    // The main window's status label.
    void testoStato(const QString& testo);
    // Something a wait may be waiting for has changed.
    void condizione();
    // The connect/disconnect action has ended: logged in, or not (failed, timed out, refused,
    // disconnected, closing).
    void connessioneFinita(bool autenticato);
    // Logged in on a manager interface whose dialect this program does not follow (its banner).
    void dialettoNonSeguito(const QString& banner);

private:
    enum class Fase { Ferma, Connessione, Banner, Login, Chiusura };
    void avviaFase(Fase f, int ms);
    // Moves the connect action on when what its phase waits for has come.
    void avanza();
    void scaduto();
    void fine(bool autenticato);
    void verificaListaPeer();
    void fineListaPeer(bool inviaIax);
    void dopoRiconnessione(bool autenticato);
    void elabora();
    void svuota();
    void gestisci(const AmiFramer::Vista& p);
    void chiuso();

    AppState& state_;
    AnalizzatoreAmi& analizzatore_;
    MonitorInterni* monitor_;
    QTcpSocket* ws_;
    AmiFramer framer_;
    QString banner_;
    bool inElaborazione_ = false;
    bool continuazione_ = false;
    bool erroreConnessione_ = false;
    bool riconnessioneInCorso_ = false;
    QElapsedTimer ultimoTentativo_;
    int attesaRiconnessioneMs_ = 0;

    Fase fase_ = Fase::Ferma;
    // The time limit of the current phase, and of the peer list.
    QTimer scadenza_;
    QTimer scadenzaListaPeer_;
    // While something waits: the closing flag is looked at this often.
    QTimer controllo_;
    bool listaPeerDopoLogin_ = false;
    bool attesaListaPeer_ = false;
};
