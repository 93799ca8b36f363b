#include "AzioniFinte.h"
#include "crmlink/CollegamentoComandi.h"
#include "crmlink/RegistroProgramma.h"
#include "shell/IniFile.h"
#include "support/ManualClock.h"
#include "support/Pq71Listener.h"
#include "support/TempProgramFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace {

const QHostAddress kLocale(QStringLiteral("127.0.0.1"));
// Another workstation: a loopback address other than 127.0.0.1.
const QHostAddress kAltro(QStringLiteral("127.0.0.2"));

QByteArray clea() {
    return QByteArrayLiteral("CLEA:\r\n");
}

// A running command link on a free port, PQ71 listening on another, and the fakes behind it.
class Banco : public ::testing::Test {
protected:
    void SetUp() override {
        stato().PortaPq71 = pq71.port();
        stato().PortaComandi = 0;
        stato().BroadcastUDP = QStringLiteral("127.0.0.1");
        crea();
    }

    void crea() {
        link = std::make_unique<CollegamentoComandi>(stato(), &azioni, &conferme);
        ASSERT_TRUE(link->ascolta());
        porta = link->portaLocale();
    }

    StatoTelefono& stato() { return tmp.state(); }

    // Sends one datagram to the link and waits until the link has taken it.
    void invia(const QByteArray& dati, const QHostAddress& da = kLocale) {
        const qint64 prima = link->datagrammiRicevuti();
        ASSERT_TRUE(Pq71Listener::send(dati, da, da, porta));
        QElapsedTimer t;
        t.start();
        while (link->datagrammiRicevuti() == prima && t.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_GT(link->datagrammiRicevuti(), prima);
        QCoreApplication::processEvents();
    }

    // Moves past the window of the refusal limit.
    void nuovaFinestra() { tmp.clock().advanceMs(link->limiti.finestraMs); }

    TempProgramFolder tmp;
    Pq71Listener pq71;
    AzioniFinte azioni;
    ConfermeFinte conferme;
    std::unique_ptr<CollegamentoComandi> link;
    quint16 porta = 0;
};

struct Caso {
    QByteArray datagramma;
    QStringList attese;
};

TEST_F(Banco, CommandsFromLocalHostAreCarriedOut) {
    const QList<Caso> casi = {
        {"SHOW:", {"mnuRiposiziona_Click(0)", "InviaVersioneBroadcast(ACK SHOW)"}},
        {"QUIT:\r\n", {"InviaVersioneBroadcast(ACK QUIT)", "mnuEsci_Click"}},
        {"PING:*|204|Supervisor|Sei vivo?|*|||", {"InviaVersioneBroadcast(pong)"}},
        {"HANG:", {"cmdHangUP_Click"}},
        {"DIAL:0612345", {"TxtNumeroDaChiamare(0612345)", "ChiamataDaPq", "cmdDialAsterisk_Click"}},
        {"DIAL:0612345|CAMP1|4711\r\n",
         {"TxtNumeroDaChiamare(0612345)", "ChiamataDaPq", "SettaCampagna(CAMP1)",
          "SettaIDPratica(4711,)", "cmdDialAsterisk_Click"}},
        // A case identifier that is not a whole number: campaign only.
        {"DIAL:0612345|CAMP1|K12",
         {"TxtNumeroDaChiamare(0612345)", "ChiamataDaPq", "SettaCampagna(CAMP1)",
          "cmdDialAsterisk_Click"}},
        // Campaign and case go together.
        {"DIAL:0612345|CAMP1",
         {"TxtNumeroDaChiamare(0612345)", "ChiamataDaPq", "cmdDialAsterisk_Click"}},
        // Empty fields: the dial action gets nothing to dial and turns it down itself.
        {"DIAL:", {"TxtNumeroDaChiamare()", "ChiamataDaPq", "cmdDialAsterisk_Click"}},
        {"DIAL:||",
         {"TxtNumeroDaChiamare()", "ChiamataDaPq", "SettaCampagna()", "cmdDialAsterisk_Click"}},
        {"DIAL:333 MESS:vers|204|x|y",
         {"TxtNumeroDaChiamare(333 )", "ChiamataDaPq", "cmdDialAsterisk_Click"}},
        {"DIAL:333 |IP=10.1.1.1",
         {"TxtNumeroDaChiamare(333)", "ChiamataDaPq", "cmdDialAsterisk_Click"}},
        {"MESS:*|204|Mario|ciao|*|123||",
         {"GestisciMessaggioIstanze(MESS:,*|204|Mario|ciao|*|123||,8)"}},
        {"ACKM:123|204|Mario", {"GestisciMessaggioIstanze(ACKM:,123|204|Mario,3)"}},
        {"NACK:123|204|Mario", {"GestisciMessaggioIstanze(NACK:,123|204|Mario,3)"}},
        {"CLID:*|204|Mario|0612-Rossi-K=77|||",
         {"GestisciMessaggioIstanze(CLID:,*|204|Mario|0612-Rossi-K=77|||,7)"}},
        {"AGGI:*|204|Supervisor|18.2|*|||", {"InviaVersioneBroadcast(NOOP AGGI)"}},
        // Switching off the workstation is off unless the site turns it on.
        {"HALT:*|204|Supervisor|esegui|*|||", {"InviaVersioneBroadcast(NOOP HALT)"}},
        {"BOOT:", {"InviaVersioneBroadcast(NOOP BOOT)"}},
        // Several lines, in order; empty lines carry nothing.
        {"HANG:\r\nSHOW:\r\n",
         {"cmdHangUP_Click", "mnuRiposiziona_Click(0)", "InviaVersioneBroadcast(ACK SHOW)"}},
        {"SHOW:\r\n\r\nHANG:",
         {"mnuRiposiziona_Click(0)", "InviaVersioneBroadcast(ACK SHOW)", "cmdHangUP_Click"}},
        // Not command words.
        {"show:", {}},
        {"SHOW", {}},
        {"XXXX:qualcosa", {}},
        {"AGGI:", {}},
        {"AGGI:*|204|Supervisor", {}},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.datagramma.toStdString());
        azioni.chiamate.clear();
        invia(k.datagramma);
        EXPECT_EQ(azioni.chiamate, k.attese);
    }
    pq71.settle();
    EXPECT_TRUE(pq71.ricevuti().isEmpty()) << pq71.dati().value(0).toStdString();
    EXPECT_TRUE(link->traccia().testo().contains(QStringLiteral("<- 127.0.0.1 XXXX:qualcosa")));
    // The trace names the real source and, beside it, what the sender claimed.
    EXPECT_TRUE(
        link->traccia().testo().contains(QStringLiteral("<- 127.0.0.1 (IP=10.1.1.1) DIAL:333")));
}

TEST_F(Banco, IdentityInstallationAndRunMode) {
    invia("USER:45|Mario Rossi\r\n");
    EXPECT_EQ(stato().UtenteAttuale, QStringLiteral("45"));
    EXPECT_EQ(stato().DescrizioneUtente, QStringLiteral("Mario Rossi"));
    EXPECT_EQ(azioni.chiamate, (QStringList{"InviaVersioneBroadcast(USER)",
                                            "Mess(ut=45 Mario Rossi(100))", "AvvisaPQ(0)"}));
    // Written on the link's writer thread: the command does not wait for the disk.
    const auto scritto = [&] {
        return IniFile::read(RegistroProgramma::percorso(tmp.paths()), QStringLiteral("Settings"),
                             QStringLiteral("LastPq71User"), {});
    };
    QElapsedTimer attesa;
    attesa.start();
    while (scritto() != QStringLiteral("45") && attesa.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(IniFile::read(RegistroProgramma::percorso(tmp.paths()), QStringLiteral("Settings"),
                            QStringLiteral("LastPq71User"), {}),
              QStringLiteral("45"));

    // Without "|" the earlier name stays; beginning with "|" keeps the whole text as code.
    invia("USER:46");
    EXPECT_EQ(stato().UtenteAttuale, QStringLiteral("46"));
    EXPECT_EQ(stato().DescrizioneUtente, QStringLiteral("Mario Rossi"));
    invia("USER:|Anna Bianchi");
    EXPECT_EQ(stato().UtenteAttuale, QStringLiteral("|Anna Bianchi"));
    EXPECT_EQ(stato().DescrizioneUtente, QStringLiteral("Anna Bianchi"));

    invia("IDLU:190");
    EXPECT_EQ(stato().IDLumicarta, 190);
    invia("IDLU:abc");
    EXPECT_EQ(stato().IDLumicarta, 190);
    invia("APPL:PQ71ADO");
    EXPECT_EQ(stato().NomeApplicazione, QStringLiteral("PQ71ADO"));
}

TEST_F(Banco, UpdateFromLocalHostRunsAtOnce) {
    invia("AGGI:*|204|Supervisor|18.3|*|||");
    EXPECT_EQ(azioni.chiamate,
              (QStringList{"InviaVersioneBroadcast(ACK AGGI)", "AggiornamentoForzato"}));
    ASSERT_TRUE(pq71.waitFor(1));
    EXPECT_EQ(pq71.ricevuti().at(0).dati, QByteArrayLiteral("BRVX:\r\n"));
    EXPECT_EQ(pq71.ricevuti().at(0).destinazione, kLocale);
    EXPECT_TRUE(conferme.domande.empty());
}

TEST_F(Banco, CommandsFromAnotherHostAreRefused) {
    const QByteArray righe[] = {
        "DIAL:0612345", "HANG:", "SHOW:", "QUIT:",  "USER:45|Mario", "IDLU:5",
        "APPL:ZAZEVI",  "HALT:", "BOOT:", "XXXX:y", "show:",         "DIAL:ALLIP"};
    for (const QByteArray& r : righe) {
        SCOPED_TRACE(r.toStdString());
        pq71.clear();
        nuovaFinestra();
        invia(r, kAltro);
        ASSERT_TRUE(pq71.waitFor(2));
        pq71.settle(20);
        ASSERT_EQ(pq71.ricevuti().size(), 2);
        EXPECT_EQ(pq71.ricevuti().at(0).dati, clea());
        EXPECT_EQ(pq71.ricevuti().at(1).dati, "LIST:127.0.0.2 " + r + " NON ELABORATO \r\n");
        for (const auto& d : pq71.ricevuti())
            EXPECT_EQ(d.destinazione, kAltro);
    }
    EXPECT_TRUE(azioni.chiamate.isEmpty());
    EXPECT_TRUE(link->chkOnlyLocalhost());
    EXPECT_TRUE(stato().UtenteAttuale.isEmpty());
    EXPECT_EQ(stato().IDLumicarta, 0);
    EXPECT_TRUE(stato().NomeApplicazione.isEmpty());
    EXPECT_TRUE(
        link->traccia().testo().contains(QStringLiteral("<- 127.0.0.2 HANG: NON ELABORATO")));

    // A claimed local origin changes nothing; the reply names it, the trace shows both.
    pq71.clear();
    nuovaFinestra();
    invia("HANG: |IP=127.0.0.1", kAltro);
    ASSERT_TRUE(pq71.waitFor(2));
    EXPECT_EQ(pq71.ricevuti().at(1).dati,
              QByteArrayLiteral("LIST:127.0.0.1 HANG: NON ELABORATO \r\n"));
    EXPECT_TRUE(link->traccia().testo().contains(
        QStringLiteral("<- 127.0.0.2 (IP=127.0.0.1) HANG: NON ELABORATO")));

    // A word the instances broadcast does not carry another word past the gate.
    pq71.clear();
    nuovaFinestra();
    invia("HALT:*|204|Supervisor|esegui|*|||MESS:x", kAltro);
    ASSERT_TRUE(pq71.waitFor(2));
    EXPECT_TRUE(azioni.chiamate.isEmpty());
}

TEST_F(Banco, InstanceWordsFromAnotherHost) {
    invia("PING:*|204|Supervisor|Sei vivo?|*|||", kAltro);
    invia("MESS:*|204|Mario|ciao|*|123||", kAltro);
    invia("AGGI:*|204|Supervisor|18.2|*|||", kAltro);
    EXPECT_EQ(azioni.chiamate,
              (QStringList{"InviaVersioneBroadcast(pong)",
                           "GestisciMessaggioIstanze(MESS:,*|204|Mario|ciao|*|123||,8)",
                           "InviaVersioneBroadcast(NOOP AGGI)"}));

    // A newer version from another workstation: only a notice, one at a time; no question,
    // no update, nothing to PQ71.
    azioni.chiamate.clear();
    invia("AGGI:*|204|Supervisor|18.3|*|||", kAltro);
    invia("AGGI:*|204|Supervisor|18.4|*|||", kAltro);
    EXPECT_TRUE(conferme.domande.empty());
    ASSERT_EQ(conferme.avvisi.size(), 1u);
    EXPECT_EQ(conferme.avvisi[0].titolo, QStringLiteral("ATTENZIONE - NOTIFICA IMPORTANTE"));
    EXPECT_TRUE(conferme.avvisi[0].testo.contains(
        QStringLiteral("Vers.locale 18.2 Vers.disponibile 18.3")));
    EXPECT_TRUE(link->traccia().testo().contains(
        QStringLiteral("AGGI: versione 18.4 disponibile, avviso dall'host 127.0.0.2")));
    EXPECT_TRUE(azioni.chiamate.isEmpty());
    // The link goes on working while the notice is open.
    invia("HANG:");
    EXPECT_EQ(azioni.chiamate, QStringList{"cmdHangUP_Click"});
    azioni.chiamate.clear();
    conferme.avvisi[0].chiuso();

    invia("AGGI:*|204|Supervisor|18.3|*|||", kAltro);
    ASSERT_EQ(conferme.avvisi.size(), 2u);
    conferme.avvisi[1].chiuso();
    EXPECT_TRUE(conferme.domande.empty());
    EXPECT_TRUE(azioni.chiamate.isEmpty());
    EXPECT_FALSE(pq71.waitFor(1, 200));
}

TEST_F(Banco, RefusalsAreRateLimitedAndShort) {
    for (int i = 0; i < 8; ++i)
        invia("HANG:" + QByteArray::number(i), kAltro);
    pq71.waitFor(10);
    pq71.settle();
    EXPECT_EQ(pq71.ricevuti().size(), 2 * link->limiti.rifiutiPerFinestra);
    // Every refused line is still traced.
    EXPECT_TRUE(link->traccia().testo().contains(QStringLiteral("HANG:7 NON ELABORATO")));

    pq71.clear();
    nuovaFinestra();
    const QByteArray lunga = "DIAL:" + QByteArray(1000, '7');
    const QByteArray origine(200, '9');
    invia(lunga + "|IP=" + origine, kAltro);
    ASSERT_TRUE(pq71.waitFor(2));
    EXPECT_EQ(pq71.ricevuti().at(1).dati,
              "LIST:" + origine.left(64) + " " + lunga.left(256) + " NON ELABORATO \r\n");
}

TEST_F(Banco, MalformedDatagrams) {
    // A line holding a NUL is not carried out; the other lines of the datagram are.
    const char conNul[] = "HANG:\r\nDIAL:06\0"
                          "12\r\nSHOW:";
    invia(QByteArray(conNul, sizeof conNul - 1));
    EXPECT_EQ(azioni.chiamate, (QStringList{"cmdHangUP_Click", "mnuRiposiziona_Click(0)",
                                            "InviaVersioneBroadcast(ACK SHOW)"}));
    EXPECT_TRUE(link->traccia().testo().contains(QStringLiteral("DIAL:06\\012 SCARTATO")));

    // Over 8 KiB the datagram is dropped whole; at the limit it is handled.
    azioni.chiamate.clear();
    QByteArray troppo = "HANG:\r\n";
    troppo.append(QByteArray(8193 - troppo.size(), ' '));
    invia(troppo);
    EXPECT_TRUE(azioni.chiamate.isEmpty());
    EXPECT_TRUE(
        link->traccia().testo().contains(QStringLiteral("datagramma di 8193 byte scartato")));
    invia(troppo.left(8192));
    EXPECT_EQ(azioni.chiamate, QStringList{"cmdHangUP_Click"});

    // Two datagrams are never joined: each is read as it came.
    azioni.chiamate.clear();
    ASSERT_TRUE(Pq71Listener::send("DIAL:06", kLocale, kLocale, porta));
    invia("12|C|5");
    EXPECT_EQ(azioni.chiamate.first(), QStringLiteral("TxtNumeroDaChiamare(06)"));
    EXPECT_TRUE(link->traccia().testo().contains(QStringLiteral("<- 127.0.0.1 12|C|5")));
}

TEST_F(Banco, GateSwitchNeedsSiteAllowance) {
    invia("DIAL:ALLIP");
    EXPECT_TRUE(link->chkOnlyLocalhost());
    EXPECT_TRUE(azioni.chiamate.isEmpty()) << "never dials ALLIP";
    EXPECT_FALSE(link->impostaSoloLocalhost(false));
    EXPECT_TRUE(link->chkOnlyLocalhost());

    stato().sito.commandLinkAllowGateSwitch = true;
    // A switch inside another word's line, or from another host, is no switch.
    invia("MESS:*|204|x|DIAL:ALLIP|*|||");
    EXPECT_TRUE(link->chkOnlyLocalhost());
    azioni.chiamate.clear();

    invia("DIAL:allip");
    EXPECT_FALSE(link->chkOnlyLocalhost());
    EXPECT_TRUE(azioni.chiamate.isEmpty());
    EXPECT_TRUE(link->traccia().testo().contains(
        QStringLiteral("------ SETTO chkOnlyLocalhost=False da 127.0.0.1")));

    // With the gate off another host drives the phone, but never switches it off.
    invia("HANG:", kAltro);
    EXPECT_EQ(azioni.chiamate, QStringList{"cmdHangUP_Click"});
    invia("HALT:", kAltro);
    ASSERT_TRUE(pq71.waitFor(2));
    EXPECT_EQ(pq71.ricevuti().at(0).dati, clea());
    invia("DIAL:NOIP", kAltro);
    EXPECT_FALSE(link->chkOnlyLocalhost());
    EXPECT_EQ(azioni.chiamate, QStringList{"cmdHangUP_Click"});

    invia("DIAL:NoIp");
    EXPECT_TRUE(link->chkOnlyLocalhost());
    EXPECT_EQ(azioni.chiamate, QStringList{"cmdHangUP_Click"});
}

TEST_F(Banco, PowerOffAndRestartWhenEnabledAndConfirmed) {
    stato().sito.commandLinkAllowShutdown = true;
    invia("HALT:*|204|Supervisor|esegui|*|||");
    ASSERT_EQ(conferme.domande.size(), 1u);
    invia("BOOT:");
    EXPECT_EQ(conferme.domande.size(), 1u) << "one question at a time";
    conferme.domande[0].risposta(false);
    EXPECT_EQ(azioni.chiamate, QStringList{"InviaVersioneBroadcast(NOOP HALT)"});

    azioni.chiamate.clear();
    invia("HALT:");
    ASSERT_EQ(conferme.domande.size(), 2u);
    conferme.domande[1].risposta(true);
    EXPECT_EQ(azioni.chiamate,
              (QStringList{"InviaVersioneBroadcast(ACK HALT)", "AvviaSpegnimento(spegni)"}));

    azioni.chiamate.clear();
    invia("BOOT:");
    ASSERT_EQ(conferme.domande.size(), 3u);
    conferme.domande[2].risposta(true);
    EXPECT_EQ(azioni.chiamate,
              (QStringList{"InviaVersioneBroadcast(ACK BOOT)", "AvviaSpegnimento(riavvio)"}));
}

TEST_F(Banco, DebugListGetsEveryAcceptedLine) {
    azioni.debug = true;
    invia("SHOW:");
    ASSERT_EQ(azioni.debugVoci.size(), 1);
    EXPECT_EQ(azioni.debugVoci[0], QStringLiteral("09:00:00|127.0.0.1->SHOW:"));
}

TEST_F(Banco, LoopbackOverIPv6) {
    QUdpSocket prova;
    if (!prova.bind(QHostAddress::LocalHostIPv6, 0))
        GTEST_SKIP() << "no IPv6 loopback here";
    invia("HANG:", QHostAddress::LocalHostIPv6);
    EXPECT_EQ(azioni.chiamate, QStringList{"cmdHangUP_Click"});
}

TEST_F(Banco, BroadcastAndRepliesNameTheirOwnDestination) {
    // A second link, not listening, whose broadcasts go to a recorder.
    Pq71Listener istanze;
    stato().PortaComandi = istanze.port();
    stato().BroadcastUDP.clear();
    stato().sito.broadcastAddress = QStringLiteral("127.0.0.1");
    CollegamentoComandi altro(stato(), &azioni, &conferme);
    altro.AvvisaBroadCast(QStringLiteral("MESS:vers|204|45 Mario|login|09:00:00|18.2|*|||\r\n"));
    ASSERT_TRUE(istanze.waitFor(1));
    EXPECT_EQ(istanze.ricevuti().at(0).dati,
              QByteArrayLiteral("MESS:vers|204|45 Mario|login|09:00:00|18.2|*|||\r\n"));
    EXPECT_EQ(stato().BroadcastUDP, QStringLiteral("127.0.0.1"));

    // Replies and notices still go where they belong after a broadcast.
    nuovaFinestra();
    invia("HANG:", kAltro);
    altro.AvvisaBroadCast(QStringLiteral("PING:*|204|Supervisor|Sei vivo?|*|||"));
    altro.inviaAPq71(QByteArrayLiteral("STAT:1|in attesa\r\n"));
    ASSERT_TRUE(pq71.waitFor(3));
    ASSERT_TRUE(istanze.waitFor(2));
    EXPECT_EQ(pq71.ricevuti().at(0).destinazione, kAltro);
    EXPECT_EQ(pq71.ricevuti().at(2).dati, QByteArrayLiteral("STAT:1|in attesa\r\n"));
    EXPECT_EQ(pq71.ricevuti().at(2).destinazione, kLocale);

    // No usable address: nothing is sent, the trace says why.
    stato().BroadcastUDP = QStringLiteral("non un indirizzo");
    altro.AvvisaBroadCast(QStringLiteral("PING:"));
    istanze.settle();
    EXPECT_EQ(istanze.ricevuti().size(), 2);
    EXPECT_TRUE(
        altro.traccia().testo().contains(QStringLiteral("indirizzo di broadcast non valido")));

    // Instances sharing one machine listen on ports of their own: the broadcast goes to each.
    Pq71Listener seconda;
    stato().BroadcastUDP = QStringLiteral("127.0.0.1");
    stato().sito.broadcastPorts = {istanze.port(), seconda.port()};
    altro.AvvisaBroadCast(QStringLiteral("PING:*|204|Supervisor|Sei vivo?|*|||"));
    ASSERT_TRUE(istanze.waitFor(3));
    ASSERT_TRUE(seconda.waitFor(1));
    EXPECT_EQ(seconda.ricevuti().at(0).dati, istanze.ricevuti().at(2).dati);
}

// Run in a second process by PortIsNotShared: tries every way of binding the port beside the
// link and exits 0 only when all of them fail.
TEST(BindProbe, SecondProcessCannotBind) {
    const QByteArray p = qgetenv("BREVOXTEL_PROBE_PORT");
    if (p.isEmpty())
        GTEST_SKIP() << "helper of PortIsNotShared";
    const quint16 porta = static_cast<quint16>(p.toUInt());
    for (const QHostAddress& a :
         {QHostAddress(QHostAddress::AnyIPv4), kLocale, QHostAddress(QHostAddress::Any)}) {
        QUdpSocket s;
        EXPECT_FALSE(
            s.bind(a, porta, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
            << a.toString().toStdString();
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    const int uno = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &uno, sizeof uno);
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &uno, sizeof uno);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(porta);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_NE(::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    ::close(fd);
}

TEST_F(Banco, PortIsNotShared) {
    QProcess figlio;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BREVOXTEL_PROBE_PORT"), QString::number(porta));
    figlio.setProcessEnvironment(env);
    figlio.setProcessChannelMode(QProcess::MergedChannels);
    figlio.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=BindProbe.SecondProcessCannotBind")});
    ASSERT_TRUE(figlio.waitForFinished(20000));
    const QByteArray uscita = figlio.readAll();
    EXPECT_EQ(figlio.exitCode(), 0) << uscita.toStdString();
    EXPECT_TRUE(uscita.contains("[  PASSED  ] 1 test")) << uscita.toStdString();
    // The link still gets what is sent to its port.
    invia("HANG:");
    EXPECT_EQ(azioni.chiamate, QStringList{"cmdHangUP_Click"});
}

// Lines from other hosts: each sender gets its share of the window, all of them together a
// larger one; what is over it is dropped unread and traced once per sender at the end of the
// window, never line by line. This workstation is never limited.
TEST_F(Banco, OtherHostsAreLimitedPerSenderAndTracedInSummary) {
    const QByteArray ping = "PING:*|204|Supervisor|Sei vivo?|*|||\r\n";
    const int quota = link->limiti.righePerMittente;
    invia(ping.repeated(quota + 10), kAltro);
    for (int i = 0; i < 5; ++i)
        invia("MESS:*|204|Mario|spam" + QByteArray::number(i) + "|*|1||", kAltro);
    EXPECT_EQ(azioni.chiamate.count(QStringLiteral("InviaVersioneBroadcast(pong)")), quota);
    EXPECT_EQ(azioni.chiamate.size(), quota);
    EXPECT_EQ(link->righeRifiutate(), 15);
    // Another sender has a share of its own; this workstation none at all.
    azioni.chiamate.clear();
    invia(ping, QHostAddress(QStringLiteral("127.0.0.3")));
    invia("HANG:\r\n");
    EXPECT_EQ(azioni.chiamate, (QStringList{"InviaVersioneBroadcast(pong)", "cmdHangUP_Click"}));
    // Nothing of the refused lines is traced one by one.
    EXPECT_FALSE(link->traccia().testo().contains(QStringLiteral("spam")));
    EXPECT_FALSE(link->traccia().testo().contains(QStringLiteral("righe rifiutate")));

    // The next window: the summary of the last one, and the sender is heard again.
    nuovaFinestra();
    azioni.chiamate.clear();
    invia(ping, kAltro);
    EXPECT_EQ(azioni.chiamate, QStringList{"InviaVersioneBroadcast(pong)"});
    EXPECT_TRUE(link->traccia().testo().contains(
        QStringLiteral("15 righe rifiutate da 127.0.0.2 nell'ultimo secondo")));
    EXPECT_FALSE(link->traccia().testo().contains(QStringLiteral("da 127.0.0.3 nell")));

    // The share of all other hosts together, and the summary's limit on senders named.
    link->limiti.righeAltriHost = 3;
    link->limiti.mittentiInRiepilogo = 1;
    nuovaFinestra();
    azioni.chiamate.clear();
    invia(ping.repeated(2), QHostAddress(QStringLiteral("127.0.0.4")));
    invia(ping.repeated(2), QHostAddress(QStringLiteral("127.0.0.5")));
    invia(ping, QHostAddress(QStringLiteral("127.0.0.6")));
    invia(ping, QHostAddress(QStringLiteral("127.0.0.6")));
    invia(QByteArray(9000, 'x'), QHostAddress(QStringLiteral("127.0.0.7")));
    EXPECT_EQ(azioni.chiamate.size(), 3);
    nuovaFinestra();
    invia("HANG:", kAltro);
    const QString t = link->traccia().testo();
    EXPECT_TRUE(t.contains(QStringLiteral("1 righe rifiutate da 127.0.0.5 nell'ultimo secondo")))
        << t.toStdString();
    EXPECT_TRUE(
        t.contains(QStringLiteral("3 righe rifiutate da altri indirizzi nell'ultimo secondo")))
        << t.toStdString();
    // An oversized datagram over the share is not traced either.
    EXPECT_FALSE(t.contains(QStringLiteral("datagramma di 9000 byte")));
}

// A datagram of many lines is worked through a bounded number of lines per turn of the event
// loop, in order and whole; other events run in between.
TEST_F(Banco, LongDatagramYieldsToTheEventLoop) {
    QByteArray tante;
    for (int i = 0; i < 700; ++i)
        tante += "IDLU:" + QByteArray::number(i) + "\r\n";
    ASSERT_LE(tante.size(), link->limiti.datagrammaMassimo);
    QList<std::int32_t> visti;
    QTimer battito;
    battito.setInterval(0);
    QObject::connect(&battito, &QTimer::timeout, [&] { visti << stato().IDLumicarta; });
    battito.start();
    ASSERT_TRUE(Pq71Listener::send(tante, kLocale, kLocale, porta));
    QElapsedTimer t;
    t.start();
    while (stato().IDLumicarta != 699 && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    battito.stop();
    ASSERT_EQ(stato().IDLumicarta, 699);
    // The timer ran while the datagram was being worked through, each time after a bounded
    // piece of it.
    std::int32_t prima = 0;
    int intermedi = 0;
    for (std::int32_t v : visti) {
        if (v > 0 && v < 699)
            ++intermedi;
        EXPECT_LE(v - prima, 2 * link->limiti.righePerTurno);
        prima = std::max(prima, v);
    }
    EXPECT_GE(intermedi, 700 / link->limiti.righePerTurno - 1);
    // Every line was traced, in order.
    const QString testo = link->traccia().testo();
    EXPECT_LT(testo.indexOf(QStringLiteral("IDLumicarta a = 699")),
              testo.indexOf(QStringLiteral("IDLumicarta a = 698")));
}

} // namespace
