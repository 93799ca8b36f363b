#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>

class AppState;
class CollegamentoAmi;
class MessaggioAmi;
class TabellaLineeAmi;

// Blind transfer in manager mode: the far end of the own telephone's call is sent to another
// extension of the operator's dialplan context (TxtContext) with the manager interface's
// "Action: Redirect"; the PBX then hangs the own telephone up.
//
// The far end is the channel the own telephone is bridged with ("Link" of the own channel, until
// its "Unlink" or "Hangup"). The PBX's "Response: Success" only says that it accepted the action:
// a 1.4 PBX accepts a redirect to an extension that does not exist and then hangs the far end up.
// So the transfer is done when the far end is seen running the target extension ("Newexten"), and
// not done when the PBX refuses the action, ends the far end's call instead, or shows nothing
// within the wait. Only one transfer is followed at a time.
class TrasferimentoAmi : public QObject {
    Q_OBJECT
public:
    TrasferimentoAmi(AppState& state, CollegamentoAmi& link, TabellaLineeAmi& linee,
                     QObject* parent = nullptr);

    // How long the PBX has to show the far end at the target after the action (ms).
    int attesaMs = 5000;

    // The channel the own telephone's current call is bridged with (the current manager-link
    // line's, else any own line's); empty when no own call is connected.
    QString canaleRemoto() const;
    bool connesso() const { return !canaleRemoto().isEmpty(); }
    // A transfer is waiting for the PBX.
    bool inCorso() const { return !attesa_.achi.isEmpty(); }

    // Redirects the far end of the current call to `achi`. False, with the reason shown, when
    // there is no connected call, the link is not logged in, `achi` is not an extension or
    // number (digits, letters, "*", "#", "+"), or another transfer is still waiting.
    bool Trasferisci(const QString& achi);

    // Every message the manager link received, in order, after the parser has had it.
    void messaggio(const MessaggioAmi& m);

    // The Redirect action as sent.
    static QString testoRedirect(const QString& canale, const QString& achi, const QString& context,
                                 const QString& actionId);

signals:
    // The transfer sent, for the status line: "Trasferimento a X in corso".
    void stato(const QString& testo);
    // What the operator must read: "Trasferimento a X effettuato", "... NON effettuato",
    // "Nessuna telefonata da trasferire", and the refusals.
    void avviso(const QString& testo);
    // A line for the main trace (the PBX's own reasons among them).
    void mess(const QString& riga);

private:
    struct Ponte {
        QString mio;
        QString suo;
    };
    struct Attesa {
        QString achi;
        QString canale;
        QString actionId;
    };
    void fine(bool effettuato, const QString& perche);
    Ponte* ponteDi(const QString& mio);

    AppState& state_;
    CollegamentoAmi& link_;
    TabellaLineeAmi& linee_;
    // The own channels' bridges: one per manager-link line at most.
    std::array<Ponte, 3> ponti_;
    std::int32_t prossimoPonte_ = 0;
    Attesa attesa_;
    quint32 progressivo_ = 0;
    QTimer scadenza_;
};
