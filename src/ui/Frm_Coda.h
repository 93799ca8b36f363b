#pragma once

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <array>

class AggiornamentoDifferito;
class BrowserRegistrazioni;
class Frm_Nomefile;
class ListaCoda;
class QLabel;
class QListWidget;
class QPushButton;

// The small list window: the queue view, the recordings list and the call budget.
class Frm_Coda : public QWidget {
    Q_OBJECT
public:
    // `registrazioni` serves the recordings mode (play, rename); without it the mode's buttons
    // do nothing. The window gives it the file-name dialog and the system's player when it
    // has none.
    explicit Frm_Coda(ListaCoda& lista, BrowserRegistrazioni* registrazioni = nullptr,
                      QWidget* parent = nullptr);

    // A double click on the title closes the window while it shows the call budget.
    void lblTime_DblClick();
    // Buttons: 0 "riproduci", 1 "rinomina", 2 "chiudi".
    void Command1_Click(int index);
    // Places the window just under the phone window and keeps it on top; the phone window
    // moves up when the two would not fit on the screen and `spostaTelefono` lets it. Where
    // they cannot stand one above the other the window goes beside the phone, clear of the
    // windows `altri` (frames on the screen) where it can.
    void SettaPosizioneForm(QWidget* telefono, const QList<QRect>& altri = {},
                            bool spostaTelefono = true);
    // Closes the file-name dialog of a renaming, when one is open (the renaming is cancelled).
    void chiudiNomefile();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // Controls (tests find them by object name).
    QLabel* lblTime = nullptr;
    QListWidget* LstCoda = nullptr;
    std::array<QPushButton*, 3> Command1{};

    void aggiorna();
    void aggiornaTasti();
    void adattaLarghezza();
    QString selezionata() const;
    // A press and a move of the pointer on the window, its title or its list drag the window.
    bool trascina(QEvent* e);

    ListaCoda& lista_;
    BrowserRegistrazioni* reg_;
    AggiornamentoDifferito* aggiornamento_ = nullptr;
    bool allinea_ = false;
    QPoint premuto_;
    bool inPressione_ = false;
    QPointer<Frm_Nomefile> nomefile_;
};
