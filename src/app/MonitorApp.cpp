/*
 * Keeps the extension monitor available whether or not its window is loaded, and decides which
 * grid the PBX feed writes. With the toggle on, that is the window's grid; with it off and the
 * speed keys following, it is a separate grid without a window. The toggle flag and the speed-key
 * flag together select the case, so the methods test them before touching a grid. The window is
 * created on demand, deletes itself on closing and reaches the program through the hooks set on
 * this object.
 */
#include "app/MonitorApp.h"

#include "phone/StatoTelefono.h"
#include "shell/IniFile.h"
#include "ui/Frm_Main_Asterisk.h"
#include "ui/Frm_Monitor_Asterisk.h"

#include <QEvent>
#include <QLineEdit>
#include <QLocale>

MonitorApp::MonitorApp(StatoTelefono& state, Frm_Main_Asterisk& main) : state_(state), main_(main) {
    lettore_ = std::make_unique<LettoreCtMonitor>(
        [&state] {
            // The connection string is read from the ini file whenever the reader asks, so a path
            // set after construction still counts; with no path it is empty. The lambda holds
            // `state` by reference, so the state must outlive the reader.
            return state.PathIni.isEmpty() ? QString()
                                           : LeggiIni(state.PathIni, QStringLiteral("datiserver"),
                                                      QStringLiteral("connstring"), QString());
        },
        state.percorsi);
    // Docked, the monitor follows the main window.
    main_.installEventFilter(this);
}

MonitorApp::~MonitorApp() {
    // The main window must still exist here, both for removing the filter and because deleting the
    // monitor runs the handler that clears `finestraMonitor`. The monitor goes before `lettore_`,
    // to which it was given a reference.
    main_.removeEventFilter(this);
    delete finestra_.data();
}

// Calling this is never a mere query: without a window it creates and shows one. Callers that must
// not load it test `finestra_` instead.
Frm_Monitor_Asterisk& MonitorApp::finestra() {
    if (!finestra_) {
        auto* f = new Frm_Monitor_Asterisk(state_, *lettore_);
        f->setAttribute(Qt::WA_DeleteOnClose);
        // Opened from the main window, the monitor stays on top.
        f->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        f->finestraPrincipale = [this]() -> QWidget* { return &main_; };
        f->finestraTelefono = [this] { return main_.finestraTelefono; };
        // This hook and the similar ones below look up the program's callback when they are used,
        // so it may be wired or replaced after the window is loaded.
        f->sonoConnesso = [this] { return sonoConnesso && sonoConnesso(); };
        f->chiama = [this](const QString& n) {
            if (chiama)
                chiama(n);
        };
        f->trasferisci = [this](const QString& n) {
            if (trasferisci)
                trasferisci(n);
        };
        f->MessPhone = [this](const QString& t) {
            if (MessPhone)
                MessPhone(t);
        };
        // Unlike the hooks, this pointer is copied once: set `conferme` before the window is first
        // loaded, or that window keeps the old value.
        f->conferme = conferme;
        f->traccia = [this](const QString& t) {
            if (traccia)
                traccia(t);
        };
        f->tesseraPresa = [this](const QString& id, const QString& op) {
            if (tesseraPresa)
                tesseraPresa(id, op);
        };
        f->chiudiMonitor = [this] {
            if (impostaToggle)
                impostaToggle(false);
        };
        diStato(f->griglia());
        connect(f, &QObject::destroyed, this, [this] { main_.finestraMonitor = nullptr; });
        // Both pointers are set before show(), so code that runs while the window appears finds it
        // registered and does not load a second one.
        finestra_ = f;
        main_.finestraMonitor = f;
        // Loading shows the window.
        f->show();
    }
    return *finestra_;
}

void MonitorApp::diStato(GrigliaInterni& g) {
    g.statoInterno = [this](std::int64_t x, int k, const QString& nome, const QString& tip) {
        if (statoInterno)
            statoInterno(x, k, nome, tip);
    };
}

bool MonitorApp::visibile() {
    return finestra_ && finestra_->isVisible();
}

// May build the speed keys' grid as a side effect. That grid is kept once made, even while the
// monitor is switched on, so its settings are those read at that first use.
GrigliaInterni* MonitorApp::grigliaSeguita() {
    if (perTastiRapidi()) {
        if (!grigliaTasti_) {
            grigliaTasti_ = std::make_unique<GrigliaInterni>(state_);
            grigliaTasti_->impostazioni = ImpostazioniMonitor::carica(state_);
            grigliaTasti_->CaricaGraficaInterni(GrigliaInterni::leggiVortiq(state_), 0);
            // Attached after the grid is built, so what the building itself writes is not reported
            // as a state change.
            diStato(*grigliaTasti_);
        }
        return grigliaTasti_.get();
    }
    return finestra_ ? &finestra_->griglia() : nullptr;
}

QStringList MonitorApp::idTessere() {
    const GrigliaInterni* g = grigliaSeguita();
    return g ? g->idTessere() : QStringList();
}

int MonitorApp::indiceTessera(const QString& id) {
    const GrigliaInterni* g = grigliaSeguita();
    // With no grid the index is -1, and idTessere() is likewise empty.
    return g ? g->RicavaPuntaControlloDaControlli(id) : -1;
}

void MonitorApp::CaricaGraficaInterni() {
    // The speed keys' grid is built as it is made.
    if (!perTastiRapidi())
        finestra().CaricaGraficaInterni();
}

void MonitorApp::DumpMonitor() {
    // A refresh asked for before the operator closed the monitor does not bring it back.
    if (acceso_) {
        finestra().DumpMonitor();
        return;
    }
    // With the monitor off and no speed keys following, the refresh is dropped. Otherwise
    // grigliaSeguita() cannot return null, as it makes the grid under this same condition.
    if (perTastiRapidi())
        grigliaSeguita()->DumpMonitor(
            QLocale::system().toString(state_.clock->now(), QLocale::ShortFormat));
}

void MonitorApp::seguiPerTastiRapidi() {
    // The earlier value limits the peer request to the first call; later calls only refresh the
    // states. If the monitor is on, just the flag is set, and the speed keys' grid takes over once
    // the toggle goes off.
    const bool prima = perTasti_;
    perTasti_ = true;
    if (acceso_)
        return;
    DumpMonitor();
    // The peers fill the extension table; the monitor switched on has asked for them already.
    if (!prima && InviaRichiestaListaPeers)
        InviaRichiestaListaPeers();
}

void MonitorApp::impostaIntervalloAggiornamento(int ms) {
    // Only a loaded window has a timer to set: the setting loads nothing.
    if (finestra_)
        finestra_->impostaIntervallo(ms);
}

void MonitorApp::chkMonitor_Click(bool acceso) {
    // Set before anything else, because perTastiRapidi(), and with it the choice of grid, depends
    // on it.
    acceso_ = acceso;
    if (acceso) {
        Frm_Monitor_Asterisk& f = finestra();
        // finestra() shows only a window it has just made; one hidden by an earlier switch-off
        // needs this call.
        f.show();
        f.MonitorVisibile = true;
        f.CaricaGraficaInterni();
        if (InviaRichiestaListaPeers)
            InviaRichiestaListaPeers();
        return;
    }
    if (finestra_) {
        // The window is hidden but stays loaded, so its timer has to be stopped explicitly.
        finestra_->impostaIntervallo(0);
        finestra_->hide();
    }
}

void MonitorApp::tastoF7() {
    if (!finestra_ || !finestra_->MonitorVisibile) {
        // The toggle's change opens the monitor; an already ticked toggle opens it here.
        if (impostaToggle)
            impostaToggle(true);
        // The state is read again because the toggle's hook may already have opened the monitor;
        // without this check the grid would be built and the peers requested twice.
        if (!finestra_ || !finestra_->MonitorVisibile || !finestra_->isVisible())
            chkMonitor_Click(true);
    }
    if (finestra_) {
        // The search box is found by its object name, so renaming it in the window would silently
        // lose the focus step.
        if (auto* find = finestra_->findChild<QLineEdit*>(QStringLiteral("TxtFind")))
            find->setFocus();
    }
}

bool MonitorApp::eventFilter(QObject* o, QEvent* e) {
    // (In softphone mode it docks beside the phone, not under the main window.)
    if (o == &main_ && (e->type() == QEvent::Move || e->type() == QEvent::Resize) && finestra_ &&
        finestra_->MonitorVisibile && finestra_->isVisible() && !state_.UsaTelefonoInterno)
        finestra_->AllineaMonitor();
    // Events are only watched, never consumed, so the main window still handles its own moves and
    // resizes.
    return QObject::eventFilter(o, e);
}
