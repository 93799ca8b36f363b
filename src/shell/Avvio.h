#pragma once

#include <QString>

#include <cstdint>

class AppState;
class DialoghiUtente;

// What the start-up asks of the rest of the program: the windows, the links and the other
// subsystems. The application wires the real ones in; tests record the calls.
class ServiziAvvio {
public:
    virtual ~ServiziAvvio() = default;
    // Another instance holds the session's lock.
    virtual bool altraIstanzaAttiva() = 0;
    // "SHOW:" to the running instance's command port.
    virtual void inviaShow() = 0;
    // The call budget of a user code.
    virtual void LeggiSaldo(const QString& utente) = 0;
    virtual void CaricaEccezioniPrefisso() = 0;
    // The workstation's own address (for the site code).
    virtual QString indirizzoLocale() = 0;
    // The tray icon with its not-connected picture, shown.
    virtual void mostraTray() = 0;
    // The modal login window; true when it closed with LoginSucceeded.
    virtual bool login() = 0;
    // The splash: `testo`, or the loading text with the version when empty.
    virtual void SettaFormLogin(const QString& testo) = 0;
    virtual void AvvisaPQ(std::int32_t ForzaStato) = 0;
    virtual void contaOperatori() = 0;
    virtual void pompaEventi() = 0;
    // The operator profile; false when it could not be read.
    virtual bool LeggiProfilo() = 0;
    virtual void SalvaProfilo() = 0;
    // The start-up's view: the mini view when AppState::chkMini is set, the full view
    // otherwise (check box and Visualizza), without saving the profile.
    virtual void vistaMini() = 0;
    // The menu item "Visibile su Attività" unchecked.
    virtual void nonVisibileSuAttivita() = 0;
    // The own extension tile: id and state text.
    virtual void tileInterno(const QString& id, const QString& stato) = 0;
    // Manager mode: the call-file list on the spool folder.
    virtual void SettaFileListCodaOutGoing() = 0;
    // Softphone mode: the phone window loaded, always-on-top, the main window to the tray.
    virtual void avviaSoftphone() = 0;
    virtual void IniziaIAX() = 0;
    virtual void MessPhone(const QString& testo, std::int32_t label) = 0;
    // The manager link opened and logged in.
    virtual void cmdConnetti_Click() = 0;
    // Caption of the menu item mnuConfig; the line labels; the current AMI line.
    virtual void captionConfig(const QString& caption) = 0;
    virtual void preparaEtichetteLinee() = 0;
    virtual void SettaLineaCorrente() = 0;
    // The command-link window minimised beside the main window; the splash unloaded.
    virtual void preparaFrmVortiq() = 0;
    virtual void chiudiSplash() = 0;
    // The command link starts listening.
    virtual void ascolta() = 0;
    // Manager mode: the main window hides itself, leaving the tray icon.
    virtual void nascondiFinestra() = 0;
    // The main settings and the site settings applied (the main file exists).
    virtual void impostazioniPrincipali(bool profiloLetto) = 0;
    // The fallback settings (no profile).
    virtual void impostazioniDiRiserva() = 0;
    // The voice-engine flags.
    virtual void LeggiMotoreVoce() = 0;
    // The main settings file chosen.
    virtual void ScegliPathIni() = 0;
    // The main settings file exists.
    virtual bool esisteIni() = 0;
};

// The start-up sequence of the program, from the second-instance check to the command link
// listening. Every box goes through DialoghiUtente, so it runs without a display in tests.
class Avvio {
public:
    enum class Esito {
        Avviato,
        SecondaIstanza, // "BREVOXTEL già in esecuzione"
        LoginFallito,   // "Utente non autenticato. Il programma termina"
    };

    Avvio(AppState& state, DialoghiUtente& dialoghi, ServiziAvvio& servizi);

    Esito Form_Load();

    // The extension prompt: until TxtInterno has a non-zero numeric value (technology prefixes
    // ignored), asks "Numero Interno". Returns the extension's text without its prefix.
    QString ChiediInterno();
    // The own extension text without "sip/", "iax2/" and "iax/" (any case).
    static QString senzaTecnologia(const QString& interno);

    // Identity tag built after the command line.
    QString identita;
    // Run mode: started by PQ71 (no login).
    bool daPq71 = false;

private:
    AppState& s_;
    DialoghiUtente& dlg_;
    ServiziAvvio& sv_;
};
