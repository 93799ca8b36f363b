#pragma once

#include <QFrame>
#include <QString>

#include <array>
#include <functional>

class AppState;
class ProfiloBrevox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The manager-mode settings panel (Frame1) of the main window: AMI server and port, manager
// account, caller id, context, spool folder, extension range. Its buttons: "close" closes the
// manager link, "cls" clears the trace lists, "&Salva" applies and saves, "x" hides it.
//
// The panel is a window of its own over the main window's top left corner, opaque and whole
// whatever the main window's view; it shows the settings in force, and "&Salva" takes only the
// boxes the operator changed, so the profile never receives a value the operator did not give.
class PannelloConfig : public QFrame {
    Q_OBJECT
public:
    PannelloConfig(AppState& state, ProfiloBrevox& profilo, QWidget* parent = nullptr);

    // Fills the boxes from the settings in force and shows the panel in front, inside the
    // screen.
    void VisualizzaConfig();
    // Index 0 "close", 1 "cls", 2 "&Salva", 3 "x".
    void Command1_Click(int index);
    // The popup menu's "Salva Config.Interno/Coda": hides the panel and saves the profile.
    void mnuConfig_Click();

    // Closes the manager-link socket and clears its connected and logged-in flags together,
    // then updates the call buttons.
    std::function<void()> chiudiCollegamento;
    // Empties both trace lists.
    std::function<void()> pulisciTracce;
    // Restores the main window when it is hidden (before the panel shows).
    std::function<void()> ripristinaFinestra;

public:
    // The asynchronous-originate switch.
    bool asincrono() const;

protected:
    void hideEvent(QHideEvent* e) override;

private:
    enum Casella {
        Server,
        Porta,
        Login,
        Secret,
        CallerID,
        Context,
        CodaOutgoing,
        QuantiInterni,
        PrimoInterno,
        NumCaselle
    };
    // Saves the profile; when it cannot be written the panel stays (or comes) up and says so.
    bool salva();
    void posiziona();

    // Controls (tests find them by object name).
    QLineEdit* TxtServer = nullptr;
    QLineEdit* TxtPorta = nullptr;
    QLineEdit* TxtLogin = nullptr;
    QLineEdit* TxtSecret = nullptr;
    QLineEdit* TxtCallerID = nullptr;
    QLineEdit* TxtContext = nullptr;
    QLineEdit* TxtCodaOutgoing = nullptr;
    QLineEdit* TxtQuantiInterni = nullptr;
    QLineEdit* TxtPrimoInterno = nullptr;
    QCheckBox* chkAsync = nullptr;
    QCheckBox* chkAllEvents = nullptr;
    QPushButton* Command1[4] = {};
    QLabel* lblEsito = nullptr;

    AppState& state_;
    ProfiloBrevox& profilo_;
    // What each box showed when the panel opened: a box still showing it was not changed.
    std::array<QString, NumCaselle> mostrati_;
};
