#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <optional>

class Frm_Coda;
class Frm_Main_Asterisk;
class Frm_Monitor_Asterisk;
class Frm_Solo_Telefono;
class MessaggiApp;
class MonitorApp;
class StatoTelefono;

// The windows that go with the phone window, kept beside it wherever it goes (dragged by the
// operator, put in a corner, pushed aside by a docking): the agenda docked at its right, the
// list window under it, the extension monitor docked at its left below the phone's top, the
// message and park panel over it. Each stays whole on the screen. Where its own place is off
// the screen or taken, a window goes to the next side of the phone that is free, never over the
// phone nor over a window placed before it (in the order above).
class AccostamentoTelefono : public QObject {
public:
    AccostamentoTelefono(StatoTelefono& stato, Frm_Main_Asterisk& main, MonitorApp& monitor,
                         MessaggiApp& messaggi, Frm_Coda& coda, QObject* parent = nullptr);

    // The phone window the others follow, watched from now on.
    void segui(Frm_Solo_Telefono* telefono);

    // Places the windows beside the phone where it stands. The list window lifts the phone
    // standing at the screen's bottom, unless the operator is dragging the phone.
    void disponi();

    // Where the monitor docks as it opens: its frame and, when there is no room at the phone's
    // left and the phone can move right of the monitor (with the agenda still beside it), the
    // phone's new left.
    struct Aggancio {
        QRect monitor;
        std::optional<int> leftTelefono;
    };
    Aggancio agganciaMonitor() const;

    // The monitor slides to or from its dock: it is left where it is meanwhile.
    bool monitorInScorrimento = false;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QWidget* agenda() const;
    Frm_Monitor_Asterisk* monitor() const;
    QRect area() const;
    // The monitor's place beside the phone `t`, clear of the windows `presi`.
    QRect postoMonitor(const QRect& t, QSize dimensione, const QList<QRect>& presi) const;
    // Once per event-loop turn, however many moves and resizes came.
    void richiedi();
    void osserva(QObject* o);
    // Moves the window's frame to `angolo`.
    void porta(QWidget* w, QPoint angolo);

    StatoTelefono& s_;
    Frm_Main_Asterisk& main_;
    MonitorApp& monitor_;
    MessaggiApp& messaggi_;
    Frm_Coda& coda_;
    QPointer<Frm_Solo_Telefono> telefono_;
    QList<QPointer<QObject>> osservati_;
    // Windows placed before they were framed, with the place of their frame.
    QHash<const QObject*, QPoint> daRivedere_;
    // How many times in a row each window was placed again because its frame landed elsewhere
    // (bounded: a window system that keeps a window elsewhere is not argued with).
    QHash<const QObject*, int> ripiazzati_;
    bool disponendo_ = false;
    bool richiesto_ = false;
};
