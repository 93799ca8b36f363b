// The call log: chiamate.txt, the shared daily log, Stat_PC and the budget charge. Suites
// named Db* run on SQLite and, in the test script, through ODBC against PostgreSQL.
#include "phone/RegistroChiamate.h"
#include "phone/Saldo.h"
#include "phone/ScrittoreChiamate.h"
#include "shell/IniFile.h"
#include "support/LineeFinte.h"
#include "support/ManualClock.h"
#include "support/TempProgramFolder.h"
#include "support/TestDatabase.h"
#include "tools/ListaCoda.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

const char* kGiornaliero = "Z:\\work\\pq71\\dati\\log\\Call_260302.txt";
const char* kSaldivox = "z:\\WORK\\PQ71\\DATI\\Saldivox.ini";

class RegistroFixture : public ::testing::Test {
protected:
    void SetUp() override {
        StatoTelefono& s = tmp.state();
        tmp.write("Asterisk.ini", "[Asterisk]\r\n");
        s.PathIni = tmp.map("Asterisk.ini");
        // The tariff the phone window's load reads (the assembled program's tests read it from
        // the main settings file): mobiles at 0.15 a minute and 0.10 on answer.
        s.TariffaChiamate.CostoCellulari = *Currency::leadingValue("0.15");
        s.TariffaChiamate.ScattoRispostaCellulari = *Currency::leadingValue("0.10");
        s.PrefissoFissi = "0";
        s.PrefissoCellulari = "0";
        s.PathChiamate = tmp.map("chiamate.txt");
        s.UtenteAttuale = "A12";
        s.DescrizioneUtente = "Mario Rossi";
        s.InternoLocale = "204";
        s.UsaTelefonoInterno = true;
        tmp.write(kSaldivox, "[A12]\r\nLimite=50\r\nConsumo=1\r\n");
    }

    // An answered outgoing call of 65 seconds on line `n` (1 to 6), ended at 09:00:05.
    DatiLinea& uscente(int n) {
        DatiLinea& L = tmp.state().Linee[static_cast<std::size_t>(n)];
        L.Esito = "Ok";
        L.Direzione = "Tx";
        L.DataOraInizio = "20260302085850";
        L.OraInizio = QDateTime(QDate(2026, 3, 2), QTime(8, 58, 50));
        L.OraRisposta = "02/03/2026 08:59:00";
        L.OraRispostaData = QDateTime(QDate(2026, 3, 2), QTime(8, 59, 0));
        L.OraFine = QDateTime(QDate(2026, 3, 2), QTime(9, 0, 5));
        L.RispostaMs = 10000;
        L.FineMs = 75000;
        L.Numero = "03355551234";
        L.NumeroLog = "03355551234";
        L.NomeLog = "ROSSI, MARIO";
        L.Manuale = true;
        L.Campagna = "CAMP1";
        L.IDPratica = 4711;
        return L;
    }
    DatiLinea& entrante(int n, bool risposta) {
        DatiLinea& L = uscente(n);
        L.Direzione = "Rx";
        L.Esito = risposta ? "Ok" : "non risposto";
        L.NumeroLog = "0612345678";
        L.NomeLog = "Bianchi";
        L.Manuale = false;
        L.Campagna = "";
        L.IDPratica = 0;
        return L;
    }

    TempProgramFolder tmp;
    FinestraFinta finestra;
    Pq71Finto pq71;
    ListaCoda coda;
    Saldo saldo{tmp.state(), coda};
    RegistroChiamate reg{
        tmp.state(),
        {&finestra, &pq71, &saldo, [] { return QStringLiteral("301"); }, [] { return 2; }}};
};

TEST_F(RegistroFixture, GoldenLinesOfBothLogsAndTheBudgetCharge) {
    uscente(1);
    reg.LogChiamate(0, "BYE");
    ASSERT_TRUE(reg.scaricaChiamate(2000));
    // The daily log and the budget are written on threads of their own.
    reg.logGiornaliero().scaricaInSospeso(2000);
    saldo.scaricaInSospeso(2000);
    const QByteArray riga1 =
        "02/03/2026 09:00:05,ROSSI  MARIO,3355551234,Ok-BYE,Tx,20260302085850,02/03/2026 08:58:50";
    EXPECT_EQ(tmp.read("chiamate.txt"), riga1 + "\r\n");
    EXPECT_EQ(tmp.read(kGiornaliero), riga1 + ",301,A12,Mario Rossi,1,CAMP1, 4711 \r\n");
    // 65 s of mobile at 0.15 a minute is 0.1625, cut to 0.16, plus 0.10 on answer.
    EXPECT_TRUE(tmp.read(kSaldivox).contains("Consumo=1,26"));
    EXPECT_EQ(tmp.state().Linee[1].Numero, "3355551234");
    EXPECT_TRUE(
        pq71.traccia.contains("AggiornaDB_PQ71_Stat_PC P=4711 ok D=00:01:05 N=3355551234 D=65"));

    // The second call goes on top; below it the previous file, byte for byte. Manager mode
    // writes the own extension; an unanswered incoming call counts as missed.
    tmp.state().UsaTelefonoInterno = false;
    tmp.state().UtenteAttuale = "";
    tmp.state().IdTileInterno = "7204";
    entrante(3, false);
    QSignalSpy perse(&reg, &RegistroChiamate::chiamataPersa);
    reg.LogChiamate(2, "");
    ASSERT_TRUE(reg.scaricaChiamate(2000));
    reg.logGiornaliero().scaricaInSospeso(2000);
    const QByteArray riga2 = "02/03/2026 09:00:05,Bianchi,0612345678,non risposto,Rx,"
                             "20260302085850,02/03/2026 08:58:50";
    EXPECT_EQ(tmp.read("chiamate.txt"), riga2 + "\r\n" + riga1 + "\r\n");
    EXPECT_TRUE(
        tmp.read(kGiornaliero).endsWith("\r\n" + riga2 + ",204,7204,Mario Rossi,0,, 0 \r\n"));
    EXPECT_EQ(tmp.state().ChiamatePerse, 1);
    ASSERT_EQ(perse.size(), 1);
    EXPECT_EQ(perse.at(0).at(0).toString(), "1 chiamate perse");
    EXPECT_TRUE(finestra.messaggi.contains("0|1 chiamate perse"));
    EXPECT_EQ(tmp.state().LineaCorrente, 3);
}

TEST_F(RegistroFixture, FieldsAreCleanedAndOneCallIsOneLine) {
    struct Case {
        const char* nome;
        const char* numero;
        const char* esito;
        const char* motivo;
        const char* campi; // name, number, outcome as written
    } cases[] = {
        {"Rossi, Mario", "0612", "Ok", "", "Rossi  Mario,0612,Ok"},
        {"sip:301@pbx/Ufficio", "301", "Ok", "", "Ufficio,301,Ok"},
        {"Ufficio/301@pbx", "301", "Ok", "", "301@pbx,301,Ok"},
        {"a/b", "301", "Ok", "", "a/b,301,Ok"},
        {"a@b", "301", "Ok", "", "a@b,301,Ok"},
        {"Evil\r\n01/01/2000 00:00:00,x", "06\n12", "non risposto", "CANC\rEL",
         "Evil  01/01/2000 00:00:00 x,06 12,non risposto-CANC EL"},
    };
    for (const Case& c : cases) {
        DatiLinea& L = entrante(1, true);
        L.NomeLog = c.nome;
        L.NumeroLog = c.numero;
        L.Esito = c.esito;
        const QString riga = reg.RigaChiamata(L, c.motivo);
        EXPECT_TRUE(riga.startsWith(QString("02/03/2026 09:00:05,") + c.campi + ",Rx,"))
            << riga.toStdString();
        EXPECT_FALSE(riga.contains('\r') || riga.contains('\n'));
    }
    DatiLinea& L = entrante(1, true);
    L.NumeroLog = "-NORMAL";
    reg.LogChiamate(0, "");
    ASSERT_TRUE(reg.scaricaChiamate(2000));
    EXPECT_TRUE(tmp.read("chiamate.txt").startsWith("02/03/2026 09:00:05,Bianchi,SCONOSCIUTO,Ok,"));
}

TEST_F(RegistroFixture, AnIncompleteRecordWritesNothingButRefreshesTheAgenda) {
    DatiLinea& L = entrante(1, false);
    L.DataOraInizio.clear();
    QSignalSpy agenda(&reg, &RegistroChiamate::chiamateAggiornate);
    reg.LogChiamate(-3, "x");
    EXPECT_EQ(tmp.state().LineaCorrente, 1);
    EXPECT_EQ(agenda.size(), 1);
    EXPECT_TRUE(tmp.read("chiamate.txt").isEmpty());
    EXPECT_TRUE(tmp.read(kGiornaliero).isEmpty());
    EXPECT_EQ(tmp.state().ChiamatePerse, 0);
    EXPECT_TRUE(tmp.read(kSaldivox).contains("Consumo=1\r\n"));
}

TEST_F(RegistroFixture, AHeldDailyLogWaitsOnATimerAndKeepsTheOrder) {
    reg.logGiornaliero().setPausaMs(5, 10);
    // The log folder exists once the first call was logged; another station holds the file.
    uscente(1);
    reg.LogChiamate(0, "");
    QTRY_COMPARE_WITH_TIMEOUT(reg.logGiornaliero().inSospeso(), 0u, 2000);
    const QString giornaliero = tmp.map(kGiornaliero);
    QLockFile altro(giornaliero + ".lock");
    ASSERT_TRUE(altro.tryLock(0));

    uscente(1).Campagna = "SECONDA";
    reg.LogChiamate(0, "");
    entrante(2, false).Campagna = "TERZA";
    reg.LogChiamate(1, "");
    EXPECT_EQ(reg.logGiornaliero().inSospeso(), 2u);
    // Everything else of the calls is done meanwhile.
    ASSERT_TRUE(reg.scaricaChiamate(2000));
    EXPECT_EQ(tmp.read("chiamate.txt").count("\r\n"), 3);
    EXPECT_EQ(tmp.state().ChiamatePerse, 1);
    QTest::qWait(40);
    EXPECT_EQ(tmp.read(kGiornaliero).count("\r\n"), 1);

    altro.unlock();
    QTRY_COMPARE_WITH_TIMEOUT(reg.logGiornaliero().inSospeso(), 0u, 2000);
    const QList<QByteArray> righe = tmp.read(kGiornaliero).split('\n');
    ASSERT_EQ(righe.size(), 4);
    EXPECT_TRUE(righe[1].contains(",SECONDA, 4711 \r"));
    EXPECT_TRUE(righe[2].contains(",TERZA, 0 \r"));
}

TEST_F(RegistroFixture, AnUnwritableDailyLogIsReportedAfterTheAttempts) {
    reg.logGiornaliero().setPausaMs(1, 2);
    // A folder where the file should be: it can never be opened for appending.
    QDir().mkpath(tmp.map(kGiornaliero));
    entrante(1, false);
    reg.LogChiamate(0, "");
    QTRY_COMPARE_WITH_TIMEOUT(reg.logGiornaliero().inSospeso(), 0u, 2000);
    EXPECT_TRUE(finestra.messaggi.filter(QRegularExpression("^2\\|LogG Err \\d+$")).size() == 1)
        << finestra.messaggi.join(" / ").toStdString();
    EXPECT_EQ(tmp.state().ChiamatePerse, 1);
}

// Run as a child process by the test below: appends its lines to the file it is given.
TEST(LogGiornalieroFiglio, Appende) {
    const QString percorso = qEnvironmentVariable("BREVOXTEL_FIGLIO_LOG");
    if (percorso.isEmpty())
        GTEST_SKIP() << "only as a child process";
    const QString id = qEnvironmentVariable("BREVOXTEL_FIGLIO_ID");
    LogGiornaliero log;
    log.setPausaMs(0, 3);
    const QByteArray riempitivo(300, id.at(0).toLatin1());
    for (int i = 0; i < 300; ++i) {
        log.appendi(percorso,
                    id.toLatin1() + ',' + QByteArray::number(i) + ',' + riempitivo + "\r\n");
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE_WITH_TIMEOUT(log.inSospeso(), 0u, 20000);
}

TEST(LogGiornaliero, TwoProcessesAppendingAtOnceLoseAndInterleaveNothing) {
    TempProgramFolder tmp;
    const QString percorso = tmp.map("Call_260302.txt");
    QList<QProcess*> figli;
    for (const char* id : {"A", "B"}) {
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("BREVOXTEL_FIGLIO_LOG", percorso);
        env.insert("BREVOXTEL_FIGLIO_ID", id);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(),
                 {"--gtest_filter=LogGiornalieroFiglio.Appende"});
        figli << p;
    }
    for (QProcess* p : figli) {
        EXPECT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardOutput().toStdString();
        delete p;
    }
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray tutto = f.readAll();
    ASSERT_TRUE(tutto.endsWith("\r\n"));
    const QList<QByteArray> righe = tutto.left(tutto.size() - 2).split('\n');
    ASSERT_EQ(righe.size(), 600);
    const QRegularExpression forma("^([AB]),(\\d+),(A{300}|B{300})\\r?$");
    QHash<QString, int> prossimo;
    for (const QByteArray& r : righe) {
        const auto m = forma.match(QString::fromLatin1(r));
        ASSERT_TRUE(m.hasMatch()) << r.left(80).toStdString();
        ASSERT_EQ(m.captured(3).at(0), m.captured(1).at(0));
        EXPECT_EQ(m.captured(2).toInt(), prossimo[m.captured(1)]++);
    }
    EXPECT_EQ(prossimo["A"], 300);
    EXPECT_EQ(prossimo["B"], 300);
}

class DbRegistroChiamate : public RegistroFixture {
protected:
    void SetUp() override {
        RegistroFixture::SetUp();
        ASSERT_TRUE(db.ok()) << db.errore().toStdString();
        db.configura(tmp);
        const QString ins =
            "INSERT INTO \"Stat_PC\" (\"contatore\", \"Data\", \"Flag1\", \"Flag2\", "
            "\"Durata\", \"costo\", \"Interno\") VALUES (?,?,?,?,?,?,?)";
        const QDate oggi(2026, 3, 2);
        const QVariant nul;
        auto riga = [&](int id, QDate d, const char* f1, QVariant f2) {
            return db.exec(ins, {id, QDateTime(d, QTime(8, 0)), f1, f2, nul, nul, nul});
        };
        ASSERT_TRUE(riga(4711, oggi, "T", nul));             // the row the call fills
        ASSERT_TRUE(riga(4711, oggi.addDays(-1), "T", nul)); // yesterday's
        ASSERT_TRUE(riga(4711, oggi, "F", nul));             // not a phone row
        ASSERT_TRUE(riga(4711, oggi, "T", "-"));             // already filled
        ASSERT_TRUE(riga(4712, oggi, "T", nul));             // another case
    }
    QList<QVariantList> righe() {
        return db.righe("SELECT \"contatore\", \"Flag1\", \"Flag2\", \"Durata\", \"costo\", "
                        "\"Interno\" FROM \"Stat_PC\" ORDER BY \"contatore\", \"Data\", \"Flag1\", "
                        "\"Flag2\"");
    }
    static QString testo(const QVariantList& r) {
        QStringList out;
        for (int i = 0; i < r.size(); ++i) {
            if (!r[i].isValid())
                out << "NULL";
            else if (i == 4)
                out << Currency::leadingValue(r[i].toString())->toText('.');
            else
                out << r[i].toString();
        }
        return out.join('|');
    }

    TestDatabase db{tmp.root()};
};

TEST_F(DbRegistroChiamate, TheFirstOutgoingCallOfTheDayFillsTheCaseRow) {
    uscente(1);
    reg.LogChiamate(0, "");
    EXPECT_TRUE(pq71.traccia.contains("AGG_DB  K=1 D= 65 C=0,26 E= +"))
        << pq71.traccia.join(" / ").toStdString();
    QStringList atteso = {"4711|F|NULL|NULL|NULL|NULL", "4711|T|+|65|0.26|204",
                          "4711|T|-|NULL|NULL|NULL", "4711|T|NULL|NULL|NULL|NULL",
                          "4712|T|NULL|NULL|NULL|NULL"};
    QStringList trovate;
    for (const QVariantList& r : righe())
        trovate << testo(r);
    trovate.sort();
    atteso.sort();
    EXPECT_EQ(trovate, atteso);

    // A later call on the case finds its row filled; an unanswered call to an extension on
    // another case writes "-", 0 and 0 and charges nothing.
    uscente(1);
    reg.LogChiamate(0, "");
    EXPECT_TRUE(pq71.traccia.contains("AGG_DB  K=0 D= 65 C=0,26 E= +"));
    DatiLinea& L = uscente(2);
    L.Esito = "non risposto";
    L.Numero = "301";
    L.IDPratica = 4712;
    reg.LogChiamate(1, "");
    EXPECT_TRUE(pq71.traccia.contains("AGG_DB  K=1 D= 0 C=0 E= -"));
    EXPECT_EQ(testo(righe().last()), "4712|T|-|0|0|204");
    saldo.scaricaInSospeso(2000);
    EXPECT_TRUE(tmp.read(kSaldivox).contains("Consumo=1,52"));
}

TEST_F(DbRegistroChiamate, ACallWithoutCaseIsChargedButWritesNoRow) {
    uscente(1).IDPratica = 0;
    reg.LogChiamate(0, "");
    for (const QString& t : pq71.traccia)
        EXPECT_FALSE(t.startsWith("AGG_DB")) << t.toStdString();
    saldo.scaricaInSospeso(2000);
    EXPECT_TRUE(tmp.read(kSaldivox).contains("Consumo=1,26"));
    int vuote = 0;
    for (const QVariantList& r : righe())
        vuote += r[3].isValid() ? 0 : 1;
    EXPECT_EQ(vuote, 5); // no row got a duration
}

} // namespace

// chiamate.txt is written on the writer's thread: giving a line never waits, even while another
// process holds the file; the lines then wait, in order, and are all written once it is free.
TEST(ScrittoreChiamate, HeldFileNeverBlocksAndKeepsTheOrder) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("chiamate.txt"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("vecchia\r\n");
    }
    auto scrittore = std::make_unique<ScrittoreChiamate>();
    scrittore->setIntervalloRiprova(10);
    QLockFile altro(file + QStringLiteral(".lock"));
    ASSERT_TRUE(altro.tryLock(0));
    // Queued while the file is locked, from this thread: a writer that waited for the lock
    // here would never come back (the lock is released below).
    for (int i = 1; i <= 50; ++i)
        scrittore->accoda(file, "riga " + QByteArray::number(i) + "\r\n");
    EXPECT_FALSE(scrittore->scarica(100));
    EXPECT_TRUE(scrittore->inSospeso());
    altro.unlock();
    ASSERT_TRUE(scrittore->scarica(5000));
    QByteArray atteso;
    for (int i = 50; i >= 1; --i)
        atteso += "riga " + QByteArray::number(i) + "\r\n";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), atteso + "vecchia\r\n");
    f.close();

    // Lines still waiting when the writer goes are written by its destructor.
    ASSERT_TRUE(altro.tryLock(0));
    scrittore->accoda(file, "ultima\r\n");
    QTimer::singleShot(150, [&altro] { altro.unlock(); });
    QTest::qWait(200);
    scrittore.reset();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("ultima\r\nriga 50\r\n"));
}
