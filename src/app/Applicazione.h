#pragma once

#include "ami/AnalizzatoreAmi.h"
#include "ami/AvvisaPQ.h"
#include "ami/AzioneChiamata.h"
#include "ami/AzioniLineaManager.h"
#include "ami/CollegamentoAmi.h"
#include "ami/CtMonitor.h"
#include "ami/ElencoPeer.h"
#include "ami/RinfrescoMonitor.h"
#include "ami/ScrittoreCtMonitor.h"
#include "ami/SpoolPredictive.h"
#include "ami/TabellaLineeAmi.h"
#include "app/AssemblaggioManager.h"
#include "app/CompagniApp.h"
#include "app/MessaggiApp.h"
#include "app/MonitorApp.h"
#include "app/PresentatoreAgenda.h"
#include "app/PresentatoreMain.h"
#include "app/PresentatorePopup.h"
#include "app/PresentatoreTelefono.h"
#include "app/ServiziApp.h"
#include "app/TrasferimentiApp.h"
#include "crmlink/AzioniComandi.h"
#include "crmlink/CollegamentoComandi.h"
#include "crmlink/PresenzaOperatore.h"
#include "phone/LineeSoftphone.h"
#include "phone/RegistroChiamate.h"
#include "phone/RicercaChiamante.h"
#include "phone/RotteAutomatiche.h"
#include "phone/Saldo.h"
#include "shell/AggiornamentoForzato.h"
#include "shell/Avvio.h"
#include "shell/IstanzaUnica.h"
#include "shell/KeyboardHook.h"
#include "shell/LavoratoreDb.h"
#include "shell/LoginPq71.h"
#include "shell/ProfiloBrevox.h"
#include "shell/ProtezioneSegreto.h"
#include "shell/QtTonePlayer.h"
#include "shell/Suoni.h"
#include "tools/BrowserRegistrazioni.h"
#include "tools/ListaCoda.h"
#include "tools/VistaCoda.h"
#include "ui/ConfermeOperatoreQt.h"
#include "ui/DialoghiQt.h"
#include "ui/Frm_Coda.h"
#include "ui/Frm_Main_Asterisk.h"
#include "ui/Frm_Vortiq.h"
#include "voice/MotoreVoce.h"
#include "voice/ProfiloIax.h"
#include "voice/ServiziStatoVoce.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <optional>

#include <memory>

class Frm_Chiamate_Agenda;
class QLabel;
class Frm_Config_IAX;
class Frm_Help;
class TastieraTelefono;
class Frm_Solo_Telefono;
class TelefonoSkin;
class ToniTelefono;

class Frm_Limiti_Telefonici;
class PannelloConfig;
class frm_Login;

// The program: every subsystem built and wired around the main window, the start-up sequence
// and the shut-down.
class Applicazione : public QObject, public ServiziAvvio, public AzioniComandi {
    Q_OBJECT
public:
    // `fabbricaMotore` makes the voice engine when softphone mode starts (none by default).
    explicit Applicazione(StatoTelefono& state, FabbricaMotoreIax fabbricaMotore = {});
    ~Applicazione() override;

    // Runs the start-up; returns the exit code when the program must not go on.
    std::optional<int> avvia();
    // The shut-down: the main window's unload, then the event loop ends with `codice`.
    void chiudi(int codice);

    // ServiziAvvio.
    bool altraIstanzaAttiva() override;
    void inviaShow() override;
    void LeggiSaldo(const QString& utente) override;
    void CaricaEccezioniPrefisso() override;
    QString indirizzoLocale() override;
    void mostraTray() override;
    bool login() override;
    void SettaFormLogin(const QString& testo) override;
    void contaOperatori() override;
    void pompaEventi() override;
    bool LeggiProfilo() override;
    void SalvaProfilo() override;
    void vistaMini() override;
    void nonVisibileSuAttivita() override;
    void tileInterno(const QString& id, const QString& stato) override;
    void SettaFileListCodaOutGoing() override;
    void avviaSoftphone() override;
    void IniziaIAX() override;
    void MessPhone(const QString& testo, std::int32_t label) override;
    void cmdConnetti_Click() override;
    void captionConfig(const QString& caption) override;
    void preparaEtichetteLinee() override;
    void SettaLineaCorrente() override;
    void preparaFrmVortiq() override;
    void chiudiSplash() override;
    void ascolta() override;
    void nascondiFinestra() override;
    void impostazioniPrincipali(bool profiloLetto) override;
    void impostazioniDiRiserva() override;
    void LeggiMotoreVoce() override;
    void ScegliPathIni() override;
    bool esisteIni() override;

    // AzioniComandi.
    void Chiama(const RichiestaChiamata& richiesta) override;
    void cmdHangUP_Click() override;
    void mnuRiposiziona_Click(int index) override;
    void mnuEsci_Click() override;
    void AggiornamentoForzato() override;
    void AvvisaPQ(std::int32_t ForzaStato) override;
    double TrafficoResiduo() override;
    void Mess(const QString& cosa) override;
    void InviaVersioneBroadcast(const QString& Azione) override;
    QString Versione() override;
    void GestisciMessaggioIstanze(const QString& parola, const QString& argomento,
                                  const QStringList& campi) override;
    bool mnuDebug() override;
    void AggiungiDebugStatoLinea(const QString& voce) override;
    void AvviaSpegnimento(bool riavvio) override;

    Frm_Main_Asterisk& finestra() { return *main_; }
    // Softphone mode's presenter: the phone window, its logic and the voice engine.
    PresentatoreTelefono& telefono() { return *presTelefono_; }
    // The main window's and the agenda's presenters, manager mode's parts, the monitor, the
    // list window and the call log.
    PresentatoreMain& principale() { return *presMain_; }
    PresentatoreAgenda& agenda() { return *presAgenda_; }
    AssemblaggioManager& manager() { return *man_; }
    MonitorApp& monitor() { return *monitor_; }
    ListaCoda& listaCoda() { return listaCoda_; }
    Frm_Coda& frmCoda() { return *frmCoda_; }
    RegistroChiamate& registro() { return *registro_; }
    Frm_Vortiq& vortiq() { return *vortiq_; }
    CollegamentoComandi& link() { return *link_; }
    // The operators' messaging: the message and park panel, the pop-ups, the versions window.
    MessaggiApp& messaggi() { return *messaggi_; }
    // The call pop-up's presenter.
    PresentatorePopup& popup() { return *popup_; }
    // The parts that the windows and the lines reach through their hooks.
    PresenzaOperatore& presenzaOperatore() { return *presenzaOperatore_; }
    FinestraTelefonoTraccia& finestraTelefono() { return finestraTel_; }
    ServiziChiamataApp& servizi() { return *servizi_; }
    CtMonitor& ctMonitor() { return ctMonitor_; }
    ProfiloBrevox& profilo() { return profilo_; }
    BrowserRegistrazioni& registrazioni() { return *registrazioni_; }
    RicercaChiamante& ricerca() { return *ricerca_; }

private:
    // The program's one login check, made on first use with its hooks.
    LoginPq71& loginPq71();
    // A login window over it, whose "CONF" opens the IAX profile form.
    frm_Login* finestraLogin(QWidget* parent);
    // After a full login: the operator's budget, and for an operator with a limit the
    // inactivity watch and the budget window.
    void dopoLogin();
    // The inactivity lock: the login window, modal, without waiting for it.
    void mostraLoginInattivita();
    void collega();
    void creaMessaggi();
    void creaTelefono();
    // What the pictures of every pop-up do (the call pop-up's and the operator messages').
    Frm_Answer::Azioni azioniPopup();
    // A line for the main trace and the debug log.
    void traccia(const QString& testo);
    // Manager mode: a colleague's parked call taken by the desk phone through the manager
    // interface; `esito` once the PBX accepted or refused it (or never answered).
    void prendiCasellaDalTelefono(const QString& casella,
                                  std::function<void(bool, const QString&)> esito);
    void esitoCasella(const QString& actionId, bool accettato, const QString& motivo);

    StatoTelefono& s_;
    // The parked call the desk phone is taking, waiting for the PBX's answer.
    struct AttesaCasella {
        QString actionId;
        std::function<void(bool, const QString&)> esito;
    };
    std::optional<AttesaCasella> attesaCasella_;
    QTimer timerCasella_;
    static constexpr int kAttesaCasellaMs = 45000;
    std::unique_ptr<Frm_Main_Asterisk> main_;
    DialoghiQt dlg_;
    ConfermeOperatoreQt conferme_;
    IstanzaUnica istanza_;
    Keyboardhandler hook_;
    std::unique_ptr<CollegamentoComandi> link_;
    std::unique_ptr<PresenzaOperatore> presenzaOperatore_;
    std::unique_ptr<Frm_Vortiq> vortiq_;
    ProtezioneSegreto prot_;
    ProfiloBrevox profilo_;
    std::unique_ptr<LoginPq71> login_;
    QPointer<frm_Login> splash_;
    // The database worker, destroyed after everything that gives it work: its destructor still
    // writes the records waiting (the logout row, the last Stat_PC).
    std::unique_ptr<LavoratoreDb> db_;
    std::unique_ptr<ScrittoreCtMonitor> scrittoreCt_;
    CtMonitor ctMonitor_;
    ListaCoda listaCoda_;
    // The recordings in the list window; the window goes first.
    std::unique_ptr<BrowserRegistrazioni> registrazioni_;
    std::unique_ptr<Frm_Coda> frmCoda_;
    Saldo saldo_;
    QtTonePlayer player_;
    Suoni suoni_;
    // The extension monitor (before the manager link, which reaches it).
    std::unique_ptr<MonitorApp> monitor_;
    // The call handling: softphone line 0 in manager mode, the call log and the caller lookup.
    FinestraTelefonoTraccia finestraTel_;
    // The call pop-up of both modes.
    std::unique_ptr<PresentatorePopup> popup_;
    std::unique_ptr<PresenzaApp> presenza_;
    RotteAutomatiche rotte_;
    std::unique_ptr<RicercaChiamante> ricerca_;
    std::unique_ptr<RegistroChiamate> registro_;
    std::unique_ptr<ServiziChiamataApp> servizi_;
    // The manager link, the call files and the dial actions.
    // Manager mode: the notices, softphone line 0, the manager link, the call files, the dial.
    std::unique_ptr<AssemblaggioManager> man_;
    std::unique_ptr<AzioniChiamataApp> azioniMain_;
    std::unique_ptr<TrasferimentiApp> trasferimenti_;
    // Softphone mode: the engine's factory, until the phone's presenter takes it.
    FabbricaMotoreIax fabbricaMotore_;
    std::unique_ptr<PresentatoreTelefono> presTelefono_;
    // The main window's and the agenda's presenters.
    std::unique_ptr<PresentatoreAgenda> presAgenda_;
    std::unique_ptr<PresentatoreMain> presMain_;
    QTimer timer1_;
    bool chiusuraInCorso_ = false;
    // Operator messaging (gone before the command link and the phone it uses).
    std::unique_ptr<MessaggiApp> messaggi_;
};
