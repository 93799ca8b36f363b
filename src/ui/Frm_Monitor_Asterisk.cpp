/*
 * Runs a frameless window of extension tiles fed from two sources: DumpMonitor takes the extension
 * table, while Timer1 drives DumpDaDb, whose rows come back later through letto. Both write into
 * griglia_, which records the changed tiles; richiediRidisegno then schedules ridisegna, which
 * copies those tiles to the widgets in tessere_. The find box, the operator list and the buttons
 * meet in IDTrovato, the number that a call or transfer uses. Links to the rest of the program are
 * std::function members that may be empty, so they are tested before use. CaricaGraficaInterni
 * must run before tiles beyond the first exist.
 */
#include "ui/Frm_Monitor_Asterisk.h"

#include "crmlink/ConfermeOperatore.h"
#include "phone/StatoTelefono.h"
#include "ui/TestoAdattato.h"

#include "ui/TwipsFinestra.h"
#include "ui/UserMonitor.h"
#include <QFontMetrics>

#include <QCheckBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace {

// The row of the window's controls, in twips.
constexpr int kLarghezzaControlli = 6700;

} // namespace

// The settings are loaded and the controls built before any signal is connected or timer started,
// because the handlers use both. The connections have this window as context, so Qt drops them
// when it is destroyed, even though the reader lives on.
Frm_Monitor_Asterisk::Frm_Monitor_Asterisk(StatoTelefono& state, LettoreCtMonitor& lettore,
                                           QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::Tool), state_(state),
      lettore_(lettore), griglia_(state) {
    setObjectName(QStringLiteral("Frm_Monitor_Asterisk"));
    griglia_.impostazioni = ImpostazioniMonitor::carica(state);
    costruisci();

    ridisegno_.setSingleShot(true);
    connect(&ridisegno_, &QTimer::timeout, this, &Frm_Monitor_Asterisk::ridisegna);
    connect(&lettore_, &LettoreCtMonitor::letto, this, &Frm_Monitor_Asterisk::letto);
    // A failure that is not a connection failure leaves Timer1 running, so the next tick asks
    // again.
    connect(&lettore_, &LettoreCtMonitor::fallito, this, [this](bool connessione, const QString&) {
        passataInCorso_ = false;
        // A database that cannot be reached stops the polling until something sets it again.
        if (connessione)
            impostaIntervallo(0);
    });
    // Reports the outcome of a deletion asked for by AzzeraDB. A negative count is neither traced
    // nor shown; zero is a valid result and is reported like any other.
    connect(&lettore_, &LettoreCtMonitor::azzerato, this, [this](int righe) {
        if (righe < 0)
            return;
        tracciaAzzeramento(QString::number(righe) + QStringLiteral(" righe cancellate"));
        // Setting the text emits textChanged, so the report also passes through TxtFind_Change
        // like something typed.
        TxtFind->setText(QStringLiteral("Azz. DB ") + QString::number(righe) +
                         QStringLiteral(" rek"));
        // Reads again at once, so the tiles follow the emptied table without waiting for the next
        // tick.
        DumpDaDb();
    });

    // The database timer runs from the moment the window is loaded.
    Timer1.setInterval(intervalloMs_);
    connect(&Timer1, &QTimer::timeout, this, &Frm_Monitor_Asterisk::Timer1_Timer);
    Timer1.start();
}

// Destroying vivo_ expires the weak pointer held by a pending confirmation, so an answer given
// later does nothing. The child widgets are deleted by Qt as children of the window.
Frm_Monitor_Asterisk::~Frm_Monitor_Asterisk() = default;

// Creates the fixed controls and tile 0. Order matters: the labels come first because mostraStato
// writes to lblstato[1], and the event filter is installed last so that findChildren meets every
// control made here.
void Frm_Monitor_Asterisk::costruisci() {
    auto etichetta = [this](int i, int left, int width) {
        lblstato[i] = new QLabel(this);
        lblstato[i]->setObjectName(QStringLiteral("lblstato_%1").arg(i));
        lblstato[i]->setStyleSheet(QStringLiteral("font-size: 9px;"));
        Twips::posiziona(lblstato[i], left, 0, width, 225);
    };
    etichetta(0, 0, 1125);
    etichetta(1, 1140, 1125);
    mostraStato(QStringLiteral("ricerca op."));

    // The prompt is passed to the constructor, before textChanged is connected, so it does not
    // start a search. The focus-in branch of eventFilter recognises it by the word "scrivere" and
    // clears it; change the two together.
    TxtFind = new QLineEdit(QStringLiteral("scrivere qui per cercare"), this);
    TxtFind->setObjectName(QStringLiteral("TxtFind"));
    TxtFind->setStyleSheet(QStringLiteral("font-size: 9px; background: white;"));
    TxtFind->setFrame(false);
    Twips::posiziona(TxtFind, 2280, 0, 2295, 225);
    connect(TxtFind, &QLineEdit::textChanged, this, &Frm_Monitor_Asterisk::TxtFind_Change);

    // One button of the row, with left and width in twips. Its position in the table is the index
    // that cmdOper_Click switches on, so reordering the entries changes what the buttons do. A
    // null suggerimento means no tooltip.
    struct Tasto {
        const char* testo;
        const char* suggerimento;
        int left;
        int width;
    };
    const Tasto tasti[4] = {{"ch.", "Chiama l'interno", 4620, 450},
                            {"tr.", "Trasferisci all'interno", 5100, 330},
                            {"ls", nullptr, 5460, 330},
                            {"x", "Chiudi Finestra", 5820, 225}};
    for (int i = 0; i < 4; ++i) {
        cmdOper[i] = new QPushButton(QString::fromUtf8(tasti[i].testo), this);
        cmdOper[i]->setObjectName(QStringLiteral("cmdOper_%1").arg(i));
        cmdOper[i]->setStyleSheet(QStringLiteral("font-size: 9px; padding: 0px;"));
        // Without focus of their own, the buttons leave the keyboard where it was when clicked,
        // for instance in the find box.
        cmdOper[i]->setFocusPolicy(Qt::NoFocus);
        if (tasti[i].suggerimento)
            cmdOper[i]->setToolTip(QString::fromUtf8(tasti[i].suggerimento));
        Twips::posiziona(cmdOper[i], tasti[i].left, 0, tasti[i].width, 225);
        connect(cmdOper[i], &QPushButton::clicked, this, [this, i] { cmdOper_Click(i); });
    }
    chkUSADB = new QCheckBox(QStringLiteral("db"), this);
    chkUSADB->setObjectName(QStringLiteral("chkUSADB"));
    chkUSADB->setStyleSheet(QStringLiteral("font-size: 9px;"));
    Twips::posiziona(chkUSADB, 6120, 0, 500, 225);
    // Connected to clicked, not toggled: the setChecked(false) made by the close button therefore
    // does not run chkUSADB_Click.
    connect(chkUSADB, &QCheckBox::clicked, this, &Frm_Monitor_Asterisk::chkUSADB_Click);

    // Tile 0 stands in the window from the start; the grid loads the others.
    auto* t0 = new UserMonitor(0, this);
    Twips::posiziona(t0, GrigliaInterni::kLeft0, GrigliaInterni::kTop0, GrigliaInterni::kLarghezza,
                     GrigliaInterni::kAltezza);
    // tessere_ holds plain pointers; the tiles belong to the window as Qt children. A tile's
    // position here must equal its index in griglia_.
    tessere_.push_back(t0);
    connect(t0, &UserMonitor::premuto, this, &Frm_Monitor_Asterisk::user_Monitor_MouseDown);
    connect(t0, &UserMonitor::rilasciatoSu, this, &Frm_Monitor_Asterisk::user_Monitor_DragDrop);

    List = new QListWidget(this);
    List->setObjectName(QStringLiteral("List"));
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::Monospace);
    courier.setPixelSize(11);
    List->setFont(courier);
    List->hide();
    connect(List, &QListWidget::itemDoubleClicked, this, [this] { PrendiDaLista(); });

    // The window sees every key before its controls.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    setFixedSize(Twips::inPixel(kLarghezzaControlli, Twips::perPixel(this)),
                 Twips::inPixel(GrigliaInterni::kTop0 + GrigliaInterni::kAltezza + 100,
                                Twips::perPixel(this)));
}

// --- grid and PBX feed ---

void Frm_Monitor_Asterisk::CaricaGraficaInterni() {
    // Stays 0 when the phone mode is on or there is no main window; the grid then gets no main
    // window width to follow.
    int larghezzaMain = 0;
    const double tpp = Twips::perPixel(this);
    // Docked under the main window it is as wide as that; beside the phone, as its grid.
    if (QWidget* m =
            finestraPrincipale && !state_.UsaTelefonoInterno ? finestraPrincipale() : nullptr)
        larghezzaMain = Twips::daPixel(m->width(), tpp);
    // False means that the grid was not built by this call. The window is still docked, but no
    // tiles are created, which keeps a repeated call from adding duplicates.
    const bool costruita =
        griglia_.CaricaGraficaInterni(GrigliaInterni::leggiVortiq(state_), larghezzaMain);
    abilitaOper(false);
    AllineaMonitor();
    if (!costruita)
        return;
    // Starts from 1 because costruisci has already made tile 0.
    for (int i = 1; i < griglia_.conta(); ++i) {
        auto* t = new UserMonitor(i, this);
        // The loop in costruisci ran before these tiles existed, so each needs the key filter
        // installed here.
        t->installEventFilter(this);
        connect(t, &UserMonitor::premuto, this, &Frm_Monitor_Asterisk::user_Monitor_MouseDown);
        connect(t, &UserMonitor::rilasciatoSu, this, &Frm_Monitor_Asterisk::user_Monitor_DragDrop);
        tessere_.push_back(t);
    }
    // Tile 0 is included: its first position was provisional and is replaced by the one the grid
    // computed.
    for (int i = 0; i < griglia_.conta(); ++i) {
        const TesseraInterno& g = griglia_.tessera(i);
        UserMonitor* t = tessere_[static_cast<std::size_t>(i)];
        t->setGeometry(Twips::rettangolo(g.Left, g.Top, GrigliaInterni::kLarghezza,
                                         GrigliaInterni::kAltezza, tpp));
        t->show();
    }
    // Never narrower than the row of its controls (find box, buttons, "db").
    setFixedSize(Twips::inPixel(std::max(griglia_.larghezza(), kLarghezzaControlli), tpp),
                 Twips::inPixel(griglia_.altezza(), tpp));
    // Tiles created after the list would otherwise be stacked above it and cover it when it is
    // shown.
    List->raise();
    posizionaLista();
    // Docked again at its new size (whole on the screen).
    if (!state_.UsaTelefonoInterno)
        AllineaMonitor();
    // Called directly rather than through richiediRidisegno, so the new tiles get their contents
    // without the 100 ms limit.
    ridisegna();
}

void Frm_Monitor_Asterisk::AllineaMonitor() {
    QWidget* m = finestraPrincipale ? finestraPrincipale() : nullptr;
    if (!m)
        return;
    int top = m->y() + m->frameGeometry().height();
    // Under a main window as high as the screen the monitor keeps whole on the screen, over the
    // main window's bottom.
    if (const QScreen* schermo = m->screen()) {
        const QRect area = schermo->availableGeometry();
        // bottom() is the last row inside the area, hence the + 1. With an area of rows 0 to 1039
        // and a monitor 200 high, the lowest top is 840: a main window ending at 1040 gives 840,
        // one ending at 700 gives 700. The outer max favours the top edge if the monitor is taller
        // than the area.
        top = std::max(area.top(), std::min(top, area.bottom() + 1 - frameGeometry().height()));
    }
    colloca(QPoint(m->x(), top));
}

void Frm_Monitor_Asterisk::colloca(const QPoint& p) {
    // Cleared before move, because the move can lead straight into moveEvent. With the flag still
    // set, a position above the screen would be docked again from there, over and over.
    trascinatoDallOperatore_ = false;
    move(p);
}

// The window is shown and its grid loaded before the table is read, so tiles exist for every index
// the grid reports as changed. The same clock reading stamps both the grid and the label.
void Frm_Monitor_Asterisk::DumpMonitor() {
    if (!isVisible()) {
        show();
        CaricaGraficaInterni();
    }
    const QDateTime adesso = state_.clock->now();
    griglia_.DumpMonitor(QLocale::system().toString(adesso, QLocale::ShortFormat));
    lblstato[0]->setText(QStringLiteral("Mon ") + adesso.toString(QStringLiteral("hh:mm:ss")));
    richiediRidisegno();
}

// --- database feed ---

void Frm_Monitor_Asterisk::impostaIntervallo(int ms) {
    // A negative value counts as 0, which stops polling. Timer1_Timer also tests for 0, so calling
    // it directly while polling is off does nothing.
    intervalloMs_ = std::max(0, ms);
    if (intervalloMs_ == 0) {
        Timer1.stop();
        return;
    }
    Timer1.setInterval(intervalloMs_);
    Timer1.start();
}

// Also called directly by chkUSADB_Click, so a first pass need not wait for a tick.
void Frm_Monitor_Asterisk::Timer1_Timer() {
    if (state_.InChiusura || intervalloMs_ == 0)
        return;
    const QDate oggi = state_.clock->today();
    // The first tick on a slowed day changes the interval and still goes on to read. Later ticks
    // find the two values equal and skip the call, which would otherwise restart the timer each
    // time.
    if (griglia_.impostazioni.giornoRallentato(oggi.day(), oggi.month()) &&
        intervalloMs_ != griglia_.impostazioni.intervalloLentoMs)
        impostaIntervallo(griglia_.impostazioni.intervalloLentoMs);
    // While the operator list is open no pass is asked for here, but the timer keeps running and
    // reading resumes on the first tick after the list is hidden.
    if (!List->isVisible())
        DumpDaDb();
}

void Frm_Monitor_Asterisk::chkUSADB_Click() {
    if (!chkUSADB->isChecked())
        return;
    // The interval must be set before the direct call below: after a stop it is 0, and
    // Timer1_Timer would return without reading.
    impostaIntervallo(state_.TimerDB);
    Timer1_Timer();
}

void Frm_Monitor_Asterisk::DumpDaDb() {
    if (state_.SenzaDB)
        return;
    // Written before the read is asked for; letto appends the row count to whatever the label then
    // holds, giving for example "D.10:15:30 42".
    lblstato[0]->setText(QStringLiteral("D.") +
                         state_.clock->now().toString(QStringLiteral("hh:mm:ss")));
    // A pass whose read is still under way is not asked for again: its rows are on their way.
    if (lettore_.leggi())
        passataInCorso_ = true;
}

void Frm_Monitor_Asterisk::letto(const QList<RigaCtMonitor>& righe) {
    passataInCorso_ = false;
    lblstato[0]->setText(lblstato[0]->text() + u' ' + QString::number(righe.size()));
    // The grid updates its tiles from the rows and returns the lines for the operator list, so one
    // pass feeds both views.
    QStringList lista = griglia_.DumpDaDb(righe);
    // The list is filled again only when its lines changed (the selection stays otherwise).
    if (lista != righeLista_) {
        List->clear();
        List->addItems(lista);
        righeLista_ = std::move(lista);
    }
    richiediRidisegno();
}

// --- repainting ---

void Frm_Monitor_Asterisk::richiediRidisegno() {
    if (!isVisible()) {
        ridisegnoInAttesa_ = true;
        return;
    }
    if (ridisegno_.isActive())
        return;
    qint64 attesa = 0;
    if (ultimoRidisegno_.isValid())
        attesa = std::max<qint64>(0, 100 - ultimoRidisegno_.elapsed());
    ridisegno_.start(static_cast<int>(attesa));
}

void Frm_Monitor_Asterisk::ridisegna() {
    // A direct call also cancels the scheduled repaint, whose changes are taken here.
    ridisegno_.stop();
    ridisegnoInAttesa_ = false;
    ultimoRidisegno_.start();
    // Takes the list of changed tiles over from the grid. An index with no widget yet is passed
    // over below.
    const QList<int> cambiate = griglia_.prendiCambiate();
    if (cambiate.isEmpty())
        return;
    // Counts repaints that had something to show; calls with no changed tile return before this.
    ++ridisegni_;
    for (int i : cambiate)
        if (i < static_cast<int>(tessere_.size()))
            tessere_[static_cast<std::size_t>(i)]->imposta(griglia_.tessera(i));
}

void Frm_Monitor_Asterisk::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Picks up requests made while hidden, and changes in the grid for which no repaint was
    // requested.
    if (ridisegnoInAttesa_ || griglia_.cambiate())
        richiediRidisegno();
}

// --- find box and commands ---

void Frm_Monitor_Asterisk::abilitaOper(bool si) {
    cmdOper[0]->setEnabled(si);
    cmdOper[1]->setEnabled(si);
}

// The grid interprets the text and this method applies the answer: nothing, the request to empty
// the table, or a search result. An empty box updates the label and leaves the buttons and
// IDTrovato as they were.
void Frm_Monitor_Asterisk::TxtFind_Change(const QString& testo) {
    const GrigliaInterni::Ricerca r = griglia_.TxtFind_Change(testo);
    switch (r.azione) {
    case GrigliaInterni::Ricerca::Azione::Nessuna:
        return;
    case GrigliaInterni::Ricerca::Azione::Azzera:
        chiediAzzeramento();
        return;
    case GrigliaInterni::Ricerca::Azione::Etichetta:
        break;
    }
    mostraStato(r.etichetta);
    if (testo.isEmpty())
        return;
    abilitaOper(r.abilita);
    // Without a hit IDTrovato keeps its earlier value; the enabled state of the buttons, set just
    // above, tells whether it may be used.
    if (r.trovato)
        IDTrovato = *r.trovato;
    richiediRidisegno();
}

void Frm_Monitor_Asterisk::tracciaAzzeramento(const QString& cosa) {
    if (traccia)
        traccia(QStringLiteral("CT_Monitor: azzeradb ") + cosa + QStringLiteral(" da ") +
                state_.UtenteAttuale + QStringLiteral(" (") + state_.internoProprio() +
                QLatin1Char(')'));
}

void Frm_Monitor_Asterisk::chiediAzzeramento() {
    // Needs both the site setting and a confirmation service. If either is absent the attempt is
    // still traced, with the user and extension, and the label says it is not enabled.
    if (!state_.sito.messagingAllowDirectoryChanges || !conferme) {
        tracciaAzzeramento(QStringLiteral("non abilitato"));
        mostraStato(QStringLiteral("azzeradb non abilitato"));
        return;
    }
    // One question at a time: the find box can ask again on a further text change while the first
    // answer is pending.
    if (confermaAzzeramento_)
        return;
    confermaAzzeramento_ = true;
    // The answer may arrive after the window is gone. The callback tests this weak pointer before
    // touching any member.
    std::weak_ptr<bool> vivo = vivo_;
    conferme->chiediConferma(
        QStringLiteral("CT_Monitor"),
        QStringLiteral("Cancellare da CT_Monitor tutti gli interni per tutte le postazioni?"),
        [this, vivo](bool si) {
            if (vivo.expired())
                return;
            // Reset for a refusal as well as a consent, otherwise the question could not be asked
            // again.
            confermaAzzeramento_ = false;
            if (!si)
                return;
            tracciaAzzeramento(QStringLiteral("confermato"));
            AzzeraDB();
        });
}

// With SenzaDB set just the tiles are emptied, since DumpDaDb returns at once too. Otherwise the
// deletion must be queued before the read, so that the old rows do not refill the tiles.
void Frm_Monitor_Asterisk::AzzeraDB() {
    // The rows are deleted by the reader, before its next read; the report comes back into
    // the find box.
    if (!state_.SenzaDB)
        lettore_.azzera();
    griglia_.AzzeraTessere();
    richiediRidisegno();
    DumpDaDb();
}

void Frm_Monitor_Asterisk::PrendiDaLista() {
    const QListWidgetItem* voce = List->currentItem();
    if (!voce || !voce->isSelected())
        return;
    // The number is parsed back from the text of the line; a line that yields none is ignored.
    const auto id = GrigliaInterni::PrendiDaLista(voce->text());
    if (!id)
        return;
    IDTrovato = *id;
    // Enabling comes before the call because LavoraConFOundID refuses to act while cmdOper[0] is
    // disabled.
    abilitaOper(true);
    LavoraConFOundID();
}

// Turns one gesture, Enter or a choice in the list, into a transfer when a call is connected and a
// new call otherwise. The enabled state of cmdOper[0] serves as the sign that IDTrovato is usable.
void Frm_Monitor_Asterisk::LavoraConFOundID() {
    if (!cmdOper[0]->isEnabled())
        return;
    if (sonoConnesso && sonoConnesso())
        cmdOper_Click(1);
    else
        cmdOper_Click(0);
}

void Frm_Monitor_Asterisk::cmdOper_Click(int index) {
    switch (index) {
    case 0:
        if (chiama)
            chiama(QString::number(IDTrovato));
        break;
    case 1:
        // The connection is tested again here because the button can be clicked without passing
        // through LavoraConFOundID.
        if (sonoConnesso && sonoConnesso() && trasferisci)
            trasferisci(QString::number(IDTrovato));
        break;
    case 2:
        List->setVisible(!List->isVisible());
        break;
    case 3:
        if (chiudiMonitor)
            chiudiMonitor();
        chkUSADB->setChecked(false);
        impostaIntervallo(0);
        MonitorVisibile = false;
        close();
        break;
    default:
        break;
    }
}

void Frm_Monitor_Asterisk::user_Monitor_DragDrop(int index, const QString& nome,
                                                 const QString& tag) {
    // The index is checked before the grid is read, and a drop that does not represent a call is
    // ignored silently. A valid drop with no connected call produces a message instead of a
    // transfer.
    if (index < 0 || index >= griglia_.conta() || !GrigliaInterni::rilascioDiChiamata(nome, tag))
        return;
    if (sonoConnesso && sonoConnesso()) {
        if (trasferisci)
            trasferisci(griglia_.tessera(index).id);
    } else if (MessPhone) {
        MessPhone(QStringLiteral("Nessuna telefonata da trasferire"));
    }
}

void Frm_Monitor_Asterisk::user_Monitor_MouseDown(int index, Qt::MouseButton pulsante) {
    if (index < 0 || index >= griglia_.conta())
        return;
    const TesseraInterno& t = griglia_.tessera(index);
    if (pulsante == Qt::RightButton) {
        // Not modal: the monitor goes on updating while the operator reads it.
        auto* box =
            new QMessageBox(QMessageBox::NoIcon, QString(), t.ToolTipText, QMessageBox::Ok, this);
        // Plain text keeps characters such as < in the tile's details from being read as markup.
        box->setTextFormat(Qt::PlainText);
        // show() returns at once and no pointer is kept, so the box has to delete itself when
        // closed.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setObjectName(QStringLiteral("dettaglioTessera"));
        box->show();
        return;
    }
    mostraStato(QStringLiteral("--> ") + t.id);
    if (tesseraPresa)
        tesseraPresa(t.id, t.Operatore);
}

// --- keys, mouse and docking ---

bool Frm_Monitor_Asterisk::Form_KeyDown(QKeyEvent* k) {
    switch (k->key()) {
    case Qt::Key_F7:
        TxtFind->setFocus();
        return true;
    case Qt::Key_F1:
        List->show();
        return false;
    case Qt::Key_Escape:
        if (List->isVisible()) {
            List->hide();
            return false;
        }
        if (state_.UsaTelefonoInterno) {
            MonitorVisibile = false;
            hide();
            if (QWidget* t = finestraTelefono ? finestraTelefono() : nullptr)
                t->activateWindow();
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool Frm_Monitor_Asterisk::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (Form_KeyDown(k))
            return true;
        if (o == TxtFind) {
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                LavoraConFOundID();
                return true;
            }
            // An Escape that has just hidden the list must stop here. Ignored by the line edit, it
            // would climb to keyPressEvent, where Form_KeyDown would run again, find the list
            // closed and, with UsaTelefonoInterno set, hide the window too.
            if (k->key() == Qt::Key_Escape)
                return true;
        }
        if (o == List && !k->text().isEmpty()) {
            const bool r = QWidget::eventFilter(o, e);
            PrendiDaLista();
            return r;
        }
    } else if (o == TxtFind && e->type() == QEvent::FocusIn) {
        TxtFind->setStyleSheet(QStringLiteral("font-size: 9px; background: rgb(192,192,192);"));
        if (TxtFind->text().contains(QLatin1String("scrivere")))
            TxtFind->clear();
        // Delayed until the current event is finished, because the mouse click that gave the focus
        // would then place the cursor and undo the selection. With TxtFind as context the call is
        // dropped if the box is destroyed first.
        QTimer::singleShot(0, TxtFind, [f = TxtFind] { f->selectAll(); });
    } else if (o == TxtFind && e->type() == QEvent::FocusOut) {
        TxtFind->setStyleSheet(QStringLiteral("font-size: 9px; background: white;"));
    }
    return QWidget::eventFilter(o, e);
}

void Frm_Monitor_Asterisk::keyPressEvent(QKeyEvent* e) {
    if (!Form_KeyDown(e))
        QWidget::keyPressEvent(e);
}

void Frm_Monitor_Asterisk::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton)
        return;
    MonitorVisibile = false;
    // startSystemMove reports whether the platform accepted the drag, so the flag stays false when
    // no drag began. Before the native window exists there is no handle and nothing is started.
    if (QWindow* h = windowHandle())
        trascinatoDallOperatore_ = h->startSystemMove();
}

void Frm_Monitor_Asterisk::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    // Only the operator's own drag docks it again; the program's placings (the slide out of
    // sight above the screen) do not.
    if (y() >= 0 || !trascinatoDallOperatore_)
        return;
    // Dragged above the top of the screen: docked again.
    if (state_.UsaTelefonoInterno) {
        if (QWidget* t = finestraTelefono ? finestraTelefono() : nullptr) {
            // Beside the phone the window keeps its horizontal position and takes the phone's top;
            // colloca also ends the drag, so another one is needed to dock it again this way.
            colloca(QPoint(x(), t->y()));
            MonitorVisibile = true;
        }
    } else {
        AllineaMonitor();
    }
}

void Frm_Monitor_Asterisk::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    posizionaLista();
}

void Frm_Monitor_Asterisk::posizionaLista() {
    // The list covers the tiles but leaves the row of controls free: with the first tile at 20 in
    // a window 300 high it is 280 high. The max avoids a negative height in a very low window.
    const int top = tessere_.empty() ? 0 : tessere_.front()->y();
    List->setGeometry(0, top, width(), std::max(0, height() - top));
}

void Frm_Monitor_Asterisk::mostraStato(const QString& testo) {
    // A search result too long for the label loses its leading word first, so the name and the
    // extension found stay readable; beyond that it is cut in the middle, the extension at its
    // end staying in view. The whole text is the tooltip.
    static const QString kTrovato = QStringLiteral("Trovato ");
    QLabel* l = lblstato[1];
    QString breve = testo;
    // For example "Trovato Rossi 204", if wider than the label, becomes "Rossi 204". The prefix
    // includes its trailing space, so no blank is left in front.
    if (testo.startsWith(kTrovato) &&
        QFontMetrics(l->font()).horizontalAdvance(testo) > l->contentsRect().width())
        breve = testo.mid(kTrovato.size());
    TestoAdattato::mostra(l, breve, Qt::ElideMiddle, 0, testo);
}

void Frm_Monitor_Asterisk::prontoPerRicerca() {
    // Focus comes first: gaining it can clear the prompt, which runs TxtFind_Change and may
    // rewrite the label. The text set afterwards is the one that stays.
    TxtFind->setFocus();
    mostraStato(QStringLiteral("Cerca oper."));
}
