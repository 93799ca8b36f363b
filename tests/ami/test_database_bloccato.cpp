// A database that hangs (a PostgreSQL server stopped with SIGSTOP) or is held by another
// process (an SQLite file under another process's exclusive transaction) never holds up the
// station: "DIAL:" reaches the Originate and the hang-up reaches "STAT:1" as quickly as with the
// database at hand, the window's thread keeps turning, and once the database is back every
// Stat_PC and CT_Monitor write is made exactly once, in order. The program's own manager-mode
// assembly and database path are measured.
#include "BancoChiamate.h"
#include "CopioniAmi.h"

#include "support/ServerPgPrivato.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace CopioniAmi;

const QByteArray kAck = "Response: Success\r\nActionID: SIP/201-0\r\n"
                        "Message: Originate successfully queued\r\n\r\n";

QByteArray chiamata(const QByteArray& n) {
    const QByteArray mio = "SIP/201-" + n;
    const QByteArray trunk = "SIP/trunk-" + n;
    return kAck + newchannel(mio, "Down", n + ".1") + newstate(mio, "Ringing", "201", n + ".1") +
           newstate(mio, "Up", "201", n + ".1") + newchannel(trunk, "Down", n + ".2") +
           dial(mio, trunk, "201", "Operatore", n + ".1", n + ".2") +
           newstate(trunk, "Ringing", "0612345678", n + ".2");
}

// Measures the longest time the window's thread went without running a 2 ms timer.
class Battito : public QObject {
public:
    Battito() {
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            if (ultimo_.isValid())
                massimo_ = std::max(massimo_, ultimo_.elapsed());
            ultimo_.start();
        });
        timer_.start();
    }
    qint64 massimo() const { return massimo_; }
    void azzera() {
        massimo_ = 0;
        ultimo_.invalidate();
    }

private:
    QTimer timer_;
    QElapsedTimer ultimo_;
    qint64 massimo_ = 0;
};

// Another process holding the SQLite file in an exclusive transaction until released.
class AltroProcessoSqlite {
public:
    explicit AltroProcessoSqlite(const QString& file) {
        p_.start(QStringLiteral("sqlite3"), {file});
        if (!p_.waitForStarted(5000))
            return;
        p_.write("BEGIN EXCLUSIVE;\nSELECT 'preso';\n");
        QElapsedTimer t;
        t.start();
        while (!uscita_.contains("preso") && t.elapsed() < 5000) {
            p_.waitForReadyRead(100);
            uscita_ += p_.readAllStandardOutput();
        }
    }
    ~AltroProcessoSqlite() { rilascia(); }
    bool preso() const { return uscita_.contains("preso"); }
    void rilascia() {
        if (p_.state() == QProcess::NotRunning)
            return;
        p_.write("ROLLBACK;\n.quit\n");
        p_.closeWriteChannel();
        if (!p_.waitForFinished(5000))
            p_.kill();
    }

private:
    QProcess p_;
    QByteArray uscita_;
};

struct Blocco {
    const char* nome;
    bool postgres;
};

class DatabaseBloccato : public ::testing::TestWithParam<Blocco> {
protected:
    void SetUp() override {
        if (GetParam().postgres) {
            pg = std::make_unique<ServerPgPrivato>();
            if (!pg->ok())
                GTEST_SKIP() << "no PostgreSQL server here: " << pg->errore().toStdString();
        }
        BancoChiamate::Opzioni o;
        o.programma = true;
        o.postgres = pg ? pg->connstring() : QString();
        b = std::make_unique<BancoChiamate>(o);
        ASSERT_TRUE(b->db->ok()) << b->db->errore().toStdString();
        // A five-second statement timeout, and quick retries.
        IniFile::write(b->st.PathIni, QStringLiteral("datiserver"), QStringLiteral("TimeoutSql"),
                       QStringLiteral("5"));
        LavoratoreDb::Regolazioni& r = b->prog.lavoratore->regolazioni();
        r.riprovaMs = 100;
        r.attesaDopoFallimentoMs = 200;
        r.attesaChiusuraMs = 10000;
        prepara();
        ASSERT_TRUE(b->collega());
    }

    // Two cases with a Stat_PC row of today each, and a log of every write the program makes
    // to CT_Monitor and Stat_PC, in the order the database received them.
    void prepara() {
        TestDatabase& d = *b->db;
        const QString oggi = QDate::currentDate().toString(Qt::ISODate);
        for (int k : {4711, 4712}) {
            ASSERT_TRUE(d.exec(R"(INSERT INTO "tabella pratiche" ("contatore", "ragione sociale",
                "tipo mandato", "posizione", "tipo intervento", "Data Affido", "altroriferimento",
                "user_t3") VALUES (?, 'ACME', 'AG1', ?, 'CA', ?, 'X', 'USR3'))",
                               {k, QStringLiteral("POS%1").arg(k), oggi}));
            ASSERT_TRUE(d.exec(R"(INSERT INTO "Stat_PC" ("contatore", "Data", "Flag1")
                VALUES (?, ?, 'T'))",
                               {k, GetParam().postgres ? QVariant(QDateTime::currentDateTime())
                                                       : QVariant(oggi + "T09:00:00.000")}));
        }
        if (GetParam().postgres) {
            ASSERT_TRUE(d.exec("CREATE TABLE scritture (n SERIAL PRIMARY KEY, voce TEXT)"));
            ASSERT_TRUE(d.exec(R"(CREATE FUNCTION f_ct() RETURNS trigger AS $$ BEGIN
                INSERT INTO scritture (voce) VALUES ('CT ' || NEW."statoLinea"); RETURN NEW;
                END $$ LANGUAGE plpgsql)"));
            ASSERT_TRUE(d.exec(R"(CREATE FUNCTION f_stat() RETURNS trigger AS $$ BEGIN
                INSERT INTO scritture (voce) VALUES ('STAT ' || NEW."contatore" || ' ' ||
                NEW."Flag2"); RETURN NEW; END $$ LANGUAGE plpgsql)"));
            ASSERT_TRUE(d.exec(R"(CREATE TRIGGER t_ct AFTER INSERT OR UPDATE ON "CT_Monitor"
                FOR EACH ROW EXECUTE FUNCTION f_ct())"));
            ASSERT_TRUE(d.exec(R"(CREATE TRIGGER t_stat AFTER UPDATE ON "Stat_PC"
                FOR EACH ROW EXECUTE FUNCTION f_stat())"));
        } else {
            ASSERT_TRUE(d.exec("CREATE TABLE scritture (n INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "voce TEXT)"));
            for (const char* quando : {"INSERT", "UPDATE"})
                ASSERT_TRUE(d.exec(QStringLiteral(R"(CREATE TRIGGER t_ct_%1 AFTER %1 ON
                    "CT_Monitor" BEGIN INSERT INTO scritture (voce) VALUES
                    ('CT ' || NEW."statoLinea"); END)")
                                       .arg(QLatin1String(quando))));
            ASSERT_TRUE(d.exec(R"(CREATE TRIGGER t_stat AFTER UPDATE ON "Stat_PC" BEGIN
                INSERT INTO scritture (voce) VALUES ('STAT ' || NEW."contatore" || ' ' ||
                NEW."Flag2"); END)"));
        }
    }

    QStringList scritture() const {
        QStringList out;
        for (const QVariantList& r : b->db->righe(R"(SELECT voce FROM scritture ORDER BY n)"))
            out << r.value(0).toString();
        return out;
    }

    struct Tempi {
        qint64 dialOriginateMs = -1;
        qint64 hangupStatMs = -1;
    };

    // One call of case `k`: "DIAL:" from PQ71, the PBX's events, "HANG:" and the hang-up.
    Tempi chiama(int k, const QByteArray& n) {
        Tempi t;
        b->pbx.risposte["originate"] = chiamata(n);
        const int azioni = static_cast<int>(b->pbx.azioni.size());
        const int notizie = static_cast<int>(b->pq71.dati().size());
        QElapsedTimer c;
        c.start();
        b->daPq71(QStringLiteral("DIAL:0612345678|CAMP7|%1").arg(k).toLatin1());
        EXPECT_TRUE(BancoChiamate::attendi([&] {
            return b->pbx.azioni.size() > azioni && b->pbx.azioni.last().contains("Originate");
        }));
        t.dialOriginateMs = c.elapsed();
        b->stat(notizie + 1);
        b->pbxInvia(newstate("SIP/trunk-" + n, "Up", "0612345678", n + ".2") +
                    link("Link", "SIP/201-" + n, "SIP/trunk-" + n, n + ".1", n + ".2"));
        b->stat(notizie + 2);
        b->daPq71("HANG:");
        EXPECT_TRUE(
            BancoChiamate::attendi([&] { return b->pbx.azioni.last().contains("Hangup"); }));
        QElapsedTimer h;
        h.start();
        b->pbx.invia(hangup("SIP/trunk-" + n, n + ".2", "16", "Normal Clearing") +
                     hangup("SIP/201-" + n, n + ".1", "16", "Normal Clearing"));
        EXPECT_TRUE(b->pq71.waitFor(notizie + 3, 2000));
        t.hangupStatMs = h.elapsed();
        EXPECT_EQ(QString::fromLatin1(b->pq71.dati().value(notizie + 2)), "STAT:1|in attesa\r\n");
        BancoChiamate::attendi([&] { return b->linee()[0].UniqueID.isEmpty(); }, 500);
        return t;
    }

    // The CT_Monitor writes the notices sent so far ask for, in order.
    QStringList ctAttese() const {
        QStringList out;
        for (const QByteArray& d : b->pq71.dati()) {
            const QByteArray codice = d.mid(5, d.indexOf('|') - 5);
            out << QStringLiteral("CT ") + CtMonitor::statoLinea(codice.toInt());
        }
        return out;
    }

    std::unique_ptr<ServerPgPrivato> pg;
    std::unique_ptr<BancoChiamate> b;
};

TEST_P(DatabaseBloccato, CallsGoOnAndEveryRecordIsWrittenOnceInOrderWhenTheDatabaseIsBack) {
    // A call with the database at hand: the case's description arrives, the rows are written.
    const Tempi libero = chiama(4711, "1a");
    EXPECT_TRUE(BancoChiamate::attendi(
        [&] { return b->prog.ricerca->DescrizionePratica().endsWith("_POS4711_ACME"); }, 3000))
        << b->prog.ricerca->DescrizionePratica().toStdString();
    ASSERT_TRUE(b->prog.lavoratore->attendiScritture(5000));
    EXPECT_EQ(scritture().filter("STAT"), QStringList{"STAT 4711 +"});

    // The database hangs (or another process holds it) for a whole call.
    std::unique_ptr<AltroProcessoSqlite> altro;
    if (GetParam().postgres) {
        ASSERT_TRUE(pg->ferma());
    } else {
        altro = std::make_unique<AltroProcessoSqlite>(b->db->connstring().section('=', -1));
        ASSERT_TRUE(altro->preso());
    }
    Battito battito;
    const Tempi bloccato = chiama(4712, "2b");
    // More notices while the first rows still wait.
    (*b->avvisa)(16);
    (*b->avvisa)(1);
    BancoChiamate::attendi([] { return false; }, 5500); // past the statement timeout
    const qint64 fermoMax = battito.massimo();
    EXPECT_GT(b->prog.lavoratore->scrittureInAttesa(), 0u) << "the database was not held";

    if (GetParam().postgres)
        ASSERT_TRUE(pg->riprendi());
    else
        altro->rilascia();
    ASSERT_TRUE(BancoChiamate::attendi(
        [&] {
            return b->prog.lavoratore->scrittureInAttesa() == 0 &&
                   scritture().filter("STAT").size() >= 2;
        },
        15000));
    BancoChiamate::attendi([] { return false; }, 200);

    std::cout << "[ figures ] " << GetParam().nome << ": DIAL->Originate " << libero.dialOriginateMs
              << " ms free, " << bloccato.dialOriginateMs << " ms held; hang-up->STAT:1 "
              << libero.hangupStatMs << " ms free, " << bloccato.hangupStatMs
              << " ms held; longest stall of the window's thread while held " << fermoMax
              << " ms; statements abandoned " << b->prog.lavoratore->abbandonate() << std::endl;
    // A statement on the window's thread would stall it for the whole statement timeout (5 s);
    // anything shorter is the scheduler of a busy machine.
    EXPECT_LT(bloccato.dialOriginateMs, 2500);
    EXPECT_LT(bloccato.hangupStatMs, 2500);
    EXPECT_LT(fermoMax, 2500) << "the window's thread waited";
    EXPECT_GE(b->prog.lavoratore->abbandonate(), 1);
    EXPECT_TRUE(b->prog.tracce.filter("abbandonata").size() >= 1)
        << b->prog.tracce.join('\n').toStdString();

    // Every write once, in the order asked.
    const QStringList fatte = scritture();
    EXPECT_EQ(fatte.filter("STAT"), (QStringList{"STAT 4711 +", "STAT 4712 +"}));
    EXPECT_EQ(fatte.filter("CT"), ctAttese()) << fatte.join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(, DatabaseBloccato,
                         ::testing::Values(Blocco{"PostgreSQL stopped", true},
                                           Blocco{"SQLite held", false}),
                         [](const auto& i) {
                             return std::string(i.param.postgres ? "PostgresFermato"
                                                                 : "SqliteTenuto");
                         });

} // namespace
