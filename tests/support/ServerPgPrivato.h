#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

// A PostgreSQL server of the test's own (scripts/pg-test-server.sh) on 127.0.0.1 and a free
// port, which the test may stop and resume as a hung server would (SIGSTOP / SIGCONT to the
// postmaster and every process of it). Stopped and removed at the end.
class ServerPgPrivato {
public:
    ServerPgPrivato();
    ~ServerPgPrivato();
    ServerPgPrivato(const ServerPgPrivato&) = delete;
    ServerPgPrivato& operator=(const ServerPgPrivato&) = delete;

    // Empty when the server could not start (no PostgreSQL on this machine): why.
    bool ok() const { return !connstring_.isEmpty(); }
    const QString& errore() const { return errore_; }
    // The ODBC connection string of its "postgres" database.
    const QString& connstring() const { return connstring_; }

    // Every process of the server stopped (SIGSTOP) or resumed (SIGCONT); false when none was
    // found.
    bool ferma();
    bool riprendi();

private:
    bool segnale(int sig);
    QString cartella() const;

    std::unique_ptr<QTemporaryDir> dir_;
    QString connstring_;
    QString errore_;
    bool fermo_ = false;
};
