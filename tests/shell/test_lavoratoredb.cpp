// The database worker: records written once each and in order, a bounded queue with its policy,
// records that can never be written given up, and lookups answered while the database is held.
#include "shell/LavoratoreDb.h"
#include "support/TempProgramFolder.h"
#include "support/TestDatabase.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace {

class LavoratoreDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (TestDatabase::postgres())
            GTEST_SKIP() << "the lock below is SQLite's";
        ASSERT_TRUE(db.ok()) << db.errore().toStdString();
        ASSERT_TRUE(db.exec("CREATE TABLE voci (v TEXT)"));
        lav = std::make_unique<LavoratoreDb>(
            [this] {
                return LavoratoreDb::Impostazioni{db.connstring(), 1000};
            },
            tmp.paths());
        lav->regolazioni().riprovaMs = 20;
        QObject::connect(lav.get(), &LavoratoreDb::traccia,
                         [this](const QString& t) { tracce << t; });
    }

    // A record: inserts `v` into voci (or into a table that does not exist).
    void scrivi(const QString& v, bool sostituibile = false, const char* tabella = "voci") {
        lav->scrivi(
            v,
            [v, t = QString::fromLatin1(tabella)](ContestoDb& ctx) {
                QSqlQuery q(ctx.db());
                if (!ctx.prepara(
                        q, QStringLiteral("INSERT INTO %1 (v) VALUES (?)").arg(ctx.tabella(t))))
                    return false;
                q.addBindValue(v);
                return ctx.esegui(q);
            },
            nullptr, {}, sostituibile);
    }
    QStringList scritte() {
        QStringList out;
        for (const QVariantList& r : db.righe("SELECT v FROM voci ORDER BY rowid"))
            out << r.value(0).toString();
        return out;
    }
    // Another connection holds the file, as another process would.
    void blocca() {
        bloccante = std::make_unique<QSqlQuery>(db.db());
        ASSERT_TRUE(bloccante->exec("BEGIN EXCLUSIVE"));
    }
    void sblocca() { ASSERT_TRUE(bloccante->exec("COMMIT")); }
    // A lookup of the records written, answered to `fatto`.
    void contaVoci(QObject* contesto, std::function<void(bool)> fatto) {
        lav->leggi(
            contesto,
            [](ContestoDb& ctx) {
                QSqlQuery q(ctx.db());
                return ctx.prepara(q, "SELECT COUNT(*) FROM voci") && ctx.esegui(q);
            },
            std::move(fatto));
    }

    TempProgramFolder tmp;
    TestDatabase db{tmp.root()};
    std::unique_ptr<LavoratoreDb> lav;
    std::unique_ptr<QSqlQuery> bloccante;
    QStringList tracce;
};

TEST_F(LavoratoreDbTest, AFullQueueDropsTheOldestReplaceableRecordFirstAndKeepsTheOrder) {
    lav->regolazioni().maxScritture = 3;
    blocca();
    scrivi("stat 1");
    scrivi("ct 1", true);
    scrivi("ct 2", true);
    scrivi("stat 2"); // full: "ct 1" goes
    scrivi("stat 3"); // full: "ct 2" goes
    scrivi("stat 4"); // full, nothing replaceable: the oldest that is not under way goes
    EXPECT_EQ(lav->scrittureInAttesa(), 3u);
    QTest::qWait(50);
    sblocca();
    ASSERT_TRUE(lav->attendiScritture(5000));
    const QStringList fatte = scritte();
    EXPECT_TRUE(fatte == QStringList({"stat 1", "stat 3", "stat 4"}) ||
                fatte == QStringList({"stat 2", "stat 3", "stat 4"}))
        << fatte.join(' ').toStdString();
    QTest::qWait(20);
    EXPECT_EQ(tracce.filter("coda piena").size(), 3) << tracce.join('\n').toStdString();
}

TEST_F(LavoratoreDbTest, ARecordThatCanNeverBeWrittenIsGivenUpAndDoesNotHoldTheOthers) {
    scrivi("perso", false, "manca");
    scrivi("dopo");
    ASSERT_TRUE(lav->attendiScritture(5000));
    EXPECT_EQ(scritte(), QStringList{"dopo"});
    QTest::qWait(20);
    EXPECT_EQ(tracce.filter("perso non scritto dopo 3 errori").size(), 1)
        << tracce.join('\n').toStdString();
}

TEST_F(LavoratoreDbTest, LookupsAreAnsweredWhileTheDatabaseIsHeldAndRecordsWaitForIt) {
    blocca();
    scrivi("atteso");
    QObject contesto;
    int risposte = 0;
    bool esito = true;
    contaVoci(&contesto, [&](bool ok) {
        ++risposte;
        esito = ok;
    });
    // Answered (as failed) while the database is still held: it never waited for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return risposte == 1; }, 30000))
        << "the lookup waited for the database";
    EXPECT_FALSE(esito);
    EXPECT_GE(lav->abbandonate(), 1);
    EXPECT_EQ(lav->scrittureInAttesa(), 1u);
    sblocca();
    ASSERT_TRUE(lav->attendiScritture(5000));
    EXPECT_EQ(scritte(), QStringList{"atteso"});
    QTest::qWait(20);
    EXPECT_FALSE(tracce.filter("abbandonata").isEmpty()) << tracce.join('\n').toStdString();
}

// Requests that come while the worker is busy are all served, and one that comes once the worker is
// idle again is served too: the worker is woken once for many requests, never left asleep with one
// waiting.
TEST_F(LavoratoreDbTest, RequestsMadeWhileTheWorkerIsBusyAreAllServed) {
    std::promise<void> apri;
    std::shared_future<void> aperto = apri.get_future().share();
    std::atomic<bool> entrato{false};
    lav->scrivi("tenuto", [&entrato, aperto](ContestoDb&) {
        entrato = true;
        aperto.wait_for(std::chrono::seconds(5));
        return true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return entrato.load(); }, 3000));

    QObject contesto;
    int risposte = 0, riuscite = 0;
    auto conta = [&] {
        contaVoci(&contesto, [&](bool ok) {
            ++risposte;
            riuscite += ok ? 1 : 0;
        });
    };
    QStringList attese;
    for (int i = 0; i < 200; ++i) {
        attese << QStringLiteral("qui %1").arg(i);
        scrivi(attese.back());
        if (i % 40 == 0)
            conta();
    }
    apri.set_value();
    ASSERT_TRUE(lav->attendiScritture(10000)) << lav->scrittureInAttesa();
    ASSERT_TRUE(QTest::qWaitFor([&] { return risposte == 5; }, 3000)) << risposte;
    EXPECT_EQ(riuscite, 5);
    EXPECT_EQ(scritte(), attese);

    // The worker idle again: one more record is written.
    QTest::qWait(20);
    scrivi("dopo");
    ASSERT_TRUE(lav->attendiScritture(5000));
    EXPECT_EQ(scritte().size(), 201);
    EXPECT_EQ(scritte().back(), "dopo");
}

} // namespace
