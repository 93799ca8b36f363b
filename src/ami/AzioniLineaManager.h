#pragma once

#include "ami/AzioniLineaAmi.h"
#include "ami/StatoLinea.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class AnalizzatoreAmi;
class AppState;
class AvvisoPq;
class LineeSoftphone;
class PopupChiamata;
class Presenza;
class TabellaLineeAmi;

// The call-state actions of the manager link's own lines: the line labels, the softphone's
// first line (started, connected and freed as the PBX reports the own telephone's call, so the
// call is logged when it ends), the call pop-up, the status notices 16, 32, 2 and 256 and the
// presence broadcasts.
//
// One notice per state change: a state the PBX reports again (the ring-back seen as "Ringing",
// then "Up", then a new caller id) sends no second notice, and the softphone line is started
// once per call.
class AzioniLineaManager : public QObject, public AzioniLineaAmi {
    Q_OBJECT
public:
    AzioniLineaManager(AppState& state, TabellaLineeAmi& linee, LineeSoftphone& telefono,
                       AvvisoPq& avviso, PopupChiamata* popup = nullptr,
                       Presenza* presenza = nullptr, QObject* parent = nullptr);

    // The main window's mini view (set from the window): the trace lines are not written.
    bool VisualizzazioneMini = false;
    // The event handling, whose last incoming caller the missed-call pop-up names.
    const AnalizzatoreAmi* analizzatore = nullptr;
    // Whether the main window is hidden (to bring it back on line activity).
    std::function<bool()> finestraNascosta;

    // AzioniLineaAmi.
    void CambioStato(std::int32_t linea, const QString& state, const QString& callerId,
                     const QString& callerIdName) override;
    void SquilloEntrata(std::int32_t linea, const QString& callerId,
                        const QString& callerIdName) override;
    void SquilloUscita(std::int32_t linea, const QString& state) override;
    void AggiornaEtichetteLinea(std::int32_t linea) override;
    void MostraAvviso(const QString& etichetta0, const QString& etichetta1) override;
    void OriginateNonPartito(std::int32_t linea) override;

    void ComposizioneUscita(std::int32_t linea);
    void ConnessioneStabilita(std::int32_t linea);

    // A state label set elsewhere (the event handling's own refresh); the actions append to it.
    void impostaEtichettaLinea(std::int32_t linea, const QString& testo);

signals:
    void etichettaLinea(std::int32_t linea, const QString& testo);
    void numeroLinea(std::int32_t linea, const QString& caption, const QString& tag);
    void settaToolTip();
    void settaTasti();
    // Caption of the popup menu's action item ("Chiama" / "Hangup").
    void captionAzione(const QString& caption);
    // The softphone's number display.
    void dispNum(const QString& testo);
    // The dial field's text changed.
    void numeroDaChiamareCambiato(const QString& numero);
    // A line for the event trace list (List2).
    void rigaEventi(const QString& riga);
    // The own extension tile shows a state (EventoNuovoStato).
    void eventoNuovoStato(const QString& stato, const QString& numero);
    // The main window comes back from the tray on line activity.
    void mnuIconizza();

private:
    void avvisa(std::int32_t codice);
    void traccia(const QString& riga);
    void setEtichetta(std::int32_t linea, const QString& testo);
    void appendiEtichetta(std::int32_t linea, const QString& testo);
    void broadcast(const QString& azione);
    static bool lineaValida(std::int32_t linea) { return linea >= 0 && linea < 3; }
    // A ring of the desk phone itself for someone else's call, before its Dial event.
    bool squillaPerUnAltro(const StatoLinea& l, const QString& stato,
                           const QString& callerId) const;

    AppState& state_;
    TabellaLineeAmi& linee_;
    LineeSoftphone& telefono_;
    AvvisoPq& avviso_;
    PopupChiamata* popup_;
    Presenza* presenza_;

    std::array<QString, 3> stato_;
    std::array<QString, 3> numero_;
    std::array<QString, 3> nome_;

    // The last notice these actions sent for the call, and whether the softphone line has
    // been started for it; both clear when the call ends.
    std::int32_t ultimoAvviso_ = 0;
    // The AMI line whose call softphone line 0 carries; -1 for none.
    std::int32_t lineaAvviata_ = -1;
    // The line has been announced idle and no own line has shown a state since (a hang-up
    // then frees nothing again).
    bool liberaAnnunciata_ = true;
    // AMI lines whose incoming call rang while softphone line 0 carried another call: each is
    // kept on softphone line kPrimaLineaInAttesa + its AMI line for the call log.
    std::array<bool, 3> inAttesa_{};
    static constexpr std::int32_t kPrimaLineaInAttesa = 3;
};
