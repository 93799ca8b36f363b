#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

class AppState;

// The shut-down of the program (the main window's unload): the logout notice when an operator
// is logged in, the keyboard hook released, the "shutdown " presence when this instance
// announced its "login", the tray icon removed, the closing splash, and every other open window
// unloaded in turn. A step that fails is traced and the next one runs; a window whose unload
// fails does not keep the others from theirs.
class Spegnimento {
public:
    struct Finestra {
        QString nome;
        // Unloads the window; false (or an exception) when it failed.
        std::function<bool()> scarica;
    };
    struct Passi {
        std::function<void(std::int32_t)> AvvisaPQ;
        std::function<void()> RimuoviHook;
        std::function<void(const QString&)> InviaVersioneBroadcast;
        std::function<void()> nascondiTray;
        std::function<void(const QString&)> SettaFormLogin;
        std::function<void()> chiudiSplash;
        // The open windows other than the main window and the splash, in order.
        std::function<QList<Finestra>()> finestreAperte;
        // Trace of a failed step.
        std::function<void(const QString&)> traccia;
    };

    Spegnimento(AppState& state, Passi passi);

    // Runs the shut-down; returns the number of steps that failed.
    int Form_Unload();

    // This instance broadcast its "login" presence: only then is "shutdown " sent.
    bool presenzaAnnunciata = false;
    // Set on the main window's AMI login flag.
    bool* FlagAutenticato = nullptr;

private:
    bool passo(const QString& nome, const std::function<void()>& f);

    AppState& s_;
    Passi p_;
    int falliti_ = 0;
};
