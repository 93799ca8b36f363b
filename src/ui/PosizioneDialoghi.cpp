#include "ui/PosizioneDialoghi.h"

#include "ui/TwipsFinestra.h"

#include <QApplication>
#include <QEvent>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

bool eUnBox(const QObject* o) {
    return qobject_cast<const QMessageBox*>(o) || qobject_cast<const QInputDialog*>(o);
}

// A window a box can stand over: a program window on the screen, not a box, menu or tip.
bool eFinestraVisibile(const QWidget* w, const QWidget* box) {
    if (!w || w == box || !w->isWindow() || !w->isVisible() || w->isMinimized())
        return false;
    if (eUnBox(w))
        return false;
    const Qt::WindowType tipo = w->windowType();
    return tipo != Qt::Popup && tipo != Qt::ToolTip && tipo != Qt::SplashScreen;
}

// The window stays on top of the others (set on the widget, or on its native window as the
// always-on-top switch does for windows on the screen).
bool staSopra(const QWidget* w) {
    if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        return true;
    const QWindow* h = w->windowHandle();
    return h && h->flags().testFlag(Qt::WindowStaysOnTopHint);
}

} // namespace

bool PosizioneDialoghi::unaFinestraStaSopra(const QWidget* box) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (eFinestraVisibile(w, box) && staSopra(w))
            return true;
    return false;
}

void PosizioneDialoghi::installa() {
    static QPointer<PosizioneDialoghi> osservatore;
    if (osservatore || !qApp)
        return;
    osservatore = new PosizioneDialoghi(qApp);
    qApp->installEventFilter(osservatore);
}

QWidget* PosizioneDialoghi::finestraDi(const QWidget* box) {
    if (QWidget* genitore = box->parentWidget() ? box->parentWidget()->window() : nullptr;
        eFinestraVisibile(genitore, box))
        return genitore;
    if (QWidget* attiva = QApplication::activeWindow(); eFinestraVisibile(attiva, box))
        return attiva;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (eFinestraVisibile(w, box))
            return w;
    return nullptr;
}

void PosizioneDialoghi::piazza(QWidget* box) {
    Twips::centraSopra(box, finestraDi(box));
}

bool PosizioneDialoghi::eventFilter(QObject* o, QEvent* e) {
    if (e->type() != QEvent::Show || !o->isWidgetType())
        return QObject::eventFilter(o, e);
    auto* w = static_cast<QWidget*>(o);
    if (!w->isWindow())
        return QObject::eventFilter(o, e);
    const bool box = eUnBox(o);
    // A box, or a window that holds the rest of the program until it closes, opens above every
    // window of the program that stays on top: never out of sight under one. (The show event
    // comes before the window is mapped, so the window manager takes it so at once.)
    if ((box || w->isModal()) && !staSopra(w) && unaFinestraStaSopra(w)) {
        if (QWindow* h = w->windowHandle())
            h->setFlag(Qt::WindowStaysOnTopHint, true);
    }
    if (box) {
        piazza(w);
        // The box takes its final size as it shows: placed again with it.
        QTimer::singleShot(0, w, [w] { piazza(w); });
    }
    return QObject::eventFilter(o, e);
}
