/*
 * Gives one test a database with the schema in place, on SQLite or PostgreSQL as the environment
 * says, under a connection name of its own. For PostgreSQL a short-lived admin connection creates
 * the database, and another drops it in the destructor. The first failure is kept as text, which
 * is what ok() looks at, so a test checks that before it uses exec() or righe().
 */
#include "support/TestDatabase.h"

#include "phone/StatoTelefono.h"
#include "shell/ConnString.h"
#include "shell/IniFile.h"
#include "shell/SchemaDb.h"
#include "support/TempProgramFolder.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// Differs from the test's own connection name, since adding a connection under a name in use
// replaces the earlier one.
QString adminName(const QString& nome) {
    return nome + QStringLiteral("-admin");
}

// The number is padded to 16 hexadecimal digits, so 255 would give "bt_00000000000000ff".
// Lower-case letters, digits and "_" alone make it valid in SQL without quotes.
QString nuovoNome() {
    return QStringLiteral("bt_%1").arg(QRandomGenerator::global()->generate64(), 16, 16,
                                       QLatin1Char('0'));
}
} // namespace

bool TestDatabase::postgres() {
    return !qEnvironmentVariable("BREVOXTEL_TEST_PG").isEmpty();
}

TestDatabase::TestDatabase(const QString& folder) : nome_(QStringLiteral("test-") + nuovoNome()) {
    if (!postgres()) {
        const QString file = folder + QStringLiteral("/centro.db");
        connstring_ = QStringLiteral("Provider=SQLite;Data Source=") + file;
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome_);
        d.setDatabaseName(file);
        // A schema failure that leaves no text is stored as "schema", so that ok() still turns
        // false.
        if (!d.open())
            errore_ = d.lastError().text();
        else if (!SchemaDb::crea(d, SchemaDb::Dialetto::SQLite, &errore_) && errore_.isEmpty())
            errore_ = QStringLiteral("schema");
        return;
    }
    pgAdmin_ = qEnvironmentVariable("BREVOXTEL_TEST_PG");
    pgDatabase_ = nuovoNome();
    {
        // The block ends the life of the handle and the query before removeDatabase(), which must
        // not find the connection in use.
        QSqlDatabase a = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), adminName(nome_));
        a.setDatabaseName(pgAdmin_);
        if (!a.open()) {
            errore_ = a.lastError().text();
        } else {
            QSqlQuery q(a);
            // A database name cannot be a bound value, so it is put into the text.
            if (!q.exec(QStringLiteral("CREATE DATABASE %1").arg(pgDatabase_)))
                errore_ = q.lastError().text();
        }
        a.close();
    }
    QSqlDatabase::removeDatabase(adminName(nome_));
    if (!errore_.isEmpty())
        return;
    // Swaps the database entry and keeps the rest: "Server=h;Database=postgres;Uid=u" becomes
    // "Server=h;Database=bt_...;Uid=u". The captured start or ";" is put back by "\1".
    static const QRegularExpression dbEntry(QStringLiteral("(^|;)\\s*Database\\s*=[^;]*"),
                                            QRegularExpression::CaseInsensitiveOption);
    connstring_ = QString(pgAdmin_).replace(dbEntry, QStringLiteral("\\1Database=") + pgDatabase_);
    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), nome_);
    d.setDatabaseName(connstring_);
    if (!d.open())
        errore_ = d.lastError().text();
    else if (!SchemaDb::crea(d, SchemaDb::Dialetto::PostgreSQL, &errore_) && errore_.isEmpty())
        errore_ = QStringLiteral("schema");
}

TestDatabase::~TestDatabase() {
    {
        // With false the handle is fetched without opening a connection that had failed to open.
        QSqlDatabase d = QSqlDatabase::database(nome_, false);
        d.close();
    }
    QSqlDatabase::removeDatabase(nome_);
    // Empty for SQLite, whose file stays in the caller's folder.
    if (pgDatabase_.isEmpty())
        return;
    {
        // PostgreSQL refuses to drop the database a session is connected to, hence the admin
        // connection again.
        QSqlDatabase a = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), adminName(nome_));
        a.setDatabaseName(pgAdmin_);
        if (a.open()) {
            QSqlQuery q(a);
            // FORCE ends sessions still open on the database; IF EXISTS covers a creation that
            // failed.
            q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgDatabase_));
        }
        a.close();
    }
    QSqlDatabase::removeDatabase(adminName(nome_));
}

void TestDatabase::configura(TempProgramFolder& tmp) const {
    StatoTelefono& s = tmp.state();
    s.PathIni = tmp.map(QStringLiteral("Asterisk.ini"));
    IniFile::write(s.PathIni, QStringLiteral("datiserver"), QStringLiteral("connstring"),
                   connstring_);
}

QSqlDatabase TestDatabase::db() const {
    return QSqlDatabase::database(nome_, false);
}

// Values are bound by position, the first to the first placeholder. A failure is logged and
// returned as false.
bool TestDatabase::exec(const QString& sql, const QVariantList& valori) const {
    QSqlQuery q(db());
    q.prepare(sql);
    for (const QVariant& v : valori)
        q.addBindValue(v);
    if (!q.exec()) {
        qWarning() << "test statement failed:" << sql << q.lastError().text();
        return false;
    }
    return true;
}

QList<QVariantList> TestDatabase::righe(const QString& sql, const QVariantList& valori) const {
    QSqlQuery q(db());
    // Rows are read once from first to last, so the driver need not keep earlier ones.
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant& v : valori)
        q.addBindValue(v);
    QList<QVariantList> out;
    // A failed query returns an empty list, as one without rows does; only the warning tells them
    // apart.
    if (!q.exec()) {
        qWarning() << "test query failed:" << sql << q.lastError().text();
        return out;
    }
    while (q.next()) {
        QVariantList r;
        // A driver may give NULL as a typed null value, so it is replaced by an invalid QVariant.
        for (int i = 0; i < q.record().count(); ++i)
            r << (q.isNull(i) ? QVariant() : q.value(i));
        out << r;
    }
    return out;
}
