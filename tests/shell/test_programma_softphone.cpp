// The program in softphone mode on the scripted voice engine (a test-only build of the
// program): it registers, dials what PQ71 asks and reports the call to PQ71.
#include "ProgrammaDiProva.h"
#include "support/PortaUdp.h"
#include "support/Pq71Listener.h"
#include "support/ScriptedAmiServer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace {

bool scrivi(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool attendi(const std::function<bool()>& fatto, QProcess& p, int ms) {
    for (int i = 0; i < ms / 50; ++i) {
        if (fatto())
            return true;
        p.waitForFinished(50);
    }
    return fatto();
}

} // namespace

TEST(ProgrammaSoftphone, RegistersDialsForPq71AndReportsTheCall) {
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    ASSERT_TRUE(scriviProfiloCompleto(home));
    ASSERT_TRUE(scrivi(home + "/Asterisk.ini",
                       "[Asterisk]\r\nUsaTelefonoInterno=1\r\nUsaActiveX=1\r\nUsaDLL=0\r\n"));
    ASSERT_TRUE(scrivi(home + "/profilo.ini", "201\r\nsegreta\r\n\r\n127.0.0.1\r\n201\r\n"
                                              "Operatore\r\nGSM\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"));

    Pq71Listener pq71(QHostAddress::LocalHost);
    const quint16 porta = portaLibera();
    QProcess p;
    avviaProgramma(p, home, dir.path(), pq71.port(), porta, QStringLiteral(BREVOXTEL_VOCE_EXE));
    ASSERT_TRUE(p.waitForStarted(5000));
    ASSERT_TRUE(attendi([&] { return portaUdpInAscolto(porta); }, p, 10000));

    // The registration was asked for at start-up and logged without the password.
    QFile log(home + "/REGISTER.LOG");
    ASSERT_TRUE(attendi([&] { return log.exists(); }, p, 5000));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray righe = log.readAll();
    EXPECT_TRUE(righe.contains(" Registro interno 201 Motivo = Ingresso programma\r\n"));
    EXPECT_FALSE(righe.contains("segreta"));

    pq71.settle(200);
    const qsizetype prima = pq71.dati().size();
    Pq71Listener::send("DIAL:0612345678\r\n", QHostAddress::LocalHost, QHostAddress::LocalHost,
                       porta);
    auto stat = [&] {
        QList<QByteArray> out;
        for (qsizetype i = prima; i < pq71.dati().size(); ++i)
            if (pq71.dati().at(i).startsWith("STAT:"))
                out.append(pq71.dati().at(i));
        return out;
    };
    ASSERT_TRUE(attendi(
        [&] {
            pq71.settle(10);
            return stat().size() >= 2;
        },
        p, 10000))
        << stat().size();
    EXPECT_EQ(stat().at(0), QByteArray("STAT:32|ring-back \r\n"));
    EXPECT_EQ(stat().at(1), QByteArray("STAT:256|connesso\r\n"));

    Pq71Listener::send("HANG:\r\n", QHostAddress::LocalHost, QHostAddress::LocalHost, porta);
    ASSERT_TRUE(attendi(
        [&] {
            pq71.settle(10);
            return stat().size() >= 3;
        },
        p, 10000));
    EXPECT_EQ(stat().at(2), QByteArray("STAT:1|in attesa\r\n"));

    Pq71Listener::send("QUIT:\r\n", QHostAddress::LocalHost, QHostAddress::LocalHost, porta);
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    // The call log holds the call.
    QFile chiamate(home + "/chiamate.txt");
    ASSERT_TRUE(chiamate.open(QIODevice::ReadOnly));
    EXPECT_TRUE(chiamate.readAll().contains("0612345678"));
}

namespace {

// The program in softphone mode on the scripted engine, with a manager server that records
// what reaches it, PQ71's listener, and another station of the site listening for the
// broadcasts. That station sits on the IPv6 loopback address at the command port: the
// program's own command socket then binds the IPv4 addresses only and the broadcasts, sent to
// "::1", reach the station and not the program.
class Softphone : public ::testing::Test {
protected:
    static constexpr const char* kPassword = "Segreta!Iax";
    QTemporaryDir dir;
    QString home = dir.filePath(QStringLiteral("home"));
    ScriptedAmiServer ami;
    Pq71Listener pq71{QHostAddress::LocalHost};
    QUdpSocket stazione;
    quint16 porta = 0;
    QProcess p;
    QByteArray uscita;
    QList<QByteArray> broadcast;
    // The operator's call budget is spent from the start.
    bool budgetEsaurito = false;
    // The engine DLL's personality instead of the IAX2 control's.
    bool dll = false;

    void SetUp() override {
        QDir().mkpath(home);
        if (budgetEsaurito) {
            ASSERT_TRUE(QDir().mkpath(home + "/drives/z/work/pq71/dati"));
            ASSERT_TRUE(scrivi(home + "/drives/z/work/pq71/dati/Saldivox.ini",
                               "[A12]\r\nLimite=10\r\nConsumo=10\r\n"));
        }
        ASSERT_TRUE(ami.avvia());
        ASSERT_TRUE(scriviProfiloCompleto(home, ami.porta()));
        ASSERT_TRUE(
            scrivi(home + "/Asterisk.ini",
                   QByteArray("[Asterisk]\r\nUsaTelefonoInterno=1\r\n") +
                       (dll ? "UsaActiveX=0\r\nUsaDLL=1\r\n" : "UsaActiveX=1\r\nUsaDLL=0\r\n") +
                       "PrefissoFissi=0\r\n[datiserver]\r\nBroadcastUDP=::1\r\n"));
        ASSERT_TRUE(scrivi(home + "/profilo.ini", QByteArray("201\r\n") + kPassword +
                                                      "\r\n\r\n127.0.0.1\r\n201\r\nOperatore\r\n"
                                                      "GSM\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"));
        for (int i = 0; i < 20 && porta == 0; ++i) {
            const quint16 libera = portaLibera();
            if (stazione.bind(QHostAddress(QStringLiteral("::1")), libera))
                porta = libera;
        }
        if (porta == 0)
            GTEST_SKIP() << "no IPv6 loopback address to stand for another station";
        avviaProgramma(p, home, dir.path(), pq71.port(), porta, QStringLiteral(BREVOXTEL_VOCE_EXE),
                       QProcess::MergedChannels);
        ASSERT_TRUE(p.waitForStarted(5000));
        // Up once it announced the operator's presence and registered.
        ASSERT_TRUE(attendiEventi([&] { return presenze(QStringLiteral("login")) > 0; }, 15000))
            << uscita.constData();
        // The IAX2 control's registration leaves its line in REGISTER.LOG; the DLL's does not.
        if (!dll) {
            ASSERT_TRUE(attendiEventi([&] { return QFile::exists(home + "/REGISTER.LOG"); }, 5000));
        }
        ASSERT_TRUE(attendiEventi([&] { return portaIPv4InAscolto(); }, 10000));
    }

    // The program's command socket is up (on the IPv4 addresses).
    bool portaIPv4InAscolto() const {
        QFile f(QStringLiteral("/proc/net/udp"));
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QByteArray cerca =
            ':' + QByteArray::number(porta, 16).toUpper().rightJustified(4, '0');
        for (const QByteArray& riga : f.readAll().split('\n')) {
            const QList<QByteArray> campi = riga.simplified().split(' ');
            if (campi.size() > 2 && campi[1].endsWith(cerca))
                return true;
        }
        return false;
    }

    void TearDown() override {
        if (p.state() == QProcess::NotRunning)
            return;
        Pq71Listener::send("QUIT:\r\n", QHostAddress::LocalHost, QHostAddress::LocalHost, porta);
        if (!p.waitForFinished(10000))
            p.kill();
    }

    // Reads what arrived: the program's output and the station's datagrams.
    void leggi() {
        uscita += p.readAll();
        while (stazione.hasPendingDatagrams()) {
            QByteArray d(static_cast<int>(stazione.pendingDatagramSize()), '\0');
            stazione.readDatagram(d.data(), d.size());
            broadcast.append(d);
        }
    }
    // The presence lines of the own extension whose action starts with `azione`.
    int presenze(const QString& azione) {
        leggi();
        int n = 0;
        for (const QByteArray& b : broadcast) {
            const QList<QByteArray> campi = b.split('|');
            if (b.startsWith("MESS:vers|201|") && campi.size() > 4 &&
                campi[3].startsWith(azione.toLatin1()))
                ++n;
        }
        return n;
    }
    QList<QByteArray> stat(qsizetype da) {
        QList<QByteArray> out;
        for (qsizetype i = da; i < pq71.dati().size(); ++i)
            if (pq71.dati().at(i).startsWith("STAT:"))
                out.append(pq71.dati().at(i));
        return out;
    }
    void dial(const QByteArray& numero) {
        Pq71Listener::send("DIAL:" + numero + "\r\n", QHostAddress::LocalHost,
                           QHostAddress::LocalHost, porta);
    }
    void hang() {
        Pq71Listener::send("HANG:\r\n", QHostAddress::LocalHost, QHostAddress::LocalHost, porta);
    }
    // The operator at the phone window (see tests/programma/main_voce.cpp).
    bool operatore(const QByteArray& righe) { return scrivi(home + "/operatore.txt", righe); }

    // Nothing the program wrote, sent or printed holds the IAX password: broadcasts, notices,
    // output, files of the program folder (the profile itself aside).
    void senzaPassword() {
        leggi();
        for (const QByteArray& b : broadcast)
            EXPECT_FALSE(b.contains(kPassword)) << b.constData();
        for (const QByteArray& d : pq71.dati())
            EXPECT_FALSE(d.contains(kPassword)) << d.constData();
        EXPECT_FALSE(uscita.contains(kPassword));
        QDirIterator it(home, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            if (QFileInfo(f).fileName() == QLatin1String("profilo.ini"))
                continue;
            QFile file(f);
            if (!file.open(QIODevice::ReadOnly))
                continue; // a lock file
            EXPECT_FALSE(file.readAll().contains(kPassword)) << f.toStdString();
        }
    }
    bool senzaOriginate() const {
        for (const QByteArray& a : ami.azioni)
            if (a.toLower().contains("action: originate"))
                return false;
        return true;
    }
};

TEST_F(Softphone, DialAndHangFromPq71GoThroughTheKeypad) {
    // "DIAL:": the number through the dial rules, announced, dialled on the engine.
    const qsizetype prima = pq71.dati().size();
    dial("0612345678");
    ASSERT_TRUE(attendiEventi([&] { return stat(prima).size() >= 2; }, 10000)) << uscita.data();
    EXPECT_EQ(stat(prima).at(0), QByteArray("STAT:32|ring-back \r\n"));
    EXPECT_EQ(stat(prima).at(1), QByteArray("STAT:256|connesso\r\n"));
    // Announced by the dial key and again as the outgoing call starts, with the number dialled.
    ASSERT_TRUE(attendiEventi([&] { return presenze(QStringLiteral("dial ")) > 0; }, 5000));
    EXPECT_GE(presenze(QStringLiteral("dial 00612345678")), 1);
    EXPECT_EQ(presenze(QStringLiteral("dial 00612345678")), presenze(QStringLiteral("dial ")));

    // "HANG:": announced, the line back to idle.
    hang();
    ASSERT_TRUE(attendiEventi([&] { return stat(prima).size() >= 3; }, 10000));
    EXPECT_EQ(stat(prima).at(2), QByteArray("STAT:1|in attesa\r\n"));
    EXPECT_TRUE(attendiEventi([&] { return presenze(QStringLiteral("hangup")) == 1; }, 5000));

    // Softphone mode never asks the manager to originate a call.
    EXPECT_TRUE(senzaOriginate());
    senzaPassword();
}

class SoftphoneSenzaBudget : public Softphone {
protected:
    SoftphoneSenzaBudget() { budgetEsaurito = true; }
};

TEST_F(SoftphoneSenzaBudget, ExternalNumbersStopBeforeTheAnnouncementExtensionsGo) {
    const qsizetype prima = pq71.dati().size();
    dial("0698765432");
    dial("202");
    ASSERT_TRUE(attendiEventi([&] { return presenze(QStringLiteral("dial 202")) > 0; }, 10000))
        << uscita.constData();
    ASSERT_TRUE(attendiEventi([&] { return stat(prima).size() >= 2; }, 10000));
    EXPECT_EQ(stat(prima).at(0), QByteArray("STAT:32|ring-back \r\n"));
    EXPECT_EQ(stat(prima).at(1), QByteArray("STAT:256|connesso\r\n"));
    hang();
    ASSERT_TRUE(attendiEventi([&] { return presenze(QStringLiteral("hangup")) == 1; }, 5000));
    // (The notice to PQ71 and the presence line travel on sockets of their own.)
    ASSERT_TRUE(attendiEventi([&] { return stat(prima).size() >= 3; }, 5000));
    pq71.settle(100);
    EXPECT_EQ(stat(prima).size(), 3);
    // The external number was never announced nor dialled.
    EXPECT_EQ(presenze(QStringLiteral("dial ")), presenze(QStringLiteral("dial 202")));
    QFile chiamate(home + "/chiamate.txt");
    if (chiamate.open(QIODevice::ReadOnly)) { // written on a thread of its own
        EXPECT_FALSE(chiamate.readAll().contains("698765432"));
    }
    EXPECT_TRUE(senzaOriginate());
    senzaPassword();
}

class SoftphoneDll : public Softphone {
protected:
    SoftphoneDll() { dll = true; }
};

// The engine DLL's personality: 600 answers at once (placed, then answered, never ringing).
// That call and the next, which rings, are each written once to both call logs.
TEST_F(SoftphoneDll, ACallAnsweredAtOnceIsLoggedLikeTheNext) {
    const qsizetype prima = pq71.dati().size();
    for (const QByteArray& numero : {QByteArray("600"), QByteArray("202")}) {
        SCOPED_TRACE(numero.constData());
        const int liberate = stat(prima).size();
        dial(numero);
        ASSERT_TRUE(attendiEventi([&] { return presenze("dial " + numero) >= 2; }, 10000))
            << uscita.constData();
        ASSERT_TRUE(attendiEventi([&] { return presenze("talk (out) ") > 0; }, 5000));
        hang();
        // The freed line's notice is the only one the DLL's personality sends.
        ASSERT_TRUE(attendiEventi([&] { return stat(prima).size() == liberate + 1; }, 10000));
        EXPECT_EQ(stat(prima).last(), QByteArray("STAT:1|in attesa\r\n"));
        broadcast.clear();
    }
    Pq71Listener::send("QUIT:\r\n", QHostAddress::LocalHost, QHostAddress::LocalHost, porta);
    ASSERT_TRUE(p.waitForFinished(10000));

    auto righe = [](const QString& file) {
        QFile f(file);
        QList<QByteArray> out;
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& r : f.readAll().split('\n'))
                if (!r.trimmed().isEmpty())
                    out.append(r.split(',').value(2) + ' ' + r.split(',').value(3) + ' ' +
                               r.split(',').value(4));
        return out;
    };
    EXPECT_EQ(righe(home + "/chiamate.txt"), (QList<QByteArray>{"202 Ok Tx", "600 Ok Tx"}));
    const QDir log(home + "/drives/z/work/pq71/dati/log");
    const QStringList giornalieri = log.entryList({QStringLiteral("Call_*.txt")}, QDir::Files);
    ASSERT_EQ(giornalieri.size(), 1);
    EXPECT_EQ(righe(log.filePath(giornalieri.first())),
              (QList<QByteArray>{"600 Ok Tx", "202 Ok Tx"}));
}

TEST_F(Softphone, CallDrivenFromTheKeyboard) {
    const qsizetype prima = pq71.dati().size();
    // Digits and Enter at the phone window dial; the engine rings back and answers.
    ASSERT_TRUE(operatore("tasti 0612345678\\r\n"));
    ASSERT_TRUE(attendiEventi([&] { return stat(prima).size() >= 2; }, 10000)) << uscita.data();
    EXPECT_EQ(stat(prima).at(0), QByteArray("STAT:32|ring-back \r\n"));
    EXPECT_EQ(stat(prima).at(1), QByteArray("STAT:256|connesso\r\n"));
    EXPECT_GE(presenze(QStringLiteral("dial 00612345678")), 1);
    // Esc on a connected call only empties the display; the hang-up key ends the call.
    ASSERT_TRUE(operatore("tasti \\e\nclic 12\n"));
    ASSERT_TRUE(attendiEventi([&] { return stat(prima).size() >= 3; }, 10000));
    EXPECT_EQ(stat(prima).at(2), QByteArray("STAT:1|in attesa\r\n"));
    EXPECT_TRUE(attendiEventi([&] { return presenze(QStringLiteral("hangup")) == 1; }, 5000));
    EXPECT_EQ(stat(prima).size(), 3);

    // A word typed into the display: "whoi" tells PQ71 who the operator is.
    ASSERT_TRUE(operatore("tasti \\e\ntasti whoi\n"));
    EXPECT_TRUE(
        attendiEventi([&] { return pq71.dati().contains("WHOI:Operatore Uno\r\n"); }, 5000));
    EXPECT_TRUE(senzaOriginate());
    senzaPassword();
}

TEST_F(Softphone, PopupMenuOfTheMenuKeyChoosesTheSkinAndEndsTheProgram) {
    const QString pref = home + "/skinpref.ini";
    auto contenuto = [&] {
        QFile f(pref);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("-");
    };
    // A skin of the "skins" folder: written as the preference and loaded at once.
    ASSERT_TRUE(operatore("clic cmd_popupmenu\nvoce Orvalis\n"));
    ASSERT_TRUE(attendiEventi([&] { return contenuto() == "Orvalis\r\n"; }, 5000))
        << contenuto().constData();
    // "Default": no preference any more.
    ASSERT_TRUE(operatore("clic cmd_popupmenu\nvoce Default\n"));
    ASSERT_TRUE(attendiEventi([&] { return contenuto() == "\r\n"; }, 5000))
        << contenuto().constData();
    // "Termina" ends the program as its main window's exit does.
    ASSERT_TRUE(operatore("clic cmd_popupmenu\nvoce Termina\n"));
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    // The phone window's position is kept for the next start.
    QFile pref2(home + "/pref_locali.ini");
    ASSERT_TRUE(pref2.open(QIODevice::ReadOnly));
    const QByteArray locali = pref2.readAll();
    EXPECT_TRUE(locali.contains("[posizione]")) << locali.constData();
    EXPECT_TRUE(locali.contains("top=")) << locali.constData();
    EXPECT_TRUE(locali.contains("left=")) << locali.constData();
    senzaPassword();
}

} // namespace
