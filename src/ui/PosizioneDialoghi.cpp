#include "ui/PosizioneDialoghi.h"

#include "ui/TwipsFinestra.h"

#include <QApplication>
#include <QEvent>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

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

} // namespace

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
    if (e->type() == QEvent::Show && o->isWidgetType() && eUnBox(o)) {
        auto* box = static_cast<QWidget*>(o);
        if (box->isWindow()) {
            piazza(box);
            // The box takes its final size as it shows: placed again with it.
            QTimer::singleShot(0, box, [box] { piazza(box); });
        }
    }
    return QObject::eventFilter(o, e);
}
