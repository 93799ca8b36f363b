#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <cstdint>

class AppState;

// The one shared connection to the centre's database. Whoever needs the database and finds the
// connection closed calls LeggiPq71Connstring, then goes on only when aperta() is true.
// - The connection string is read from the main settings file at every attempt, so a corrected
//   file takes effect without a restart.
// - The connect has a login timeout; a failed attempt is not repeated for a while (unless the
//   connection string changed), so a database that is down does not block the window at every
//   notice.
// - After a failed statement, dopoErrore() checks that the server still answers and closes the
//   connection when it does not, so the next LeggiPq71Connstring reconnects.
class DatabasePq71 {
public:
    explicit DatabasePq71(AppState& state);
    ~DatabasePq71();
    DatabasePq71(const DatabasePq71&) = delete;
    DatabasePq71& operator=(const DatabasePq71&) = delete;

    void LeggiPq71Connstring();
    bool aperta() const;
    QSqlDatabase connessione() const;

    // Call after a statement failed; closes a connection whose server no longer answers.
    void dopoErrore(const QSqlError& errore);
    void chiudi();

    // A table or column name quoted for the connection's driver.
    QString tabella(const QString& nome) const;
    QString campo(const QString& nome) const;

    // Tunables (tests shorten them).
    int loginTimeoutSec = 5;
    qint64 attesaDopoFallimentoMs = 30000;

    // Open attempts made so far, and the error of the last failed one (secrets masked).
    int tentativi() const { return tentativi_; }
    const QString& ultimoErrore() const { return ultimoErrore_; }

private:
    AppState& state_;
    QString nome_;
    int tentativi_ = 0;
    bool fallito_ = false;
    qint64 fallitoAlleMs_ = 0;
    QString connstringFallita_;
    QString ultimoErrore_;
};
