#pragma once

#include <QString>

#include <functional>

class AppState;
class CollegamentoComandi;

// The operator's presence line: extension, identity, action, time and program version, sent by
// broadcast to the other operators' instances and traced on the command link; and the
// operator's identity told to PQ71 ("WHOI:").
class PresenzaOperatore {
public:
    PresenzaOperatore(AppState& stato, CollegamentoComandi& link) : s_(stato), link_(link) {}

    // Broadcasts the presence line with this action ("????" when empty). While the operator
    // has no name, the name becomes "IP=<address> PC=<host>" for good and PQ71 is told it
    // first; while the own extension is empty, it becomes the IAX profile's user id for good.
    void invia(const QString& azione);
    // "WHOI:" with the name, to PQ71; one line (line breaks in the name are left out).
    void FattiDireChiSono(const QString& NomeUtente);
    // A "login" line has been sent in this run (the shut-down then announces the logout).
    bool loginAnnunciato() const { return login_; }

    // The IAX profile's user id (none: empty).
    std::function<QString()> utenteIax;
    // The workstation's network address and host name; by default the first IPv4 address that
    // is not a loopback one (127.0.0.1 when there is none) and the system's host name.
    std::function<QString()> indirizzo = [] { return indirizzoPostazione(); };
    std::function<QString()> nomeHost = [] { return nomeHostPostazione(); };

    static QString indirizzoPostazione();
    static QString nomeHostPostazione();

private:
    AppState& s_;
    CollegamentoComandi& link_;
    bool login_ = false;
};
