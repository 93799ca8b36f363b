/*
 * Builds the agenda window with its four pages (calls, phonebook, notes, speed keys) and turns
 * clicks, keys and drops into calls of the functions given at construction. A page change is the
 * main driver: the tab widget's signal runs SSTab1_Click, which saves the notes on leaving their
 * page and loads what the new page shows. Form_Activate must run once first, since its visit to
 * the speed-key page makes the keys and reads the phonebook. Lists are filled from data objects
 * and read back by row number, so rows and data must keep the same order.
 */
#include "ui/Frm_Chiamate_Agenda.h"

#include "phone/RegoleNumero.h"
#include "shell/AppState.h"
#include "shell/Conv.h"
#include "tools/AggancioAgenda.h"
#include "tools/LettoreChiamate.h"
#include "tools/NoteAgenda.h"
#include "ui/Frm_Tasti_Rapidi.h"
#include "ui/TwipsFinestra.h"
#include "ui/UserMonitor.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Gives a new widget its object name and hands the same pointer back with its own type, so
// creating, naming and storing it fit in one expression.
template <typename T> T* nome(T* w, const QString& n) {
    w->setObjectName(n);
    return w;
}

// The lights' colours, by the monitor's colour index.
const std::array<QColor, 9> kColoriLed = {
    QColor(128, 128, 128), QColor(0, 200, 0),     QColor(220, 0, 0),
    QColor(255, 140, 0),   QColor(240, 220, 0),   QColor(0, 100, 0),
    QColor(255, 150, 200), QColor(100, 180, 255), QColor(255, 255, 255)};

// The index is not checked here: it must lie between 0 and 8. DumpInterni passes 0 and
// SettaColoreLedSpeed tests the range before it calls. The whole style sheet is replaced each
// time, so border and rounding are written again along with the colour.
void coloraLed(QLabel* led, int colore) {
    const QColor c = kColoriLed[static_cast<std::size_t>(colore)];
    led->setStyleSheet(
        QStringLiteral("background:%1; border:1px solid #333; border-radius:5px;").arg(c.name()));
}

// A speed key's picture: normal, with the pointer over it, pressed.
const QString kStileTasto = QStringLiteral(
    "QToolButton { border: 1px solid #5a6b7c; border-radius: 6px;"
    " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fbfcfd, stop:1 #c4cfda); }"
    "QToolButton:hover { border-color: #2f6db5;"
    " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #eef6ff, stop:1 #9cc3ec); }"
    "QToolButton:pressed { border-color: #1d4f8a;"
    " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #7fa6d0, stop:1 #d5e4f3); }");

// Common set-up for the lists of both pages. With the custom context menu policy a right click
// only emits customContextMenuRequested, so each builder has to connect that signal for a menu to
// appear.
QTreeWidget* lista(QWidget* parent, const QString& n, const QStringList& colonne) {
    auto* l = nome(new QTreeWidget(parent), n);
    l->setRootIsDecorated(false);
    l->setHeaderLabels(colonne);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setAllColumnsShowFocus(true);
    l->setContextMenuPolicy(Qt::CustomContextMenu);
    return l;
}

} // namespace

// The order of the steps matters: the empty pages are added first, the builders then fill them
// through their page constants, and the tab signal is connected last. Adding the first tab already
// changes the current index, and SSTab1_Click would then meet widgets that don't exist yet.
Frm_Chiamate_Agenda::Frm_Chiamate_Agenda(AppState& stato, Azioni azioni, QWidget* parent)
    : QWidget(parent, Qt::Window), s_(stato), a_(std::move(azioni)),
      tasti_(stato.PathPrefLocali, stato.PathIni) {
    setObjectName(QStringLiteral("Frm_Chiamate_Agenda"));
    setWindowTitle(QStringLiteral("Agenda"));
    PathAgenda = s_.percorsi.programFile(QStringLiteral("agenda.txt"));
    auto* v = new QVBoxLayout(this);
    // Docked, the agenda's left edge lies under the window it docks to (a 200-twip overlap):
    // its pages start right of that strip, so the window beside it hides none of them.
    v->setContentsMargins(Twips::inPixel(200, Twips::perPixel(this)), 0, 0, 0);
    SSTab1 = nome(new QTabWidget(this), QStringLiteral("SSTab1"));
    v->addWidget(SSTab1);
    // The order must agree with the page constants used just below, and SSTab1_Click recognises
    // the pages by these texts in lower case. A title changed here has to be changed there too.
    const QStringList titoli = {QStringLiteral("Chiamate"), QStringLiteral("Rubrica"),
                                QStringLiteral("Appunti"), QStringLiteral("Tasti rapidi")};
    for (const QString& t : titoli)
        SSTab1->addTab(new QWidget(SSTab1), t);
    costruisciChiamate(SSTab1->widget(PaginaChiamate));
    costruisciRubrica(SSTab1->widget(PaginaRubrica));
    costruisciAppunti(SSTab1->widget(PaginaAppunti));
    costruisciTasti(SSTab1->widget(PaginaTasti));
    dimensioneFissa();
    // Qt reports only the page arrived at, so the page left is remembered in paginaPrecedente_. It
    // is brought up to date before SSTab1_Click runs, so a page change made from inside that call
    // would still see the right one.
    connect(SSTab1, &QTabWidget::currentChanged, this, [this](int) {
        const int lasciata = paginaPrecedente_;
        paginaPrecedente_ = SSTab1->currentIndex();
        SSTab1_Click(lasciata);
    });
    paginaPrecedente_ = SSTab1->currentIndex();
    selezionaPagina(PaginaRubrica);
}

Frm_Chiamate_Agenda::~Frm_Chiamate_Agenda() = default;

// The editor is made at its first use, with the agenda as its parent, so Qt deletes it with the
// window. Callers always get a valid object, while chiudiEditor looks at the pointer itself so as
// not to create an editor just to close it.
Frm_Tasti_Rapidi& Frm_Chiamate_Agenda::editor() {
    if (!editor_)
        editor_ = new Frm_Tasti_Rapidi(*this, this);
    return *editor_;
}

void Frm_Chiamate_Agenda::chiudiEditor() {
    if (editor_)
        editor_->close();
}

// The flag goes up first, so from here on closeEvent no longer asks about unsaved changes. A
// question still on the screen is then removed at once; with none open the pointer is null and
// delete does nothing.
void Frm_Chiamate_Agenda::chiusuraProgramma() {
    chiusuraProgramma_ = true;
    delete domanda_.data();
}

// --- shell ----------------------------------------------------------------------------------

void Frm_Chiamate_Agenda::selezionaPagina(int pagina) {
    // A page number out of range is ignored. Choosing the page that is already current emits no
    // signal, so SSTab1_Click doesn't run: a caller that needs fresh contents must load them
    // itself, as Form_Activate does for the calls.
    if (pagina >= 0 && pagina < kPagine)
        SSTab1->setCurrentIndex(pagina);
}

int Frm_Chiamate_Agenda::paginaCorrente() const {
    return SSTab1->currentIndex();
}

// Runs after each page change with the number of the page just left. The notes are saved before
// the new page is prepared.
void Frm_Chiamate_Agenda::SSTab1_Click(int lasciata) {
    if (lasciata == PaginaAppunti)
        salvaNote();
    const QString pagina = SSTab1->tabText(SSTab1->currentIndex()).toLower();
    if (pagina == QLatin1String("appunti")) {
        caricaNote();
    } else if (pagina == QLatin1String("chiamate")) {
        // Today is set only while no day has been chosen; coming back to the page later keeps the
        // day the operator had moved to.
        if (!giorno_.isValid())
            impostaGiorno(s_.clock->today());
        // Showing the call list counts as having seen the missed calls, so their counter restarts
        // from zero.
        s_.ChiamatePerse = 0;
        LeggiChiamate();
    } else if (pagina == QLatin1String("rubrica")) {
        TxtCercaInRubrica->setFocus();
        TxtCercaInRubrica->selectAll();
    } else if (pagina == QLatin1String("tasti rapidi")) {
        AgendaVisibile = true;
        // The speed-key page is already current here, so DumpInterni goes on to make the keys
        // instead of changing page. The lights are refreshed after it because new keys start with
        // colour 0.
        DumpInterni();
        if (a_.rinfrescaLed)
            a_.rinfrescaLed();
    }
}

// The first run goes to the phonebook and then to the speed keys. Passing through the phonebook
// makes the second step a real change of page even if the keys were already in front, so the tab
// signal is sent and SSTab1_Click prepares them.
void Frm_Chiamate_Agenda::Form_Activate() {
    if (!inizializzato_) {
        inizializzato_ = true;
        selezionaPagina(PaginaRubrica);
        selezionaPagina(PaginaTasti);
        DumpInterni();
    }
    // AttivaPannello asks for a page counted from one, with 0 meaning none: 1 selects page 0, the
    // calls. It is cleared once used, so later activations leave the operator on the current page.
    if (AttivaPannello != 0) {
        selezionaPagina(AttivaPannello - 1);
        AttivaPannello = 0;
    }
    // Needed when the calls page was already in front: no page change is signalled then, and this
    // is the reading that brings in new calls.
    if (paginaCorrente() == PaginaChiamate)
        LeggiChiamate();
}

// A single command that restores, hides or shows the agenda, as AggancioAgenda::passo decides from
// its visible and minimized states. Restoring and hiding end here; only showing goes on to dock
// the agenda to the given window and open the calls page.
void Frm_Chiamate_Agenda::AgganciaAgenda(QWidget* w) {
    switch (AggancioAgenda::passo(AgendaVisibile, isMinimized())) {
    case AggancioAgenda::Azione::Ripristina:
        showNormal();
        return;
    case AggancioAgenda::Azione::Nascondi:
        AgendaVisibile = false;
        hide();
        return;
    case AggancioAgenda::Azione::Mostra:
        break;
    }
    AgendaVisibile = true;
    showNormal();
    if (w) {
        const QScreen* schermo = w->screen() ? w->screen() : QApplication::primaryScreen();
        // QRect::right() is the last pixel inside, so one is added to get the edge: an area
        // starting at 0 and 1920 wide gives 1919 + 1 = 1920. Without a screen a very large edge is
        // used, so that it sets no practical limit.
        const int destra = schermo ? schermo->availableGeometry().right() + 1 : 1 << 20;
        // The frame's width also before the window system has framed the agenda.
        const auto p = AggancioAgenda::calcola(w->frameGeometry(), Twips::riquadro(this).width(),
                                               destra, Twips::inPixel(200, Twips::perPixel(w)));
        Twips::spostaRiquadro(this, p.agenda);
        // The docking window is moved only if the computed place differs from its present one.
        if (p.finestra != w->frameGeometry().topLeft())
            w->move(p.finestra);
    }
    // Whole on the screen, title bar included, whatever the window it docks to.
    Twips::dentroSchermo(this);
    // Asks for the calls page through Form_Activate, which on the first showing also makes the
    // speed keys and reads the phonebook before it goes there.
    AttivaPannello = 1;
    Form_Activate();
    s_.ChiamatePerse = 0;
}

// Brings the call list forward without the toggle: AgganciaAgenda, which can also hide the window,
// is called only while the agenda isn't visible. The page request is repeated afterwards because a
// minimized agenda is merely restored by that call, with no page chosen.
void Frm_Chiamate_Agenda::MostraAgenda(QWidget* w) {
    if (!AgendaVisibile)
        AgganciaAgenda(w);
    AttivaPannello = 1;
    Form_Activate();
    s_.ChiamatePerse = 0;
}

void Frm_Chiamate_Agenda::keyPressEvent(QKeyEvent* e) {
    // Only these three modifiers are compared, so keypad or other flags don't disturb the test.
    // The match is exact: Alt+C changes page, Alt+Shift+C does not.
    const auto mod = e->modifiers() & (Qt::AltModifier | Qt::ShiftModifier | Qt::ControlModifier);
    if (mod == Qt::AltModifier) {
        switch (e->key()) {
        case Qt::Key_C:
            selezionaPagina(PaginaChiamate);
            return;
        case Qt::Key_R:
            selezionaPagina(PaginaRubrica);
            return;
        case Qt::Key_A:
            selezionaPagina(PaginaAppunti);
            return;
        case Qt::Key_T:
            selezionaPagina(PaginaTasti);
            return;
        case Qt::Key_F:
            // Alt+F and Alt+N act only on the phonebook page, but on the other pages they are
            // still taken and don't reach the base class.
            if (paginaCorrente() == PaginaRubrica) {
                TxtCercaInRubrica->setFocus();
                TxtCercaInRubrica->selectAll();
            }
            return;
        case Qt::Key_N:
            if (paginaCorrente() == PaginaRubrica)
                CercaInRubrica(true);
            return;
        default:
            break;
        }
    }
    // On the phonebook page Escape only hides the contact's details; the window stays open.
    if (e->key() == Qt::Key_Escape && paginaCorrente() == PaginaRubrica) {
        LvCHIAMATE[2]->hide();
        return;
    }
    QWidget::keyPressEvent(e);
}

// With unsaved phonebook changes the first close is refused and a question opened without
// blocking. Saving or discarding then calls close again, this time with chiudiSenzaChiedere_ set.
// The flag is needed because after a discard the phonebook still counts as modified, and the
// second close would ask once more.
void Frm_Chiamate_Agenda::closeEvent(QCloseEvent* e) {
    if (!chiudiSenzaChiedere_ && !chiusuraProgramma_ && rubricaDaSalvare()) {
        // The operator answers first; the window stays until then.
        e->ignore();
        chiediSeSalvare([this] {
            chiudiSenzaChiedere_ = true;
            close();
        });
        return;
    }
    // The permission holds for one close only; the next time the agenda is opened and changed, it
    // asks again.
    chiudiSenzaChiedere_ = false;
    // At the program's end nobody is asked, so changes that are still unsaved leave a line in the
    // log.
    if (chiusuraProgramma_ && rubricaDaSalvare())
        qWarning("Agenda: phonebook changes not saved to %s at the program's end",
                 qPrintable(PathAgenda));
    // Leaving the notes page has already saved them, so this is needed only when the window closes
    // with that page in front.
    if (paginaCorrente() == PaginaAppunti)
        salvaNote();
    AgendaVisibile = false;
    if (chiusa)
        chiusa();
    QWidget::closeEvent(e);
}

// Keeps the window at one fixed size: 8190 by 6705 twips, which is 546 by 447 pixels at 15 twips a
// pixel, or more in either direction if the pages' layout needs it.
void Frm_Chiamate_Agenda::dimensioneFissa() {
    const double tpp = Twips::perPixel(this);
    const QSize nuova =
        QSize(Twips::inPixel(8190, tpp), Twips::inPixel(6705, tpp)).expandedTo(minimumSizeHint());
    // Layout requests come often and mostly change nothing; those stop here, without setting the
    // size or renewing the tries of restaNelloSchermo.
    if (minimumSize() == nuova && maximumSize() == nuova)
        return;
    setFixedSize(nuova);
    // Grown while on the screen (the speed keys' rows): kept whole on it, as its frame is
    // reported with the new size.
    if (isVisible())
        restaNelloSchermo_ = 3;
    restaNelloSchermo();
}

// Moves the frame back inside the available area while tries are left. If the area ends at x 1919
// and the frame at 1979, the window goes 60 pixels left. A window already inside uses up no try.
void Frm_Chiamate_Agenda::restaNelloSchermo() {
    if (restaNelloSchermo_ <= 0 || !isVisible() || !screen())
        return;
    const QRect area = screen()->availableGeometry();
    const QRect cornice = frameGeometry();
    QPoint dove = cornice.topLeft();
    if (cornice.right() > area.right())
        dove.rx() -= cornice.right() - area.right();
    if (cornice.bottom() > area.bottom())
        dove.ry() -= cornice.bottom() - area.bottom();
    // The left and top edges win over the other two: a window larger than the area starts at its
    // corner, so the title bar stays within reach.
    dove = QPoint(std::max(dove.x(), area.left()), std::max(dove.y(), area.top()));
    if (dove == cornice.topLeft())
        return;
    // A few tries at most: a window system that keeps the window elsewhere is not argued with.
    --restaNelloSchermo_;
    // The move sends a Move event that leads back to this method, which is why the count goes down
    // first: the chain ends after three moves at the latest.
    move(dove);
}

bool Frm_Chiamate_Agenda::event(QEvent* e) {
    // The base class handles the event first and its answer is returned unchanged: the size and
    // place checks only watch, they don't consume the event.
    const bool fatto = QWidget::event(e);
    switch (e->type()) {
    case QEvent::LayoutRequest:
        // The pages' layouts have been laid out anew: the speed keys' rows may ask for more.
        dimensioneFissa();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        restaNelloSchermo();
        break;
    default:
        break;
    }
    return fatto;
}

// Each time the window becomes active its contents are refreshed, but only after the first
// explicit Form_Activate. Until then a mere activation doesn't start the set-up.
void Frm_Chiamate_Agenda::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && inizializzato_)
        Form_Activate();
}

// Receives the events of the controls on which the builders installed it: notes, search box,
// phonebook list, details list, speed keys and their labels. Returning true keeps an event from
// its control. Losing the focus saves the notes, but the event still goes on to the text box.
bool Frm_Chiamate_Agenda::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::FocusOut && o == TxtAppunti)
        salvaNote();
    if (eventoTasto(o, e))
        return true;
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (o == TxtCercaInRubrica) {
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                CercaInRubrica(false);
                return true;
            }
            if (k->key() == Qt::Key_Escape) {
                LvCHIAMATE[2]->hide();
                return true;
            }
        } else if (o == LvCHIAMATE[2]) {
            if (k->key() == Qt::Key_Escape) {
                LvCHIAMATE[2]->hide();
                return true;
            }
            // Enter on the details acts like a double click, so the number that LvRUBRICA_Click
            // has preselected can be dialled from the keyboard.
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                LvCHIAMATE_DblClick(2);
                return true;
            }
        } else if (o == LvRUBRICA && k->key() == Qt::Key_Escape) {
            LvCHIAMATE[2]->hide();
            return true;
        }
        // Alt+letter reaches the window from any control.
        if ((k->modifiers() & Qt::AltModifier) && o != this) {
            keyPressEvent(k);
            // A shortcut the window has handled stays accepted, and true stops it here. For other
            // letters QWidget::keyPressEvent marks the event as ignored, so the result is false
            // and the control gets the key.
            return k->isAccepted() && (k->modifiers() & Qt::AltModifier);
        }
    }
    return QWidget::eventFilter(o, e);
}

// --- calls page -----------------------------------------------------------------------------

void Frm_Chiamate_Agenda::costruisciChiamate(QWidget* p) {
    auto* g = new QGridLayout(p);
    auto* riga = new QHBoxLayout;
    const QStringList frecce = {QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("oggi")};
    // The position in the list is the index cmdCambiaData_Click works with: 0 one day back, 1 one
    // day forward, 2 today.
    for (int i = 0; i < 3; ++i) {
        cmdCambiaData[static_cast<std::size_t>(i)] =
            nome(new QPushButton(frecce.at(i), p), QStringLiteral("cmdCambiaData_%1").arg(i));
        connect(cmdCambiaData[static_cast<std::size_t>(i)], &QPushButton::clicked, this,
                [this, i] { cmdCambiaData_Click(i); });
    }
    lblDATA = nome(new QLabel(p), QStringLiteral("lblDATA"));
    lblDATA->setAlignment(Qt::AlignCenter);
    riga->addWidget(cmdCambiaData[0]);
    riga->addWidget(lblDATA, 1);
    riga->addWidget(cmdCambiaData[1]);
    riga->addWidget(cmdCambiaData[2]);
    lblPerChiamare = nome(new QLabel(p), QStringLiteral("lblPerChiamare"));
    imgTasti = nome(new QPushButton(QStringLiteral("Chiama"), p), QStringLiteral("imgTasti"));
    connect(imgTasti, &QPushButton::clicked, this, [this] { imgTasti_Click(); });
    riga->addWidget(lblPerChiamare);
    riga->addWidget(imgTasti);
    g->addLayout(riga, 0, 0, 1, 2);

    const QStringList colonne = {QStringLiteral("Data"), QStringLiteral("Nome"),
                                 QStringLiteral("Numero"), QStringLiteral("Esito"),
                                 QStringLiteral("Durata")};
    const QStringList titoli = {QStringLiteral("Chiamate ricevute"),
                                QStringLiteral("Chiamate effettuate")};
    for (int i = 0; i < 2; ++i) {
        const auto u = static_cast<std::size_t>(i);
        Label1[u] = nome(new QLabel(titoli.at(i), p), QStringLiteral("Label1_%1").arg(i));
        lblContatti[u] = nome(new QLabel(p), QStringLiteral("lblContatti_%1").arg(i));
        LvCHIAMATE[u] = lista(p, QStringLiteral("LvCHIAMATE_%1").arg(i), colonne);
        const double tw = Twips::perPixel(this);
        // Widths in twips, in the order of the column titles; 1500 becomes 100 pixels at 15 twips
        // a pixel.
        const int larghezze[] = {2000, 1700, 1500, 1400, 1100};
        for (int c = 0; c < 5; ++c)
            LvCHIAMATE[u]->setColumnWidth(c, Twips::inPixel(larghezze[c], tw));
        // Row 0 holds the date line, then each list takes two rows: titles in 1 and list in 2 for
        // the received calls, 3 and 4 for the calls made.
        g->addWidget(Label1[u], 1 + 2 * i, 0);
        g->addWidget(lblContatti[u], 1 + 2 * i, 1);
        g->addWidget(LvCHIAMATE[u], 2 + 2 * i, 0, 1, 2);
    }
    // Only lists 0 and 1 are connected here. LvCHIAMATE[2], the contact's details, is made and
    // connected by costruisciRubrica but shares these handlers, which choose the column to read by
    // the index.
    for (int i = 0; i < 2; ++i) {
        connect(LvCHIAMATE[static_cast<std::size_t>(i)], &QWidget::customContextMenuRequested, this,
                [this, i](const QPoint& pt) { LvCHIAMATE_Destro(i, pt); });
        connect(LvCHIAMATE[static_cast<std::size_t>(i)], &QTreeWidget::itemClicked, this,
                [this, i] { LvCHIAMATE_Click(i); });
        connect(LvCHIAMATE[static_cast<std::size_t>(i)], &QTreeWidget::itemDoubleClicked, this,
                [this, i] { LvCHIAMATE_DblClick(i); });
    }
}

// Changes the day and its label only; the caller has to run LeggiChiamate afterwards to bring the
// lists in line.
void Frm_Chiamate_Agenda::impostaGiorno(QDate g) {
    giorno_ = g;
    // The day as an Italian desktop writes it, whatever the language of this machine.
    lblDATA->setText(
        QLocale(QLocale::Italian, QLocale::Italy).toString(g, QStringLiteral("dd/MM/yyyy")));
}

void Frm_Chiamate_Agenda::cmdCambiaData_Click(int index) {
    // With no day set yet, any of the three buttons starts from today. Otherwise addDays takes
    // care of month and year ends: one day back from 01/01 gives 31/12 of the year before.
    if (!giorno_.isValid() || index == 2)
        impostaGiorno(s_.clock->today());
    else
        impostaGiorno(giorno_.addDays(index == 1 ? 1 : -1));
    LeggiChiamate();
}

// Fills both call lists for the chosen day, and does nothing while no day is set. Without a
// configured path it reads chiamate.txt among the program's files.
void Frm_Chiamate_Agenda::LeggiChiamate() {
    if (!giorno_.isValid())
        return;
    const QString percorso = s_.PathChiamate.isEmpty()
                                 ? s_.percorsi.programFile(QStringLiteral("chiamate.txt"))
                                 : s_.PathChiamate;
    // The reader is given a way to ask whether the program is closing. If it returns no result,
    // the lists, counters and titles stay as they were.
    const auto r = LettoreChiamate::leggi(percorso, giorno_, [this] { return s_.InChiusura; });
    if (!r)
        return;
    // The order must match the list indexes: received calls go to list 0, calls made to list 1.
    const std::array<const ElencoChiamateAgenda*, 2> elenchi = {&r->ricevute, &r->effettuate};
    for (std::size_t i = 0; i < 2; ++i) {
        LvCHIAMATE[i]->clear();
        QList<QTreeWidgetItem*> righe;
        for (const RigaChiamataAgenda& c : elenchi[i]->righe)
            righe << new QTreeWidgetItem(QStringList{c.data, c.nome, c.numero, c.esito, c.durata});
        LvCHIAMATE[i]->addTopLevelItems(righe);
        // The figure shown is the counter supplied with the list, not the number of rows added.
        lblContatti[i]->setText(QString::number(elenchi[i]->contatore));
    }
    Label1[0]->setText(LettoreChiamate::riepilogoRicevute(r->ricevute));
    Label1[1]->setText(LettoreChiamate::riepilogoEffettuate(r->effettuate));
}

// Gives the text in one column of the current row, or an empty string if no row is current. The
// number is in column 2 of the call lists and the value in column 1 of the details list, hence the
// column choice in the callers.
QString Frm_Chiamate_Agenda::datoSelezionato(int lista, int colonna) const {
    const QTreeWidgetItem* it = LvCHIAMATE[static_cast<std::size_t>(lista)]->currentItem();
    return it ? it->text(colonna) : QString();
}

void Frm_Chiamate_Agenda::LvCHIAMATE_Click(int index) {
    if (index > 1)
        return;
    const QString numero = datoSelezionato(index, 2);
    // An empty or one-character number leaves the label as it was, and imgTasti_Click applies the
    // same limit before it dials.
    if (numero.size() > 1)
        lblPerChiamare->setText(numero);
}

// Dials the number of a call or of a contact's detail. A value that Conv::numericValue turns into
// 0 isn't dialled: in the details list it opens the editing of the entry instead, in the call
// lists nothing happens.
void Frm_Chiamate_Agenda::LvCHIAMATE_DblClick(int index) {
    const QString valore = datoSelezionato(index, index == 2 ? 1 : 2);
    if (Conv::numericValue(valore) == 0) {
        if (index == 2)
            editor().ModRubrica_Click();
        return;
    }
    const QString numero = RegoleNumero::PulisciNumero(valore);
    if (!numero.isEmpty() && a_.chiama)
        a_.chiama(numero);
    // The phone gets the focus even when cleaning left no number to dial.
    if (a_.focusTelefono)
        a_.focusTelefono();
}

void Frm_Chiamate_Agenda::LvCHIAMATE_Destro(int index, const QPoint& dove) {
    // The number of a call, the value of a contact's detail: the new entry's office number.
    NumeroPerRUbrica = datoSelezionato(index, index == 2 ? 1 : 2);
    const QTreeWidget* l = LvCHIAMATE[static_cast<std::size_t>(index)];
    // The point arrives in the coordinates of the list's viewport, below the header, so the
    // viewport must convert it. The menu opens without blocking, so the number has to be stored
    // before this line.
    editor().mnuRubrica1->popup(l->viewport()->mapToGlobal(dove));
}

void Frm_Chiamate_Agenda::imgTasti_Click() {
    if (lblPerChiamare->text().size() <= 1 || !a_.chiama)
        return;
    // The label's text is dialled as it stands, without the cleaning that a double click applies.
    a_.chiama(lblPerChiamare->text());
    if (a_.focusTelefono)
        a_.focusTelefono();
}

// --- phonebook page -------------------------------------------------------------------------

void Frm_Chiamate_Agenda::costruisciRubrica(QWidget* p) {
    auto* v = new QVBoxLayout(p);
    auto* cerca = new QHBoxLayout;
    auto* etichetta = new QLabel(QStringLiteral("Cerca alt+f"), p);
    TxtCercaInRubrica = nome(new QLineEdit(p), QStringLiteral("TxtCercaInRubrica"));
    TxtCercaInRubrica->installEventFilter(this);
    CmdCercaProssimo =
        nome(new QPushButton(QStringLiteral("Prossimo"), p), QStringLiteral("CmdCercaProssimo"));
    connect(CmdCercaProssimo, &QPushButton::clicked, this, [this] { CercaInRubrica(true); });
    cerca->addWidget(etichetta);
    cerca->addWidget(TxtCercaInRubrica, 1);
    cerca->addWidget(CmdCercaProssimo);
    const QStringList sposta = {QStringLiteral("<"), QStringLiteral(">")};
    for (int i = 0; i < 2; ++i) {
        CmdSpostaRubrica[static_cast<std::size_t>(i)] =
            nome(new QPushButton(sposta.at(i), p), QStringLiteral("CmdSpostaRubrica_%1").arg(i));
        connect(CmdSpostaRubrica[static_cast<std::size_t>(i)], &QPushButton::clicked, this,
                [this, i] { CmdSpostaRubrica_Click(i); });
        cerca->addWidget(CmdSpostaRubrica[static_cast<std::size_t>(i)]);
    }
    v->addLayout(cerca);

    auto* lettere = new QHBoxLayout;
    lettere->setSpacing(0);
    // Button i stands for the letter 'A' + i, so 2 is C; cmdLetter_Click does the same sum to find
    // the letter again.
    for (int i = 0; i < 26; ++i) {
        auto* b = nome(new QPushButton(QString(QChar(u'A' + i)), p),
                       QStringLiteral("cmdLetter_%1").arg(i));
        b->setFixedWidth(20);
        connect(b, &QPushButton::clicked, this, [this, i] { cmdLetter_Click(i); });
        cmdLetter[static_cast<std::size_t>(i)] = b;
        lettere->addWidget(b);
    }
    lettere->addStretch();
    v->addLayout(lettere);

    LvRUBRICA = lista(p, QStringLiteral("LvRUBRICA"), Rubrica::Titoli());
    LvRUBRICA->installEventFilter(this);
    connect(LvRUBRICA, &QTreeWidget::itemClicked, this, [this] { LvRUBRICA_Click(); });
    connect(LvRUBRICA, &QTreeWidget::itemDoubleClicked, this, [this] { LvRUBRICA_DblClick(); });
    // Sorting is done in rubrica_ and the list is then rebuilt, not sorted by the widget. Row n of
    // the list must stay entry n of rubrica_, because the selection, the details and dialling all
    // go by row number.
    connect(LvRUBRICA->header(), &QHeaderView::sectionClicked, this, [this](int c) {
        rubrica_.ordina(c);
        mostraRubrica();
    });
    // The header of a tree list isn't clickable unless the widget's own sorting is on; without
    // this line the sort signal connected above would not be sent.
    LvRUBRICA->header()->setSectionsClickable(true);
    connect(LvRUBRICA, &QWidget::customContextMenuRequested, this, [this](const QPoint& pt) {
        if (rubrica_.conta() > 0)
            editor().mnuRubrica2->popup(LvRUBRICA->viewport()->mapToGlobal(pt));
    });
    LvCHIAMATE[2] =
        lista(p, QStringLiteral("LvCHIAMATE_2"), {QStringLiteral("Campo"), QStringLiteral("Dato")});
    LvCHIAMATE[2]->installEventFilter(this);
    // The details stay hidden until LvRUBRICA_Click has filled them for an entry.
    LvCHIAMATE[2]->hide();
    connect(LvCHIAMATE[2], &QTreeWidget::itemDoubleClicked, this,
            [this] { LvCHIAMATE_DblClick(2); });
    connect(LvCHIAMATE[2], &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pt) { LvCHIAMATE_Destro(2, pt); });
    connect(LvCHIAMATE[2]->header(), &QHeaderView::sectionClicked, this,
            [this] { editor().ModRubrica_Click(); });
    auto* liste = new QHBoxLayout;
    liste->addWidget(LvRUBRICA, 3);
    liste->addWidget(LvCHIAMATE[2], 2);
    v->addLayout(liste, 1);

    auto* fondo = new QHBoxLayout;
    lblquantiInRubrica = nome(new QLabel(p), QStringLiteral("lblquantiInRubrica"));
    fondo->addWidget(lblquantiInRubrica, 1);
    const QStringList bottoni = {QStringLiteral("leggi"), QStringLiteral("salva"),
                                 QStringLiteral("nuovo")};
    for (int i = 0; i < 3; ++i) {
        auto* b =
            nome(new QPushButton(bottoni.at(i), p), QStringLiteral("cmdRileggiRubrica_%1").arg(i));
        cmdRileggiRubrica[static_cast<std::size_t>(i)] = b;
        fondo->addWidget(b);
    }
    connect(cmdRileggiRubrica[0], &QPushButton::clicked, this, [this] { rileggiRubrica(); });
    connect(cmdRileggiRubrica[1], &QPushButton::clicked, this, [this] { salvaRubrica(); });
    connect(cmdRileggiRubrica[2], &QPushButton::clicked, this,
            [this] { editor().aggRubrica_Click(); });
    v->addLayout(fondo);
}

// Takes the source from the given function if it supplies one, otherwise a text file at
// PathAgenda. The new entries replace those in memory, so rileggiRubrica asks about unsaved
// changes before it calls this.
void Frm_Chiamate_Agenda::LeggiRubrica() {
    std::unique_ptr<FonteRubrica> fonte = a_.fonteRubrica ? a_.fonteRubrica(PathAgenda) : nullptr;
    if (!fonte)
        fonte = std::make_unique<FonteRubricaTesto>(PathAgenda);
    // Remembered for later: entries from a source that can't be saved as text are neither asked
    // about on closing nor written by salvaRubrica.
    rubricaDaDatabase_ = !fonte->salvabileComeTesto();
    const auto voci = fonte->leggi();
    // If reading fails an empty phonebook is loaded and shown, so no old entries remain; the
    // method then stops before the count label and the selection.
    rubrica_.carica(voci.value_or(QList<VoceRubrica>{}));
    rubrica_.ordina(Rubrica::Cognome);
    mostraRubrica();
    if (!voci)
        return;
    lblquantiInRubrica->setText(QStringLiteral("Nominativi # ") +
                                QString::number(rubrica_.conta()));
    if (rubrica_.conta() > 0)
        selezionaRiga(0);
}

// True only if there are changes that can be written: the source must allow text, the path must
// not contain .mdb in either case of letters, and something must have been modified. The same two
// limits make salvaRubrica refuse.
bool Frm_Chiamate_Agenda::rubricaDaSalvare() const {
    return !rubricaDaDatabase_ &&
           !PathAgenda.contains(QLatin1String(".mdb"), Qt::CaseInsensitive) &&
           rubrica_.modificata();
}

void Frm_Chiamate_Agenda::rileggiRubrica() {
    if (rubricaDaSalvare())
        chiediSeSalvare([this] { LeggiRubrica(); });
    else
        LeggiRubrica();
}

// Asks whether to save and runs poi after a successful save or a discard; cancelling drops it.
// Only one question exists at a time: a second request brings the open one forward and its own poi
// is not kept, so the answer serves the first request.
void Frm_Chiamate_Agenda::chiediSeSalvare(std::function<void()> poi) {
    if (domanda_) {
        domanda_->raise();
        domanda_->activateWindow();
        return;
    }
    auto* box =
        new QMessageBox(QMessageBox::Question, windowTitle(),
                        QStringLiteral("La rubrica ha modifiche non salvate.\n"
                                       "Salvarle in ") +
                            PathAgenda + QStringLiteral("?"),
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box->setObjectName(QStringLiteral("domandaRubrica"));
    box->button(QMessageBox::Save)->setText(QStringLiteral("Salva"));
    box->button(QMessageBox::Discard)->setText(QStringLiteral("Non salvare"));
    box->button(QMessageBox::Cancel)->setText(QStringLiteral("Annulla"));
    box->setDefaultButton(QMessageBox::Save);
    box->setEscapeButton(QMessageBox::Cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    domanda_ = box;
    connect(box, &QMessageBox::finished, this, [this, box, poi = std::move(poi)] {
        // Answered: the next change asks anew, though this box is deleted only later.
        domanda_ = nullptr;
        const QMessageBox::StandardButton scelta = box->standardButton(box->clickedButton());
        if (scelta == QMessageBox::Save) {
            // If saving fails, poi must not run: it would close the window or reload the phonebook
            // over changes that are not on disk.
            if (salvaRubrica())
                poi();
        } else if (scelta == QMessageBox::Discard) {
            poi();
        }
    });
    // Opens the box and returns at once, so whatever depends on the answer has to be inside poi.
    box->open();
}

// Rebuilds the list from rubrica_ in its present order. What survives is the position of the
// selection, not the entry: with row 4 selected before a sort, row 4 is selected after it, whoever
// is there now.
void Frm_Chiamate_Agenda::mostraRubrica() {
    const qsizetype selezionata = rigaSelezionata();
    LvRUBRICA->clear();
    QList<QTreeWidgetItem*> righe;
    for (const VoceRubrica& v : rubrica_.voci())
        righe << new QTreeWidgetItem(v.campi);
    LvRUBRICA->addTopLevelItems(righe);
    if (selezionata >= 0 && selezionata < rubrica_.conta())
        LvRUBRICA->setCurrentItem(LvRUBRICA->topLevelItem(static_cast<int>(selezionata)));
}

// Returns true only once the file is written, and chiediSeSalvare relies on that. It doesn't look
// for changes first, so the "salva" button also writes an unchanged phonebook.
bool Frm_Chiamate_Agenda::salvaRubrica() {
    if (rubricaDaDatabase_ || PathAgenda.contains(QLatin1String(".mdb"), Qt::CaseInsensitive)) {
        QMessageBox::information(this, windowTitle(),
                                 QStringLiteral("Non è possibile salvare come testo ") +
                                     PathAgenda);
        return false;
    }
    QString errore;
    if (!rubrica_.salva(PathAgenda, &errore)) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Rubrica non salvata: ") + errore);
        return false;
    }
    return true;
}

qsizetype Frm_Chiamate_Agenda::rigaSelezionata() const {
    const QTreeWidgetItem* it = LvRUBRICA->currentItem();
    // The cast is there because indexOfTopLevelItem takes a non-const pointer. With no current row
    // the result is -1, and callers count on that value.
    return it ? LvRUBRICA->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(it)) : -1;
}

// Rows outside the list are ignored, so callers may pass the result of a search or a sum
// unchecked. LvRUBRICA_Click is called directly because a selection made by code sends no click
// signal and the details would stay on the old entry.
void Frm_Chiamate_Agenda::selezionaRiga(qsizetype riga) {
    if (riga < 0 || riga >= LvRUBRICA->topLevelItemCount())
        return;
    QTreeWidgetItem* it = LvRUBRICA->topLevelItem(static_cast<int>(riga));
    LvRUBRICA->setCurrentItem(it);
    LvRUBRICA->scrollToItem(it);
    LvRUBRICA_Click();
}

void Frm_Chiamate_Agenda::LvRUBRICA_Click() {
    const qsizetype r = rigaSelezionata();
    if (r < 0)
        return;
    LvCHIAMATE[2]->clear();
    const VoceRubrica& v = rubrica_.voci().at(r);
    // The details get one row for each phonebook column, in the same order, so the row given by
    // rigaDettaglioNumero can be used directly to preselect the number.
    for (qsizetype c = 0; c < Rubrica::kColonne; ++c)
        LvCHIAMATE[2]->addTopLevelItem(
            new QTreeWidgetItem(QStringList{Rubrica::Titoli().at(c), v.campo(c)}));
    LvCHIAMATE[2]->show();
    const qsizetype numero = rubrica_.rigaDettaglioNumero(r);
    if (numero >= 0)
        LvCHIAMATE[2]->setCurrentItem(LvCHIAMATE[2]->topLevelItem(static_cast<int>(numero)));
}

void Frm_Chiamate_Agenda::LvRUBRICA_DblClick() {
    const QString numero = rubrica_.numeroDaComporre(rigaSelezionata());
    if (!numero.isEmpty() && a_.chiama)
        a_.chiama(numero);
}

void Frm_Chiamate_Agenda::CercaInRubrica(bool daqui) {
    const QString testo = TxtCercaInRubrica->text().toLower();
    if (testo.isEmpty())
        return;
    // A new search starts at the top, "Prossimo" after the selected row: with row 4 selected it
    // starts at 5. With none selected -1 + 1 gives 0, the top again.
    const qsizetype da = daqui ? rigaSelezionata() + 1 : 0;
    const qsizetype r = rubrica_.cerca(testo, da);
    if (r < 0) {
        // With nothing found the selection in the list stays, and the search text is marked so
        // that typing replaces it.
        TxtCercaInRubrica->selectAll();
        return;
    }
    selezionaRiga(r);
}

void Frm_Chiamate_Agenda::cmdLetter_Click(int index) {
    selezionaRiga(rubrica_.perLettera(QChar(u'A' + index)));
}

// The limits are left to selezionaRiga: "<" on row 0 asks for -1 and nothing moves. With no row
// selected, ">" asks for -1 + 1 = 0 and so starts at the first entry.
void Frm_Chiamate_Agenda::CmdSpostaRubrica_Click(int index) {
    const qsizetype r = rigaSelezionata();
    selezionaRiga(index == 0 ? r - 1 : r + 1);
}

// --- notes page -----------------------------------------------------------------------------

void Frm_Chiamate_Agenda::costruisciAppunti(QWidget* p) {
    auto* v = new QVBoxLayout(p);
    TxtAppunti = nome(new QPlainTextEdit(p), QStringLiteral("TxtAppunti"));
    TxtAppunti->setFont(QFont(QStringLiteral("Verdana"), 9));
    TxtAppunti->setStyleSheet(QStringLiteral("color: #00ff00; background: black;"));
    // The filter is what saves the notes when the text box loses the focus, even if the page
    // doesn't change.
    TxtAppunti->installEventFilter(this);
    v->addWidget(TxtAppunti);
}

// Replaces the text with the stored notes each time the page is opened, and puts the cursor at the
// end, ready to go on writing. What was typed before must already be saved, which leaving the page
// does.
void Frm_Chiamate_Agenda::caricaNote() {
    TxtAppunti->setPlainText(NoteAgenda::carica(s_.PathPrefLocali));
    TxtAppunti->setFocus();
    TxtAppunti->moveCursor(QTextCursor::End);
}

// A failed write is only logged and the text stays in the box. This can run on every loss of
// focus, so it opens no message.
void Frm_Chiamate_Agenda::salvaNote() {
    if (!NoteAgenda::salva(s_.PathPrefLocali, TxtAppunti->toPlainText()))
        qWarning("Agenda: notes not written to %s", qPrintable(s_.PathPrefLocali));
}

// --- speed-key page -------------------------------------------------------------------------

void Frm_Chiamate_Agenda::costruisciTasti(QWidget* p) {
    auto* g = new QGridLayout(p);
    g->setObjectName(QStringLiteral("grigliaTasti"));
    // Keeps the cells together in the upper left corner instead of spreading them over the page.
    // The grid starts empty; DumpInterni adds the keys.
    g->setAlignment(Qt::AlignTop | Qt::AlignLeft);
}

// On another page it only switches to the speed keys: the tab signal then runs SSTab1_Click, which
// calls this method again with the right page in front.
void Frm_Chiamate_Agenda::DumpInterni() {
    if (paginaCorrente() != PaginaTasti) {
        selezionaPagina(PaginaTasti);
        return;
    }
    const int n = tasti_.NumeroTasti();
    // Keys are only added, never removed. If there are already enough, the method ends here and
    // neither the definitions nor the phonebook are read again.
    if (quantiTasti() >= n || n <= 0)
        return;
    QWidget* p = SSTab1->widget(PaginaTasti);
    auto* g = static_cast<QGridLayout*>(p->layout());
    for (int i = quantiTasti(); i < n; ++i) {
        auto* cella = new QWidget(p);
        auto* v = new QVBoxLayout(cella);
        v->setContentsMargins(2, 2, 2, 2);
        v->setSpacing(1);
        auto* alto = new QHBoxLayout;
        auto* tasto = nome(new QToolButton(cella), QStringLiteral("ImgSpeed_%1").arg(i));
        tasto->setFixedSize(48, 36);
        tasto->setStyleSheet(kStileTasto);
        tasto->setCursor(Qt::PointingHandCursor);
        tasto->setContextMenuPolicy(Qt::CustomContextMenu);
        tasto->setAcceptDrops(true);
        tasto->installEventFilter(this);
        auto* led = nome(new QLabel(cella), QStringLiteral("ImgLed_%1").arg(i));
        led->setFixedSize(10, 10);
        coloraLed(led, 0);
        alto->addWidget(tasto);
        alto->addWidget(led, 0, Qt::AlignTop);
        auto* nomeTasto = nome(new QLabel(cella), QStringLiteral("lblSpeedNome_%1").arg(i));
        nomeTasto->setFont(QFont(QStringLiteral("Verdana"), 8, QFont::Bold));
        auto* numero = nome(new QLabel(cella), QStringLiteral("lblSpeedNumber_%1").arg(i));
        numero->setFont(QFont(QStringLiteral("Verdana"), 8));
        // Until SettaTasti finds a definition for it, the key shows its own index as its number:
        // key 5 shows 5.
        numero->setText(QString::number(i));
        // The labels act as the key: the hand pointer, the clicks, and the name label takes a
        // dropped call.
        for (QLabel* l : {nomeTasto, numero}) {
            l->setCursor(Qt::PointingHandCursor);
            l->installEventFilter(this);
        }
        nomeTasto->setAcceptDrops(true);
        v->addLayout(alto);
        v->addWidget(nomeTasto);
        v->addWidget(numero);
        // Quotient and remainder give row and column: with ten keys a row, key 23 would go to row
        // 2, column 3.
        g->addWidget(cella, i / TastiRapidi::kTastiPerRiga, i % TastiRapidi::kTastiPerRiga);
        connect(tasto, &QToolButton::clicked, this, [this, i] { ImgSpeed_Click(i); });
        connect(tasto, &QWidget::customContextMenuRequested, this,
                [this, i, tasto](const QPoint& pt) { ImgSpeed_Destro(i, tasto->mapToGlobal(pt)); });
        // The four lists grow together, so one index stands for the same key in all of them;
        // clicks, lights, tips and drops depend on it.
        ImgSpeed << tasto;
        lblSpeedNome << nomeTasto;
        lblSpeedNumber << numero;
        ImgLed << led;
    }
    // The definitions are read after the widgets exist, because SettaTasti writes them into the
    // labels. The phonebook is loaded here too, so it is read when keys are first made and again
    // whenever more are added.
    tasti_.carica();
    SettaTasti();
    LeggiRubrica();
}

// Writes the stored name, number and tip on each key. A key whose definition yields no fields is
// skipped and keeps what it shows.
void Frm_Chiamate_Agenda::SettaTasti() {
    for (int i = 0; i < quantiTasti(); ++i) {
        const auto c = TastiRapidi::campi(tasti_.definizione(i));
        if (!c)
            continue;
        lblSpeedNome[i]->setText(c->etichetta);
        lblSpeedNumber[i]->setText(c->numero);
        for (QWidget* w :
             {static_cast<QWidget*>(lblSpeedNome[i]), static_cast<QWidget*>(lblSpeedNumber[i]),
              static_cast<QWidget*>(ImgSpeed[i])})
            w->setToolTip(c->tip);
    }
}

void Frm_Chiamate_Agenda::RileggeTasti() {
    tasti_.rilegge();
    SettaTasti();
}

// Finds the key by the numbers now shown on the labels, so it follows the definitions last written
// by SettaTasti. An extension without a key, or a colour outside the table, changes nothing.
void Frm_Chiamate_Agenda::SettaColoreLedSpeed(qint64 interno, int colore, const QString& nome,
                                              const QString& tip) {
    QStringList numeri;
    for (QLabel* l : lblSpeedNumber)
        numeri << l->text();
    const int i = TastiRapidi::TrovaPosizioneInterno(interno, numeri);
    if (i < 0 || colore < 0 || colore >= static_cast<int>(kColoriLed.size()))
        return;
    coloraLed(ImgLed[i], colore);
    SettaTip(i, tip, nome);
}

// The tip is replaced even when it is empty, but the name only if nomeEtichetta returns some text.
// That function also says whether the name needs the narrower, smaller font.
void Frm_Chiamate_Agenda::SettaTip(int indice, const QString& tip, const QString& nome) {
    if (indice < 0 || indice >= quantiTasti())
        return;
    ImgLed[indice]->setToolTip(tip);
    ImgSpeed[indice]->setToolTip(tip);
    lblSpeedNome[indice]->setToolTip(tip);
    bool compatto = false;
    const QString testo = TastiRapidi::nomeEtichetta(nome, &compatto);
    if (testo.isEmpty())
        return;
    lblSpeedNome[indice]->setText(testo);
    lblSpeedNome[indice]->setFont(compatto ? QFont(QStringLiteral("Arial Narrow"), 7, QFont::Bold)
                                           : QFont(QStringLiteral("Verdana"), 8, QFont::Bold));
}

// Calls the key's number or, if its numeric value is 0, opens the editor on that key.
void Frm_Chiamate_Agenda::ImgSpeed_Click(int indice) {
    if (indice < 0 || indice >= quantiTasti())
        return;
    const QString numero = lblSpeedNumber[indice]->text();
    if (Conv::numericValue(numero) == 0) {
        Frm_Tasti_Rapidi& e = editor();
        e.apriTasto(indice);
        // The editor stays over the agenda, which gives up staying on top meanwhile.
        if (windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
            // Changing a window flag hides the window in Qt, so it must be shown again. The editor
            // gets its own flag below and is shown after it for the same reason.
            setWindowFlag(Qt::WindowStaysOnTopHint, false);
            show();
        }
        e.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        e.show();
        e.raise();
        return;
    }
    if (a_.chiama)
        a_.chiama(numero);
}

// The key's index and present definition are handed to the editor before its menu opens, because
// the menu doesn't block and the choice is made later.
void Frm_Chiamate_Agenda::ImgSpeed_Destro(int indice, const QPoint& dove) {
    Frm_Tasti_Rapidi& e = editor();
    e.IndiceTasto = indice;
    e.DatiAttuali = tasti_.definizione(indice);
    e.mnuu->popup(dove);
}

// Handles mouse and drag events for a speed key, its name label or its number label. The lists are
// searched in that order for the object; false means that it is none of them or that the event
// should take its normal course.
bool Frm_Chiamate_Agenda::eventoTasto(QObject* o, QEvent* e) {
    auto trova = [o](const auto& elenco) {
        for (int k = 0; k < elenco.size(); ++k)
            if (elenco[k] == o)
                return k;
        return -1;
    };
    int i = trova(ImgSpeed);
    const bool tasto = i >= 0;
    bool nome = false;
    if (i < 0)
        nome = (i = trova(lblSpeedNome)) >= 0;
    if (i < 0 && (i = trova(lblSpeedNumber)) < 0)
        return false;
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        if (tasto)
            return false; // the key's own click and context menu
        // The labels have no click signal of their own, so the press does the work: the right
        // button opens the key's menu, the left one acts at once, without waiting for the release.
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() == Qt::RightButton)
            ImgSpeed_Destro(i, m->globalPosition().toPoint());
        else if (m->button() == Qt::LeftButton)
            ImgSpeed_Click(i);
        return true;
    }
    case QEvent::DragEnter:
        if (!tasto && !nome)
            return false;
        // Qt sends the later move and drop events only if the entry is accepted, so it is accepted
        // before the content is known; sDragDrop decides at the end what counts.
        static_cast<QDragEnterEvent*>(e)->acceptProposedAction();
        Over(i);
        return true;
    case QEvent::DragMove:
        if (!tasto && !nome)
            return false;
        static_cast<QDragMoveEvent*>(e)->acceptProposedAction();
        return true;
    case QEvent::DragLeave:
        // Only the colour is put back; false lets the widget handle the event as usual.
        RipristinaColore();
        return false;
    case QEvent::Drop: {
        if (!tasto && !nome)
            return false;
        auto* d = static_cast<QDropEvent*>(e);
        QString controllo, tag;
        UserMonitor::controlloTrascinato(d->mimeData(), d->source(), controllo, tag);
        d->acceptProposedAction();
        // The highlight is removed before the transfer, since no leave event follows a drop.
        RipristinaColore();
        sDragDrop(i, controllo, tag);
        return true;
    }
    default:
        return false;
    }
}

void Frm_Chiamate_Agenda::RipristinaColore() {
    // Clears every name label, so no index of the highlighted key needs to be kept. An empty style
    // sheet gives the label its normal colour back.
    for (QLabel* l : lblSpeedNome)
        l->setStyleSheet(QString());
}

// Turns the name of the key under the dragged call red. The others are reset first, so at most one
// is red even when the pointer goes straight from one key to the next.
void Frm_Chiamate_Agenda::Over(int indice) {
    if (indice < 0 || indice >= quantiTasti())
        return;
    RipristinaColore();
    lblSpeedNome[indice]->setStyleSheet(QStringLiteral("color: red;"));
    if (a_.sopra)
        a_.sopra(lblSpeedNumber[indice]->text(), lblSpeedNome[indice]->text());
}

// Transfers a dropped call to the key's number. The drop counts only if the control is named
// dispnum, in upper or lower case, or its tag contains "line" in lower case; anything else is
// ignored without a message.
void Frm_Chiamate_Agenda::sDragDrop(int indice, const QString& nomeControllo, const QString& tag) {
    if (indice < 0 || indice >= quantiTasti() || !a_.trasferisci)
        return;
    if (nomeControllo.toLower() != QLatin1String("dispnum") && !tag.contains(QLatin1String("line")))
        return;
    a_.trasferisci(lblSpeedNumber[indice]->text());
}
