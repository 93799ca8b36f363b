#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

class TempProgramFolder;

// A fresh database holding the centre's tables, for one test.
// - By default an SQLite file in the given folder ("Provider=SQLite;Data Source=...").
// - When $BREVOXTEL_TEST_PG holds an ODBC connection string of a PostgreSQL server (for
//   example "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=5432;Database=postgres;
//   Uid=brevox;Pwd=brevox"), a new database of its own on that server, reached through the ODBC
//   driver as a centre reaches its server; it is dropped at the end.
class TestDatabase {
public:
    explicit TestDatabase(const QString& folder);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    static bool postgres();

    bool ok() const { return errore_.isEmpty(); }
    const QString& errore() const { return errore_; }
    // The connection string for the program's settings.
    const QString& connstring() const { return connstring_; }
    // Writes it as datiserver/connstring of Asterisk.ini in the program folder and points
    // PathIni there.
    void configura(TempProgramFolder& tmp) const;

    // The test's own connection, for seeding and checking.
    QSqlDatabase db() const;
    // Runs a statement with bound values; table and column names in double quotes.
    bool exec(const QString& sql, const QVariantList& valori = {}) const;
    // The rows of a query, each as a list of values (NULL stays an invalid QVariant).
    QList<QVariantList> righe(const QString& sql, const QVariantList& valori = {}) const;

private:
    QString nome_;
    QString connstring_;
    QString pgAdmin_;
    QString pgDatabase_;
    QString errore_;
};
