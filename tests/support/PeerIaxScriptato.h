#pragma once

#include "voice/FrameIax.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUdpSocket>
#include <QVector>

#include <optional>

// A scripted IAX2 server on 127.0.0.1 for the engine's tests: call tokens, MD5 challenges
// (the password never in clear), REGACK with a message count, outgoing calls that answer,
// ring or are busy, incoming calls on command, and voice echoed back. It can drop, duplicate
// or reorder what it sends and receives, and answers VNAK by sending again.
class PeerIaxScriptato : public QObject {
    Q_OBJECT
public:
    enum class Esito { Risponde, Occupato, Squilla };

    explicit PeerIaxScriptato(QString password, QObject* parent = nullptr);

    quint16 porta() const { return socket_.localPort(); }

    // Behaviour.
    bool chiedeToken = true;
    quint16 messaggi = 0;
    bool rifiutaRegistrazione = false;
    quint16 refresh = 60;
    // The challenges offer only the plaintext password method.
    bool soloInChiaro = false;
    Esito esito = Esito::Risponde;
    quint32 formatiAmmessi = Iax2::FormatoUlaw | Iax2::FormatoAlaw;
    bool eco = true;
    // The next n full frames received (ACKs aside) are dropped unread.
    int scartaRicevuti = 0;
    // Every frame sent goes out twice.
    bool duplica = false;
    // The next control frame of this subclass is held back and goes out after the frame that
    // follows it (0: none).
    quint32 trattieniControllo = 0;
    // Frames are received but nothing is answered, not even ACK.
    bool muto = false;
    // The next n full frames sent with a sequence number are lost on the way (kept for a
    // VNAK, never written).
    int perdiInviati = 0;

    // What arrived (full and mini frames) from the engine.
    QVector<FrameIax> ricevuti;
    QStringList errori;
    int duplicatiRicevuti = 0;
    // Full frames taken in sequence (ACKs aside), and the last of them.
    int accettati = 0;
    FrameIax ultimoAccettato;
    int vnakRicevuti = 0;
    int ritrasmessiRicevuti = 0;

    int conta(quint8 tipo, quint32 sottoclasse) const;
    int contaIax(quint32 sottoclasse) const { return conta(Iax2::TipoIax, sottoclasse); }
    // The last frame of a kind, or a default frame.
    FrameIax ultimo(quint8 tipo, quint32 sottoclasse) const;

    // Incoming call to the engine.
    void chiama(const QString& numeroChiamante, const QString& nome, quint32 formato,
                quint32 capacita);
    // On the current call.
    void invia(quint8 tipo, quint32 sottoclasse, const ElementiIax& ie = {},
               const QByteArray& dati = {});
    void inviaVoce(const QByteArray& dati, quint32 formato, bool completo);
    void inviaPoke();
    // Asks for everything from the next frame it expects on the current call again.
    void inviaVnak();
    // Sends the current call's frames that the engine has not acknowledged again every `ms`
    // milliseconds, as a real server's retransmission timer does (a lost last frame has no
    // later one to show the engine the gap). Off until called.
    void ritrasmettiOgni(int ms);
    // Frames of the current call sent and not yet acknowledged by the engine.
    int nonConfermati() const;
    // An unsolicited voicemail notice.
    void inviaMwi(quint16 conteggio);
    bool chiamataAttiva() const { return chiamata_ != nullptr; }
    // Where the engine listens, for calls to it before it has sent anything.
    void indirizzoMotore(quint16 porta) {
        client_ = QHostAddress::LocalHost;
        portaClient_ = porta;
    }

private:
    struct Chiamata {
        quint16 mio = 0;
        quint16 suo = 0;
        quint8 oseq = 0, iseq = 0;
        bool registrazione = false;
        bool rilascio = false;
        QVector<QByteArray> inviati; // the last ones, for VNAK
        QVector<quint8> seqInviati;
        // The next frame the engine expects, from the last frame it sent.
        std::optional<quint8> attesoDalMotore;
        qint64 inizio = 0;
    };

    void leggi();
    void gestisci(const FrameIax& f);
    void manda(Chiamata& c, quint8 tipo, quint32 sottoclasse, const ElementiIax& ie,
               const QByteArray& dati = {}, bool conSequenza = true,
               std::optional<quint32> timestamp = std::nullopt);
    void scriviGrezzo(const QByteArray& b);
    quint32 ts(const Chiamata& c) const;
    Chiamata* nuova(quint16 suo);

    QString password_;
    QUdpSocket socket_;
    QHostAddress client_;
    quint16 portaClient_ = 0;
    QMap<quint16, Chiamata> chiamate_;
    Chiamata* chiamata_ = nullptr;
    quint16 prossimo_ = 100;
    QByteArray trattenuto_;
    QElapsedTimer orologio_;
    QTimer ritrasmissione_;
};
