/*
 * Builds the main window and shows a snapshot of the settings in its status line. The constructor
 * creates the widgets, wires the menu's exit action and fills the label last, once it exists. The
 * trace calls either do nothing or pass the text on to the debug log in the shared AppState, which
 * must outlive the window because it is held by reference.
 */
#include "shell/Frm_Main_Asterisk.h"

#include "shell/AppState.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QVBoxLayout>

Frm_Main_Asterisk::Frm_Main_Asterisk(AppState& state, QWidget* parent)
    : QMainWindow(parent), state_(state) {
    setWindowTitle(QStringLiteral("BREVOXTEL"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    stato_ = new QLabel(central);
    stato_->setObjectName(QStringLiteral("lblStato"));
    List1 = new QListWidget(central);
    List1->setObjectName(QStringLiteral("List1"));
    List2 = new QListWidget(central);
    List2->setObjectName(QStringLiteral("List2"));
    layout->addWidget(stato_);
    layout->addWidget(List1);
    layout->addWidget(List2);
    setCentralWidget(central);

    QMenu* menu = menuBar()->addMenu(QStringLiteral("Menu"));
    mnuEsci = menu->addAction(QStringLiteral("Termina"));
    mnuEsci->setObjectName(QStringLiteral("mnuEsci"));
    connect(mnuEsci, &QAction::triggered, this, [this] {
        // Set before close(), so code that runs during the closing already finds the flag raised.
        state_.InChiusura = true;
        close();
        QApplication::quit();
    });
    resize(640, 360);
    aggiornaStato();
}

// The text is computed at the call and does not follow later changes of state_, so call it again
// after them.
void Frm_Main_Asterisk::aggiornaStato() {
    const QString modo =
        state_.UsaTelefonoInterno ? QStringLiteral("softphone") : QStringLiteral("manager");
    stato_->setText(QStringLiteral("Impostazioni: %1\nModo: %2  Server: %3:%4")
                        .arg(state_.PathIni, modo, state_.pannello.wsRemoteHost)
                        .arg(state_.pannello.wsRemotePort));
}

void Frm_Main_Asterisk::Mess(const QString&) {}
void Frm_Main_Asterisk::Inn(const QString&) {}
void Frm_Main_Asterisk::Debugl(const QString&, long) {}

void Frm_Main_Asterisk::Debugga(const QString& cosa) {
    state_.debugLog.Debugga(cosa);
}

void Frm_Main_Asterisk::AzzeraFileLog() {
    state_.debugLog.AzzeraFileLog();
}

void Frm_Main_Asterisk::Ultimo2() {
    // On an empty list this is row -1, which leaves no current item.
    List2->setCurrentRow(List2->count() - 1);
}
