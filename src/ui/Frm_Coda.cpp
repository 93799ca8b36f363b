/*
 * Shows the title and rows of a ListaCoda in a small tool window and passes clicks, keys and drags
 * back to it or to the optional recordings browser. The list drives the window: its signals ask
 * for a deferred aggiorna, show or hide the window and switch the buttons. The close button,
 * Escape and the window's own closing end up in lista_.chiudi(), so the list's state stays the
 * master. Mouse input from the title and the rows arrives through eventFilter, which also feeds
 * the dragging of the window.
 */
#include "ui/Frm_Coda.h"

#include "tools/BrowserRegistrazioni.h"
#include "tools/ListaCoda.h"
#include "ui/AggiornamentoDifferito.h"
#include "ui/Frm_Nomefile.h"
#include "ui/TwipsFinestra.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

Frm_Coda::Frm_Coda(ListaCoda& lista, BrowserRegistrazioni* registrazioni, QWidget* parent)
    : QWidget(parent), lista_(lista), reg_(registrazioni) {
    setObjectName(QStringLiteral("Frm_Coda"));
    setWindowFlags(windowFlags() | Qt::Tool | Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    lblTime = new QLabel(this);
    lblTime->setObjectName(QStringLiteral("lblTime"));
    lblTime->setTextFormat(Qt::PlainText);
    // The filter sits on each widget that first receives the events: the title, the list for keys,
    // its viewport for the mouse, and the window itself. Mouse events on the rows go to the
    // viewport, not to LstCoda.
    lblTime->installEventFilter(this);
    LstCoda = new QListWidget(this);
    LstCoda->setObjectName(QStringLiteral("LstCoda"));
    LstCoda->installEventFilter(this);
    LstCoda->viewport()->installEventFilter(this);
    installEventFilter(this);
    layout->addWidget(lblTime);
    layout->addWidget(LstCoda);
    auto* tasti = new QHBoxLayout;
    const char* testi[] = {"riproduci", "rinomina", "chiudi"};
    for (int i = 0; i < 3; ++i) {
        Command1[i] = new QPushButton(QLatin1String(testi[i]), this);
        Command1[i]->setObjectName(QStringLiteral("Command1_%1").arg(i));
        // A click on a button leaves the keyboard focus where it was, so the list keeps receiving
        // Escape and the arrow keys.
        Command1[i]->setFocusPolicy(Qt::NoFocus);
        connect(Command1[i], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
        tasti->addWidget(Command1[i]);
    }
    layout->addLayout(tasti);
    connect(LstCoda, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* i) {
        if (reg_ && i)
            reg_->LstCoda_DblClick(i->text());
    });

    // Without a browser the window still works as a plain list. Callbacks that were already set
    // are kept; just the empty ones are filled.
    if (reg_) {
        BrowserRegistrazioni::Collegamenti& c = reg_->collegamenti();
        if (!c.chiediNome)
            c.chiediNome = [this, r = reg_](const QString& proposta,
                                            std::function<void(std::optional<QString>)> risposta) {
                auto* d = new Frm_Nomefile(
                    proposta, [r] { return r->timbro(); }, std::move(risposta));
                // nomefile_ is a QPointer: it turns null when the dialog is destroyed, so
                // chiudiNomefile can test it at any later time.
                nomefile_ = d;
                d->show();
                d->raise();
                d->activateWindow();
            };
        if (!c.apri)
            c.apri = [](const QString& percorso) {
                return QDesktopServices::openUrl(QUrl::fromLocalFile(percorso));
            };
    }

    // Changes are shown once per event-loop turn, and only while the window is on show.
    aggiornamento_ = new AggiornamentoDifferito(this, [this] { aggiorna(); });
    connect(&lista_, &ListaCoda::cambiata, aggiornamento_, &AggiornamentoDifferito::richiedi);
    // The flag is set before the update is requested, because the last row can be selected only
    // after aggiorna has put the new rows in.
    connect(&lista_, &ListaCoda::allineaRichiesto, this, [this] {
        allinea_ = true;
        aggiornamento_->richiedi();
    });
    connect(&lista_, &ListaCoda::visibilitaCambiata, this, &QWidget::setVisible);
    connect(&lista_, &ListaCoda::modoCambiato, this, &Frm_Coda::aggiornaTasti);
    // Signals sent before the connections above are not seen, so the buttons and the contents are
    // brought up to date once here.
    aggiornaTasti();
    aggiornamento_->richiedi();
}

void Frm_Coda::chiudiNomefile() {
    if (nomefile_)
        nomefile_->close();
}

void Frm_Coda::aggiorna() {
    lblTime->setText(lista_.titolo());
    lblTime->setToolTip(lista_.suggerimento());
    // The same lines are left as they are, and with them the operator's selection.
    const QStringList& righe = lista_.righe();
    // The count is compared first so that righe.at(i) stays in range; the loop then stops at the
    // first difference. With three rows on each side and the second one changed, it ends after i =
    // 1 and the list is rebuilt.
    bool uguali = LstCoda->count() == righe.size();
    for (int i = 0; uguali && i < LstCoda->count(); ++i)
        uguali = LstCoda->item(i)->text() == righe.at(i);
    if (!uguali) {
        LstCoda->clear();
        LstCoda->addItems(righe);
        adattaLarghezza();
    }
    // The request is used up here, so later updates leave the operator's row alone. On an empty
    // list the row becomes -1, which means no current row.
    if (allinea_) {
        allinea_ = false;
        LstCoda->setCurrentRow(LstCoda->count() - 1);
    }
}

void Frm_Coda::adattaLarghezza() {
    // As wide as its longest row (a recording's long file name shows whole), as far as the
    // screen allows; centred where it was and whole on the screen.
    const QFontMetrics fm(LstCoda->font());
    int riga = 0;
    for (int i = 0; i < LstCoda->count(); ++i)
        riga = std::max(riga, fm.horizontalAdvance(LstCoda->item(i)->text()));
    // Room for the text, both frame edges, a vertical scroll bar and some margin. With a 300 pixel
    // row, a frame of 1, a bar of 16 and a focus margin of 2 this gives 300 + 2 + 16 + 8 + 8 =
    // 334.
    const int serve = riga + 2 * LstCoda->frameWidth() +
                      style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                      4 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
    const QScreen* schermo = screen();
    const QRect area = schermo ? schermo->availableGeometry() : QRect();
    // Taken before the resize: the old frame gives both the border width and the centre to keep.
    const QRect prima = Twips::riquadro(this);
    const int cornice = prima.width() - width();
    const QMargins m = layout() ? layout()->contentsMargins() : QMargins();
    int massimo = serve;
    if (!area.isEmpty())
        massimo = area.width() - cornice - m.left() - m.right();
    const int centro = prima.left() + prima.width() / 2;
    // The minimum width makes the layout's size hint grow or shrink with the rows, and the resize
    // below follows that hint. The height is left as it is.
    LstCoda->setMinimumWidth(std::max(0, std::min(serve, massimo)));
    resize(std::max(sizeHint().width(), minimumSizeHint().width()), height());
    // A hidden window only gets its new size; its place on the screen is not touched.
    if (!isVisible() || area.isEmpty())
        return;
    QRect f = Twips::riquadro(this);
    f.moveLeft(centro - f.width() / 2);
    // QRect::right() is left + width - 1, hence the + 1. On an area from 0 to 1919 a frame 400
    // wide can start at 1520 at most. The inner max keeps the upper bound from falling below the
    // lower one, as std::clamp requires; a frame wider than the area starts at its left edge.
    f.moveLeft(
        std::clamp(f.left(), area.left(), std::max(area.left(), area.right() + 1 - f.width())));
    Twips::spostaRiquadro(this, f.topLeft());
}

// Playing needs the recordings mode, and renaming also needs the list's permission. "chiudi" stays
// enabled in every mode.
void Frm_Coda::aggiornaTasti() {
    const bool registrazioni = lista_.FunzioneMonitor();
    Command1[0]->setEnabled(registrazioni);
    Command1[1]->setEnabled(registrazioni && lista_.rinominaAbilitata());
}

// A row can be current without being selected, so both are checked. An empty string means that
// nothing is selected.
QString Frm_Coda::selezionata() const {
    const QListWidgetItem* i = LstCoda->currentItem();
    return i && i->isSelected() ? i->text() : QString();
}

void Frm_Coda::lblTime_DblClick() {
    // The call budget is recognised by its title, in any mix of upper and lower case. Changing
    // that word in the title would stop the double click from closing the window.
    if (lista_.titolo().toLower().contains(QLatin1String("limiti")))
        lista_.chiudi();
}

void Frm_Coda::Command1_Click(int index) {
    if (index == 2) {
        lista_.chiudi();
        return;
    }
    if (!lista_.FunzioneMonitor() || !reg_)
        return;
    // A single row needs no click first: it is selected here, so the button acts on it at once.
    if (LstCoda->count() == 1)
        LstCoda->setCurrentRow(0);
    const QString nome = selezionata();
    if (index == 0)
        reg_->Riproduci(nome);
    else if (index == 1 && Command1[1]->isEnabled())
        reg_->LstCoda_DblClick(nome);
}

void Frm_Coda::SettaPosizioneForm(QWidget* telefono, const QList<QRect>& altri,
                                  bool spostaTelefono) {
    if (!telefono)
        return;
    const QScreen* schermo = telefono->screen();
    if (!schermo)
        return;
    // The frame's size, title bar included, also before the window system has framed it.
    const QSize esterno = size().grownBy(Twips::cornice(this));
    const ListaCoda::Posizione p = ListaCoda::SettaPosizioneForm(
        telefono->frameGeometry(), esterno, schermo->availableGeometry(), altri, spostaTelefono);
    // The static method only computes the places; they are applied here. topTelefono is optional
    // and holds a value just when the phone window has to move, which then keeps its left edge.
    Twips::spostaRiquadro(this, p.coda);
    if (p.topTelefono)
        telefono->move(telefono->frameGeometry().left(), *p.topTelefono);
}

// Remembers the press in global coordinates, so the distance is right whichever filtered widget
// reports the move. With a start distance of 10, a move of 6 across and 5 down counts 11 and
// starts the drag.
bool Frm_Coda::trascina(QEvent* e) {
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        premuto_ = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
        inPressione_ = true;
        break;
    case QEvent::MouseButtonRelease:
        inPressione_ = false;
        break;
    case QEvent::MouseMove: {
        // The drag starts once the pointer has moved, so clicks and double clicks still reach
        // the list.
        const auto* m = static_cast<QMouseEvent*>(e);
        if (inPressione_ && m->buttons() != Qt::NoButton &&
            (m->globalPosition().toPoint() - premuto_).manhattanLength() >=
                QApplication::startDragDistance()) {
            // Cleared before the system takes over, so one press starts at most one move; the
            // release may not come back to this window.
            inPressione_ = false;
            if (QWindow* h = windowHandle())
                return h->startSystemMove();
        }
        break;
    }
    default:
        break;
    }
    return false;
}

bool Frm_Coda::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblTime && event->type() == QEvent::MouseButtonDblClick)
        lblTime_DblClick();
    if (watched == LstCoda->viewport() && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton && lista_.FunzioneMonitor()) {
        // A right press plays the selected recording.
        const QString nome = selezionata();
        // The recording played is the one already selected, not the row under the pointer: the
        // press is consumed below and never reaches the list. The drag is fed by hand because this
        // branch returns before the common call.
        if (reg_ && !nome.isEmpty())
            reg_->Riproduci(nome);
        trascina(event);
        return true;
    }
    if (watched == LstCoda && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (lista_.FunzioneMonitor())
            lista_.chiudi();
        // Escape is consumed in the other modes too, where it does nothing. keyPressEvent applies
        // the same rule when the key reaches the window instead of the list.
        return true;
    }
    if (watched == this || watched == lblTime || watched == LstCoda->viewport())
        trascina(event);
    return QWidget::eventFilter(watched, event);
}

void Frm_Coda::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        if (lista_.FunzioneMonitor())
            lista_.chiudi();
        return;
    }
    QWidget::keyPressEvent(e);
}

void Frm_Coda::closeEvent(QCloseEvent* e) {
    // Closed by its frame or by the program: the list knows, and leaves the recordings mode.
    if (lista_.visibile() || lista_.FunzioneMonitor())
        lista_.chiudi();
    e->accept();
}
