// The CT_Monitor row written on its own thread and connection.
#include "ami/AvvisaPQ.h"
#include "ami/CtMonitor.h"
#include "ami/ScrittoreCtMonitor.h"
#include "phone/StatoTelefono.h"
#include "support/ManualClock.h"
#include "support/Pq71Listener.h"
#include "support/TempProgramFolder.h"
#include "support/TestDatabase.h"
#include "support/UscitaUdpProva.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString kRiga =
    R"(SELECT "Interno", "statoLinea", "statoACD", "OraLogin" FROM "CT_Monitor" ORDER BY "Interno")";

class CtMonitorSeparato : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(db.ok()) << db.errore().toStdString();
        db.configura(tmp);
        s().UtenteAttuale = "A12";
        s().IdTileInterno = "201";
        lavoratore = std::make_unique<LavoratoreDb>(
            [this] {
                return LavoratoreDb::Impostazioni{db.connstring(), 5000};
            },
            tmp.paths());
        scrittore = std::make_unique<ScrittoreCtMonitor>(*lavoratore);
        monitor.usaScrittore(scrittore.get());
    }
    StatoTelefono& s() { return tmp.state(); }

    TempProgramFolder tmp;
    TestDatabase db{tmp.root()};
    Pq71Listener pq71{QHostAddress::LocalHost};
    UscitaUdpProva uscita{pq71.port()};
    CtMonitor monitor{tmp.state()};
    AvvisaPQ avvisa{tmp.state(), uscita, monitor};
    // Declared before scrittore, which is built on a reference to it: members are destroyed in
    // reverse order, so the writer goes before the worker it uses.
    std::unique_ptr<LavoratoreDb> lavoratore;
    std::unique_ptr<ScrittoreCtMonitor> scrittore;
};

// Runs on SQLite and, in CI, through ODBC on PostgreSQL.
using DbCtMonitorSeparato = CtMonitorSeparato;

TEST_F(DbCtMonitorSeparato, RowFollowsTheNoticesAndTheLogoutIsWrittenAtTheEnd) {
    // The spy is attached before the first notice, so a row written quickly is not missed by the
    // waits below.
    QSignalSpy scritte(scrittore.get(), &ScrittoreCtMonitor::scritta);
    tmp.clock().set(QDateTime(QDate(2026, 3, 2), QTime(9, 5, 7)));
    avvisa(1);
    ASSERT_TRUE(scritte.wait(5000));
    tmp.clock().set(QDateTime(QDate(2026, 3, 2), QTime(9, 6, 0)));
    avvisa(256);
    // The first wait left at least one entry in the spy, so last() is valid here. Its first
    // argument is the state the row was written for.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return scritte.count() >= 2 || scritte.last().first().toInt() == 256; }, 5000));
    auto r = db.righe(kRiga);
    ASSERT_EQ(r.size(), 1);
    // The second notice came at 09:06:00, but the login time is still that of the first one,
    // 09:05:07.
    EXPECT_EQ(r[0], QVariantList({"201", "TALKING", "AST", "09:05:07"})) << "OraLogin once";

    avvisa(-1);
    // Shut-down: the worker still writes the waiting row.
    scrittore.reset();
    // The read that follows has no wait of its own, so the OFF row must be in the table by the
    // time this reset returns.
    lavoratore.reset();
    r = db.righe(kRiga);
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0][1], "OFF");
    EXPECT_EQ(r[0][2], "OFF");
}

TEST_F(CtMonitorSeparato, SlowDatabaseNeverHoldsUpTheNotices) {
    if (TestDatabase::postgres())
        GTEST_SKIP() << "the lock below is SQLite's";
    QSignalSpy scritte(scrittore.get(), &ScrittoreCtMonitor::scritta);
    avvisa(1);
    ASSERT_TRUE(scritte.wait(5000));
    // Another station holds the database: the writer waits on it.
    QSqlDatabase altra = db.db();
    QSqlQuery blocco(altra);
    // The row of notice 1 is already written, so the lock holds back only the rows of the three
    // notices sent next.
    ASSERT_TRUE(blocco.exec("BEGIN EXCLUSIVE"));
    avvisa(16);
    avvisa(32);
    avvisa(256);
    // Every notice arrives while the database is still held and their rows still wait.
    const QList<QByteArray> ricevuti = pq71.attendi(4, 30000);
    ASSERT_EQ(ricevuti.size(), 4);
    EXPECT_EQ(scritte.count(), 1) << "a row was written while the database was held";
    EXPECT_GT(scrittore->lavoratore().scrittureInAttesa(), 0u)
        << "the datagrams waited for the database";
    EXPECT_EQ(ricevuti[3], "STAT:256|connesso\r\n");
    QTest::qWait(100);
    ASSERT_TRUE(blocco.exec("COMMIT"));
    // Only the latest state matters for the row.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The table is polled instead of counting signals, because the rows for 16 and 32 may
            // be replaced by the one for 256 before they are written.
            const auto r = db.righe(kRiga);
            return r.size() == 1 && r[0][1] == "TALKING";
        },
        8000));
}

} // namespace
