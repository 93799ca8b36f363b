/*
 * Builds the program's parts, ties them together with callbacks and carries the program from
 * start-up to shut-down. The constructor makes the parts in order of dependence, and the shared
 * state object is handed to many of them. Numerous callbacks capture `this` and look a part up
 * when they run, so they may name parts made later, as long as nobody runs them too early. avvia()
 * gives the start-up to Avvio together with this object, and chiudi() closes the phone, the lines
 * and the windows, writes out the waiting records and ends the event loop.
 */
#include "app/Applicazione.h"

#include "crmlink/PresenzaOperatore.h"
#include "crmlink/SpegnimentoSistema.h"
#include "phone/RegoleNumero.h"
#include "phone/StatoTelefono.h"
#include "phone/TastieraTelefono.h"
#include "phone/ToniTelefono.h"
#include "phonewindow/PreferenzaSkin.h"
#include "shell/Conv.h"
#include "shell/Cp1252.h"
#include "shell/DatabasePq71.h"
#include "shell/IniFile.h"
#include "shell/MainSettings.h"
#include "shell/OperatoriCollegati.h"
#include "shell/RigaComando.h"
#include "shell/Spegnimento.h"
#include "shell/VersioneProgramma.h"
#include "tools/FonteRubricaMdb.h"
#include "ui/Frm_Chiamate_Agenda.h"
#include "ui/Frm_Config_IAX.h"
#include "ui/Frm_Help.h"
#include "ui/Frm_Limiti_Telefonici.h"
#include "ui/Frm_Solo_Telefono.h"
#include "ui/ListaTraccia.h"
#include "ui/PannelloConfig.h"
#include "ui/RitmoDisegno.h"
#include "ui/TelefonoSkin.h"
#include "ui/frm_Login.h"

#include "phonewindow/AvvioSoftphone.h"
#include "phonewindow/ScorrimentoMonitor.h"
#include "ui/Frm_Monitor_Asterisk.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDate>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QNetworkInterface>
#include <QPushButton>
#include <QScreen>
#include <QTime>
#include <QUrl>

Q_LOGGING_CATEGORY(lcApp, "brevoxtel.app")

Applicazione::Applicazione(StatoTelefono& state, FabbricaMotoreIax fabbricaMotore)
    : s_(state), main_(std::make_unique<Frm_Main_Asterisk>(state)), dlg_(main_.get()),
      conferme_(main_.get()), prot_(ProtezioneSegreto::fileChiavePredefinito()),
      profilo_(state, prot_), ctMonitor_(state), saldo_(state, listaCoda_), suoni_(player_),
      finestraTel_([this](const QString& t) { traccia(t); }),
      fabbricaMotore_(std::move(fabbricaMotore)) {
    // Bursts of PBX events and datagrams redraw each window once a frame, not once an event.
    RitmoDisegno::installa();
    timerCasella_.setSingleShot(true);
    connect(&timerCasella_, &QTimer::timeout, this, [this] {
        // The timer may run out with nothing waiting: a request given up for a new one that then
        // fails to start leaves it running.
        if (attesaCasella_)
            esitoCasella(attesaCasella_->actionId, false,
                         QStringLiteral("nessuna risposta dal centralino"));
    });
    // Made before the parts below that take it by reference or pointer, the operator's presence
    // first among them.
    link_ = std::make_unique<CollegamentoComandi>(state, this, &conferme_);
    presenzaOperatore_ = std::make_unique<PresenzaOperatore>(state, *link_);
    // Every statement after the start-up runs on the database worker, with the connection
    // string and the statement timeout of the main settings file as they are at each request.
    db_ = std::make_unique<LavoratoreDb>(
        [&state] {
            // Without a database or a settings path the worker gets default-made settings, and the
            // ini file is not read.
            if (state.SenzaDB || state.PathIni.isEmpty())
                return LavoratoreDb::Impostazioni{};
            return LavoratoreDb::Impostazioni{LeggiIni(state.PathIni, QStringLiteral("datiserver"),
                                                       QStringLiteral("connstring"), QString()),
                                              LavoratoreDb::timeoutMsDaIni(state.PathIni)};
        },
        state.percorsi);
    connect(db_.get(), &LavoratoreDb::traccia, this, [this](const QString& t) { traccia(t); });
    scrittoreCt_ = std::make_unique<ScrittoreCtMonitor>(*db_);
    // Handed over as a bare pointer: scrittoreCt_ keeps the ownership and must live as long as
    // ctMonitor_ may write through it.
    ctMonitor_.usaScrittore(scrittoreCt_.get());
    ctMonitor_.MessPhone = [this](const QString& t) { traccia(t); };
    connect(scrittoreCt_.get(), &ScrittoreCtMonitor::errore, this,
            [this](const QString& t) { traccia(QStringLiteral("CT_Monitor: ") + t); });
    // Each row written, in the debug log (trace level 2 and up).
    connect(scrittoreCt_.get(), &ScrittoreCtMonitor::scritta, this, [this](std::int32_t codice) {
        s_.debugLog.Debugga(QStringLiteral("CT_Monitor: riga %1 scritta").arg(codice));
    });

    // Call handling.
    popup_ = std::make_unique<PresentatorePopup>(state, azioniPopup());
    presenza_ =
        std::make_unique<PresenzaApp>([this](const QString& a) { InviaVersioneBroadcast(a); },
                                      [this](const QString& m) { link_->AvvisaBroadCast(m); });
    ricerca_ = std::make_unique<RicercaChiamante>(
        state, rotte_,
        CollegamentiRicerca{.finestra = &finestraTel_,
                            .pq71 = link_.get(),
                            .popup = popup_.get(),
                            .modoPq71 = [this] {
                                // Asked at the time of the search instead of being fixed here, so
                                // the answer follows the state as it then is.
                                return RigaComando::SonoPq71Ado(s_) ||
                                       RigaComando::SonoCallerID(s_);
                            }});
    ricerca_->usaLavoratore(db_.get());
    registro_ = std::make_unique<RegistroChiamate>(state);
    registro_->usaLavoratore(db_.get());
    servizi_ = std::make_unique<ServiziChiamataApp>(
        *registro_, rotte_, *ricerca_, suoni_, [this] { return RigaComando::SonoPq71Ado(s_); },
        [this] { return RigaComando::SonoCallerID(s_); }, [this](const QString& t) { traccia(t); });
    monitor_ = std::make_unique<MonitorApp>(state, *main_);
    // Takes pointers to the services, presence, pop-up and monitor, so these come first. The
    // pop-up's actions already name man_, which is harmless because they look it up when a key is
    // pressed.
    man_ = std::make_unique<AssemblaggioManager>(
        state, CollegamentiManager{*link_, ctMonitor_, &finestraTel_, servizi_.get(),
                                   presenza_.get(), popup_.get(), monitor_.get()});
    // The answers to Originate actions come in here; esitoCasella() drops those whose ActionID is
    // not the one being waited for.
    connect(&man_->an, &AnalizzatoreAmi::esitoOriginate, this, &Applicazione::esitoCasella);
    // The daily log's extension in softphone mode is the IAX profile's user.
    registro_->collega(CollegamentiLog{
        .finestra = &finestraTel_,
        .pq71 = link_.get(),
        .saldo = &saldo_,
        .utenteIax =
            [this] {
                // The phone's presenter is made further down, in creaTelefono(); until then the
                // user is reported as empty.
                return presTelefono_ ? presTelefono_->profiloIax().campi.txt_userid : QString();
            },
        .numLabelAggiuntive = [this] { return man_->telefono.tasti().NumLabelAggiuntive; }});
    azioniMain_ = std::make_unique<AzioniChiamataApp>(man_->azione, [this] {
        // presMain_ is the last of the presenters to be made, in collega(); a call before that
        // goes without its options.
        if (presMain_)
            presMain_->opzioniChiamata();
    });
    // Transfers from the monitor and the speed keys, in either mode.
    trasferimenti_ = std::make_unique<TrasferimentiApp>(s_, man_->telefono, *servizi_,
                                                        man_->trasferimento, finestraTel_);

    vortiq_ = std::make_unique<Frm_Vortiq>(state, *link_);
    registrazioni_ = std::make_unique<BrowserRegistrazioni>(
        state, listaCoda_,
        // The file-name dialog and the system's player are the list window's.
        BrowserRegistrazioni::Collegamenti{
            .dialoghi = &dlg_,
            .conferme = &conferme_,
            .chiediNome = {},
            .apri = {},
            .DescrizionePratica = [this] { return ricerca_->DescrizionePratica(); }});
    frmCoda_ = std::make_unique<Frm_Coda>(listaCoda_, registrazioni_.get());
    main_->parole = ParoleNascoste::carica(SiteSettings::defaultPath(state.percorsi));
    // The order of these three is fixed: creaTelefono() passes *messaggi_ on, and collega() passes
    // *presTelefono_ on, so a swap would dereference an empty pointer.
    creaMessaggi();
    creaTelefono();
    collega();
}

// Fills the table of callbacks and hands it to the phone's presenter. Several of them use
// presAgenda_ and presMain_ without a check, and collega() makes those later, so they must not run
// while the presenter is being built. The engine factory is moved away at the end, so this can be
// done just once.
void Applicazione::creaTelefono() {
    AzioniProgramma a;
    a.traccia = [this](const QString& t) { traccia(t); };
    a.mess = [this](const QString& t) { Mess(t); };
    // The phone's right-arrow and missed-call keys dock the agenda beside the phone window (the
    // other windows beside the phone make room); the phone's hide key takes the agenda and the
    // monitor with it.
    a.agganciaAgenda = [this] {
        // The agenda is docked first and the companions are arranged after it, so that they are
        // laid out with the agenda already in its place.
        presAgenda_->AgganciaAgenda();
        if (presTelefono_)
            presTelefono_->disponiCompagni();
    };
    a.mostraAgenda = [this] {
        presAgenda_->MostraAgenda();
        if (presTelefono_)
            presTelefono_->disponiCompagni();
    };
    a.nascondiCompagni = [this] {
        // A monitor that is not loaded, or whose chkMonitor is off, is left as it is; the agenda
        // is hidden in either case.
        if (Frm_Monitor_Asterisk* m = monitor_->finestraCaricata(); m && man_->peer.chkMonitor)
            m->hide();
        presAgenda_->nascondi();
    };
    a.test = [this] { presMain_->comandoCmd3(); };
    a.termina = [this] { mnuEsci_Click(); };
    a.aggiornamento = [this] { AggiornamentoForzato(); };
    a.aiuto = [this] { presMain_->mostraAiuto(true); };
    a.limiti = [this] { presMain_->mostraLimiti(); };
    a.connettiManager = [this] { cmdConnetti_Click(); };
    a.presenza = [this](const QString& azione) { InviaVersioneBroadcast(azione); };
    a.indirizzoLocale = [this] { return indirizzoLocale(); };
    a.modoManager = [this] { SettaFileListCodaOutGoing(); };
    a.chiudiCompagni = [this] {
        presMain_->chiudiCompagni();
        if (Frm_Chiamate_Agenda* agenda = presAgenda_->caricata())
            agenda->chiudiEditor();
        frmCoda_->chiudiNomefile();
    };
    a.chiSono = [this] { presenzaOperatore_->FattiDireChiSono(s_.DescrizioneUtente); };
    a.mostraComandi = [this] {
        vortiq_->usaCarattereFisso();
        // Restored first, so that a minimised or maximised window is back to its normal size
        // before it is moved. The corner is that of the free area, which leaves out the system's
        // bars.
        vortiq_->showNormal();
        if (const QScreen* schermo = vortiq_->screen())
            vortiq_->move(schermo->availableGeometry().topLeft());
        vortiq_->show();
        vortiq_->raise();
    };
    a.nascondiSplash = [this] {
        if (splash_)
            splash_->hide();
    };
    a.didascaliaSplash = [this](const QString& t) {
        if (splash_)
            splash_->mostraDidascalia(t);
    };
    a.contaOperatori = [this] {
        // The count comes back later, from the database worker. When there is no value the last
        // known number stays, so a failed query does not show as zero operators.
        ContaOperatoriCollegati(s_, *db_, this, [this](std::optional<std::int16_t> n) {
            if (n)
                s_.NumOperatoriCollegati = *n;
        });
    };
    a.mostraLogin = [this] { mostraLoginInattivita(); };
    a.telefonoDaTavoloOccupato = [this] {
        // All three manager lines are looked at, not just the current one: a call on any of them
        // makes the desk phone busy.
        for (std::int32_t i = 0; i < 3; ++i)
            if (!man_->linee.senzaChiamata(i))
                return true;
        return false;
    };
    presTelefono_ = std::make_unique<PresentatoreTelefono>(
        PartiTelefono{s_, *main_, dlg_, *link_, man_->telefono, finestraTel_, *presenza_, saldo_,
                      suoni_, listaCoda_, *frmCoda_, *registrazioni_, rotte_, *monitor_, *messaggi_,
                      *servizi_, prot_, *popup_},
        std::move(a), std::move(fabbricaMotore_));
    // Automatic recording: a derived notice that finds the call connected presses the phone's
    // record toggle.
    man_->avvisa.TogRecord = [this] { presTelefono_->TogRecord(); };
}

// Called twice, for the pop-up made in the constructor and for the message panel. The first call
// comes before man_ exists, so the actions must go on looking their parts up when run, and must
// not copy pointers here.
Frm_Answer::Azioni Applicazione::azioniPopup() {
    return Frm_Answer::Azioni{
        .Rispondi = [this](std::int32_t k) { man_->telefono.Rispondi(k); },
        .Hangup = [this] { man_->telefono.Hangup(); },
        .cmdHangUP_Click = [this] { cmdHangUP_Click(); },
        .MostraAgenda =
            [this] {
                presAgenda_->MostraAgenda();
                if (presTelefono_)
                    presTelefono_->disponiCompagni();
            },
        .prendiCasella =
            [this](const QString& casella, std::function<void(bool, const QString&)> esito) {
                // The two ways report differently. The desk phone's outcome comes after the PBX
                // has answered; the internal phone dials the slot like any number and reports true
                // at once, which says only that dialling was asked for.
                if (!s_.UsaTelefonoInterno) {
                    prendiCasellaDalTelefono(casella, std::move(esito));
                    return;
                }
                finestraTel_.setDispNum(casella);
                man_->telefono.Chiama();
                esito(true, QString());
            },
        .AvvisaBroadCast = [this](const QString& m) { link_->AvvisaBroadCast(m); },
    };
}

void Applicazione::prendiCasellaDalTelefono(const QString& casella,
                                            std::function<void(bool, const QString&)> esito) {
    // One parked call at a time: an earlier one still waiting for the PBX is given up.
    if (attesaCasella_) {
        // The old callback is taken out and the wait cleared before it is called, so that whatever
        // it does finds no request pending.
        auto prima = std::move(attesaCasella_->esito);
        attesaCasella_.reset();
        prima(false, QStringLiteral("un'altra chiamata parcheggiata presa"));
    }
    // The desk phone takes the slot as PQ71's DIAL does: the PBX rings the own channel and
    // connects it to the slot. The call is taken once the PBX accepted the Originate.
    const std::int32_t linea = s_.LineaCorrenteAmi;
    // Componi() gives back no result, so the line is looked at afterwards. A started call shows an
    // ActionID and no UniqueID yet; a UniqueID means the line already holds a call, and its
    // ActionID is not this request's. A line index of -1, say, gives an empty ActionID and ends as
    // "not started".
    man_->azione.Componi(casella);
    const QString actionId = linea >= 0 && linea < 3 ? man_->linee[linea].ActionID : QString();
    if (actionId.isEmpty() || !man_->linee[linea].UniqueID.isEmpty()) {
        traccia(QStringLiteral("Parcheggio ") + casella +
                QStringLiteral(" non preso: chiamata non partita"));
        esito(false, QStringLiteral("chiamata non partita"));
        return;
    }
    // From here the callback is held until the PBX's answer, the timer or a newer request ends the
    // wait.
    attesaCasella_ = AttesaCasella{actionId, std::move(esito)};
    // A PBX that never answers: the call is not taken.
    timerCasella_.start(kAttesaCasellaMs);
}

void Applicazione::esitoCasella(const QString& actionId, bool accettato, const QString& motivo) {
    // A late answer, or one for another call, changes nothing. When the timer calls, `actionId` is
    // a reference into attesaCasella_ itself, so it must not be read after the reset below.
    if (!attesaCasella_ || attesaCasella_->actionId != actionId)
        return;
    timerCasella_.stop();
    // Moved out so that the wait is already cleared when the callback runs: it may then ask for
    // another slot at once.
    auto esito = std::move(attesaCasella_->esito);
    attesaCasella_.reset();
    esito(accettato, motivo);
}

void Applicazione::creaMessaggi() {
    // Chiama() takes no argument, so the number has to be in the phone's display before it is
    // called.
    const auto chiama = [this](const QString& numero) {
        finestraTel_.setDispNum(numero);
        man_->telefono.Chiama();
    };
    messaggi_ = std::make_unique<MessaggiApp>(
        s_, *link_, &conferme_, azioniPopup(),
        MessaggiApp::Telefono{
            .MessPhone = [this](const QString& t, int label) { finestraTel_.MessPhone(t, label); },
            .Mess = [this](const QString& t) { finestraTel_.Mess(t); },
            .MostraNumero = [this](const QString& n) { finestraTel_.setDispNum(n); },
            .ChiamaNumero = chiama,
            .DatiLineaCorrente =
                [this](QString& numero, QString& nome) {
                    // Calls are read from places 1 to 6. A current line outside that range, 0 or 7
                    // for instance, is put back to 1 in the shared state itself, not just for this
                    // reading.
                    if (s_.LineaCorrente <= 0 || s_.LineaCorrente >= 7)
                        s_.LineaCorrente = 1;
                    const DatiLinea& l = s_.Linee[static_cast<std::size_t>(s_.LineaCorrente)];
                    numero = l.Numero;
                    nome = l.Nome;
                },
            .Clid =
                [this](const QStringList& campi) {
                    // Fields that do not make up an identification give false, and nothing is
                    // searched or remembered.
                    const auto clid = RicercaChiamante::SmistaClid(campi);
                    if (!clid)
                        return false;
                    if (s_.UsaTelefonoInterno)
                        return ricerca_->VediSeZazeviStaChiamando(clid->numero, clid->nome,
                                                                  clid->k);
                    // The desk phone's incoming calls (the caller as the PBX gave it, or as the
                    // phone's first line took it): the identification is only shown. A caller
                    // not on the desk phone (yet): it waits in the cache for the caller's call,
                    // which the other station's routing sends here.
                    const double numero = Conv::numericValue(clid->numero);
                    // The numbers are compared as numeric values and not as text. When the phone's
                    // first line already shows this caller, one live inbound call on any manager
                    // line is enough; otherwise that line's own caller must match.
                    const bool primaLinea = Conv::numericValue(s_.Linee[1].Numero) == numero;
                    for (const StatoLinea& l : man_->linee.linee)
                        if (l.Tipo == TipoLinea::Inbound && !l.UniqueID.isEmpty() &&
                            (primaLinea || Conv::numericValue(l.Suo_CallerID) == numero))
                            return true;
                    return ricerca_->RicordaClid(clid->numero, clid->nome, clid->k);
                },
            .NumLabelAggiuntive = [this] { return man_->telefono.tasti().NumLabelAggiuntive; },
            .finestraTelefono = [this]() -> QWidget* { return presTelefono_->telefono(); },
            .Avviso = [this](const QString& t) { dlg_.avviso(t); },
            .CarattereFissoComandi = [this] { vortiq_->usaCarattereFisso(); }});
    // A presence line before any extension is known carries the IAX profile's user.
    presenzaOperatore_->utenteIax = [this] {
        return presTelefono_ ? presTelefono_->profiloIax().campi.txt_userid : QString();
    };
}

// The members are destroyed after this body has run, so the view is already unhooked when the
// first of them goes.
Applicazione::~Applicazione() {
    // The lines may still write to the phone while the engine stops: only to the trace.
    finestraTel_.vista = nullptr;
}

// Makes the last two presenters, the agenda's before the main window's because the latter is given
// *presAgenda_, and then fills in the monitor's callbacks, which use both the agenda and the
// transfers.
void Applicazione::collega() {
    // The main window's presenter, then the agenda's (the main window's agenda key and the
    // phone's keys reach it).
    presAgenda_ = std::make_unique<PresentatoreAgenda>(PartiAgenda{
        .s = s_,
        .main = *main_,
        .linee = man_->telefono,
        .finestraTel = finestraTel_,
        .azioniMain = *azioniMain_,
        .servizi = *servizi_,
        .monitor = *monitor_,
        .registro = *registro_,
        .telefono = [this]() -> QWidget* {
            // May be null, both before the presenter exists and when it has no phone window to
            // give.
            return presTelefono_ ? presTelefono_->telefono() : nullptr;
        },
        .monitorAcceso = [this] { return man_->peer.chkMonitor; },
        .trasferisci = [this](const QString& n) { return trasferimenti_->trasferisci(n); }});
    AzioniPrincipale a;
    a.traccia = [this](const QString& t) { traccia(t); };
    a.esci = [this] { chiudi(0); };
    a.presenza = [this](const QString& azione) { InviaVersioneBroadcast(azione); };
    a.minimess = [this](const QString& t) { link_->minimess(t); };
    a.inviaAPq71 = [this](const QByteArray& d) { link_->inviaAPq71(d); };
    a.terminaSeExe = [this] {
        // While chiudi() is at work the exit is its own, with its own code; asking for 0 here
        // would compete with it.
        if (!chiusuraInCorso_)
            QApplication::exit(0);
    };
    presMain_ = std::make_unique<PresentatoreMain>(
        PartiMain{.s = s_,
                  .main = *main_,
                  .man = *man_,
                  .dlg = dlg_,
                  .profilo = profilo_,
                  .vortiq = *vortiq_,
                  .listaCoda = listaCoda_,
                  .registrazioni = *registrazioni_,
                  .messaggi = *messaggi_,
                  .finestraTel = finestraTel_,
                  .registro = *registro_,
                  .rotte = rotte_,
                  .saldo = saldo_,
                  .monitor = *monitor_,
                  .agenda = *presAgenda_,
                  .finestraLogin = [this](QWidget* parent) { return finestraLogin(parent); },
                  .azioniMain = *azioniMain_,
                  .trasferimenti = *trasferimenti_,
                  .telefono = *presTelefono_},
        std::move(a));

    // The extension monitor: its call and transfer go through the dial action and the call
    // services; its tiles' states light the agenda's speed keys.
    MonitorApp& mon = *monitor_;
    mon.InviaRichiestaListaPeers = [this] { man_->link.InviaRichiestaListaPeers(); };
    mon.sonoConnesso = [this] { return trasferimenti_->chiamataInCorso(); };
    // The result is dropped here, while the agenda's callback above passes it back to its caller.
    mon.trasferisci = [this](const QString& n) { trasferimenti_->trasferisci(n); };
    mon.MessPhone = [this](const QString& t) { finestraTel_.MessPhone(t, 0); };
    mon.conferme = &conferme_;
    mon.traccia = [this](const QString& t) { link_->minimess(t); };
    mon.statoInterno = [this](std::int64_t x, int k, const QString& nome, const QString& tip) {
        presAgenda_->statoInterno(x, k, nome, tip);
    };
    // The agenda's presenter receives each reading of the monitor's reader directly, without
    // passing through this class.
    connect(&mon.lettore(), &LettoreCtMonitor::letto, presAgenda_.get(),
            &PresentatoreAgenda::monitorLetto);

    // The one-second timer: reconnection of the manager link, and the end of a hung shut-down.
    timer1_.setInterval(1000);
    connect(&timer1_, &QTimer::timeout, this, [this] {
        // Once InChiusura is set no reconnection is tried. The event loop is ended from here just
        // when the closing did not come through chiudi(), which ends it by itself.
        if (s_.InChiusura) {
            if (!chiusuraInCorso_)
                QApplication::exit(0);
            return;
        }
        man_->link.tickRiconnessione();
    });
}

// Writes to the main window's list and to the debug log; Mess() alone reaches just the window.
void Applicazione::traccia(const QString& testo) {
    Mess(testo);
    s_.debugLog.Debugga(testo);
}

// --- start-up ---

std::optional<int> Applicazione::avvia() {
    // An empty result means the program goes on to its event loop; 1 and 2 are exit codes,
    // returned after chiudi() has already taken everything down. The one-second timer starts after
    // a successful start-up, so no reconnection is tried from it before then.
    Avvio avvio(s_, dlg_, *this);
    switch (avvio.Form_Load()) {
    case Avvio::Esito::Avviato:
        timer1_.start();
        return std::nullopt;
    case Avvio::Esito::SecondaIstanza:
        chiudi(1);
        return 1;
    case Avvio::Esito::LoginFallito:
        chiudi(2);
        return 2;
    }
    return std::nullopt;
}

bool Applicazione::altraIstanzaAttiva() {
    // More than a question: when the answer is false, istanza_ has taken the single-instance place
    // for this process.
    return !istanza_.acquisisci();
}

void Applicazione::inviaShow() {
    IstanzaUnica::inviaShow(s_.PortaComandi);
    link_->minimess(QStringLiteral("SHOW:"));
}

void Applicazione::LeggiSaldo(const QString& utente) {
    saldo_.LeggiSaldo(utente);
}

void Applicazione::CaricaEccezioniPrefisso() {
    RegoleNumero::CaricaEccezioniPrefisso(s_);
}

QString Applicazione::indirizzoLocale() {
    // The first IPv4 address that is not loopback, in the order the system lists them. With
    // several network cards the choice depends on that order; with none the result is empty.
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a.toString();
    return {};
}

void Applicazione::mostraTray() {
    main_->mostraTray();
}

LoginPq71& Applicazione::loginPq71() {
    // Made at first need and then shared by every login window, so the outcome of a login can
    // still be read here after its window has finished.
    if (!login_) {
        login_ = std::make_unique<LoginPq71>(s_, dlg_);
        login_->pompaEventi = [] { QCoreApplication::processEvents(); };
        login_->dopoLogin = [this] { dopoLogin(); };
        // The manual call allowed: the phone says so in bold and takes the focus.
        login_->chiamataAutorizzata = [this] {
            finestraTel_.setDispNum(QStringLiteral("puoi chiamare"));
            finestraTel_.SettaDispNumGrassetto(true);
            if (QWidget* t = presTelefono_->telefono(); t && t->isVisible()) {
                t->raise();
                t->activateWindow();
            }
        };
    }
    return *login_;
}

frm_Login* Applicazione::finestraLogin(QWidget* parent) {
    // With a null parent no other widget deletes the window: mostraLoginInattivita() has it delete
    // itself on closing, and login() keeps it in splash_ for chiudiSplash() to free.
    auto* w = new frm_Login(loginPq71(), parent);
    w->apriProfiloIAX = [this, w] { presTelefono_->apriProfiloDaLogin(w); };
    return w;
}

void Applicazione::dopoLogin() {
    saldo_.LeggiSaldo(s_.UtenteAttuale);
    // The balance is read in any case, but a limit of zero starts no inactivity timer and shows no
    // limit title or remaining credit.
    if (s_.Limite != Currency()) {
        presTelefono_->toni()->AvviaTimerInattivita();
        saldo_.TitoloLimiti();
        saldo_.AvvisaResiduo(Currency());
    }
}

void Applicazione::mostraLoginInattivita() {
    // Returns at once, unlike login(). Application modality keeps the other windows blocked
    // meanwhile, and the window frees itself when closed.
    frm_Login* w = finestraLogin(nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowModality(Qt::ApplicationModal);
    w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    w->carica();
    w->show();
    w->raise();
    w->activateWindow();
}

bool Applicazione::login() {
    frm_Login* w = finestraLogin(nullptr);
    // The login window stays on as the splash window, so that the rest of the start-up can show
    // its captions there.
    splash_ = w;
    w->carica();
    w->exec();
    // Success is read from the shared login object, and the dialog's own result is ignored.
    return loginPq71().LoginSucceeded;
}

void Applicazione::SettaFormLogin(const QString& testo) {
    // With no login window yet, one is made here just to carry the caption, without loading or
    // running it.
    if (!splash_)
        splash_ = finestraLogin(nullptr);
    // Set before show(), because Qt hides a window whose flags are changed.
    splash_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    splash_->show();
    splash_->mostraDidascalia(testo.isEmpty() ? QStringLiteral("Caricamento in corso ") + Versione()
                                              : testo);
}

void Applicazione::chiudiSplash() {
    if (splash_) {
        splash_->hide();
        // Deleted once control is back in the event loop, so a call from one of the window's own
        // handlers does not destroy it under that handler.
        splash_->deleteLater();
    }
}

void Applicazione::contaOperatori() {
    // The direct count, which waits for the database, unlike the phone's callback that goes
    // through the worker. Without a result the earlier number is kept.
    s_.NumOperatoriCollegati = ContaOperatoriCollegati(s_).value_or(s_.NumOperatoriCollegati);
}

void Applicazione::pompaEventi() {
    QCoreApplication::processEvents();
}

bool Applicazione::LeggiProfilo() {
    const bool ok = profilo_.LeggiProfilo();
    {
        // The boxes take the profile's values; that is no change to save.
        const bool caricamento = profilo_.CaricamentoProfilo;
        profilo_.CaricamentoProfilo = true;
        main_->impostaMini(s_.chkMini);
        // Put back to what it was, not simply to false, so a loading already under way around this
        // call keeps its mark.
        profilo_.CaricamentoProfilo = caricamento;
    }
    // These switches follow the state even when the profile could not be read; `ok` is just passed
    // back to the caller.
    main_->impostaPrimoPiano(s_.MnuPrimopiano);
    main_->impostaVisibileSuAttivita(s_.mnuVisibilesuAttivita);
    main_->impostaPredittivo(s_.pannello.chkPredictive);
    return ok;
}

void Applicazione::SalvaProfilo() {
    profilo_.SalvaProfilo();
}

void Applicazione::vistaMini() {
    main_->vistaIniziale(s_.chkMini);
}

void Applicazione::nonVisibileSuAttivita() {
    s_.mnuVisibilesuAttivita = false;
    main_->impostaVisibileSuAttivita(false);
}

void Applicazione::tileInterno(const QString& id, const QString& stato) {
    main_->tileInterno(id, stato);
    main_->aggiornaStato();
}

void Applicazione::SettaFileListCodaOutGoing() {
    man_->spool.SettaFileListCodaOutGoing();
    // The spool is set up in any case, but its timer starts only with predictive dialling on.
    if (s_.pannello.chkPredictive)
        man_->spool.Timer1.start(man_->spool.intervalloMs);
}

void Applicazione::avviaSoftphone() {
    presTelefono_->avviaSoftphone();
}

void Applicazione::IniziaIAX() {
    presTelefono_->IniziaIAX();
}

void Applicazione::MessPhone(const QString& testo, std::int32_t label) {
    finestraTel_.MessPhone(testo, label);
}

void Applicazione::cmdConnetti_Click() {
    man_->link.cmdConnetti_Click();
}

void Applicazione::captionConfig(const QString& caption) {
    main_->mostraVoceConfigurazione(caption);
}

void Applicazione::preparaEtichetteLinee() {
    main_->svuotaLinee();
}

void Applicazione::SettaLineaCorrente() {
    presMain_->SettaLineaCorrente();
}

void Applicazione::preparaFrmVortiq() {
    vortiq_->Form_Load(main_.get());
}

void Applicazione::ascolta() {
    // A port that cannot be bound is logged and the program goes on, without commands arriving on
    // it.
    if (!link_->ascolta())
        qCWarning(lcApp) << "command port" << s_.PortaComandi << "not bound";
}

void Applicazione::nascondiFinestra() {
    main_->nascondiAllAvvio();
}

void Applicazione::impostazioniPrincipali(bool profiloLetto) {
    MainSettings::ImpostazioniPrincipali(s_, profiloLetto);
    main_->aggiornaStato();
}

void Applicazione::impostazioniDiRiserva() {
    MainSettings::ImpostazioniDiRiserva(s_);
}

void Applicazione::LeggiMotoreVoce() {
    MainSettings::LeggiMotoreVoce(s_);
}

void Applicazione::ScegliPathIni() {
    MainSettings::ScegliPathIni(s_);
}

bool Applicazione::esisteIni() {
    return QFileInfo::exists(s_.PathIni);
}

// --- shut-down ---

void Applicazione::chiudi(int codice) {
    // Several ways lead here, the main window's exit action among them. The first call wins: if
    // chiudi(2) is running, a chiudi(0) coming from a closing window returns at once and the code
    // stays 2.
    if (chiusuraInCorso_)
        return;
    chiusuraInCorso_ = true;
    // The windows close without a question to wait for.
    if (Frm_Chiamate_Agenda* agenda = presAgenda_->caricata())
        agenda->chiusuraProgramma();
    presTelefono_->chiudiTelefono();
    timer1_.start();
    // The softphone's engine hangs up and stops, the call pop-up closes; a call still up is
    // freed and logged, its idle notice before the logout's.
    presTelefono_->chiudiMotore();
    man_->telefono.ChiudiLinee();
    saldo_.scaricaInSospeso(2000);
    // The steps are handed over as callbacks; Form_Unload() below is where they are put to use, so
    // all of them must be set before it.
    Spegnimento::Passi p;
    p.AvvisaPQ = [this](std::int32_t c) { man_->avvisa(c); };
    p.RimuoviHook = [this] { hook_.RimuoviHook(); };
    p.InviaVersioneBroadcast = [this](const QString& a) { InviaVersioneBroadcast(a); };
    p.nascondiTray = [this] { main_->nascondiTray(); };
    p.SettaFormLogin = [this](const QString& t) { SettaFormLogin(t); };
    p.chiudiSplash = [this] { chiudiSplash(); };
    p.traccia = [this](const QString& t) {
        // Problems while closing go to the logging category and the debug log, and not to the main
        // window's list as traccia() would do.
        qCWarning(lcApp).noquote() << t;
        s_.debugLog.Debugga(t);
    };
    p.finestreAperte = [this] {
        QList<Spegnimento::Finestra> f;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // The main window is closed at the end of chiudi() and the splash window by its own
            // step, so both are left out, as are windows already hidden.
            if (w == main_.get() || w == splash_.data() || !w->isVisible())
                continue;
            // Closing one window may delete another still in the list, so each is held by a
            // guarded pointer. The step ends in true in all cases: a window already gone, one that
            // closes, and one that refuses to close and is then hidden.
            QPointer<QWidget> pw = w;
            f.append({.nome = w->objectName().isEmpty()
                                  ? QString::fromLatin1(w->metaObject()->className())
                                  : w->objectName(),
                      .scarica = [pw] { return !pw || pw->close() || (pw->hide(), true); }});
        }
        return f;
    };
    Spegnimento sp(s_, std::move(p));
    sp.presenzaAnnunciata = presenzaOperatore_->loginAnnunciato();
    sp.FlagAutenticato = &main_->FlagAutenticato;
    sp.Form_Unload();
    // Every call record still waiting for the daily log's lock is written before the end.
    registro_->logGiornaliero().scaricaInSospeso(2000);
    registro_->scaricaChiamate(2000);
    // With this set the one-second timer stops trying to reconnect, and since chiusuraInCorso_ is
    // true as well it leaves the exit to the last line here.
    s_.InChiusura = true;
    main_->close();
    // Acts on a running event loop. When chiudi() is called from avvia(), before the loop has
    // started, the code reaches the caller as avvia()'s result instead.
    QCoreApplication::exit(codice);
}

// --- AzioniComandi ---

void Applicazione::Chiama(const RichiestaChiamata& richiesta) {
    // The main window's call options are passed as a callback, so they are applied at the moment
    // the call handling chooses.
    man_->chiamaDaPq71(richiesta, ricerca_.get(), [this] { presMain_->opzioniChiamata(); });
}

void Applicazione::cmdHangUP_Click() {
    azioniMain_->cmdHangUP_Click();
}

void Applicazione::mnuRiposiziona_Click(int index) {
    main_->mnuRiposiziona_Click(index);
}

void Applicazione::mnuEsci_Click() {
    main_->mnuEsci_Click();
}

// The leading :: on the type is needed: inside this method the plain name means the method itself.
// The object lives until esegui() returns, and its callbacks with it.
void Applicazione::AggiornamentoForzato() {
    ::AggiornamentoForzato agg(s_, dlg_);
    agg.traccia = [this](const QString& t) { link_->minimess(t); };
    agg.esci = [this] { mnuEsci_Click(); };
    agg.esegui();
}

void Applicazione::AvvisaPQ(std::int32_t ForzaStato) {
    man_->avvisa(ForzaStato);
}

double Applicazione::TrafficoResiduo() {
    // The raw amount counts ten-thousandths, so 125000 becomes 12.5.
    return static_cast<double>(saldo_.TrafficoResiduo().raw()) / 10000.0;
}

void Applicazione::Mess(const QString& cosa) {
    // The line gets the time in front, as in "09:05:07 testo".
    main_->Mess(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QLatin1Char(' ') +
                cosa);
}

void Applicazione::InviaVersioneBroadcast(const QString& Azione) {
    presenzaOperatore_->invia(Azione);
}

QString Applicazione::Versione() {
    return VersioneProgramma::testo();
}

void Applicazione::GestisciMessaggioIstanze(const QString& parola, const QString& argomento,
                                            const QStringList& campi) {
    messaggi_->ricevi(parola, argomento, campi);
}

bool Applicazione::mnuDebug() {
    return main_->debugAttivo();
}

void Applicazione::AggiungiDebugStatoLinea(const QString&) {}

void Applicazione::AvviaSpegnimento(bool riavvio) {
    SpegnimentoSistema::avvia(riavvio);
}
