#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>

class AssemblaggioManager;
class AzioniChiamataApp;
class PresentatoreTelefono;
class TrasferimentiApp;
class BrowserRegistrazioni;
class DialoghiQt;
class FinestraTelefonoTraccia;
class Frm_Help;
class Frm_Limiti_Telefonici;
class Frm_Main_Asterisk;
class Frm_Vortiq;
class ListaCoda;
class frm_Login;
class QWidget;
class MessaggiApp;
class MonitorApp;
class PannelloConfig;
class PresentatoreAgenda;
class ProfiloBrevox;
class RegistroChiamate;
class RotteAutomatiche;
class Saldo;
class StatoTelefono;

// The parts of the program the main window works with.
struct PartiMain {
    StatoTelefono& s;
    Frm_Main_Asterisk& main;
    AssemblaggioManager& man;
    DialoghiQt& dlg;
    ProfiloBrevox& profilo;
    Frm_Vortiq& vortiq;
    ListaCoda& listaCoda;
    BrowserRegistrazioni& registrazioni;
    MessaggiApp& messaggi;
    FinestraTelefonoTraccia& finestraTel;
    RegistroChiamate& registro;
    RotteAutomatiche& rotte;
    Saldo& saldo;
    MonitorApp& monitor;
    PresentatoreAgenda& agenda;
    // A login window over the program's one login check (deleted on close by its caller).
    std::function<frm_Login*(QWidget*)> finestraLogin;
    AzioniChiamataApp& azioniMain;
    TrasferimentiApp& trasferimenti;
    PresentatoreTelefono& telefono;
};

// What the program does for the main window.
struct AzioniPrincipale {
    std::function<void(const QString&)> traccia;
    std::function<void()> esci;
    std::function<void(const QString&)> presenza;
    // The command link's window and its trace.
    std::function<void(const QString&)> minimess;
    std::function<void(const QByteArray&)> inviaAPq71;
    // The program ends when its call files' watch asks (unless it is already ending).
    std::function<void()> terminaSeExe;
};

// The main window's presenter: binds Frm_Main_Asterisk and its settings panel to the manager
// link, the parser, the dial and hang-up actions, the call-state actions of the manager line,
// the call files, the call log and the monitor's toggle; opens the windows of its menu.
class PresentatoreMain : public QObject {
    Q_OBJECT
public:
    PresentatoreMain(PartiMain parti, AzioniPrincipale azioni, QObject* parent = nullptr);
    ~PresentatoreMain() override;

    // The dial actions' options from the window's check boxes and the panel.
    void opzioniChiamata();
    // The help window (on top of every window when asked from the phone) and the budget-limits
    // editor, one of each.
    void mostraAiuto(bool sopra);
    void mostraLimiti();
    void chiudiCompagni();
    // The test button: a fixed incoming-call notice to PQ71.
    void comandoCmd3();
    PannelloConfig* pannello() const;
    const PartiMain& parti() const { return p_; }
    const AzioniPrincipale& azioni() const { return az_; }
    // Shows the current AMI line: its key bold, its labels (the prompt when it has no call),
    // the dial and hang-up controls.
    void SettaLineaCorrente();

private:
    void collega();
    void collegaChiamate();
    // Enables the dial and hang-up controls for the current AMI line.
    void SettaTasti();
    // The state label of a line, as every part that sets it reports it.
    void etichettaLinea(std::int32_t linea, const QString& testo);
    void traccia(const QString& t) {
        if (az_.traccia)
            az_.traccia(t);
    }

    PartiMain p_;
    StatoTelefono& s_;
    AzioniPrincipale az_;
    QPointer<PannelloConfig> pannello_;
    QPointer<Frm_Help> help_;
    QPointer<Frm_Limiti_Telefonici> limiti_;
};
