#pragma once

#include <QObject>

class QWidget;

// Message and input boxes open over the window they belong to: the window of their parent when
// it is on the screen, else the program's active window, else its first window on the screen,
// else the middle of the screen; always whole on the screen. A box, or a window that holds the
// rest of the program while it is open (a modal one), opens above the program's windows that
// stay on top. One object watches the whole application for such windows being shown.
class PosizioneDialoghi : public QObject {
    Q_OBJECT
public:
    // Watches the application's boxes from now on (once, however often it is called).
    static void installa();
    // The window a box shown now belongs to (null: none on the screen).
    static QWidget* finestraDi(const QWidget* box);
    // Puts the box over its window, inside the screen.
    static void piazza(QWidget* box);
    // A window of the program other than `box`, on the screen, stays on top of the others.
    static bool unaFinestraStaSopra(const QWidget* box);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    using QObject::QObject;
};
