#pragma once

#include "crmlink/Pq71Uscita.h"
#include "crmlink/TracciaComandi.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <optional>
#include <vector>

#include <sys/socket.h>

class AppState;
class AzioniComandi;
struct ComandoUdp;
class ConfermeOperatore;
class QSocketNotifier;
class QUdpSocket;

// The command link with PQ71 and the other instances: the receiving socket `WS_IN` on the
// command port, the sending socket `WS_OUT`, the localhost gate, the dispatcher of received
// lines, the broadcast to the other instances and the command-link trace.
//
// Commands that drive this workstation are carried out only when the datagram's real source is
// 127.0.0.1 or ::1; an "|IP=" suffix is only the sender's claim and is traced as such. The
// gate can be turned off only where the site settings allow it.
class CollegamentoComandi : public QObject, public Pq71Uscita {
    Q_OBJECT
public:
    // Limits on what a datagram may cost the program.
    struct Limiti {
        qsizetype datagrammaMassimo = 8192;
        // Refusal replies: at most this many per window.
        int rifiutiPerFinestra = 5;
        qint64 finestraMs = 1000;
        // Characters of the refused line echoed back, and of its claimed origin.
        qsizetype ecoMassima = 256;
        qsizetype origineMassima = 64;
        // Lines from hosts other than this workstation taken per window: from each sender, and
        // from all of them together. The rest are dropped unread and traced in one line per
        // sender and window.
        int righePerMittente = 20;
        int righeAltriHost = 200;
        // Senders named one by one in that summary; the others are added up in one line.
        int mittentiInRiepilogo = 16;
        // Work per turn of the event loop: at most this many lines, for at most this long
        // (reading and dropping refused datagrams included); the rest waits for the next turn.
        int righePerTurno = 64;
        int turnoMs = 4;
    };

    CollegamentoComandi(AppState& state, AzioniComandi* xForm, ConfermeOperatore* conferme,
                        QObject* parent = nullptr);
    ~CollegamentoComandi() override;

    // The window whose actions the link runs.
    AzioniComandi* xForm;
    ConfermeOperatore* conferme;
    Limiti limiti;

    // Binds `WS_IN` to the command port on every address, so that no other process can bind
    // beside it. Returns false (and traces why) when the port is taken.
    bool ascolta();
    bool inAscolto() const;
    quint16 portaLocale() const;
    // Datagrams taken from `WS_IN` since the start (dropped ones included).
    qint64 datagrammiRicevuti() const { return ricevuti_; }

    // Pq71Uscita.
    void inviaAPq71(const QByteArray& datagram) override;
    void minimess(const QString& s) override;

    // One datagram to every instance of the site (BroadcastUDP, command port).
    void AvvisaBroadCast(const QString& msg);

    // The localhost gate (check box "Rispondi Solo a Localhost"), on at start.
    bool chkOnlyLocalhost() const { return soloLocalhost_; }
    // True when the site settings let the gate be turned off.
    bool gateModificabile() const;
    // Sets the gate; turning it off is refused (returns false) unless the site allows it.
    bool impostaSoloLocalhost(bool acceso);

    // Handles one received datagram at once, every line of it that the limits on other hosts
    // admit. The socket's datagrams go the same way, a bounded number of lines per turn.
    void gestisciDatagramma(const QByteArray& dati, const QHostAddress& sorgente);
    // Lines of other hosts dropped unread since the start.
    qint64 righeRifiutate() const { return righeRifiutate_; }

    // Source address of the datagram being handled.
    QString Provenienza_IP;

    const TracciaComandi& traccia() const { return traccia_; }
    void CmdClear_Click();

    // Whether a question to the operator (update, power-off) is waiting for an answer.
    bool confermaAggiornamentoAperta() const { return confermaAggiornamento_; }
    bool confermaSpegnimentoAperta() const { return confermaSpegnimento_; }

    // The address text of a source: an IPv4-mapped address is written as IPv4.
    static QHostAddress normalizza(const QHostAddress& a);
    // 127.0.0.1 or ::1 (IPv4-mapped included).
    static bool daLoopback(const QHostAddress& a);

signals:
    // An entry was added to the trace (its whole text, as the trace holds it).
    void voceTraccia(const QString& voce);
    // The trace was emptied.
    void tracciaSvuotata();
    void soloLocalhostCambiato(bool acceso);

private:
    // One turn of reading and handling: a bounded number of lines, for a bounded time; what is
    // left waits for the next turn.
    void WS_IN_DataArrival();
    // The datagram's lines to handle: all of them from this workstation; from another host as
    // many as its share of the window allows (the rest are only counted).
    QStringList ammetti(const QByteArray& dati, qsizetype dimensione, const QHostAddress& sorgente);
    // Takes the next datagrams from the kernel into lotto_; false when there were none.
    bool leggiLotto(int fd);
    // Lines of another host that may still be taken in this window; starts a new window
    // (tracing the summary of the last one) when its time is over.
    int quotaAltroHost(const QHostAddress& src);
    void contaRifiutate(const QHostAddress& src, qint64 righe);
    void riepilogoRifiutate();
    void scartaTroppoGrande(qsizetype dimensione, const QHostAddress& sorgente);
    void gestisciRiga(const QString& testo, const QHostAddress& sorgente);
    void rifiuta(const ComandoUdp& c, const QHostAddress& sorgente, const QString& origine,
                 const QString& origineTraccia);
    bool interruttoreGate(const ComandoUdp& c, bool loopback, const QString& origineTraccia);
    void esegui(const ComandoUdp& c, bool loopback);
    void aggi(const ComandoUdp& c, bool loopback);
    void eseguiAggiornamento();
    void spegnimento(const ComandoUdp& c);
    void user(const ComandoUdp& c);
    void dial(const ComandoUdp& c);
    bool rispostaConsentita();
    void invia(const QByteArray& dati, const QHostAddress& a, quint16 porta);
    QString versione() const;

    AppState& state_;
    QUdpSocket* WS_IN;
    QUdpSocket* WS_OUT;
    TracciaComandi traccia_;
    bool soloLocalhost_ = true;
    bool confermaAggiornamento_ = false;
    bool confermaSpegnimento_ = false;
    std::optional<qint64> inizioFinestra_;
    int rifiutiNellaFinestra_ = 0;
    qint64 ricevuti_ = 0;

    // The lines of one datagram admitted and not handled yet, and where they came from.
    QStringList inSospeso_;
    qsizetype prossimaRiga_ = 0;
    QHostAddress sorgenteInSospeso_;
    QSocketNotifier* lettore_ = nullptr;
    // The datagrams read from the kernel in one go, and the next one to handle.
    static constexpr int kLotto = 32;
    std::vector<mmsghdr> lotto_;
    std::vector<iovec> iov_;
    std::vector<sockaddr_storage> mittenti_;
    QByteArray buffer_;
    int lottoLetti_ = 0;
    int lottoProssimo_ = 0;
    // The last sender whose datagram was refused whole, while its window lasts: its next
    // datagrams are only counted.
    bool rifiutatoTutto_ = false;
    std::optional<QHostAddress> ultimoRifiutato_;
    sockaddr_storage ultimoRifiutatoIndirizzo_{};
    socklen_t ultimoRifiutatoLunghezza_ = 0;
    bool inRicezione_ = false;
    bool turnoProgrammato_ = false;

    // The window of the limits on other hosts: lines taken per sender, lines refused per
    // sender (at most mittentiInRiepilogo senders, the rest added up in altriRifiutate_).
    std::optional<qint64> inizioQuota_;
    QHash<QHostAddress, int> preseNellaQuota_;
    int preseAltriHost_ = 0;
    QHash<QHostAddress, qint64> rifiutateNellaQuota_;
    qint64 altriRifiutate_ = 0;
    qint64 righeRifiutate_ = 0;
    QTimer riepilogo_;
    // One thread that writes the program's registry file, in the order of the commands.
    QThreadPool scritture_;
};
