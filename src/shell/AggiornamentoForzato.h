#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class AppState;
class DialoghiUtente;

// The forced update: the program replaces its own executable with the copy PQ71 publishes in its
// update folder. The published file is taken only when a checksum file beside it
// (<file>.sha256, the hex SHA-256 first on its line) matches it; the checked bytes are staged in
// the program folder, an update script (doagg.sh) is written there and started with an
// argument list, and the program shuts down; the script waits for the operator's key and for the
// program to end, then puts the staged copy in place of the executable.
class AggiornamentoForzato {
public:
    AggiornamentoForzato(AppState& state, DialoghiUtente& dialoghi);

    // The published executable, as a design path.
    static QString fileAggiornamento() {
        return QStringLiteral("z:\\work\\pq71\\aggiornamenti\\ado\\brevoxtel");
    }
    static QByteArray script();

    // Runs the update; false when it was refused (traced and told to the operator), in which
    // case the program stays.
    bool esegui();

    // The executable to replace (the running program's by default).
    QString eseguibile;
    // Starts a program detached with its arguments; QProcess::startDetached by default.
    std::function<bool(const QString&, const QStringList&)> avvia;
    // The program's shut-down (the "Termina" action).
    std::function<void()> esci;
    // Trace of what happened.
    std::function<void(const QString&)> traccia;

private:
    bool rifiuta(const QString& perche);

    AppState& s_;
    DialoghiUtente& dlg_;
};
