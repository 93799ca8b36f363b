#pragma once

#include <QMainWindow>

class AppState;
class QAction;
class QLabel;
class QListWidget;

// The main window: for now the trace lists, a status line and the menu with "Termina".
class Frm_Main_Asterisk : public QMainWindow {
    Q_OBJECT
public:
    explicit Frm_Main_Asterisk(AppState& state, QWidget* parent = nullptr);

    // Trace hooks of the manager link. Mess and Inn keep nothing; Debugl does nothing.
    void Mess(const QString& cosa);
    void Inn(const QString& cosa);
    void Debugl(const QString& cosa, long livello);
    void Debugga(const QString& cosa);
    void AzzeraFileLog();
    // Scrolls the event trace to its last line.
    void Ultimo2();

    QListWidget* List1 = nullptr;
    QListWidget* List2 = nullptr;
    QAction* mnuEsci = nullptr;

    void aggiornaStato();

private:
    AppState& state_;
    QLabel* stato_ = nullptr;
};
