#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <list>
#include <optional>

class AppState;
class Pq71Uscita;
class VistaMessaggi;

// The operators' messaging without windows: operator messages and park notices sent from the
// phone's message and park panel, the accept and refuse answers to the last park notice, the
// messages, presence lines and caller identifications received from the other instances, and
// the versions window's remote commands.
class MessaggiOperatore {
public:
    // Pop-ups opened by the network, per sender (the datagram's real source): at most
    // apertiPerMittente open at once and perMittenteNellaFinestra opened per window, and at
    // most apertiTotali open from every sender together. Senders counted per window: at most
    // mittentiNellaFinestra; further senders wait for the next window.
    struct Limiti {
        int apertiPerMittente = 5;
        int perMittenteNellaFinestra = 10;
        qint64 finestraMs = 60000;
        int apertiTotali = 40;
        int mittentiNellaFinestra = 256;
        // Stations remembered by the address of their presence lines; past this many, the one
        // heard from least recently is forgotten.
        int postazioniNote = 1024;
    };

    enum class OpzionePark { Msg, Tel, MsgTel };

    // `broadcast` sends one datagram to every instance of the site; `traccia` is the
    // command-link trace.
    MessaggiOperatore(AppState& stato, std::function<void(const QString&)> broadcast,
                      Pq71Uscita& traccia, VistaMessaggi* vista);

    Limiti limiti;
    VistaMessaggi* vista;

    // A new message identifier: a random whole number of 1 to 9999999, in decimal.
    static QString CreaIDMsg();

    // The last park notice sent.
    std::int32_t ParkIdMsg = 0;
    QString ParkDestinazione;
    QString ParkCallerID;
    QString ParkCallerIDName;

    // A park-slot button of the panel. With `sceltaCasella` (the slot-choice layout) the slot
    // is called; otherwise a park notice about the slot goes to `destinatario` (by message,
    // by ringing, or both). Returns false when the panel stays open (no recipient).
    bool cmdNumInternoPark_Click(bool sceltaCasella, const QString& casella,
                                 const QString& destinatario, OpzionePark opzione,
                                 const QString& testo);
    // The send button: a free text message to `destinatario` ("*": every operator).
    void CmdSendMsg_Click(const QString& destinatario, const QString& testo);

    // A line of another instance ("MESS:", "ACKM:", "NACK:", "CLID:"): `argomento` is the
    // text after the word, `campi` it cut at "|", `mittente` the datagram's real source.
    void ricevi(const QString& parola, const QString& argomento, const QStringList& campi,
                const QString& mittente);
    // A message pop-up of `mittente` was closed.
    void popupChiuso(const QString& mittente);
    int popupAperti() const { return apertiTotali_; }
    // A station of the site: this workstation (any of its addresses), or an address a presence
    // line came from.
    bool postazioneNota(const QString& mittente) const;

    // The versions window's remote commands: "PING:", "AGGI:", "QUIT:", "HALT:", "BOOT:" to
    // every instance, sender name "Supervisor". Sent only where the site allows it; returns
    // whether the command went out.
    bool InviaComandoRemoto(const QString& parola, const QString& versione);

private:
    void messaggio(const QStringList& campi, const QString& mittente);
    void clid(const QString& argomento, const QStringList& campi, const QString& mittente);
    void ricordaPostazione(const QString& mittente);
    void risposta(const QString& parola, const QString& argomento, const QStringList& campi,
                  const QString& mittente);
    bool popupConsentito(const QString& mittente);
    QString ora() const;

    AppState& s_;
    std::function<void(const QString&)> broadcast_;
    Pq71Uscita& traccia_;
    bool haParkNotice_ = false;

    QHash<QString, int> apertiPerMittente_;
    int apertiTotali_ = 0;
    std::optional<qint64> inizioFinestra_;
    QHash<QString, int> nellaFinestra_;
    // Senders whose refused pop-ups were traced in this window.
    QSet<QString> tracciati_;
    // Addresses presence lines came from, the most recent first.
    std::list<QString> postazioni_;
    QHash<QString, std::list<QString>::iterator> indicePostazioni_;
};
