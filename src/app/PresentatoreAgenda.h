#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class AzioniChiamataApp;
class Frm_Chiamate_Agenda;
class Frm_Main_Asterisk;
class FinestraTelefonoTraccia;
class LineeSoftphone;
class MonitorApp;
class RegistroChiamate;
class ServiziChiamataApp;
class StatoTelefono;
class QWidget;

// The parts of the program the agenda works with.
struct PartiAgenda {
    StatoTelefono& s;
    Frm_Main_Asterisk& main;
    LineeSoftphone& linee;
    FinestraTelefonoTraccia& finestraTel;
    AzioniChiamataApp& azioniMain;
    ServiziChiamataApp& servizi;
    MonitorApp& monitor;
    RegistroChiamate& registro;
    // The phone window, while softphone mode shows one.
    std::function<QWidget*()> telefono;
    // The monitor's toggle of the main window ("Mon").
    std::function<bool()> monitorAcceso;
    // Transfers the call in progress to a number (false, and the operator told, without one).
    std::function<bool(const QString&)> trasferisci;
};

// The agenda window's presenter: makes the window on first use, docks it beside the phone window
// in softphone mode (beside the main window otherwise), dials and transfers from it, keeps its
// speed keys' lights and its call page current.
class PresentatoreAgenda : public QObject {
    Q_OBJECT
public:
    explicit PresentatoreAgenda(PartiAgenda parti, QObject* parent = nullptr);

    // The window, made on first use.
    Frm_Chiamate_Agenda& agenda();
    Frm_Chiamate_Agenda* caricata() const;
    const PartiAgenda& parti() const { return p_; }
    // The phone's right-arrow key and the main window's agenda key: docked beside the window
    // of the mode, or hidden. The missed-call key and pop-up: shown on the call page.
    void AgganciaAgenda();
    void MostraAgenda();
    // The main window's agenda key: docked beside the main window, or hidden.
    void agganciaAllaPrincipale();
    // The phone's hide key takes the agenda with it.
    void nascondi();
    // The speed keys' lights follow this extension state while the speed-key page shows.
    void statoInterno(std::int64_t x, int k, const QString& nome, const QString& tip);
    // A database pass of the monitor: its time in the caption while the speed keys show.
    void monitorLetto();

private:
    QWidget* accantoAgenda();
    bool ledInVista() const;
    // The speed keys' lights as the speed-key page opens: from the monitor's tiles, or from the
    // database through the monitor opened unseen.
    void rinfrescaLedAgenda();

    PartiAgenda p_;
    StatoTelefono& s_;
    QPointer<Frm_Chiamate_Agenda> agenda_;
};
