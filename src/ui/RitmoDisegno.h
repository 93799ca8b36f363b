#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>

class QWidget;

// Paces the painting of the program's windows: a window is drawn at most once every
// kIntervalloMs. Qt draws a window once per event-loop turn in which something in it changed;
// when PBX events and datagrams come in bursts, every turn changes a label or adds a trace line,
// and the window would be drawn again and again for changes nobody can see apart. A change after
// a quiet moment is drawn at once; changes that follow within the interval are drawn together
// when it ends. One object watches the whole application.
class RitmoDisegno : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalloMs = 40;

    // Paces the application's windows from now on (once, however often it is called).
    static void installa();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    using QObject::QObject;

    struct Finestra {
        QElapsedTimer ultimoDisegno;
        bool rinviato = false;
    };
    QHash<QWidget*, Finestra> finestre_;
};
