#pragma once

#include "phone/MotoreIax.h"
#include "voice/FrameIax.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class BufferJitter;
class CodecVoce;
class PresaAudio;
class QTimer;
class QUdpSocket;
class FiloAudio;

// Timings of the IAX2 engine; tests shorten them.
struct ParametriIax2 {
    int primoRinvioMs = 250;            // first retransmission of an unacknowledged frame
    int massimoRinvioMs = 2000;         // the back-off stops doubling here
    int tentativi = 8;                  // sends of one frame before the engine gives up (~10 s)
    int refreshS = 60;                  // registration lifetime asked of the server
    int riprovaRegistrazioneMs = 10000; // a timed-out registration is tried again after this
    quint16 portaLocale = 0;            // 0: any free port
    qint64 anticipoTsMs = 0; // sessions' clocks start this far ahead (tests: 16-bit wrap)
    // A blind transfer that the server has not carried out (by ending our call) within this
    // time was refused: the PBX answers an accepted one at once, a refused one not at all.
    int attesaTrasferimentoMs = 3000;
    // A transfer still unanswered after this long gets one call-progress signal from the phone
    // (see NucleoIax2::trasferimentiScaduti).
    int sollecitoTrasferimentoMs = 1000;
};

// Slot states shared between the engine's thread and its callers: 0 free, else busy.
using SlotChiamate = std::array<std::atomic<int>, MotoreIax::NumeroChiamate>;

// The IAX2 protocol engine: one UDP socket to the configured server, one registration, up to
// six calls. It lives in one thread; every operation and every datagram is handled there
// without blocking, and all its lists are bounded.
class NucleoIax2 : public QObject {
    Q_OBJECT
public:
    NucleoIax2(ParametriIax2 parametri, std::shared_ptr<SlotChiamate> slot,
               std::shared_ptr<PresaAudio> presa, QObject* parent = nullptr);
    ~NucleoIax2() override;

    void setAccount(const AccountIax& account);
    // The first call number this engine gives its sessions (1 by default): an engine started
    // again towards the same server starts elsewhere, so the server does not take its first
    // request for one of the stopped engine's sessions.
    void setPrimoNumero(quint16 numero);
    void setCallerId(const QString& nome, const QString& numero);
    void setFormats(std::uint32_t preferito, std::uint32_t ammessi);
    // Binds the socket and starts the tick; 0 when ready.
    std::int32_t avvia();
    void registra();
    void deregistra();
    // `slot` was reserved by the caller in the shared slot table.
    void chiama(int slot, const QString& numero);
    void rispondi(int slot);
    void rifiuta(int slot);
    void seleziona(int slot);
    void chiudiSelezionata();
    void trattieni(int slot);
    void riprendi(int slot);
    void trasferisci(int slot, const QString& destinazione);
    void inviaDtmf(char cifra);
    void livelloMicrofono(int livello);
    void livelloAltoparlante(int livello);
    void elencaDispositivi();
    void scegliDispositivi(const QString& ingresso, const QString& uscita, const QString& suoneria);
    void filtri(bool rumore, bool guadagno, bool eco);
    void ferma();

    // Bounds of what the engine keeps, whatever the server sends: sessions (calls,
    // registrations, ended calls waiting for their last acknowledgement); reliable frames of one
    // session in flight (sent, not yet acknowledged), a window that keeps the 8-bit sequence
    // numbers unambiguous; frames of one session waiting for room in that window (the server's
    // requests answered while the window is full wait as one answer per kind); datagrams read
    // per turn of the event loop.
    static constexpr std::size_t MaxSessioni = 32;
    static constexpr std::size_t FinestraInvio = 64;
    static constexpr std::size_t MaxInCoda = 64;
    static constexpr int MaxLettiPerGiro = 64;
    // TEXT frames reach the operator at most this many a second; of a faster run only the last
    // waits for its turn.
    static constexpr int TestiPerSecondo = 10;

    // One datagram as the socket gave it, with its sender: handled when it comes from the
    // server's address and port, dropped (and counted) otherwise.
    void ricevi(const QByteArray& datagramma, const QHostAddress& mittente, quint16 porta);
    // The work of the engine's 20 ms timer: retransmissions and give-ups, transfers waiting for
    // the server, texts waiting for their turn, audio.
    void tick();

    // One session as it stands, for checks of the engine's bounds.
    struct VistaSessione {
        quint16 locale = 0, remoto = 0;
        quint8 oseq = 0, iseq = 0;
        bool chiamata = false, chiusa = false;
        int slot = -1;
        std::size_t inVolo = 0, inCoda = 0;
    };
    std::vector<VistaSessione> sessioni() const;

    quint16 portaLocale() const;
    // Frames sent and received, and voice frames sent late (after their 20 ms slot).
    struct Contatori {
        quint64 inviati = 0, ricevuti = 0, ritrasmessi = 0, scartati = 0, voceInviata = 0,
                voceRicevuta = 0, vociInRitardo = 0;
        // Turns of reading the socket; TEXT frames never shown (a later one took their place
        // while they waited for their turn).
        quint64 giriLettura = 0, testiNonMostrati = 0;
        // Delay the jitter buffer adds to the selected call's voice now, in ms (0 without a
        // call carrying voice).
        qint64 ritardoJitterMs = 0;
        qint64 cpuNs = 0; // CPU time of the engine's thread so far
    };
    // Called in the engine's thread.
    Contatori contatori() const;

signals:
    void callState(int callNo, int state, const QString& remote, const QString& remoteName,
                   const QString& local, const QString& localContext);
    void registrationReply(int registrationId, int reply, int messageCount);
    void messageWaiting(const QString& mailbox, int count);
    void statusMessage(const QString& text);
    void textMessage(const QString& text, int type);
    void transferResult(int callNo, const QString& target, bool accepted);
    void levels(int inputLevel, int outputLevel);
    void audioDevice(const QString& kind, const QString& name);
    // One line about the protocol for the debug trace (never a secret).
    void traccia(const QString& riga);

private:
    struct InAttesa {
        QByteArray dati;
        quint8 oseq = 0;
        qint64 prossimo = 0;
        int intervallo = 0;
        int invii = 1;
    };
    // A reliable frame waiting for room in the window: its wire form, whose sequence numbers
    // are written when it leaves; `risposta` is the subclass of an answer to the server (PONG,
    // LAGRP, UNSUPPORT, TXREJ), 0 for the engine's own frames.
    struct InCoda {
        QByteArray dati;
        quint32 risposta = 0;
    };
    // At most `n` notices a second; the last of a faster run waits (`inAttesa`).
    struct Cadenza {
        qint64 inizio = 0;
        int contati = 0;
        std::optional<QString> inAttesa;
        bool ammette(qint64 ora, int n);
    };
    enum class Tipo { Registrazione, Rilascio, Chiamata };
    struct Sessione {
        Tipo tipo = Tipo::Chiamata;
        quint16 locale = 0;
        quint16 remoto = 0;
        quint8 oseq = 0;
        quint8 iseq = 0;
        // The last VNAK: the frame it asked for again and when (-1: none yet); a frame behind the
        // same gap came since, so the gap is asked for again once the VNAK's wait is over.
        quint8 iseqVnak = 0;
        qint64 vnakMs = -1;
        bool vnakDovuto = false;
        quint32 tsVnakDovuto = 0;
        qint64 inizio = 0;
        quint32 ultimoTs = 0;
        std::deque<InAttesa> inAttesa; // in flight, at most FinestraInvio
        std::deque<InCoda> coda;       // waiting for the window, at most MaxInCoda
        QByteArray token;
        quint32 primaRichiesta = 0; // NEW, REGREQ or REGREL: what a call token makes us resend
        ElementiIax elementiRichiesta;
        bool chiusa = false; // ended: waits only for the last acknowledgement
        // Calls.
        int slot = -1;
        int stato = 0;
        bool uscente = false;
        bool trattenuta = false;     // held by us
        bool zittitaDalPeer = false; // the server asked us to stop sending media
        QString numero, nome, locale_, contesto;
        std::uint32_t formato = 0;
        std::unique_ptr<CodecVoce> codec;
        std::unique_ptr<BufferJitter> jitter;
        qint64 inizioAudio = -1;
        quint64 frameAudio = 0;
        quint32 tsVoce = 0;
        bool primaVoce = true;
        quint32 ultimoTsVoceCompleto = 0;
        quint32 tsVoceRicevuto = 0;
        bool voceRicevuta = false;
        // A blind transfer asked of the server and not yet answered, and when it counts as
        // refused.
        QString trasferimento;
        qint64 scadenzaTrasferimento = 0;
        // When the server is nudged about it (-1: done, or not due).
        qint64 sollecitoTrasferimento = -1;
    };

    void leggi();
    void gestisci(const FrameIax& f);
    void gestisciSenzaSessione(const FrameIax& f);
    void gestisciIax(Sessione& s, const FrameIax& f);
    void gestisciControllo(Sessione& s, const FrameIax& f);
    void gestisciVoce(Sessione& s, const FrameIax& f, quint32 ts);
    void nuovaEntrante(const FrameIax& f);
    void rinvii(qint64 ora);
    void vnakDovuti(qint64 ora);
    void mostraTesto(const QString& testo, qint64 ora);
    void audio(qint64 ora);
    void inviaVoce(Sessione& s, const std::int16_t* pcm);

    Sessione* nuovaSessione(Tipo tipo);
    Sessione* sessione(quint16 locale);
    Sessione* sessioneDelloSlot(int slot);
    void chiudi(Sessione& s); // forgets it at once
    void liberaSlot(Sessione& s);
    // Ends a call with `comando` (hang-up or reject) and its cause, frees its slot and reports
    // the call free.
    void termina(Sessione& s, quint32 comando, const QString& causa, quint8 codice);
    void statoChiamata(Sessione& s, int stato);
    // The server ended a call: a transfer it was asked for was carried out.
    void fineDalServer(Sessione& s);
    void trasferimentiScaduti(qint64 ora);
    void abbandona(Sessione& s, const QString& perche);

    quint32 timestamp(Sessione& s);
    void invia(Sessione& s, quint8 tipo, quint32 sottoclasse, const ElementiIax& ie,
               const QByteArray& dati = {}, bool affidabile = true, std::optional<quint32> ts = {});
    // An answer to one of the server's requests. With the window full it waits in the queue,
    // standing for any earlier answer of the same kind still waiting there.
    void inviaRisposta(Sessione& s, quint32 sottoclasse, const ElementiIax& ie = {},
                       std::optional<quint32> ts = {});
    // Sends a composed frame with the session's next sequence numbers.
    void parti(Sessione& s, QByteArray dati, bool affidabile);
    // Sends what waits in the queue while the window has room.
    void svuota(Sessione& s);
    void inviaImmediato(Sessione& s, quint32 sottoclasse, quint32 ts, const ElementiIax& ie = {});
    void scrivi(const QByteArray& dati);
    void inviaRichiesta(Sessione& s);
    void rispostaAutenticazione(Sessione& s, const FrameIax& f, quint32 sottoclasse,
                                const ElementiIax& base);
    QString md5(const QByteArray& sfida) const;
    void registrazioneFallita(int risposta);
    void pianificaRegistrazione(int ms);
    void riaccendiAudio();

    ParametriIax2 p_;
    std::shared_ptr<SlotChiamate> slot_;
    std::shared_ptr<PresaAudio> presa_;
    AccountIax account_;
    QHostAddress server_;
    quint16 portaServer_ = 4569;
    QString nomeChiamante_, numeroChiamante_;
    std::uint32_t preferito_ = Iax2::FormatoUlaw;
    std::uint32_t ammessi_ = 0;
    QUdpSocket* socket_ = nullptr;
    QTimer* tick_ = nullptr;
    QTimer* timerRegistrazione_ = nullptr;
    QElapsedTimer orologio_;
    std::map<quint16, std::unique_ptr<Sessione>> sessioni_;
    quint16 prossimoNumero_ = 1;
    int selezionata_ = -1;
    int livelloMic_ = 100;
    bool registrazioneVoluta_ = false;
    bool risoluzionePendente_ = false;
    int idRegistrazione_ = 1;
    Contatori contatori_;
    std::unique_ptr<FiloAudio> dispositivi_;
    int tickLivelli_ = 0;
    bool livelliAttivi_ = false;
    int piccoIngresso_ = 0, piccoUscita_ = 0;
    Cadenza testi_, dtmfRicevuti_;
};
