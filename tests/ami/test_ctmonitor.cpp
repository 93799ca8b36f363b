// The operator's CT_Monitor row. Suites named Db* run twice in CI: on SQLite and through ODBC
// against PostgreSQL.
#include "ami/CtMonitor.h"
#include "phone/StatoTelefono.h"
#include "shell/DatabasePq71.h"
#include "support/ManualClock.h"
#include "support/TempProgramFolder.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// The column order fixes the indices used in the checks, from r[i][0] for "Interno" to r[i][7] for
// "OraLogout". Sorting by extension and then by line state keeps r[0], r[1] and r[2] predictable
// when a test has several rows.
const QString kRiga =
    R"(SELECT "Interno", "ID_Agent", "Descrizione", "statolog", "statoLinea", "statoACD", "OraLogin", "OraLogout" FROM "CT_Monitor" ORDER BY "Interno", "statoLinea")";

// Each test drives the monitor through the station state held by tmp and reads the outcome back
// through db, so the checks look at what reached the table. Messages meant for the phone are
// collected in messaggi.
class DbCtMonitor : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(db.ok()) << db.errore().toStdString();
        db.configura(tmp);
        s().UtenteAttuale = "A12";
        // The apostrophe would end a quoted SQL literal early if the name were pasted into the
        // statement; the first test expects it back unchanged.
        s().DescrizioneUtente = "Operatore D'Amico";
        s().IdTileInterno = "201";
        // This call also opens the connection, as the next check requires, and the last test
        // repeats it to reopen one that was closed.
        s().ConnPq71->LeggiPq71Connstring();
        ASSERT_TRUE(s().ConnPq71->aperta());
        monitor.MessPhone = [this](const QString& m) { messaggi << m; };
    }
    StatoTelefono& s() { return tmp.state(); }

    // Members are built in this order and destroyed in reverse: db needs tmp's folder and monitor
    // needs tmp's state, so tmp must stay first.
    TempProgramFolder tmp;
    TestDatabase db{tmp.root()};
    CtMonitor monitor{tmp.state()};
    QStringList messaggi;
};

TEST_F(DbCtMonitor, FirstNoticeInsertsTheRowLaterOnesUpdateIt) {
    tmp.clock().set(QDateTime(QDate(2026, 3, 2), QTime(9, 5, 7)));
    monitor.AggiornaDB(1);
    auto r = db.righe(kRiga);
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0][0].toString(), "201");
    EXPECT_EQ(r[0][1].toString(), "A12");
    EXPECT_EQ(r[0][2].toString(), "Operatore D'Amico");
    EXPECT_EQ(r[0][3].toString(), "LOGGED_IN");
    EXPECT_EQ(r[0][4].toString(), "IDLE");
    EXPECT_EQ(r[0][5].toString(), "AST");
    EXPECT_EQ(r[0][6].toString(), "09:05:07");

    // After one minute a rewritten login time would read 09:06:07, so the unchanged 09:05:07 below
    // proves the update leaves it alone.
    tmp.clock().advanceMs(60000);
    monitor.AggiornaDB(256);
    r = db.righe(kRiga);
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0][4].toString(), "TALKING");
    EXPECT_EQ(r[0][6].toString(), "09:05:07") << "OraLogin is written once per run";
    EXPECT_TRUE(messaggi.isEmpty());
}

TEST_F(DbCtMonitor, EveryCodeWritesItsLineAndAcdState) {
    // The row already exists, so even the first code updates it instead of inserting a second one.
    ASSERT_TRUE(
        db.exec(R"(INSERT INTO "CT_Monitor" ("Interno", "OraLogout") VALUES ('201', '18:00:00'))"));
    struct Caso {
        std::int32_t code;
        const char* linea;
        const char* acd;
    };
    // One row is reused for the whole table, so each code must overwrite the last: 2 leaves "2",
    // then 4 must blank it. Only -1 turns both states OFF, and even then "statolog" stays
    // LOGGED_IN.
    const Caso casi[] = {{-1, "OFF", "OFF"},      {0, "IDLE", "AST"}, {1, "IDLE", "AST"},
                         {2, "2", "AST"},         {4, "", "AST"},     {8, "4", "AST"},
                         {16, "4", "AST"},        {32, "4", "AST"},   {64, "", "AST"},
                         {256, "TALKING", "AST"}, {512, "4", "AST"},  {1024, "", "AST"},
                         {2048, "", "AST"},       {-5, "", "AST"}};
    for (const Caso& c : casi) {
        monitor.AggiornaDB(c.code);
        const auto r = db.righe(kRiga);
        ASSERT_EQ(r.size(), 1);
        ASSERT_TRUE(r[0][4].isValid()) << c.code << ": statoLinea must be a text, not NULL";
        EXPECT_EQ(r[0][4].toString(), c.linea) << c.code;
        EXPECT_EQ(r[0][5].toString(), c.acd) << c.code;
        EXPECT_EQ(r[0][3].toString(), "LOGGED_IN") << c.code;
        EXPECT_EQ(r[0][7].toString(), "18:00:00") << "OraLogout is never touched";
    }
}

// A station started by PQ71 shows 201 on its start-up tile while its phone registers as 202:
// the row is 202's, and 201's row (another operator's) stays as it was.
TEST_F(DbCtMonitor, TheRowIsThePhonesOwnExtensionsNotTheStartUpTiles) {
    ASSERT_TRUE(db.exec(
        R"(INSERT INTO "CT_Monitor" ("Interno", "ID_Agent", "statoLinea") VALUES ('201', 'B34', 'TALKING'))"));
    // The tile still says 201 from SetUp, so this value takes precedence, and only the part after
    // the slash becomes the extension.
    s().InternoLocale = "IAX2/202";
    monitor.AggiornaDB(256);
    const auto r = db.righe(kRiga);
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0][0].toString(), "201");
    EXPECT_EQ(r[0][1].toString(), "B34");
    EXPECT_EQ(r[1][0].toString(), "202");
    EXPECT_EQ(r[1][1].toString(), "A12");
    EXPECT_EQ(r[1][4].toString(), "TALKING");
}

TEST_F(DbCtMonitor, NoRowWithoutAnExtensionOrWithoutDatabase) {
    for (const char* id : {"", "0", "abc"}) {
        s().IdTileInterno = id;
        monitor.AggiornaDB(1);
    }
    // A usable extension is restored so that SenzaDB alone accounts for the missing row.
    s().IdTileInterno = "201";
    s().SenzaDB = true;
    monitor.AggiornaDB(1);
    // One check covers all four calls, since a row written by any of them would still be here.
    EXPECT_TRUE(db.righe(kRiga).isEmpty());
    EXPECT_TRUE(messaggi.isEmpty());
}

TEST_F(DbCtMonitor, DuplicateRowsOfTheExtensionAreAllKeptCurrent) {
    ASSERT_TRUE(db.exec(
        R"(INSERT INTO "CT_Monitor" ("Interno", "statoLinea") VALUES ('201', 'X'), ('201', 'Y'), ('202', 'Z'))"));
    monitor.AggiornaDB(256);
    const auto r = db.righe(kRiga);
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[0][4].toString(), "TALKING");
    EXPECT_EQ(r[1][4].toString(), "TALKING");
    EXPECT_EQ(r[2][4].toString(), "Z");
}

TEST_F(DbCtMonitor, MissingTableShowsTheErrorOnThePhoneAndWritesNothing) {
    ASSERT_TRUE(db.exec(R"(DROP TABLE "CT_Monitor")"));
    monitor.AggiornaDB(1);
    ASSERT_EQ(messaggi.size(), 1);
    EXPECT_TRUE(messaggi[0].startsWith("AggDB err ")) << messaggi[0].toStdString();
    // The prefix is ten characters long, so a greater size means some error text follows it.
    EXPECT_GT(messaggi[0].size(), 10);
    EXPECT_TRUE(s().ConnPq71->aperta());
}

TEST_F(DbCtMonitor, ConnectionDroppedByTheServerIsReopenedByTheNextNotice) {
    if (!TestDatabase::postgres())
        GTEST_SKIP() << "needs a server that can drop the connection";
    monitor.AggiornaDB(1);
    // The server ends every other session on this database, the program's included.
    ASSERT_TRUE(db.exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                        "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
    // This notice meets the dead session: it yields one message and a closed connection, so the
    // state has to be sent again after reopening.
    monitor.AggiornaDB(256);
    ASSERT_EQ(messaggi.size(), 1);
    EXPECT_FALSE(s().ConnPq71->aperta()) << "closed on the error";
    s().ConnPq71->LeggiPq71Connstring();
    ASSERT_TRUE(s().ConnPq71->aperta());
    monitor.AggiornaDB(256);
    const auto r = db.righe(kRiga);
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0][4].toString(), "TALKING");
}

} // namespace
