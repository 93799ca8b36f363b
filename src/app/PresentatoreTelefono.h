#pragma once

#include "app/CompagniApp.h"
#include "app/ServiziApp.h"
#include "voice/ProfiloIax.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class AccostamentoTelefono;
class BrowserRegistrazioni;
class CollegamentoComandi;
class DialoghiQt;
class Frm_Coda;
class Frm_Config_IAX;
class Frm_Main_Asterisk;
class Frm_Solo_Telefono;
class LineeSoftphone;
class ListaCoda;
class MessaggiApp;
class MonitorApp;
class MotoreIax;
class MotoreVoce;
class PopupAnswer;
class ProtezioneSegreto;
class QAction;
class QLabel;
class RotteAutomatiche;
class Saldo;
class ServiziStatoVoce;
class StatoTelefono;
class Suoni;
class TastieraTelefono;
class TelefonoSkin;
class ToniTelefono;
class VistaCoda;

// Makes the voice engine of softphone mode; null when the program has none.
using FabbricaMotoreIax = std::function<std::unique_ptr<MotoreIax>()>;

// The parts of the program that softphone mode works with.
struct PartiTelefono {
    StatoTelefono& s;
    Frm_Main_Asterisk& main;
    DialoghiQt& dlg;
    CollegamentoComandi& link;
    LineeSoftphone& linee;
    FinestraTelefonoTraccia& finestraTel;
    PresenzaApp& presenza;
    Saldo& saldo;
    Suoni& suoni;
    ListaCoda& listaCoda;
    Frm_Coda& frmCoda;
    BrowserRegistrazioni& registrazioni;
    RotteAutomatiche& rotte;
    MonitorApp& monitor;
    MessaggiApp& messaggi;
    ServiziChiamataApp& servizi;
    ProtezioneSegreto& prot;
    // The call pop-up, shared with manager mode.
    PopupAnswer& popup;
};

// What the program does for the phone: its trace, the windows it shares with the main window
// and its own steps.
struct AzioniProgramma {
    std::function<void(const QString&)> traccia;
    std::function<void(const QString&)> mess;
    std::function<void()> agganciaAgenda;
    std::function<void()> mostraAgenda;
    std::function<void()> nascondiCompagni;
    std::function<void()> test;
    std::function<void()> termina;
    std::function<void()> aggiornamento;
    std::function<void()> aiuto;
    std::function<void()> limiti;
    std::function<void()> connettiManager;
    std::function<void(const QString&)> presenza;
    std::function<QString()> indirizzoLocale;
    // Back to manager mode after the phone window unloaded: the call files' list.
    std::function<void()> modoManager;
    // The windows that go with the phone window: help, versions, limits, speed keys.
    std::function<void()> chiudiCompagni;
    // "whoi": the operator's identity to PQ71.
    std::function<void()> chiSono;
    // The command-link window brought up by the display's help word.
    std::function<void()> mostraComandi;
    // The start-up's splash steps aside (while the IAX profile form waits for the operator).
    std::function<void()> nascondiSplash;
    // The start-up's splash, when it still shows: its caption.
    std::function<void(const QString&)> didascaliaSplash;
    // Counts the operators logged in (NumOperatoriCollegati) without waiting for the database.
    std::function<void()> contaOperatori;
    // The inactivity lock: the login window shown again, modal.
    std::function<void()> mostraLogin;
    // Manager mode's desk phone has a call (the inactivity lock waits for its end).
    std::function<bool()> telefonoDaTavoloOccupato;
};

// Softphone mode's presenter: builds the keypad, the tones, the call pop-up and the voice engine
// binding, opens the skinned phone window and binds it to the phone's logic and to the engine.
// Nothing else in the program connects the phone window.
class PresentatoreTelefono : public QObject {
    Q_OBJECT
public:
    PresentatoreTelefono(PartiTelefono parti, AzioniProgramma azioni,
                         FabbricaMotoreIax fabbricaMotore, QObject* parent = nullptr);
    ~PresentatoreTelefono() override;

    // The softphone's start-up: the IAX profile (asked for when there is none), then the phone
    // window.
    void avviaSoftphone();
    // Starts the chosen voice engine.
    void IniziaIAX();
    // The main window's switch to softphone mode: the engine choice, the phone window, the
    // engine.
    void passaASoftphone();
    // The phone window's unload: its position kept.
    void chiudiTelefono();
    // The program's shut-down: the engine hangs up and stops, the call pop-up closes.
    void chiudiMotore();
    void mnuIAXSetup_Click();
    // The login window's "CONF": the IAX profile form with the profile read afresh, modal over
    // the login window `sopra`.
    void apriProfiloDaLogin(QWidget* sopra);
    // The phone's record toggle (automatic recording); nothing while the phone window is not
    // loaded.
    void TogRecord();

    // The windows that go with the phone placed beside it anew (one was docked or shown).
    void disponiCompagni();

    MotoreVoce* voce() { return voce_.get(); }
    Frm_Solo_Telefono* telefono() { return telefono_.get(); }
    TelefonoSkin* telefonoSkin() { return telefonoSkin_.get(); }
    TastieraTelefono* tastiera() { return tastiera_.get(); }
    CompagniApp& compagni() { return compagni_; }
    ProfiloIax& profiloIax() { return profiloIax_; }
    const AzioniProgramma& azioni() const { return az_; }
    ServiziStatoVoce* serviziVoce() { return serviziVoce_.get(); }
    LineeSoftphone& linee() { return p_.linee; }
    MotoreIax* motoreIax() { return motoreIax_.get(); }
    ToniTelefono* toni() { return toni_.get(); }

private:
    // Softphone mode's keypad, tones, pop-up and voice engine, built once.
    void preparaSoftphone();
    // What the ready screen does besides its texts: the call pop-up closed, the operators
    // counted, and for an operator with a call budget the budget window.
    void pronto();
    Frm_Config_IAX& configIax();
    // Opens the skinned phone window of softphone mode, once.
    void apriTelefono();
    void mostraFinestraMotore();
    // The phone window's start-up once its skin is on screen: settings, version check,
    // first texts, saved position, presence, trace lines.
    void caricaTelefono();
    // The phone window's popup menu (the skin's menu key) and its items.
    void menuTelefono();
    void mnuCodaTelefono_Click();
    // After every skin load: what the keypad takes from the skin.
    void dopoSkin();
    // The phone's microphone and speaker sliders moved (by the operator or the mute key).
    void oSliderMic_Change(int livello);
    void OSliderSpk_Change(int livello);
    // The engine switches' check marks on the phone's menu, while it shows.
    void mostraSceltaMotore(bool activeX, bool dll);
    void mnuRispAuto_Click();
    void mnuSkinLetti_Click(const QString& nome);
    void mnuexitTelefono_Click();
    // The phone window's unload when softphone mode ends: position, companions, presence,
    // engine.
    void scaricaTelefono();
    void mnuVisualizzaRegistrazioni_Click(std::int32_t index);
    // The extension monitor beside the phone: slides down to its dock, or up out of sight, one
    // position per tick of scorrimentoMonitor_.
    void apriMonitorTelefono();
    void passoMonitor();
    // The phone window's position kept in pref_locali.ini.
    void posizioneSalvata();
    // At the phone's load: a monitor already shown docks beside the phone.
    void monitorAccantoAlTelefono();
    void traccia(const QString& t) {
        if (az_.traccia)
            az_.traccia(t);
    }

    PartiTelefono p_;
    StatoTelefono& s_;
    AzioniProgramma az_;
    FabbricaMotoreIax fabbricaMotore_;
    CompagniApp compagni_;
    ProfiloIax profiloIax_;
    std::unique_ptr<FinestraIaxApp> finestraIax_;
    std::unique_ptr<MotoreIax> motoreIax_;
    std::unique_ptr<ToniTelefono> toni_;
    std::unique_ptr<TastieraTelefono> tastiera_;
    std::unique_ptr<ServiziStatoVoce> serviziVoce_;
    std::unique_ptr<MotoreVoce> voce_;
    QPointer<Frm_Config_IAX> configIax_;
    QPointer<QLabel> finestraMotore_;
    QPointer<QAction> voceActiveX_;
    QPointer<QAction> voceDll_;
    // The skinned phone window, then its view for the lines and the keypad.
    std::unique_ptr<Frm_Solo_Telefono> telefono_;
    std::unique_ptr<TelefonoSkin> telefonoSkin_;
    bool senzaProfiloIax_ = false;
    // The first start waits for the operator's IAX profile.
    bool attesaProfilo_ = false;
    // The phone window is loaded (shown by softphone mode and not unloaded by "Esci").
    bool telefonoAperto_ = false;
    std::unique_ptr<VistaCoda> vistaCoda_;
    QTimer TimerCoda;
    QTimer scorrimentoMonitor_;
    QList<std::int32_t> posizioniMonitor_;
    bool aperturaMonitor_ = false;
    // The phone's new left once the opening monitor has slid to the screen's left edge.
    std::optional<int> spintaTelefono_;
    // Keeps the windows that go with the phone beside it.
    std::unique_ptr<AccostamentoTelefono> accosto_;
};
