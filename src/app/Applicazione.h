#pragma once

#include "ami/AnalizzatoreAmi.h"
#include "ami/AvvisaPQ.h"
#include "ami/AzioniLineaAmi.h"
#include "ami/CollegamentoAmi.h"
#include "ami/CtMonitor.h"
#include "ami/ElencoPeer.h"
#include "ami/MonitorInterni.h"
#include "ami/RinfrescoMonitor.h"
#include "ami/TabellaLineeAmi.h"
#include "crmlink/AzioniComandi.h"
#include "crmlink/CollegamentoComandi.h"
#include "crmlink/ConfermeOperatoreQt.h"
#include "crmlink/Frm_Vortiq.h"
#include "phone/Saldo.h"
#include "shell/AggiornamentoForzato.h"
#include "shell/Avvio.h"
#include "shell/DialoghiUtente.h"
#include "shell/Frm_Main_Asterisk.h"
#include "shell/IstanzaUnica.h"
#include "shell/KeyboardHook.h"
#include "shell/LoginPq71.h"
#include "shell/ProfiloBrevox.h"
#include "shell/ProtezioneSegreto.h"
#include "shell/QtTonePlayer.h"
#include "shell/Suoni.h"
#include "tools/Frm_Coda.h"
#include "tools/ListaCoda.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class Frm_Help;
class Frm_Limiti_Telefonici;
class PannelloConfig;
class frm_Login;

// The manager link's call-state actions and the extension monitor, until their windows exist:
// nothing happens.
struct AzioniLineaNulle : AzioniLineaAmi {
    void CambioStato(std::int32_t, const QString&, const QString&, const QString&) override {}
    void SquilloEntrata(std::int32_t, const QString&, const QString&) override {}
    void SquilloUscita(std::int32_t, const QString&) override {}
    void AggiornaEtichetteLinea(std::int32_t) override {}
    void MostraAvviso(const QString&, const QString&) override {}
};
struct MonitorNullo : MonitorInterni {
    bool visibile() override { return false; }
    QStringList idTessere() override { return {}; }
    void CaricaGraficaInterni() override {}
    void DumpMonitor() override {}
    void impostaIntervalloAggiornamento(int) override {}
};

// The program: every subsystem built and wired around the main window, the start-up sequence
// and the shut-down.
class Applicazione : public QObject, public ServiziAvvio, public AzioniComandi {
    Q_OBJECT
public:
    explicit Applicazione(AppState& state);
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
    void TxtNumeroDaChiamare(const QString& numero) override;
    void cmdDialAsterisk_Click() override;
    void cmdHangUP_Click() override;
    void mnuRiposiziona_Click(int index) override;
    void mnuEsci_Click() override;
    void AggiornamentoForzato() override;
    void AvvisaPQ(std::int32_t ForzaStato) override;
    void ChiamataDaPq() override;
    void SettaCampagna(const QString& Campagna) override;
    void SettaIDPratica(std::int32_t IDPratica, const QString& DIREZIONE) override;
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

private:
    void collega();
    void comandoCmd3();

    AppState& s_;
    std::unique_ptr<Frm_Main_Asterisk> main_;
    DialoghiQt dlg_;
    ConfermeOperatoreQt conferme_;
    IstanzaUnica istanza_;
    Keyboardhandler hook_;
    std::unique_ptr<CollegamentoComandi> link_;
    std::unique_ptr<Frm_Vortiq> vortiq_;
    ProtezioneSegreto prot_;
    ProfiloBrevox profilo_;
    std::unique_ptr<LoginPq71> login_;
    QPointer<frm_Login> splash_;
    CtMonitor ctMonitor_;
    std::unique_ptr<::AvvisaPQ> avvisa_;
    ListaCoda listaCoda_;
    std::unique_ptr<Frm_Coda> frmCoda_;
    Saldo saldo_;
    QtTonePlayer player_;
    Suoni suoni_;
    MonitorNullo monitor_;
    AzioniLineaNulle azioniLinea_;
    RinfrescoMonitor rinfresco_;
    TabellaLineeAmi lineeAmi_;
    ElencoPeer peer_;
    AnalizzatoreAmi analizzatore_;
    CollegamentoAmi ami_;
    QPointer<PannelloConfig> pannello_;
    QPointer<Frm_Help> help_;
    QPointer<Frm_Limiti_Telefonici> limiti_;
    QTimer timer1_;
    bool presenzaLogin_ = false;
    bool chiusuraInCorso_ = false;
};
