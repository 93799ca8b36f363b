#include "ui/RitmoDisegno.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

void RitmoDisegno::installa() {
    static QPointer<RitmoDisegno> ritmo;
    if (ritmo || !qApp)
        return;
    ritmo = new RitmoDisegno(qApp);
    qApp->installEventFilter(ritmo);
}

bool RitmoDisegno::eventFilter(QObject* o, QEvent* e) {
    if (e->type() != QEvent::UpdateRequest || !o->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(o);
    if (!w->isWindow())
        return false;
    auto voce = finestre_.find(w);
    if (voce == finestre_.end()) {
        voce = finestre_.insert(w, {});
        connect(w, &QObject::destroyed, this, [this, w] { finestre_.remove(w); });
    }
    Finestra& f = *voce;
    if (!f.ultimoDisegno.isValid() || f.ultimoDisegno.elapsed() >= kIntervalloMs) {
        // Drawn now: the repaint manager takes the request as it stands.
        f.ultimoDisegno.start();
        f.rinviato = false;
        return false;
    }
    // Drawn again too soon: the window keeps what changed (its repaint manager asks no more
    // until it has drawn) and is drawn once the interval is over.
    if (!f.rinviato) {
        f.rinviato = true;
        const int attesa = std::max<qint64>(1, kIntervalloMs - f.ultimoDisegno.elapsed());
        QTimer::singleShot(attesa, this, [finestra = QPointer<QWidget>(w)] {
            if (finestra)
                QCoreApplication::postEvent(finestra, new QEvent(QEvent::UpdateRequest),
                                            Qt::LowEventPriority);
        });
    }
    return true;
}
