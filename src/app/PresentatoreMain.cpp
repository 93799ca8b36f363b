/*
 * Wires the main window to the manager link, the parser, the dial actions, the call files and the
 * call log, through signal connections and callbacks installed while the constructor runs. Events
 * flow from those parts into the window's display methods, and the window's keys and menu items
 * flow back as callbacks. StatoTelefono is the shared state: the current line and the number to
 * dial are written there before the method that reads them is called. The help and limits windows
 * are built on request and deleted on close, with QPointers that turn null so that the next
 * request builds a new one.
 */
#include "app/PresentatoreMain.h"

#include "ami/TrasferimentoAmi.h"
#include "app/AssemblaggioManager.h"
#include "app/MessaggiApp.h"
#include "app/MonitorApp.h"
#include "app/PresentatoreAgenda.h"
#include "app/PresentatoreTelefono.h"
#include "app/ServiziApp.h"
#include "app/TrasferimentiApp.h"
#include "phone/RegistroChiamate.h"
#include "phone/RotteAutomatiche.h"
#include "phone/Saldo.h"
#include "phone/StatoTelefono.h"
#include "shell/LoginPq71.h"
#include "shell/ProfiloBrevox.h"
#include "tools/BrowserRegistrazioni.h"
#include "tools/ListaCoda.h"
#include "ui/DialoghiQt.h"
#include "ui/Frm_Help.h"
#include "ui/Frm_Limiti_Telefonici.h"
#include "ui/Frm_Main_Asterisk.h"
#include "ui/Frm_Versioni.h"
#include "ui/Frm_Vortiq.h"
#include "ui/PannelloConfig.h"
#include "ui/frm_Login.h"

#include <QDesktopServices>
#include <QUrl>

// s_ is bound to a member of p_, so p_ has to stay declared before s_ in the class. The parts are
// held by reference and must stay alive as long as their signals and callbacks are in use.
PresentatoreMain::PresentatoreMain(PartiMain parti, AzioniPrincipale azioni, QObject* parent)
    : QObject(parent), p_(std::move(parti)), s_(p_.s), az_(std::move(azioni)) {
    // Runs with az_ already initialised, because reading the automatic routes at the end of the
    // wiring may write a trace line.
    collega();
    // The main window's monitor toggle, menu item and F7 key open and close the extension
    // monitor.
    connect(&p_.main, &Frm_Main_Asterisk::monitorCambiato, this, [this](bool v) {
        // The peer list keeps its own copy of the toggle. It is set first, so whatever the
        // monitor's handler sets off finds the new value there.
        p_.man.peer.chkMonitor = v;
        p_.monitor.chkMonitor_Click(v);
    });
    p_.main.chkMonitor_F7 = [this] { p_.monitor.tastoF7(); };
    // The main window's mini view: the call-state actions then write no trace lines.
    p_.man.azioniLinea.VisualizzazioneMini = p_.main.VisualizzazioneMini;
    // The signal brings changes only; the assignment before it supplies the value that holds until
    // the first change.
    connect(&p_.main, &Frm_Main_Asterisk::vistaMiniCambiata, this,
            [this](bool mini) { p_.man.azioniLinea.VisualizzazioneMini = mini; });
    // The opposite direction to monitorCambiato: here the monitor sets the window's toggle.
    p_.monitor.impostaToggle = [this](bool v) { p_.main.impostaMonitor(v); };
    // A monitor tile called through the main window's dial action; taken in manager mode, its
    // number into the dial field.
    p_.monitor.chiama = [this](const QString& n) {
        // The dial action takes no argument, so the number has to be in the shared state before
        // the click is simulated.
        s_.TxtNumeroDaChiamare = n;
        p_.main.mostraNumero(n);
        p_.azioniMain.cmdDialAsterisk_Click();
    };
    p_.monitor.tesseraPresa = [this](const QString& id, const QString& op) {
        // In softphone mode the tile goes to the transfers and the dial field is left untouched;
        // the lines after the return serve manager mode alone.
        if (s_.UsaTelefonoInterno) {
            p_.trasferimenti.tesseraPresa(id, op);
            return;
        }
        s_.TxtNumeroDaChiamare = id;
        p_.main.mostraNumero(id);
        // With id 201 and op Desk the trace reads "Rilascia per Call/XFER 201 Desk".
        traccia(QStringLiteral("Rilascia per Call/XFER ") + id + u' ' + op);
    };
    // The dial and hang-up buttons; the "tel." key switches to softphone mode.
    p_.main.azioniChiamata = &p_.azioniMain;
    p_.main.avviaSoftphone = [this] {
        // The switch comes first, so the foreground handling is applied to the state that follows
        // it.
        p_.telefono.passaASoftphone();
        p_.main.GestPrimoPiano();
    };
}

// Connections are dropped with their context object, but the std::function callbacks stored in the
// parts capture this and are not cleared here: none of them may be called once the presenter is
// gone.
PresentatoreMain::~PresentatoreMain() = default;

// Null once the main window's central widget, the panel's parent, has been destroyed; callers have
// to test it.
PannelloConfig* PresentatoreMain::pannello() const {
    return pannello_.data();
}

// The pointers are null for a window never opened or already deleted, so this can be called at any
// time. The versions window belongs to the messages part and is asked for there.
void PresentatoreMain::chiudiCompagni() {
    if (help_)
        help_->close();
    if (limiti_)
        limiti_->close();
    if (Frm_Versioni* v = p_.messaggi.versioni())
        v->close();
}

void PresentatoreMain::mostraAiuto(bool sopra) {
    // A help window still open is reused, even when it was opened with the other value of sopra.
    if (!help_) {
        help_ = new Frm_Help(s_, p_.dlg, &p_.main);
        help_->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Qt hides a visible window when its flags change, so show() has to come after this line.
    help_->setWindowFlag(Qt::WindowStaysOnTopHint, sopra);
    help_->show();
    help_->raise();
    // It takes the keyboard: its own Esc closes it at once.
    help_->activateWindow();
}

void PresentatoreMain::mostraLimiti() {
    if (!limiti_) {
        limiti_ = new Frm_Limiti_Telefonici(s_, &p_.main);
        limiti_->setAttribute(Qt::WA_DeleteOnClose);
        // A widget with a parent is drawn inside it unless it carries a window flag; this one
        // becomes a separate window still owned by the main one.
        limiti_->setWindowFlag(Qt::Window);
        // The window opens on the budget file as it stands.
        limiti_->carica();
    }
    // Asking again while the window is open does not reload the file, so what is being edited
    // stays in place.
    limiti_->show();
}

// Slot for several senders. It reads the login flag and the current line afresh at each call, so a
// caller that changes the line must store it in s_ first.
void PresentatoreMain::SettaTasti() {
    const TabellaLineeAmi::Tasti t =
        p_.man.linee.SettaTasti(p_.man.link.FlagAutenticato, s_.LineaCorrenteAmi);
    p_.main.statoLoginTile(t.statoLogin);
    p_.main.abilitaChiamata(t.dialAbilitato, t.hangupAbilitato);
}

void PresentatoreMain::SettaLineaCorrente() {
    const std::int32_t linea = s_.LineaCorrenteAmi;
    p_.main.mostraLineaCorrente(linea);
    // The prompt is written only on a line without a call; otherwise choosing the line would
    // overwrite the label of the call in progress.
    if (p_.man.linee.senzaChiamata(linea)) {
        const QString prompt = TabellaLineeAmi::testoInserisciNumero(linea);
        // The label is stored with the line's actions as well as shown, so both hold the same
        // text.
        p_.man.azioniLinea.impostaEtichettaLinea(linea, prompt);
        etichettaLinea(linea, prompt);
        p_.main.SettaToolTip();
    }
    SettaTasti();
}

// Has to run once only: a second run would double the connections, so that each event is handled
// twice, and would build a second settings panel.
void PresentatoreMain::collega() {
    Frm_Main_Asterisk& m = p_.main;
    connect(&p_.man.link, &CollegamentoAmi::settaTasti, this, &PresentatoreMain::SettaTasti);
    connect(&p_.man.an, &AnalizzatoreAmi::settaTasti, this, &PresentatoreMain::SettaTasti);
    connect(&p_.man.azione, &AzioneChiamata::settaTasti, this, &PresentatoreMain::SettaTasti);
    connect(&p_.man.azioniLinea, &AzioniLineaManager::settaTasti, this,
            &PresentatoreMain::SettaTasti);
    connect(&m, &Frm_Main_Asterisk::cmdLinea_Click, this, [this](int Index) {
        // SettaLineaCorrente() takes the line from the shared state, so the index is stored before
        // the call.
        s_.LineaCorrenteAmi = Index;
        SettaLineaCorrente();
        p_.main.Mess(QStringLiteral("LineaCorrente ") + QString::number(Index));
    });
    m.esci = az_.esci;
    m.salvaProfilo = [this] { p_.profilo.SalvaProfilo(); };
    p_.profilo.GestPrimoPiano = [this] {
        // The window's setting is first brought into line with the state, then GestPrimoPiano() is
        // called to act on it.
        p_.main.impostaPrimoPiano(s_.MnuPrimopiano);
        p_.main.GestPrimoPiano();
    };
    m.mnuFrmVortiq = [this] { p_.vortiq.mnuFrmVortiq_Click(); };
    m.Command3_Click = [this] { comandoCmd3(); };
    m.mostraLimiti = [this] { mostraLimiti(); };
    m.chiudiCoda = [this] { p_.listaCoda.chiudi(); };
    m.apriProfilo = [this] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(s_.percorso(QStringLiteral("Brevox.ini"))));
    };
    m.mnuHelp = [this] { mostraAiuto(false); };
    m.cmdConnetti_Click = [this] { p_.man.link.cmdConnetti_Click(); };
    m.mostraVersioni = [this] { p_.messaggi.mostraVersioni(); };
    // Uses the main window even in softphone mode, unlike AgganciaAgenda(), which would choose the
    // phone window.
    m.cmdLanciaAgenda_Click = [this] { p_.agenda.agganciaAllaPrincipale(); };
    m.mnu_registrazioni = [this] { p_.registrazioni.LeggiDirMonitor(false); };
    m.mnu_pwdxchman = [this] {
        frm_Login* w = p_.finestraLogin(&p_.main);
        // Each request gets a window from finestraLogin, and deleting it on close is left to this
        // caller.
        w->setAttribute(Qt::WA_DeleteOnClose);
        // Both flags are set before carica() and show(), so the window is filled and displayed
        // with them already in force.
        w->logica().FlagSoloPerPassword = true;
        w->logica().pulsantiAbilitati = true;
        w->carica(s_.UtenteAttuale);
        w->show();
    };
    // The panel is a child of the central widget, which therefore has to exist by now and will
    // delete it.
    pannello_ = new PannelloConfig(s_, p_.profilo, p_.main.centralWidget());
    pannello_->hide();
    pannello_->chiudiCollegamento = [this] {
        p_.man.link.chiudi();
        // The window holds its own copy of the login flag, so it is cleared by hand along with the
        // link.
        p_.main.FlagAutenticato = false;
    };
    pannello_->pulisciTracce = [this] { p_.main.svuotaTracce(); };
    pannello_->ripristinaFinestra = [this] {
        // The call is made only for a hidden window; one already on show is left as it is.
        if (!p_.main.isVisible())
            p_.main.mnuIconizza_Click();
    };
    m.VisualizzaConfig = [this] { pannello_->VisualizzaConfig(); };
    m.mnuConfig = [this] { pannello_->mnuConfig_Click(); };
    m.pannelloAperto = [this] { return pannello_ && pannello_->isVisible(); };

    // The manager link.
    CollegamentoAmi* ami = &p_.man.link;
    AnalizzatoreAmi* an = &p_.man.an;
    connect(ami, &CollegamentoAmi::mess, &p_.main, &Frm_Main_Asterisk::Mess);
    connect(ami, &CollegamentoAmi::trayConnesso, &p_.main, [this](bool c, const QString& t) {
        // The copy is refreshed before trayConnesso() so that the window handles the change with
        // the current login state.
        p_.main.FlagAutenticato = p_.man.link.FlagAutenticato;
        p_.main.trayConnesso(c, t);
    });
    connect(ami, &CollegamentoAmi::presenza, this, [this](const QString& a) { az_.presenza(a); });
    connect(ami, &CollegamentoAmi::testoStato, &p_.main, &Frm_Main_Asterisk::mostraStato);
    connect(an, &AnalizzatoreAmi::rigaEventi, &p_.main, &Frm_Main_Asterisk::aggiungiEvento);
    connect(an, &AnalizzatoreAmi::mess, &p_.main, &Frm_Main_Asterisk::Mess);
    connect(an, &AnalizzatoreAmi::testoStato, &p_.main, &Frm_Main_Asterisk::mostraStatoDiLinea);
    connect(an, &AnalizzatoreAmi::etichettaLinea, this, &PresentatoreMain::etichettaLinea);
    connect(an, &AnalizzatoreAmi::numeroDaChiamareCambiato, &p_.main,
            &Frm_Main_Asterisk::mostraNumero);
    connect(an, &AnalizzatoreAmi::numeroAggiunto, &p_.main, &Frm_Main_Asterisk::aggiungiNumero);
    // Stops the watch through its timer alone; the list of queued files and the labels stay as
    // they are.
    connect(an, &AnalizzatoreAmi::fermaSpool, &p_.man.spool,
            [this] { p_.man.spool.Timer1.stop(); });
    connect(an, &AnalizzatoreAmi::dumpLinea, &p_.main, [this](const QStringList& righe) {
        for (const QString& r : righe)
            p_.main.Mess(r);
    });
    collegaChiamate();
    // The tile's id is read at each signal, not when connecting, so a later change of
    // IdTileInterno is followed.
    connect(&p_.man.linee, &TabellaLineeAmi::statoInterno, &p_.main,
            [this](const QString& st) { p_.main.tileInterno(s_.IdTileInterno, st); });
}

void PresentatoreMain::collegaChiamate() {
    Frm_Main_Asterisk* m = &p_.main;
    p_.finestraTel.captionAzione = [this](const QString& c) { p_.main.mostraAzione(c); };

    // The dial and hang-up actions.
    AzioneChiamata* az = &p_.man.azione;
    // Asked for at the time of use, so the dial action gets the residual traffic as it stands
    // then.
    az->TrafficoResiduo = [this] { return p_.saldo.TrafficoResiduo(); };
    connect(az, &AzioneChiamata::etichettaLinea, this, &PresentatoreMain::etichettaLinea);
    connect(az, &AzioneChiamata::testoStato, m, &Frm_Main_Asterisk::mostraStato);
    connect(az, &AzioneChiamata::numeroDaChiamareCambiato, m, &Frm_Main_Asterisk::mostraNumero);
    connect(az, &AzioneChiamata::messaggio, this, [this](const QString& t) { p_.dlg.avviso(t); });
    connect(az, &AzioneChiamata::mess, m, &Frm_Main_Asterisk::Mess);
    connect(az, &AzioneChiamata::dispNum, this,
            [this](const QString& t) { p_.finestraTel.setDispNum(t); });
    // Unlike dispNum, which reaches the phone window's display, this text goes to the trace.
    connect(az, &AzioneChiamata::dispMex, this, [this](const QString& t) { traccia(t); });
    connect(az, &AzioneChiamata::AbilitaTastoMini, m, &Frm_Main_Asterisk::AbilitaTastoMini);
    connect(az, &AzioneChiamata::chkMiniDeselezionato, m, [this] {
        // The mini setting is cleared before Visualizza() is called, so the window is redrawn with
        // the new value.
        p_.main.impostaMini(false);
        p_.main.Visualizza();
    });
    connect(az, &AzioneChiamata::hangupAbilitato, m, &Frm_Main_Asterisk::abilitaRiaggancio);

    // The call-state actions of the manager line.
    AzioniLineaManager* al = &p_.man.azioniLinea;
    al->finestraNascosta = [this] { return !p_.main.isVisible(); };
    connect(al, &AzioniLineaManager::etichettaLinea, this, &PresentatoreMain::etichettaLinea);
    connect(al, &AzioniLineaManager::numeroLinea, m, &Frm_Main_Asterisk::mostraNumeroLinea);
    connect(al, &AzioniLineaManager::settaToolTip, m, &Frm_Main_Asterisk::SettaToolTip);
    connect(al, &AzioniLineaManager::captionAzione, m, &Frm_Main_Asterisk::mostraAzione);
    connect(al, &AzioniLineaManager::dispNum, this,
            [this](const QString& t) { p_.finestraTel.setDispNum(t); });
    connect(al, &AzioniLineaManager::numeroDaChiamareCambiato, m, &Frm_Main_Asterisk::mostraNumero);
    connect(al, &AzioniLineaManager::rigaEventi, m, &Frm_Main_Asterisk::aggiungiEvento);
    // The second argument of the signal is not used; the state goes to the same tile that the line
    // table's statoInterno sets.
    connect(al, &AzioniLineaManager::eventoNuovoStato, m,
            [this](const QString& stato, const QString&) {
                p_.main.tileInterno(s_.IdTileInterno, stato);
            });
    connect(al, &AzioniLineaManager::mnuIconizza, m, [this] {
        if (!p_.main.isVisible())
            p_.main.mnuIconizza_Click();
    });

    // Predictive dialling: the call files and their one-second watch. The manager link is
    // reconnected by the program's own one-second timer, not by this watch.
    p_.man.spool.finestraAttiva = [this] {
        // False when the window is hidden or the settings panel is showing over it; a panel that
        // no longer exists counts as closed.
        return p_.main.isVisible() && !(pannello_ && pannello_->isVisible());
    };
    p_.man.spool.SalvaProfilo = [this] { p_.profilo.SalvaProfilo(); };
    p_.man.spool.TerminaSeExe = az_.terminaSeExe;
    connect(&p_.man.spool, &SpoolPredictive::testoStato, m, &Frm_Main_Asterisk::mostraStato);
    connect(&p_.man.spool, &SpoolPredictive::fileInCodaLetti, m,
            &Frm_Main_Asterisk::mostraFileInCoda);
    // The call files' own labels go straight to the window. Through etichettaLinea() they would be
    // handed back to the part that sent them.
    connect(&p_.man.spool, &SpoolPredictive::etichettaLinea, m,
            &Frm_Main_Asterisk::mostraStatoLinea);
    connect(&p_.man.spool, &SpoolPredictive::hangupAbilitato, m,
            &Frm_Main_Asterisk::abilitaRiaggancio);
    connect(&p_.man.spool, &SpoolPredictive::settaToolTip, m, &Frm_Main_Asterisk::SettaToolTip);
    connect(&p_.man.spool, &SpoolPredictive::mess, m, &Frm_Main_Asterisk::Mess);
    connect(m, &Frm_Main_Asterisk::predittivoCliccato, &p_.man.spool,
            &SpoolPredictive::chkPredictive_Click);
    connect(m, &Frm_Main_Asterisk::fileInCodaCliccato, &p_.man.spool,
            &SpoolPredictive::FileListCodaOutgoing_Click);

    // Manager mode's transfers: progress on the status line; the outcome also in a notice that
    // does not wait, as the main window may be in the tray and its status line changes with
    // every event.
    connect(&p_.man.trasferimento, &TrasferimentoAmi::stato, this, [this](const QString& t) {
        p_.main.mostraStato(t);
        traccia(t);
    });
    // The outcome is shown in three places: status line, trace and notice. Progress, connected
    // above, gets the first two.
    connect(&p_.man.trasferimento, &TrasferimentoAmi::avviso, this, [this](const QString& t) {
        p_.main.mostraStato(t);
        traccia(t);
        p_.dlg.avviso(t);
    });
    connect(&p_.man.trasferimento, &TrasferimentoAmi::mess, this,
            [this](const QString& t) { traccia(t); });
    // The receive trace of the manager link and of the peer list.
    connect(&p_.man.link, &CollegamentoAmi::ricevuto, &p_.main, &Frm_Main_Asterisk::Inn);
    connect(&p_.man.peer, &ElencoPeer::ricevuto, &p_.main, &Frm_Main_Asterisk::Inn);
    // A refused login is said where the operator looks; the end of a connect or disconnect
    // sets the dial and hang-up controls.
    connect(&p_.man.link, &CollegamentoAmi::loginRifiutato, this, [this] {
        const QString t = QStringLiteral("Login al server Asterisk rifiutato");
        p_.main.mostraStato(t);
        p_.main.Mess(t);
    });
    connect(&p_.man.link, &CollegamentoAmi::connessioneFinita, this, &PresentatoreMain::SettaTasti);
    // A manager interface of a later PBX generation: logged in, but its calls are not followed.
    // Said to the operator (status line and a notice that does not wait) and in PQ71's trace.
    connect(&p_.man.link, &CollegamentoAmi::dialettoNonSeguito, this, [this](const QString& b) {
        // The text received with the signal is quoted in brackets, so the operator can read which
        // interface answered.
        const QString t =
            QStringLiteral("Centralino non supportato (") + b +
            QStringLiteral("): la modalità centralino segue solo Asterisk 1.2 e 1.4 (Asterisk Call "
                           "Manager/1.0); le chiamate non saranno seguite né avvisate a PQ71");
        p_.main.mostraStato(t);
        traccia(t);
        if (az_.minimess)
            az_.minimess(t);
        p_.dlg.avviso(t);
    });
    // The call log.
    connect(&p_.registro, &RegistroChiamate::chiamataPersa, this,
            [this](const QString& t) { traccia(QStringLiteral("Chiamata persa: ") + t); });
    // chiamate.txt held by another process or not writable now: its lines wait, and the operator's
    // trace says so.
    connect(&p_.registro.scrittoreChiamate(), &ScrittoreChiamate::nonScritte, this,
            [this](const QString& percorso) {
                traccia(
                    QStringLiteral("chiamate.txt non scritto per ora, le chiamate attendono: ") +
                    percorso);
            });
    // The missed-call key follows every call logged.
    connect(&p_.registro, &RegistroChiamate::checkMissedCall, this,
            [this] { p_.finestraTel.CheckMissedCall(); });
    connect(&p_.registro.logGiornaliero(), &LogGiornaliero::errore, this,
            [this](int codice) { traccia(QStringLiteral("LogG Err ") + QString::number(codice)); });

    // The return value counts the routes beyond the maximum: 2 gives "RotteAutomatiche: 2 rotte
    // oltre il massimo ignorate", while zero or less writes nothing.
    const int oltre = p_.rotte.LeggiRispAuto(s_.percorso(QStringLiteral("RotteAutomatiche.ini")));
    if (oltre > 0)
        traccia(QStringLiteral("RotteAutomatiche: %1 rotte oltre il massimo ignorate").arg(oltre));
}

// Copies the boxes as they stand at the moment of the call. A box changed afterwards reaches the
// dial action at the next call, and without a panel chkAsync keeps its previous value.
void PresentatoreMain::opzioniChiamata() {
    p_.man.azione.mnuNoCheckPrefissi = p_.main.noCheckPrefissi();
    if (pannello_)
        p_.man.azione.chkAsync = pannello_->asincrono();
}

void PresentatoreMain::etichettaLinea(std::int32_t linea, const QString& testo) {
    if (linea < 0 || linea >= 3)
        return;
    p_.main.mostraStatoLinea(linea, testo);
    // The call files are told as well, so they know a label that another part has set.
    p_.man.spool.etichettaImpostata(linea, testo);
}

void PresentatoreMain::comandoCmd3() {
    const QString t = QStringLiteral("INBO:3331234567");
    az_.minimess(t);
    // The command link gets the text as Latin-1 bytes ended by CR LF; the trace window gets it
    // without the line end.
    az_.inviaAPq71((t + QStringLiteral("\r\n")).toLatin1());
}
