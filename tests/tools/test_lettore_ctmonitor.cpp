// CT_Monitor read and emptied for the extension monitor, on its own thread and connection: on
// SQLite and, in the test command's second run, through ODBC on PostgreSQL.
#include "support/TempProgramFolder.h"
#include "support/TestDatabase.h"
#include "tools/LettoreCtMonitor.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Waits until the spy has caught a signal; one emitted (on the reader's thread) before the wait
// began counts too.
bool attendi(QSignalSpy& spy, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (spy.isEmpty() && t.elapsed() < ms)
        QTest::qWait(10);
    return !spy.isEmpty();
}

struct DbLettoreCtMonitor : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(db.ok()) << db.errore().toStdString(); }

    void inserisci(const QVariant& interno, const QVariant& agente, const QVariant& descr,
                   const QVariant& statolog, const QVariant& linea, const QVariant& keepalive) {
        ASSERT_TRUE(db.exec(R"(INSERT INTO "CT_Monitor" ("Interno", "ID_Agent", "Descrizione",
                               "statolog", "statoLinea", "statoACD", "OraLogin", "KeepAlive")
                               VALUES (?, ?, ?, ?, ?, 'AST', NULL, ?))",
                            {interno, agente, descr, statolog, linea, keepalive}));
    }

    QList<RigaCtMonitor> leggi(LettoreCtMonitor& l) {
        QSignalSpy letto(&l, &LettoreCtMonitor::letto);
        QSignalSpy fallito(&l, &LettoreCtMonitor::fallito);
        EXPECT_TRUE(l.leggi());
        // One read at a time: a second one asked while the first runs is skipped, one asked
        // after it ends runs (on a quick database the first may be over already). Either way
        // each read started gives one answer.
        const int avviate = 1 + (l.leggi() ? 1 : 0);
        EXPECT_TRUE(attendi(letto))
            << (fallito.isEmpty() ? std::string() : fallito.first().at(1).toString().toStdString());
        QElapsedTimer t;
        t.start();
        while (letto.size() + fallito.size() < avviate && t.elapsed() < 10000)
            QTest::qWait(10);
        QTest::qWait(50);
        EXPECT_EQ(letto.size() + fallito.size(), avviate);
        EXPECT_FALSE(l.occupato());
        return letto.isEmpty() ? QList<RigaCtMonitor>()
                               : letto.first().first().value<QList<RigaCtMonitor>>();
    }

    TempProgramFolder tmp;
    TestDatabase db{tmp.root()};
};

TEST_F(DbLettoreCtMonitor, ReadsEveryRowAndEmptiesTheTable) {
    const QDateTime keep(QDate(2026, 3, 2), QTime(9, 0, 5));
    const QVariant keepalive =
        TestDatabase::postgres() ? QVariant(keep) : QVariant(keep.toString(Qt::ISODateWithMs));
    inserisci("201", "A12", "Operatore Uno", "LOGGED_IN", "TALKING", keepalive);
    inserisci("202", QVariant(), QVariant(), QVariant(), QVariant(), QVariant());
    LettoreCtMonitor l([this] { return db.connstring(); }, tmp.paths());

    QList<RigaCtMonitor> righe = leggi(l);
    ASSERT_EQ(righe.size(), 2);
    std::sort(righe.begin(), righe.end(),
              [](const RigaCtMonitor& a, const RigaCtMonitor& b) { return a.Interno < b.Interno; });
    EXPECT_EQ(righe[0].Interno, "201");
    EXPECT_EQ(righe[0].ID_Agent, "A12");
    EXPECT_EQ(righe[0].Descrizione, "Operatore Uno");
    EXPECT_EQ(righe[0].statolog, "LOGGED_IN");
    EXPECT_EQ(righe[0].statoLinea, "TALKING");
    EXPECT_EQ(righe[0].statoACD, "AST");
    // Columns the table lacks, and nulls, read as empty; the keep-alive in the system's format.
    EXPECT_EQ(righe[0].statoAction, "");
    EXPECT_EQ(righe[0].gruppi, "");
    EXPECT_EQ(righe[0].OraLogin, "");
    EXPECT_EQ(righe[0].Keepalive, QLocale::system().toString(keep, QLocale::ShortFormat));
    EXPECT_EQ(righe[1].Descrizione, "");
    EXPECT_EQ(righe[1].Keepalive, "");

    QSignalSpy azzerato(&l, &LettoreCtMonitor::azzerato);
    l.azzera();
    ASSERT_TRUE(attendi(azzerato));
    EXPECT_EQ(azzerato.first().first().toInt(), 2);
    EXPECT_TRUE(leggi(l).isEmpty());
}

TEST(LettoreCtMonitor, AnUnreachableDatabaseIsReportedAsSuch) {
    TempProgramFolder tmp;
    for (const QString& cs : {QString(), QStringLiteral("Provider=Sconosciuto;Data Source=x")}) {
        LettoreCtMonitor l([cs] { return cs; }, tmp.paths());
        QSignalSpy fallito(&l, &LettoreCtMonitor::fallito);
        ASSERT_TRUE(l.leggi());
        ASSERT_TRUE(attendi(fallito));
        EXPECT_TRUE(fallito.first().first().toBool());
        EXPECT_FALSE(l.occupato());
        QSignalSpy azzerato(&l, &LettoreCtMonitor::azzerato);
        l.azzera();
        ASSERT_TRUE(attendi(azzerato));
        EXPECT_EQ(azzerato.first().first().toInt(), -1);
    }
}

} // namespace
