/*
 * Merges repeated requests into one call of aggiorna_, run from the event loop or from the
 * window's Show event, which an event filter catches.
 */
#include "ui/AggiornamentoDifferito.h"

#include "ui/RitmoDisegno.h"
#include <QEvent>

#include <QMetaObject>
#include <QTimer>
#include <QWidget>

AggiornamentoDifferito::AggiornamentoDifferito(QWidget* finestra, std::function<void()> aggiorna)
    : QObject(finestra), finestra_(finestra), aggiorna_(std::move(aggiorna)) {
    finestra_->installEventFilter(this);
}

void AggiornamentoDifferito::richiedi() {
    if (programmato_)
        return;
    programmato_ = true;
    // Before the first update the timer is invalid; a full interval is assumed, so that request is
    // not delayed.
    const qint64 trascorsi = ultima_.isValid() ? ultima_.elapsed() : RitmoDisegno::kIntervalloMs;
    if (trascorsi >= RitmoDisegno::kIntervalloMs)
        QMetaObject::invokeMethod(
            this, [this] { esegui(); }, Qt::QueuedConnection);
    else
        QTimer::singleShot(static_cast<int>(RitmoDisegno::kIntervalloMs - trascorsi), this, [this] {
            // A Show event may have run the update already, and the timer is not cancelled.
            if (programmato_)
                esegui();
        });
}

bool AggiornamentoDifferito::eventFilter(QObject* o, QEvent* e) {
    if (o == finestra_ && e->type() == QEvent::Show && (inAttesa_ || programmato_))
        esegui();
    return QObject::eventFilter(o, e);
}

void AggiornamentoDifferito::esegui() {
    // Cleared before aggiorna_ runs, so a request made during the update is scheduled anew.
    programmato_ = false;
    if (!finestra_->isVisible()) {
        inAttesa_ = true;
        return;
    }
    inAttesa_ = false;
    ultima_.start();
    aggiorna_();
}
