#pragma once

#include <QWidget>

class AggiornamentoDifferito;
class ListaCoda;
class QLabel;
class QListWidget;

// The small list window: the queue view, the recordings list and the call budget.
class Frm_Coda : public QWidget {
    Q_OBJECT
public:
    explicit Frm_Coda(ListaCoda& lista, QWidget* parent = nullptr);

    // A double click on the title closes the window while it shows the call budget.
    void lblTime_DblClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Controls (tests find them by object name).
    QLabel* lblTime = nullptr;
    QListWidget* LstCoda = nullptr;

    void aggiorna();
    ListaCoda& lista_;
    AggiornamentoDifferito* aggiornamento_ = nullptr;
    bool allinea_ = false;
};
