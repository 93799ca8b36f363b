#pragma once

#include <QDialog>

#include <functional>

class LoginPq71;
class QLabel;
class QLineEdit;
class QPushButton;

// The login window: user code, password and extension over LoginPq71, which does the check.
// Shown modally by the start-up and the inactivity lock, not modally by the manual-call
// prompt; it closes (accept) when the check hides it. Every showing reloads the boxes.
class frm_Login : public QDialog {
    Q_OBJECT
public:
    explicit frm_Login(LoginPq71& logica, QWidget* parent = nullptr);

    // Fills the window from the logic (Form_Load): run before each showing. The boxes start
    // empty; `codiceUtente` is the user code a caller fills in (the manual-call prompt).
    void carica(const QString& codiceUtente = QString());
    LoginPq71& logica() { return logica_; }
    // The caption line (the splash screen's progress text), painted at once.
    void mostraDidascalia(const QString& testo);

    // Opens the IAX profile form (the "CONF" button, or "conf" typed as the extension).
    std::function<void()> apriProfiloIAX;

public slots:
    void cmdOK_Click();
    void cmdCancel_Click();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void mostraStato();
    LoginPq71& logica_;

    // Controls (tests find them by object name).
    QLabel* lblcaption = nullptr;
    QLabel* lblInterno = nullptr;
    QLabel* lblVers = nullptr;
    QLineEdit* txtUserName = nullptr;
    QLineEdit* txtPassword = nullptr;
    QLineEdit* TxtInterno = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdConf = nullptr;
};
