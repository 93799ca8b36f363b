// The program itself in manager mode, started by PQ71 against a scripted PBX: PQ71's "DIAL:"
// becomes an Originate on the manager link, the PBX's events reach PQ71 as "STAT:" notices, and
// at "QUIT:" the call is in both call logs and the operator's CT_Monitor row shows the logout.
#include "ProgrammaDiProva.h"
#include "ami/CopioniAmi.h"
#include "support/PortaUdp.h"
#include "support/Pq71Listener.h"
#include "support/ScriptedAmiServer.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace CopioniAmi;

// Pumps events (the scripted PBX lives on this thread) until `fatto` or `ms` passed.
bool attendi(const std::function<bool()>& fatto, int ms = 10000) {
    return attendiEventi(fatto, ms, 10);
}

// The program takes commands once its command port is bound (the last start-up step).
bool portaOccupata(quint16 porta) {
    return portaUdpInAscolto(porta);
}

QByteArray leggi(const QString& percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ProgrammaManager, DialFromPq71PlacedFollowedLoggedAndLoggedOut) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    TestDatabase db(home);
    ASSERT_TRUE(db.ok()) << db.errore().toStdString();

    // Today's telephone row of case 4711, which the outgoing call on the case fills.
    ASSERT_TRUE(db.exec(R"(INSERT INTO "Stat_PC" ("contatore", "Data", "Flag1") VALUES (?,?,?))",
                        {4711, QDateTime(QDate::currentDate(), QTime(0, 0, 1)), "T"}));

    ScriptedAmiServer pbx;
    ASSERT_TRUE(pbx.avvia());
    // The desk phone rings for the Originate, the operator picks up, the far end rings.
    pbx.risposte["originate"] =
        QByteArray("Response: Success\r\nActionID: SIP/201-0\r\n"
                   "Message: Originate successfully queued\r\n\r\n") +
        newchannel("SIP/201-0a1b", "Down", "1.1") +
        newstate("SIP/201-0a1b", "Ringing", "201", "1.1") +
        newstate("SIP/201-0a1b", "Up", "201", "1.1") + newchannel("SIP/trunk-0c0d", "Down", "1.2") +
        dial("SIP/201-0a1b", "SIP/trunk-0c0d", "201", "Operatore", "1.1", "1.2") +
        newstate("SIP/trunk-0c0d", "Ringing", "0612345678", "1.2");

    // The operator profile points at the scripted PBX; the settings file turns the manager
    // link on at start-up and names the database.
    ASSERT_TRUE(scriviProfiloCompleto(home, pbx.porta()));
    QFile ini(home + QStringLiteral("/Asterisk.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Asterisk]\r\nConnettiMonitorAsterisk=1\r\nUsaTelefonoInterno=0\r\n"
              "[datiserver]\r\nconnstring=" +
              db.connstring().toLatin1() + "\r\n");
    ini.close();
    // The shared call-log folder of the centre.
    const QString cartellaLog = home + QStringLiteral("/drives/z/work/pq71/dati/log");
    ASSERT_TRUE(QDir().mkpath(cartellaLog));

    Pq71Listener pq71(QHostAddress::LocalHost);
    const quint16 porta = portaLibera();
    QProcess p;
    avviaProgramma(p, home, dir.path(), pq71.port(), porta);
    ASSERT_TRUE(p.waitForStarted(5000));
    auto termina = qScopeGuard([&] {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    });

    // Logged in to the PBX, then listening for commands.
    ASSERT_TRUE(attendi([&] {
        return !pbx.azioni.isEmpty() && pbx.azioni.first().toLower().startsWith("action: login");
    })) << "no login on the manager link";
    ASSERT_TRUE(attendi([&] { return portaOccupata(porta); })) << "command port not bound";
    pq71.settle(100);
    pq71.clear();

    const qsizetype azioniPrima = pbx.azioni.size();
    ASSERT_TRUE(Pq71Listener::send("DIAL:0612345678|CAMP7|4711\r\n", QHostAddress::LocalHost,
                                   QHostAddress::LocalHost, porta));
    ASSERT_TRUE(attendi([&] {
        for (qsizetype i = azioniPrima; i < pbx.azioni.size(); ++i)
            if (pbx.azioni[i].startsWith("Action: Originate"))
                return true;
        return false;
    })) << "no Originate";
    QByteArray originate;
    for (const QByteArray& a : pbx.azioni)
        if (a.startsWith("Action: Originate"))
            originate = a;
    EXPECT_TRUE(originate.contains("\r\nChannel: SIP/201\r\n")) << originate.toStdString();
    EXPECT_TRUE(originate.contains("\r\nContext: from-internal\r\n")) << originate.toStdString();
    EXPECT_TRUE(originate.contains("\r\nExten: 0612345678\r\n")) << originate.toStdString();
    ASSERT_TRUE(pq71.waitFor(1, 10000));
    EXPECT_EQ(pq71.dati().first(), QByteArray("STAT:32|ring-back \r\n"));

    // The far end answers, then both channels hang up.
    pbx.invia(newstate("SIP/trunk-0c0d", "Up", "0612345678", "1.2") +
              link("Link", "SIP/201-0a1b", "SIP/trunk-0c0d", "1.1", "1.2"));
    ASSERT_TRUE(pq71.waitFor(2, 10000));
    EXPECT_EQ(pq71.dati().at(1), QByteArray("STAT:256|connesso\r\n"));
    pbx.invia(hangup("SIP/trunk-0c0d", "1.2", "16", "Normal Clearing") +
              hangup("SIP/201-0a1b", "1.1", "16", "Normal Clearing"));
    ASSERT_TRUE(pq71.waitFor(3, 10000));
    EXPECT_EQ(pq71.dati().at(2), QByteArray("STAT:1|in attesa\r\n"));

    // PQ71 closes the program.
    ASSERT_TRUE(
        Pq71Listener::send("QUIT:\r\n", QHostAddress::LocalHost, QHostAddress::LocalHost, porta));
    ASSERT_TRUE(attendi([&] { return p.state() == QProcess::NotRunning; }));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    pq71.settle(100);
    ASSERT_EQ(pq71.dati().size(), 4) << "one notice per state change, then the logout";
    EXPECT_EQ(pq71.dati().back(), QByteArray("STAT:-1|LOGOUT\r\n"));

    // Both call logs hold the call: the station's recent calls and the centre's daily log.
    const QByteArray chiamate = leggi(home + QStringLiteral("/chiamate.txt"));
    EXPECT_TRUE(chiamate.contains(",0612345678,")) << chiamate.toStdString();
    EXPECT_TRUE(chiamate.contains(",Tx,")) << chiamate.toStdString();
    const QStringList giornalieri =
        QDir(cartellaLog).entryList({QStringLiteral("Call_*.txt")}, QDir::Files);
    ASSERT_EQ(giornalieri.size(), 1);
    const QByteArray giornaliero = leggi(cartellaLog + QLatin1Char('/') + giornalieri.first());
    EXPECT_EQ(giornaliero.count("\r\n"), 1) << giornaliero.toStdString();
    EXPECT_TRUE(giornaliero.contains("0612345678")) << giornaliero.toStdString();
    EXPECT_TRUE(giornaliero.contains(",CAMP7,")) << giornaliero.toStdString();

    const auto stat = db.righe(R"(SELECT "Flag2", "Interno" FROM "Stat_PC")");
    ASSERT_EQ(stat.size(), 1);
    EXPECT_EQ(stat[0], (QVariantList{"+", "201"}));

    // The operator's row, written on the program's own writer thread, shows the logout.
    const auto righe =
        db.righe(R"(SELECT "Interno", "ID_Agent", "statoLinea", "statoACD" FROM "CT_Monitor")");
    ASSERT_EQ(righe.size(), 1);
    EXPECT_EQ(righe[0], (QVariantList{"201", "A12", "OFF", "OFF"}));
}

} // namespace
