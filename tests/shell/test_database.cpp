// The shared connection and the operator count. Suites named Db* run twice in CI: on SQLite
// and through ODBC against PostgreSQL.
#include "shell/AppState.h"
#include "shell/DataFolder.h"
#include "shell/DatabasePq71.h"
#include "shell/IniFile.h"
#include "shell/OperatoriCollegati.h"
#include "support/ManualClock.h"
#include "support/TempProgramFolder.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// Each test gets its own program folder and database. The order of the members matters: db is
// built from tmp.root(), so tmp has to be declared first.
class DbConn : public ::testing::Test {
protected:
    // configura only prepares the settings. The connection stays closed until a test calls
    // LeggiPq71Connstring, which lets the tests change the settings first and count the attempts
    // from zero.
    void SetUp() override {
        ASSERT_TRUE(db.ok()) << db.errore().toStdString();
        db.configura(tmp);
    }
    AppState& s() { return tmp.state(); }
    DatabasePq71& conn() { return *tmp.state().ConnPq71; }

    TempProgramFolder tmp;
    TestDatabase db{tmp.root()};
};

// The row is written through the test database and read back through the shared connection, which
// shows that both reach the same data.
TEST_F(DbConn, OpensFromTheSettingsAndQuotesTheCentresNames) {
    conn().LeggiPq71Connstring();
    ASSERT_TRUE(conn().aperta()) << conn().ultimoErrore().toStdString();
    EXPECT_EQ(s().Pq71Connstring, db.connstring());
    ASSERT_TRUE(
        db.exec(R"(INSERT INTO "tabella pratiche" ("contatore", "ragione sociale") VALUES (?, ?))",
                {7, "Rossi S.p.A."}));
    QSqlQuery q(conn().connessione());
    // The names contain blanks, so they cannot stand bare in the SQL text; campo and tabella
    // supply them in quoted form.
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 7")
                           .arg(conn().campo("ragione sociale"), conn().tabella("tabella pratiche"),
                                conn().campo("contatore"))))
        << q.lastError().text().toStdString();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Rossi S.p.A.");
    // An open connection is not opened again.
    conn().LeggiPq71Connstring();
    EXPECT_EQ(conn().tentativi(), 1);
}

// Neither a missing string nor SenzaDB counts as an attempt to connect, so no back-off starts from
// them.
TEST_F(DbConn, MissingConnstringOrSenzaDbNeverOpens) {
    // Writing an empty value deletes the key line, so the next read finds no connstring.
    IniFile::write(s().PathIni, "datiserver", "connstring", "");
    conn().LeggiPq71Connstring();
    EXPECT_FALSE(conn().aperta());
    EXPECT_EQ(conn().tentativi(), 0);

    // The valid string is put back first, so that only SenzaDB can be what keeps the connection
    // closed.
    db.configura(tmp);
    s().SenzaDB = true;
    s().Pq71Connstring.clear();
    conn().LeggiPq71Connstring();
    EXPECT_TRUE(s().Pq71Connstring.isEmpty()) << "the settings are not even read";
    EXPECT_FALSE(conn().aperta());
    // Without a database the count is a real 0, not the nullopt that a closed connection gives in
    // normal mode.
    EXPECT_EQ(ContaOperatoriCollegati(s()), std::optional<std::int16_t>(0));
}

// Traced on the manual clock: attempt 1 at 0 s, none at 29 s, attempt 2 at 30.5 s. The third
// follows with no time passing, because the string has changed.
TEST_F(DbConn, FailedAttemptsBackOffUntilTheStringChangesOrTimePasses) {
    const QString sbagliata = "Provider=SQLOLEDB;Initial Catalog=pq71"; // no server
    IniFile::write(s().PathIni, "datiserver", "connstring", sbagliata);
    conn().LeggiPq71Connstring();
    EXPECT_FALSE(conn().aperta());
    EXPECT_EQ(conn().tentativi(), 1);
    tmp.clock().advanceMs(29000);
    conn().LeggiPq71Connstring();
    EXPECT_EQ(conn().tentativi(), 1) << "no new attempt within the back-off";
    tmp.clock().advanceMs(1500);
    conn().LeggiPq71Connstring();
    EXPECT_EQ(conn().tentativi(), 2);
    EXPECT_FALSE(conn().aperta());
    // The corrected file takes effect at once, without a restart.
    db.configura(tmp);
    conn().LeggiPq71Connstring();
    EXPECT_EQ(conn().tentativi(), 3);
    EXPECT_TRUE(conn().aperta());
    EXPECT_EQ(ContaOperatoriCollegati(s()), std::optional<std::int16_t>(0));
}

// An operator counts when statolog is neither NULL, empty nor LOGGED_OUT and KeepAlive is less
// than ten minutes old. Some sites add a condition of their own.
TEST_F(DbConn, CountsLiveOperatorsWithTheSiteConditions) {
    const QDateTime now = tmp.clock().now();
    const QDateTime fresh = now.addSecs(-60);
    // 600 seconds is the limit itself, and the row that uses it must not be counted.
    const QDateTime stale = now.addSecs(-600);
    struct Riga {
        const char* interno;
        QVariant statolog;
        QVariant keepAlive;
        const char* acd;
    };
    const Riga righe[] = {
        {"201", "LOGGED_IN", fresh, "AST"},      // counted
        {"150", "LOGGED_IN", fresh, "AST"},      // counted, but not at site 224
        {"202", "LOGGED_IN", fresh, "OFF"},      // counted, but not at site 3004
        {"203", QVariant(), fresh, "AST"},       // NULL statolog
        {"204", "", fresh, "AST"},               // empty statolog
        {"205", "LOGGED_OUT", fresh, "AST"},     // logged out
        {"206", "LOGGED_IN", stale, "AST"},      // exactly ten minutes ago
        {"207", "LOGGED_IN", QVariant(), "AST"}, // never given a KeepAlive
    };
    for (const Riga& r : righe) {
        QVariant sl = r.statolog;
        // An invalid QVariant has no type. A typed null still binds as NULL but tells the driver
        // what kind of column it is for.
        if (!sl.isValid())
            sl = QVariant(QMetaType::fromType<QString>());
        QVariant ka = r.keepAlive;
        if (!ka.isValid())
            ka = QVariant(QMetaType::fromType<QDateTime>());
        ASSERT_TRUE(db.exec(
            R"(INSERT INTO "CT_Monitor" ("Interno", "statolog", "KeepAlive", "statoACD") VALUES (?, ?, ?, ?))",
            {r.interno, sl, ka, r.acd}));
    }
    conn().LeggiPq71Connstring();
    ASSERT_TRUE(conn().aperta());
    // Site 0 counts 201, 150 and 202. Site 224 loses 150 and site 3004 loses 202, leaving 2 each.
    // For 69 and 192 the total alone does not show which row is left out.
    const std::pair<std::int32_t, int> casi[] = {{0, 3}, {224, 2}, {69, 2}, {3004, 2}, {192, 2}};
    for (const auto& [sito, atteso] : casi) {
        s().IDLumicarta = sito;
        EXPECT_EQ(ContaOperatoriCollegati(s()), std::optional<std::int16_t>(atteso)) << sito;
    }
}

// The caller must be able to tell "nobody logged in" from "no answer": a failure gives nullopt,
// never 0.
TEST_F(DbConn, CountFailsToItsCallerWhenClosedOrTableMissing) {
    EXPECT_EQ(ContaOperatoriCollegati(s()), std::nullopt);
    conn().LeggiPq71Connstring();
    // The table is dropped after the connection has opened, so the statement is what fails and not
    // the connection.
    ASSERT_TRUE(db.exec(R"(DROP TABLE "CT_Monitor")"));
    EXPECT_EQ(ContaOperatoriCollegati(s()), std::nullopt);
    EXPECT_TRUE(conn().aperta()) << "a failed statement on a live server keeps the connection";
}

// Uses no TestDatabase: the database file and its settings come from DataFolder::prepara alone.
TEST(DataFolder, FirstRunCreatesTheSchemaAndTheDefaultConnstringWorks) {
    TempProgramFolder tmp;
    AppState& s = tmp.state();
    ASSERT_TRUE(DataFolder::prepara(s));
    s.PathIni = tmp.map("Asterisk.ini");
    s.ConnPq71->LeggiPq71Connstring();
    ASSERT_TRUE(s.ConnPq71->aperta()) << s.ConnPq71->ultimoErrore().toStdString();
    EXPECT_EQ(s.Pq71Connstring, "Provider=SQLite;Data Source=brevoxtel.db");
    // The relative Data Source is resolved against the program folder, not the current directory.
    EXPECT_EQ(s.ConnPq71->connessione().databaseName(), tmp.map("brevoxtel.db"));
    // A count succeeds on an empty table, so this checks only that each table exists and can be
    // reached by its quoted name.
    for (const char* t : {"CT_Monitor", "Esattori", "Stat_PC", "tabella pratiche"}) {
        QSqlQuery q(s.ConnPq71->connessione());
        EXPECT_TRUE(q.exec("SELECT COUNT(*) FROM " + s.ConnPq71->tabella(t))) << t;
    }
    EXPECT_EQ(ContaOperatoriCollegati(s), std::optional<std::int16_t>(0));
}

} // namespace
