#pragma once

#include <QSqlDatabase>
#include <QString>

class PathMapper;

// Translation of the centre's connection string (the `connstring` of section `datiserver`, an
// ADO connection string written for the Windows stations) into a Qt SQL driver and its
// connection parameters. Accepted forms:
// - "Provider=SQLite;Data Source=<file>": an SQLite database file; a relative or Windows path
//   is mapped like every other design path (relative: the program folder);
// - "Provider=SQLOLEDB;Data Source=<server>[,<port>|\<instance>];Initial Catalog=<db>;
//   User ID=<user>;Password=<pw>" (also SQLNCLI*, MSOLEDBSQL): SQL Server through the ODBC
//   driver FreeTDS;
// - "Driver={SQL Server};Server=...;Database=...;Uid=...;Pwd=..." (any SQL Server ODBC driver
//   name, with or without "Provider=MSDASQL"): the same, through FreeTDS;
// - any other "Driver=..." string (for example {PostgreSQL Unicode} or {SQLite3}): handed to
//   unixODBC as it stands, without the Provider entry.
struct ConnString {
    QString driver;       // Qt SQL driver: "QSQLITE" or "QODBC"; empty when not understood
    QString databaseName; // file path (QSQLITE) or ODBC connection string (QODBC)
    QString errore;       // why the string was not understood

    bool valida() const { return !driver.isEmpty(); }

    static ConnString traduci(const QString& adoConnstring, const PathMapper& paths);

    // Opens `db` (a connection of this driver) with these parameters and a login timeout;
    // SQLite waits `busyTimeoutMs` for a file another process holds (negative: the login
    // timeout).
    bool apri(QSqlDatabase& db, int loginTimeoutSec, int busyTimeoutMs = -1) const;

    // The connection string up to, not including, its first password entry ("pwd" or
    // "password", without regard to case); the whole string when it has none.
    static QString senzaPassword(const QString& connstring);
};
