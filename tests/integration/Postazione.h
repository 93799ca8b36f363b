#pragma once

#include "support/Pq71Listener.h"
#include "support/TestDatabase.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// The operator's workstation around the real program in manager mode: a temporary program
// folder with the operator profile and the main settings file, the database, the centre's
// shared log folder, PQ71's listener and the command port, and the program itself, started as
// PQ71 starts it.
class Postazione {
public:
    Postazione();
    ~Postazione();
    Postazione(const Postazione&) = delete;
    Postazione& operator=(const Postazione&) = delete;

    const QString& errore() const { return errore_; }
    QString home() const;
    TestDatabase& db() { return *db_; }
    Pq71Listener& pq71() { return pq71_; }

    // Writes Brevox.ini (manager server and port, account, the operator's own channel, its
    // caller id, the dialplan context) and Asterisk.ini (manager link at start-up, database).
    bool configura(quint16 portaAmi, const QString& utente, const QString& segreto,
                   const QString& canale, const QString& context);
    // Turns the workstation to softphone mode: the program's own IAX2 engine registers as
    // `utente` with `password` at 127.0.0.1:`portaIax` (profilo.ini, mu-law), in the IAX2
    // control's personality or (`dll`) the engine DLL's.
    bool configuraSoftphone(quint16 portaIax, const QString& utente, const QString& password,
                            bool dll = false);
    // Starts the program and waits until its command port is bound.
    bool avvia();
    // One datagram from 127.0.0.1 to the command port.
    bool comando(const QByteArray& riga) const;
    // "QUIT:" and waits for the program to end; true on a normal exit with code 0.
    bool esci();
    bool inEsecuzione() const { return processo_.state() != QProcess::NotRunning; }

    // PQ71's notices so far; waits (pumping events) until `n` have arrived.
    QList<QByteArray> avvisi() const { return pq71_.dati(); }
    bool attendiAvvisi(int n, int ms) { return pq71_.waitFor(n, ms); }

    QByteArray chiamate() const;
    // The day's shared call logs found under the Z: drive (file name, content).
    QList<std::pair<QString, QByteArray>> registriGiornalieri() const;

private:
    // A normal exit with code 0; otherwise `errore()` says how the program ended.
    bool finitoBene();

    QTemporaryDir dir_;
    std::unique_ptr<TestDatabase> db_;
    Pq71Listener pq71_;
    quint16 portaComandi_ = 0;
    QProcess processo_;
    QString errore_;
};

// Pumps events until `fatto` holds or `ms` have passed; the relay and the listener live on the
// test's thread.
bool attendi(const std::function<bool()>& fatto, int ms);
