#pragma once

#include <QWidget>

class AggiornamentoDifferito;
class AppState;
class CollegamentoComandi;
class QCheckBox;
class QFrame;
class QPlainTextEdit;
class QPushButton;

// The command-link window: the trace, the localhost gate and the "clear" button. It is never
// the operator's working window: hidden from creation on, shown from the main window's menu,
// and only hidden again when the operator closes it.
class Frm_Vortiq : public QWidget {
    Q_OBJECT
public:
    Frm_Vortiq(AppState& state, CollegamentoComandi& link, QWidget* parent = nullptr);

    // Caption and placement: at the right edge of the screen, under `mainWindow` (or at the top
    // when that would be off the screen).
    void Form_Load(const QWidget* mainWindow);
    // The main window's menu item: shows or hides the window.
    void mnuFrmVortiq_Click();
    // The log box in a fixed-pitch font, for listings whose columns must line up.
    void usaCarattereFisso();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    // Controls (tests find them by object name).
    QPlainTextEdit* Text1 = nullptr;
    QFrame* Frame1 = nullptr;
    QCheckBox* chkOnlyLocalhost = nullptr;
    QPushButton* CmdClear = nullptr;

    void voceAggiunta(const QString& voce);
    void svuotata();
    // Puts the entries taken since the last turn on show.
    void applica();

    // Entries not yet shown, oldest first; `ricostruire_` when the text must be laid anew
    // from the trace (the window was hidden, or more came than the trace keeps).
    QStringList inAttesa_;
    qsizetype caratteriInAttesa_ = 0;
    bool ricostruire_ = true;
    AggiornamentoDifferito* aggiornamento_ = nullptr;

    AppState& state_;
    CollegamentoComandi& link_;
};
