#pragma once

#include <QString>

#include <functional>

class AppState;
class DialoghiUtente;

// The operator's login against the CRM's operator table Esattori, without the window: the
// window frm_Login copies its boxes here, runs cmdOK_Click and shows the result.
// Three uses: the start-up login, the inactivity lock (the same object shown again) and the
// password prompt for one manual call (FlagSoloPerPassword).
class LoginPq71 {
public:
    enum class Esito {
        InternoMancante,        // "Inserire numero interno"
        ConnessioneImpossibile, // "Connessione al DB non possibile", window hidden
        ErroreDb,               // the query failed: window stays open
        PasswordErrata,         // "Password non valida. Riprovare."
        Riuscito,               // full login
        ChiamataAutorizzata,    // password-only mode: one manual call allowed
    };
    enum class Fuoco { Nessuno, Interno, Password };

    LoginPq71(AppState& state, DialoghiUtente& dialoghi);

    // The window's boxes and labels.
    QString txtUserName;
    QString txtPassword;
    QString TxtInterno;
    QString lblcaption = QStringLiteral("Accesso a PQ71");
    QString lblcaptionToolTip; // the connection string without its password
    QString lblInternoToolTip; // the softphone profile's IAX server
    QString lblVers;
    bool pulsantiAbilitati = true;
    bool visibile = false;
    Fuoco fuoco = Fuoco::Nessuno;

    bool LoginSucceeded = false;
    bool FlagSoloPerPassword = false;

    // Network prefixes that tell two sites apart by their connection string (site settings
    // [SiteCodes] Connstring3004 and Connstring192).
    QString prefissoSito3004;
    QString prefissoSito192;

    void Form_Load();
    void LeggiInterno();
    Esito cmdOK_Click();
    void cmdCancel_Click();

    // Pumps pending window events (the window's busy state shows meanwhile).
    std::function<void()> pompaEventi;
    // After a full login: the call budget and the inactivity watch of the softphone.
    std::function<void()> dopoLogin;
    // After a password-only check: the softphone shows "puoi chiamare" in bold and takes the
    // focus.
    std::function<void()> chiamataAutorizzata;

private:
    AppState& state_;
    DialoghiUtente& dialoghi_;
};
