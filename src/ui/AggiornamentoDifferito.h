#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <functional>

class QWidget;

// Brings a window's view up to date at most once per event-loop turn and once per frame of the
// program's drawing (RitmoDisegno), and only while the window is on show: a request made while
// it is hidden is carried out when it is shown. A request after a quiet moment is carried out at
// the end of its turn; those that follow within the frame wait for its end, together.
class AggiornamentoDifferito : public QObject {
public:
    AggiornamentoDifferito(QWidget* finestra, std::function<void()> aggiorna);

    // The view is brought up to date at the end of this turn (or when the window is shown).
    void richiedi();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void esegui();

    QWidget* finestra_;
    std::function<void()> aggiorna_;
    bool programmato_ = false;
    bool inAttesa_ = false;
    QElapsedTimer ultima_;
};
