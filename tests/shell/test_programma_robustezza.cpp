// The program itself in manager mode, started by PQ71, against hostile or slow peers: a PBX that
// accepts the connection and never answers, another host flooding the command port, and caller
// ids that look like the dial field's hidden words.
#include "ProgrammaDiProva.h"
#include "ami/CopioniAmi.h"
#include "support/PortaUdp.h"
#include "support/Pq71Listener.h"
#include "support/ScriptedAmiServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace CopioniAmi;

// Pumps events (the scripted PBX and PQ71's listener live on this thread) in steps of 1 ms
// until `fatto` or `ms` passed.
bool attendi(const std::function<bool()>& fatto, int ms = 10000) {
    return attendiEventi(fatto, ms, 1);
}

void pompa(int ms) {
    attendi([] { return false; }, ms);
}

// Resident memory of a process, in KiB.
qint64 memoriaKiB(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& riga : f.readAll().split('\n'))
        if (riga.startsWith("VmRSS:"))
            return riga.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Datagrams the kernel dropped at a full receive buffer of the UDP socket on `porta`.
qint64 scartatiDalKernel(quint16 porta) {
    qint64 n = 0;
    for (const char* tabella : {"/proc/net/udp", "/proc/net/udp6"}) {
        QFile f(QString::fromLatin1(tabella));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray chiave =
            ':' + QByteArray::number(porta, 16).toUpper().rightJustified(4, '0');
        for (const QByteArray& riga : f.readAll().split('\n')) {
            const QList<QByteArray> c = riga.simplified().split(' ');
            if (c.size() > 12 && c[1].endsWith(chiave))
                n += c.last().toLongLong();
        }
    }
    return n;
}

bool inviaDaLocale(const QByteArray& dati, quint16 porta) {
    return Pq71Listener::send(dati, QHostAddress::LocalHost, QHostAddress::LocalHost, porta);
}

// The program on a temporary folder, its manager link on the scripted PBX (turned on at
// start-up), no database, PQ71 listening.
struct Programma {
    QTemporaryDir dir;
    QString home;
    ScriptedAmiServer pbx;
    Pq71Listener pq71{QHostAddress::LocalHost};
    quint16 porta = portaLibera();
    QProcess p;

    bool prepara() {
        home = dir.filePath(QStringLiteral("home"));
        if (!dir.isValid() || !QDir().mkpath(home) || !pbx.avvia() ||
            !scriviProfiloCompleto(home, pbx.porta()))
            return false;
        QFile ini(home + QStringLiteral("/Asterisk.ini"));
        if (!ini.open(QIODevice::WriteOnly))
            return false;
        ini.write("[Asterisk]\r\nConnettiMonitorAsterisk=1\r\nUsaTelefonoInterno=0\r\n"
                  "[datiserver]\r\nconnstring=\r\n");
        return true;
    }
    bool avvia() {
        avviaProgramma(p, home, dir.path(), pq71.port(), porta);
        return p.waitForStarted(5000);
    }
    ~Programma() {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
    // Notices to PQ71 received from index `da` on.
    QList<QByteArray> avvisiDa(qsizetype da) const {
        const QList<QByteArray> tutti = pq71.dati();
        return tutti.mid(da);
    }
    qsizetype azioni(const char* inizio) const {
        qsizetype n = 0;
        for (const QByteArray& a : pbx.azioni)
            if (a.startsWith(inizio))
                ++n;
        return n;
    }
    // Sends "USER:" from this workstation and returns how long the notice it answers with
    // took to reach PQ71, or -1.
    qint64 msPerUser(const QByteArray& user = "USER:A12|Operatore Uno\r\n", int ms = 2000) {
        const qsizetype prima = pq71.ricevuti().size();
        QElapsedTimer t;
        t.start();
        if (!inviaDaLocale(user, porta))
            return -1;
        if (!attendi([&] { return pq71.ricevuti().size() > prima; }, ms))
            return -1;
        return t.elapsed();
    }
};

// The PBX accepts the connection and never answers: the start-up does not wait for it, the
// command port takes commands at once, and a "DIAL:" while the login is pending is answered
// at once and leaves the pending login alone, which then finishes.
TEST(ProgrammaRobusto, PbxMutoNonFermaLaPortaComandiNeIlLogin) {
    Programma prog;
    ASSERT_TRUE(prog.prepara());
    ScriptedAmiServer& pbx = prog.pbx;
    pbx.inviaBanner = false;
    pbx.login = ScriptedAmiServer::Login::Mai;
    ASSERT_TRUE(prog.avvia());

    // From the moment the start-up reaches the manager link, the command port is bound and
    // serving while the PBX is still mute: the answer comes on the same, silent connection,
    // before any banner and long before the banner's wait could have ended.
    ASSERT_TRUE(attendi([&] { return pbx.connessioni > 0; }, 30000)) << "no manager connect";
    QElapsedTimer dallaConnessione;
    dallaConnessione.start();
    const qsizetype prima = prog.pq71.ricevuti().size();
    ASSERT_TRUE(attendi(
        [&] {
            if (prog.pq71.ricevuti().size() > prima)
                return true;
            inviaDaLocale("USER:A12|Operatore Uno\r\n", prog.porta);
            return false;
        },
        30000))
        << "the command port never answered";
    const qint64 msServizio = dallaConnessione.elapsed();
    std::printf("[ avvio ] porta comandi in servizio %lld ms dopo la connessione al PBX\n",
                static_cast<long long>(msServizio));
    EXPECT_TRUE(pbx.clientConnesso());
    EXPECT_EQ(pbx.connessioni, 1);
    EXPECT_EQ(prog.azioni("Action: login"), 0) << "the answer waited for the banner";

    // The banner comes, the login goes out and is never answered. A "DIAL:" meanwhile is
    // answered at once and does not close the connection.
    pbx.invia(pbx.banner);
    ASSERT_TRUE(attendi([&] { return prog.azioni("Action: login") == 1; }, 5000));
    ASSERT_TRUE(inviaDaLocale("DIAL:0612345678\r\n", prog.porta));
    pompa(50);
    // Answered while the login is still pending: on the same connection, with no second
    // login (a port that waited for the manager link would see the login's wait end first).
    EXPECT_GE(prog.msPerUser("USER:A12|Operatore Uno\r\n", 30000), 0);
    EXPECT_TRUE(pbx.clientConnesso()) << "the login's wait ended before the answer";
    EXPECT_EQ(prog.azioni("Action: login"), 1);
    pompa(300);
    EXPECT_TRUE(pbx.clientConnesso()) << "the dial closed the pending login";
    EXPECT_EQ(pbx.connessioni, 1);
    EXPECT_EQ(prog.azioni("Action: login"), 1);
    EXPECT_EQ(prog.azioni("Action: Originate"), 0);

    // The login finishes; the next dial is placed.
    pbx.invia("Response: Success\r\nMessage: Authentication accepted\r\n\r\n");
    pompa(100);
    ASSERT_TRUE(inviaDaLocale("DIAL:0612345678\r\n", prog.porta));
    EXPECT_TRUE(attendi([&] { return prog.azioni("Action: Originate") == 1; }, 2000));
    EXPECT_EQ(pbx.connessioni, 1);
}

// The PBX's caller id is shown in the dial field, never run as one of its hidden words.
TEST(ProgrammaRobusto, CallerIdNonEParolaNascosta) {
    Programma prog;
    ASSERT_TRUE(prog.prepara());
    ASSERT_TRUE(prog.avvia());
    ASSERT_TRUE(attendi([&] { return prog.azioni("Action: login") == 1; }, 30000));
    ASSERT_TRUE(attendi([&] { return portaUdpInAscolto(prog.porta); }));
    prog.pq71.settle(200);
    prog.pq71.clear();
    // An incoming call whose caller id changes to the words, then is given up.
    QByteArray s = newchannel("SIP/201-3333", "Down", "1.21") +
                   dial("SIP/trunk-4444", "SIP/201-3333", "407381", "Bianchi", "1.20", "1.21");
    for (const char* id : {"test", "inbo", "407381", "config", "debug"})
        s += QByteArray("Event: Newcallerid\r\nPrivilege: call,all\r\nChannel: SIP/trunk-4444\r\n"
                        "CallerID: ") +
             id + "\r\nCallerIDName: x\r\nUniqueid: 1.21\r\n\r\n";
    s += hangup("SIP/201-3333", "1.21", "19", "User alerting, no answer");
    prog.pbx.invia(s);
    ASSERT_TRUE(prog.pq71.waitFor(2, 5000));
    prog.pq71.settle(300);
    // The incoming call itself is announced ("INBO:" and the caller's number); the word
    // "test" or "inbo" would have sent the fixed test notice.
    for (const QByteArray& d : prog.pq71.dati())
        EXPECT_FALSE(d.startsWith("INBO:3331234567")) << d.toStdString();
}

// The flood's rate: datagrams a second from one other host, a fifth of them 8 KiB of short
// lines (some 5 million lines a second). The program's receive buffer gets it through stalls
// of its thread of some milliseconds; the kernel may grant less than it asks for
// (net.core.rmem_max).
constexpr qint64 kFloodAlSecondo = 20000;

// Another host floods the command port for 10 s: PQ71's commands and the PBX's events are
// still served in time, and the memory the program holds comes back to where it was.
TEST(ProgrammaRobusto, FloodDaAltroHostPer10Secondi) {
    Programma prog;
    ASSERT_TRUE(prog.prepara());
    // Each Originate: the desk phone rings and answers, the far end rings.
    prog.pbx.risposte["originate"] =
        QByteArray("Response: Success\r\nActionID: SIP/201-0\r\n"
                   "Message: Originate successfully queued\r\n\r\n") +
        newchannel("SIP/201-0a1b", "Down", "1.1") +
        newstate("SIP/201-0a1b", "Ringing", "201", "1.1") +
        newstate("SIP/201-0a1b", "Up", "201", "1.1") + newchannel("SIP/trunk-0c0d", "Down", "1.2") +
        dial("SIP/201-0a1b", "SIP/trunk-0c0d", "201", "Operatore", "1.1", "1.2") +
        newstate("SIP/trunk-0c0d", "Ringing", "0612345678", "1.2");
    const QByteArray chiusura = hangup("SIP/trunk-0c0d", "1.2", "16", "Normal Clearing") +
                                hangup("SIP/201-0a1b", "1.1", "16", "Normal Clearing");
    ASSERT_TRUE(prog.avvia());
    ASSERT_TRUE(attendi([&] { return prog.azioni("Action: login") == 1; }, 30000));
    ASSERT_TRUE(attendi([&] { return portaUdpInAscolto(prog.porta); }));
    pompa(500);
    // A first round of everything, so that memory that stays for good is taken before.
    ASSERT_GE(prog.msPerUser(), 0);
    qsizetype prima = prog.pq71.ricevuti().size();
    ASSERT_TRUE(inviaDaLocale("DIAL:0612345678\r\n", prog.porta));
    ASSERT_TRUE(attendi([&] { return prog.azioni("Action: Originate") == 1; }, 2000));
    ASSERT_TRUE(attendi([&] { return prog.pq71.ricevuti().size() > prima; }, 2000));
    prima = prog.pq71.ricevuti().size();
    prog.pbx.invia(chiusura);
    ASSERT_TRUE(attendi([&] { return prog.pq71.ricevuti().size() > prima; }, 2000));
    EXPECT_EQ(prog.pq71.dati().last(), QByteArray("STAT:1|in attesa\r\n"));
    pompa(500);
    const qint64 memoriaPrima = memoriaKiB(prog.p.processId());
    ASSERT_GT(memoriaPrima, 0);

    // The flood: single lines, refused commands and full datagrams of short lines, from
    // 127.0.0.2, as fast as one thread sends them.
    std::atomic<bool> ferma{false};
    std::atomic<qint64> inviati{0};
    const quint16 porta = prog.porta;
    std::thread flood([&] {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in da{};
        da.sin_family = AF_INET;
        da.sin_addr.s_addr = htonl(0x7f000002);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&da), sizeof da) != 0)
            return;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(porta);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const QByteArray pieni = QByteArray("PING:\r\n").repeated(1170);
        const QByteArray tipi[] = {"PING:*|204|Supervisor|Sei vivo?|*|||\r\n",
                                   "MESS:*|204|Mario|ciao|*|123||\r\n", "DIAL:0612345678\r\n",
                                   "USER:99|Intruso\r\n", pieni};
        qint64 n = 0;
        const auto inizio = std::chrono::steady_clock::now();
        while (!ferma.load(std::memory_order_relaxed)) {
            const QByteArray& d = tipi[n % std::size(tipi)];
            ::sendto(fd, d.constData(), static_cast<size_t>(d.size()), 0,
                     reinterpret_cast<sockaddr*>(&a), sizeof a);
            ++n;
            // At most kFloodAlSecondo datagrams a second, sent in bursts of 100.
            if (n % 100 == 0) {
                const auto previsto =
                    inizio + std::chrono::microseconds(n * 1000000 / kFloodAlSecondo);
                std::this_thread::sleep_until(previsto);
            }
        }
        inviati = n;
        ::close(fd);
    });
    auto fine = qScopeGuard([&] {
        ferma = true;
        flood.join();
    });

    QElapsedTimer durata;
    durata.start();
    qint64 peggioreUser = 0;
    qint64 peggioreDial = 0;
    qint64 peggioreEvento = 0;
    int giri = 0;
    while (durata.elapsed() < 9000) {
        pompa(400);
        ++giri;
        // PQ71 announces the operator: the notice that answers it.
        const qint64 msUser = prog.msPerUser("USER:A12|Operatore Uno\r\n", 10000);
        EXPECT_GE(msUser, 0) << "USER: lost in round " << giri;
        peggioreUser = std::max(peggioreUser, msUser < 0 ? 100000 : msUser);

        // PQ71 dials: the Originate on the manager link, and the call's first notice.
        const qsizetype originate = prog.azioni("Action: Originate");
        prima = prog.pq71.ricevuti().size();
        QElapsedTimer t;
        t.start();
        ASSERT_TRUE(inviaDaLocale("DIAL:0612345678\r\n", prog.porta));
        const bool partito =
            attendi([&] { return prog.azioni("Action: Originate") > originate; }, 10000);
        EXPECT_TRUE(partito) << "DIAL: lost in round " << giri;
        peggioreDial = std::max(peggioreDial, partito ? t.elapsed() : 100000);
        attendi([&] { return prog.pq71.ricevuti().size() > prima; }, 1000);
        pompa(50);

        // The PBX's events: the call ends, and its notice reaches PQ71.
        prima = prog.pq71.ricevuti().size();
        t.restart();
        prog.pbx.invia(chiusura);
        const bool avviso = attendi([&] { return prog.pq71.ricevuti().size() > prima; }, 10000);
        EXPECT_TRUE(avviso) << "no notice for the PBX's events in round " << giri;
        peggioreEvento = std::max(peggioreEvento, avviso ? t.elapsed() : 100000);
    }
    while (durata.elapsed() < 10000)
        pompa(50);
    ferma = true;
    flood.join();
    fine.dismiss();

    pompa(1500);
    const qint64 memoriaDopo = memoriaKiB(prog.p.processId());
    std::printf("[ flood ] scartati dal kernel a buffer pieno: %lld\n",
                static_cast<long long>(scartatiDalKernel(prog.porta)));
    std::printf("[ flood ] %lld datagrammi in 10 s; peggiori: USER %lld ms, DIAL %lld ms, "
                "evento PBX %lld ms; memoria %lld -> %lld KiB\n",
                static_cast<long long>(inviati.load()), static_cast<long long>(peggioreUser),
                static_cast<long long>(peggioreDial), static_cast<long long>(peggioreEvento),
                static_cast<long long>(memoriaPrima), static_cast<long long>(memoriaDopo));
    // Nothing was lost (above); how long each took is the machine's figure, printed for the
    // reader and not asserted.
    EXPECT_GT(inviati.load(), 10000);
    EXPECT_LT(memoriaDopo - memoriaPrima, 5 * 1024);
    // Still serving after the flood.
    EXPECT_GE(prog.msPerUser(), 0);
}

} // namespace
