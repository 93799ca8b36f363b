#pragma once

#include <QString>

class AppState;
class CollegamentoComandi;

// The operator's presence line: extension, identity, action, time and program version, sent by
// broadcast to the other operators' instances and traced on the command link.
class PresenzaOperatore {
public:
    PresenzaOperatore(AppState& stato, CollegamentoComandi& link) : s_(stato), link_(link) {}

    void invia(const QString& azione);
    // A "login" line has been sent in this run (the shut-down then announces the logout).
    bool loginAnnunciato() const { return login_; }

    // The program's version as the presence line and the splash screen show it: minor.patch.
    static QString versione();

private:
    AppState& s_;
    CollegamentoComandi& link_;
    bool login_ = false;
};
