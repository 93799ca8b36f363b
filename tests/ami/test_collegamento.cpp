// The manager link against the scripted manager server on loopback: login variants, split and
// merged reads, drops and reconnects, the peer list, closing, and a burst of events.
#include "BancoAmi.h"
#include "CopioniAmi.h"
#include "support/ScriptedAmiServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace CopioniAmi;

namespace {

// Collects the link's traces.
struct Tracce {
    // These lists grow in emission order, so a test can check the sequence as well as the presence
    // of an entry.
    QStringList righe;
    QStringList presenze;
    // Keeps only the connected flag of each tray signal; the text that comes with it is dropped.
    QList<bool> tray;
    // Running count of characters, never reset. The cut-point test compares it with byte counts,
    // which works because its script holds one character per byte.
    qsizetype ricevuti = 0;
    // The connections have no context object, so each lambda runs directly inside the link's emit.
    // They capture this, so the object has to stay where it was built: a copy would receive
    // nothing.
    explicit Tracce(CollegamentoAmi& l) {
        QObject::connect(&l, &CollegamentoAmi::mess, [this](const QString& s) { righe << s; });
        QObject::connect(&l, &CollegamentoAmi::presenza,
                         [this](const QString& s) { presenze << s; });
        QObject::connect(&l, &CollegamentoAmi::trayConnesso,
                         [this](bool c, const QString&) { tray << c; });
        QObject::connect(&l, &CollegamentoAmi::ricevuto,
                         [this](const QString& s) { ricevuti += s.size(); });
    }
};

// Returns the text from the first da, included, up to the next finoA, left out. The second search
// starts at the first match, so an earlier finoA is ignored: "abcd" with "b" and "d" gives "bc".
// Both marks have to be present in s.
QByteArray parteDa(const QByteArray& s, const char* da, const char* finoA) {
    const qsizetype a = s.indexOf(da);
    const qsizetype b = s.indexOf(finoA, a);
    return s.mid(a, b - a);
}

} // namespace

TEST(CollegamentoAmi, LoginAccettatoSenzaMostrareIlSegreto) {
    ScriptedAmiServer server;
    ASSERT_TRUE(server.avvia());
    BancoAmi b;
    Tracce t(b.link);
    // The port is known only once the server is listening, so avvia comes before this line and
    // this line before the connect.
    b.st.pannello.wsRemotePort = server.porta();
    b.st.debugLog.setPath(b.dir.root() + "/debug.log");
    // Path and level are set before connecting so that the log covers the login itself, the one
    // action that carries the secret.
    b.st.debugLog.LivelloDebug = 2;
    // The two masks differ on purpose: the login text expected below holds "Events: call", which
    // shows that the login takes this one and not MaskEventUser.
    b.st.MaskEventManager = QStringLiteral("Events: call");
    b.st.MaskEventUser = QStringLiteral("Events: off");
    b.connetti();
    EXPECT_TRUE(b.link.FlagConnesso);
    EXPECT_TRUE(b.link.FlagAutenticato);
    EXPECT_EQ(b.st.InternoLocale, "201");
    // An ASSERT, because the next check indexes the list and an empty one must stop the test here.
    ASSERT_EQ(server.azioni.size(), 1);
    // Compared whole, so the order of the headers and the closing blank line count too.
    EXPECT_EQ(server.azioni[0],
              "Action: login\r\nEvents: call\r\nUsername: brevox\r\nSecret: s3gr3t0-pbx\r\n\r\n");
    EXPECT_TRUE(t.righe.contains("Connessione OK"));
    EXPECT_TRUE(t.righe.contains("Autenticazione OK"));
    EXPECT_EQ(t.presenze, QStringList{"login"});
    EXPECT_EQ(t.tray, QList<bool>{true});
    QFile log(b.dir.root() + "/debug.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray scritto = log.readAll();
    // Shows that the login did reach the log; without it the check for the missing secret would
    // also pass on an empty file.
    EXPECT_TRUE(scritto.contains("Username: brevox"));
    // Only the first part of the secret is searched for, so a log that cut it short would fail as
    // well.
    EXPECT_FALSE(scritto.contains("s3gr3t0"));
    EXPECT_FALSE(t.righe.join('\n').contains("s3gr3t0"));

    // Logged in: no second login is sent. Then the disconnect action.
    EXPECT_TRUE(b.link.Autenticato());
    // On a logged-in link the same call works as a toggle: it closes the socket and gives the
    // "logout" presence instead of connecting again.
    b.connetti();
    EXPECT_FALSE(b.link.socketConnesso());
    EXPECT_FALSE(b.link.FlagAutenticato);
    EXPECT_EQ(t.presenze, (QStringList{"login", "logout"}));
    b.link.send("Action: Ping\r\n\r\n"); // closed: dropped without a word
    // Lets the event loop run for a moment, so that an action sent by mistake would have time to
    // reach the server before the count.
    QTest::qWait(20);
    EXPECT_EQ(server.azioni.size(), 1);
}

TEST(CollegamentoAmi, VariantiDiLogin) {
    struct Caso {
        const char* nome;
        ScriptedAmiServer::Login login;
        bool banner;
        // The trace line that has to appear for this outcome.
        const char* traccia;
        // Whether the socket is still open at the end of the case. Only the refusal closes it;
        // after the two timeouts it stays up.
        bool connessoDopo;
    };
    // In the last case the server would accept a login but sends no banner. The link never gets as
    // far as sending one, which is why the expected trace is about the connection and not the
    // authentication.
    const Caso casi[] = {
        {"rifiutato", ScriptedAmiServer::Login::Rifiuta, true, "Autenticazione rifiutata", false},
        {"mai", ScriptedAmiServer::Login::Mai, true, "Timeout in autentificazione", true},
        {"senza banner", ScriptedAmiServer::Login::Accetta, false, "Non Connesso", true},
    };
    // Server, bench and traces are built anew for each case, so flags, counters and changed time
    // limits do not carry over to the next.
    for (const Caso& c : casi) {
        ScriptedAmiServer server;
        ASSERT_TRUE(server.avvia());
        server.login = c.login;
        server.inviaBanner = c.banner;
        BancoAmi b;
        Tracce t(b.link);
        int rifiuti = 0;
        QObject::connect(&b.link, &CollegamentoAmi::loginRifiutato, [&] { ++rifiuti; });
        b.st.pannello.wsRemotePort = server.porta();
        // A refusal must end the login wait long before its limit.
        if (c.login == ScriptedAmiServer::Login::Rifiuta)
            b.link.tempi.loginMs = 120000;
        // Started just before the connect, so the time checked below covers the whole attempt.
        QElapsedTimer tempo;
        tempo.start();
        b.connetti();
        EXPECT_FALSE(b.link.FlagAutenticato) << c.nome;
        EXPECT_TRUE(t.righe.contains(c.traccia))
            << c.nome << ": " << t.righe.join(" | ").toStdString();
        EXPECT_TRUE(t.presenze.isEmpty()) << c.nome;
        if (c.login == ScriptedAmiServer::Login::Rifiuta) {
            // One signal for one refusal; a second would mean the same reply was handled twice.
            EXPECT_EQ(rifiuti, 1);
            EXPECT_TRUE(b.link.LoginRifiutato);
            // Recognised at once, not at the end of the wait.
            EXPECT_LT(tempo.elapsed(), b.link.tempi.loginMs / 2);
            EXPECT_FALSE(t.righe.contains("Timeout in autentificazione"));
            // The close may complete after the connect has returned, so it gets up to a second.
            // This also has to come before the socket check that ends the case.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !b.link.socketConnesso(); }, 1000));
        }
        if (!c.banner) {
            EXPECT_TRUE(t.righe.contains("Timeout Connessione"));
            // No banner, no login: the server must not have seen a single action.
            EXPECT_TRUE(server.azioni.isEmpty());
        }
        EXPECT_EQ(b.link.socketConnesso(), c.connessoDopo) << c.nome;
    }
}

TEST(CollegamentoAmi, ChiudiLasciaIlServerEAzzeraIFlag) {
    ScriptedAmiServer server;
    ASSERT_TRUE(server.avvia());
    BancoAmi b;
    b.st.pannello.wsRemotePort = server.porta();
    b.connetti();
    ASSERT_TRUE(b.link.FlagAutenticato);
    b.link.chiudi();
    EXPECT_FALSE(b.link.FlagAutenticato);
    EXPECT_FALSE(b.link.FlagConnesso);
    EXPECT_FALSE(b.link.socketConnesso());
    // The flags on the link's side are clear as soon as chiudi returns, but the server learns of
    // the close through the event loop. Waiting here keeps the old client from overlapping with
    // the new connection.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !server.clientConnesso(); }, 2000));
    // The next connect really connects (it does not take the old socket for a live one).
    b.connetti();
    EXPECT_TRUE(b.link.FlagAutenticato);
    // The server counts connections over its whole life, so 2 proves that a new socket was opened
    // and the old one was not reused.
    EXPECT_EQ(server.connessioni, 2);
}

TEST(CollegamentoAmi, OgniPuntoDiTaglioSulSocketDaGliStessiStati) {
    ScriptedAmiServer server;
    ASSERT_TRUE(server.avvia());
    BancoAmi b;
    Tracce t(b.link);
    b.st.pannello.wsRemotePort = server.porta();
    b.connetti();
    ASSERT_TRUE(b.link.FlagAutenticato);
    // A missed incoming call followed by a new channel that is left ringing. The script therefore
    // ends with a line in use, and a message lost or handled twice would show in the final states
    // or in the calls.
    const QByteArray script = entrataPersa() + newchannel("SIP/201-9", "Down", "4.1") +
                              newstate("SIP/201-9", "Ringing", "0612345678", "4.1");

    // Sends a piece and waits until the link has dealt with it. Both conditions are needed: the
    // characters can be counted while their messages are still waiting to be analysed. The target
    // is worked out before sending, since the count is cumulative.
    auto invia = [&](QByteArrayView parte) {
        const qsizetype atteso = t.ricevuti + parte.size();
        server.invia(parte.toByteArray());
        return QTest::qWaitFor([&] { return t.ricevuti >= atteso && !b.link.AnalisiInSospeso(); },
                               2000);
    };
    // Puts the three lines and the call record back to empty, so each cut starts from the same
    // point as the uncut run.
    auto ripristina = [&] {
        for (std::int32_t i = 0; i < 3; ++i)
            b.linee.AzzeraStatolineaCorrente(i);
        b.azioni.chiamate.clear();
    };
    // The whole script in one write: several messages merged into one read.
    ASSERT_TRUE(invia(script));
    // The uncut run is the reference for all the cuts. It is pinned to fixed values just below, so
    // that a fault common to every run cannot pass as agreement.
    const QStringList chiamateAttese = b.azioni.chiamate;
    const QString statiAttesi = b.statiLinee();
    ASSERT_EQ(statiAttesi, "0:Ringing:4.1 0:: 0::");
    // Four calls come from the missed call, as the slow-action test spells out, and two from the
    // channel that follows it: Down and Ringing.
    ASSERT_EQ(chiamateAttese.size(), 6);
    // Runs from 1 to size - 1, so neither half is empty. The cuts also fall between a CR and its
    // LF and inside the blank line that ends a message.
    for (qsizetype taglio = 1; taglio < script.size(); ++taglio) {
        ripristina();
        // The first half is waited for before the second goes out; otherwise the two could merge
        // into one read and the cut would not be tested.
        ASSERT_TRUE(invia(QByteArrayView(script).first(taglio)));
        ASSERT_TRUE(invia(QByteArrayView(script).sliced(taglio)));
        ASSERT_EQ(b.azioni.chiamate, chiamateAttese) << "taglio a " << taglio;
        ASSERT_EQ(b.statiLinee(), statiAttesi) << "taglio a " << taglio;
    }
}

TEST(CollegamentoAmi, MessaggiArrivatiMentreIlParserLavoraSonoGestitiInOrdine) {
    ScriptedAmiServer server;
    ASSERT_TRUE(server.avvia());
    BancoAmi b;
    b.st.pannello.wsRemotePort = server.porta();
    b.connetti();
    ASSERT_TRUE(b.link.FlagAutenticato);
    // The incoming-call action pumps events (as the softphone's line start does), and the
    // rest of the call arrives meanwhile.
    struct AzioniLente : AzioniRegistrate {
        // Left empty until the script is ready. The check before the call matters because calling
        // an empty std::function throws.
        std::function<void()> dentro;
        void SquilloEntrata(std::int32_t l, const QString& c, const QString& n) override {
            // Recorded before the events are pumped, so the ring keeps its place in the list
            // whatever arrives in the meantime.
            AzioniRegistrate::SquilloEntrata(l, c, n);
            if (dentro)
                dentro();
        }
    } lente;
    // From here on the calls are recorded in lente and no longer in the bench's own azioni.
    b.an.setAzioni(&lente);
    const QByteArray s = entrataPersa();
    // The split point: everything before the first Newstate goes out at once, the rest only from
    // inside the ring action.
    const qsizetype dopoDial = s.indexOf("Event: Newstate");
    lente.dentro = [&] {
        server.invia(s.mid(dopoDial));
        // Runs the event loop inside the action, so the socket can deliver the second half while
        // the parser is still busy with the first.
        QTest::qWait(100);
    };
    server.invia(s.left(dopoDial));
    EXPECT_TRUE(QTest::qWaitFor([&] { return lente.chiamate.size() >= 4; }, 2000));
    EXPECT_EQ(lente.chiamate,
              (QStringList{"CambioStato 0 Down ", "SquilloEntrata 0 0698765432 Bianchi",
                           "CambioStato 0 Ringing 0698765432", "CambioStato 0 Hangup "}));
}

// A caller id holding a NUL, an escape and a bell: the event handling, the traffic trace and
// the debug log get the PBX's lines without them.
TEST(CollegamentoAmi, ByteDiControlloFuoriDaEventiTracciaELog) {
    ScriptedAmiServer server;
    ASSERT_TRUE(server.avvia());
    BancoAmi b;
    QString traffico;
    // Gathers the traffic into one string, so the check below does not depend on how the reads
    // were divided.
    QObject::connect(&b.link, &CollegamentoAmi::ricevuto, [&](const QString& s) { traffico += s; });
    b.st.pannello.wsRemotePort = server.porta();
    b.st.debugLog.setPath(b.dir.root() + "/debug.log");
    b.st.debugLog.LivelloDebug = 2;
    b.connetti();
    ASSERT_TRUE(b.link.FlagAutenticato);
    QByteArray s = entrataPersa();
    // The NUL is added as a separate one-byte array because a plain literal would end there. The
    // other literals are split after the escapes because a hex escape takes in every hex digit
    // that follows: "\x1b432" and "\x07c" would be read as different, larger values.
    s.replace("CallerID: 0698765432\r\nCallerIDName: Bianchi", QByteArray("CallerID: 0698") +
                                                                   QByteArray(1, '\0') +
                                                                   "765\x1b"
                                                                   "432\r\nCallerIDName: Bian\x07"
                                                                   "chi");
    server.invia(s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.azioni.chiamate.size() >= 4; }, 2000));
    // Number and name come out joined up, with nothing put in place of the bytes taken away.
    EXPECT_EQ(b.azioni.chiamate.at(1), "SquilloEntrata 0 0698765432 Bianchi");
    EXPECT_TRUE(traffico.contains("CallerID: 0698765432\r\nCallerIDName: Bianchi\r\n"))
        << traffico.toStdString();
    QFile log(b.dir.root() + "/debug.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray scritto = log.readAll();
    EXPECT_TRUE(scritto.contains("CallerID: 0698765432\r\nCallerIDName: Bianchi\r\n"));
    // Trace and log are each searched for all three bytes, so one that slipped through anywhere
    // else in the text would be found too.
    for (const char c : {'\0', '\x1b', '\x07'}) {
        EXPECT_FALSE(traffico.contains(QLatin1Char(c))) << int(c);
        EXPECT_FALSE(scritto.contains(c)) << int(c);
    }
}

TEST(CollegamentoAmi, CadutaERiconnessioneConListaPeer) {
    ScriptedAmiServer server;
    ASSERT_TRUE(server.avvia());
    // The reply includes the event that closes the list, because the link sends the IAX request
    // only after the SIP list has ended.
    server.risposte.insert("sippeers",
                           "Response: Success\r\nMessage: Peer status list will follow\r\n\r\n"
                           "Event: PeerlistComplete\r\nListItems: 0\r\n\r\n");
    BancoAmi b;
    Tracce t(b.link);
    b.st.pannello.wsRemotePort = server.porta();
    b.st.ConnettiMonitorAsterisk = true;
    b.tick();
    ASSERT_TRUE(b.link.FlagAutenticato);
    // Waits for at least three actions, then asserts exactly three: the login and one request for
    // each peer table.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.azioni.size() >= 3; }, 1000));
    ASSERT_EQ(server.azioni.size(), 3);
    EXPECT_TRUE(server.azioni[1].startsWith("Action: Sippeers\r\n"));
    EXPECT_TRUE(server.azioni[2].startsWith("Action: IAXPeers\r\n"));

    // A tick while the link is up does nothing.
    b.tick();
    EXPECT_EQ(server.connessioni, 1);

    // The PBX drops the connection: state and tray are cleared at once.
    server.chiudiClient();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !b.link.FlagAutenticato; }, 1000));
    EXPECT_FALSE(b.link.FlagConnesso);
    EXPECT_EQ(t.tray.last(), false);
    // One tick is enough to be back: the first retry after a drop is not held up by the back-off.
    b.tick();
    EXPECT_TRUE(b.link.FlagAutenticato);
    EXPECT_EQ(server.connessioni, 2);
}

TEST(CollegamentoAmi, RiconnessioneRallentaMentreIlPbxManca) {
    ScriptedAmiServer server;
    ASSERT_TRUE(server.avvia());
    // Starting and stopping the server yields a port where nothing listens. The number is kept so
    // that the server can come back on it later.
    const quint16 porta = server.porta();
    server.ferma();
    BancoAmi b;
    b.st.pannello.wsRemotePort = porta;
    b.st.ConnettiMonitorAsterisk = true;
    QElapsedTimer tempo;
    tempo.start();
    // A tick about every 20 ms gives the link some 65 chances to try. With a first try at 0, the
    // next ones fall at 200 and 600 ms, and the one due at 1400 lies beyond this window. The
    // limits below leave one try of slack each way for a slow machine.
    while (tempo.elapsed() < 1300) {
        b.tick();
        QTest::qWait(20);
    }
    // 200, 400, 800 ms apart: four tries at most, where a tick a time would make dozens.
    EXPECT_GE(b.link.tentativiRiconnessione, 2);
    EXPECT_LE(b.link.tentativiRiconnessione, 4);
    EXPECT_FALSE(b.link.FlagAutenticato);
    // The PBX comes back: the link is made again within the longest back-off.
    ASSERT_TRUE(server.avvia(porta));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The predicate itself does the ticking, since nothing else here drives the
            // reconnection while the test waits.
            b.tick();
            return b.link.FlagAutenticato;
        },
        3000));
}

TEST(CollegamentoAmi, ListaPeerDaEntrambeLeTabelle) {
    ScriptedAmiServer server;
    ASSERT_TRUE(server.avvia());
    const QByteArray sip = ScriptedAmiServer::fixture("sippeers_loaded.stream");
    // Cuts one reply out of the recorded stream: from the response with the second ActionID up to
    // the start of the third.
    server.risposte.insert("sippeers",
                           parteDa(sip, "Response: Success\r\nActionID: sippeers_loaded-2",
                                   "Response: Success\r\nActionID: sippeers_loaded-3"));
    const QByteArray iax = ScriptedAmiServer::fixture("iaxpeers.stream");
    server.risposte.insert("iaxpeers", parteDa(iax, "ActionID: iaxpeers-2", "Name/Username"));
    // Adds the table from its heading onwards. The search starts at this reply's ActionID, so the
    // heading of an earlier listing in the recording is not picked up instead.
    server.risposte["iaxpeers"] +=
        parteDa(iax.mid(iax.indexOf("iaxpeers-2")), "Name/Username", "Response: Follows");
    BancoAmi b;
    b.st.pannello.wsRemotePort = server.porta();
    b.st.ConnettiMonitorAsterisk = true;
    b.peer.chkMonitor = true;
    // The order of the tiles fixes the rows: 301 goes to row 0, 302 to row 1, 201 to row 2 and 202
    // to row 3, whatever order the listings use.
    b.monitor.tessere = QStringList{"301", "302", "201", "202"};
    b.connetti();
    ASSERT_TRUE(b.link.FlagAutenticato);
    b.link.InviaRichiestaListaPeers();
    auto& tab = b.st.TabellaInterni;
    // The last row serves as the signal that the listings are in; the other rows are then read
    // without further waiting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab[3].Interno == "202"; }, 2000));
    EXPECT_EQ(tab[0].Interno, "301");
    EXPECT_EQ(tab[0].IndirizzoIP, "-none-");
    EXPECT_EQ(tab[0].StatoTesto, "");
    EXPECT_EQ(tab[1].Interno, "302");
    EXPECT_EQ(tab[1].IndirizzoIP, "127.0.0.1");
    EXPECT_EQ(tab[1].StatoTesto, "IDLE");
    // This row was filled from a SIP peer event, while row 2 below keeps a line of the IAX text
    // table. Together they show that both formats end up in the same table.
    EXPECT_TRUE(tab[1].RigaPeer.startsWith("Event: PeerEntry"));
    EXPECT_EQ(tab[2].Interno, "201");
    EXPECT_EQ(tab[2].IndirizzoIP, "127.0.0.1");
    EXPECT_EQ(tab[2].StatoTesto, "IDLE");
    EXPECT_TRUE(tab[2].RigaPeer.startsWith("201/201 "));
    EXPECT_EQ(tab[3].StatoTesto, "IDLE");
    // Both listings refresh the monitor, coalesced into a few repaints.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return b.monitor.dump >= 1 && !b.rinfresco.inAttesa(); }, 1000));
    // At most one repaint for each listing, although four rows were filled.
    EXPECT_LE(b.monitor.dump, 2);

    // Without ConnettiMonitorAsterisk the monitor is left to the database.
    const qsizetype prima = server.azioni.size();
    b.st.ConnettiMonitorAsterisk = false;
    b.st.TimerDB = 3000;
    b.link.InviaRichiestaListaPeers();
    // In this mode the request only sets the monitor's interval to TimerDB; no action goes to the
    // server.
    EXPECT_EQ(b.monitor.intervallo, 3000);
    EXPECT_EQ(server.azioni.size(), prima);
}

TEST(CollegamentoAmi, LeAtteseFinisconoAllaChiusura) {
    ScriptedAmiServer server;
    ASSERT_TRUE(server.avvia());
    server.login = ScriptedAmiServer::Login::Mai;
    BancoAmi b;
    Tracce t(b.link);
    b.st.pannello.wsRemotePort = server.porta();
    // With a limit of two minutes, an end within one minute can only come from the closing flag.
    b.link.tempi.loginMs = 120000;
    // Fires while connetti is waiting, which works only because that wait keeps the event loop
    // running.
    QTimer::singleShot(100, [&] { b.st.InChiusura = true; });
    QElapsedTimer tempo;
    tempo.start();
    b.connetti();
    // Ended by the shut-down, not by the login's wait.
    EXPECT_LT(tempo.elapsed(), b.link.tempi.loginMs / 2);
    EXPECT_FALSE(t.righe.contains("Timeout in autentificazione"));
}

TEST(CollegamentoAmi, Raffica100000EventiSenzaPerditeNeBlocchi) {
    ScriptedAmiServer server;
    ASSERT_TRUE(server.avvia());
    BancoAmi b;
    b.st.pannello.wsRemotePort = server.porta();
    b.connetti();
    ASSERT_TRUE(b.link.FlagAutenticato);
    b.an.AnalizzaMessaggio(MessaggioAmi(newchannel("SIP/201-f", "Down", "8.1").chopped(4)));
    // Drops what the setup recorded, leaving only the burst's own state changes to count.
    b.azioni.chiamate.clear();
    // The login's messages are already in the counter, so the checks work on the difference.
    const quint64 primaVisti = b.an.messaggiVisti;

    // Other operators' traffic, with a state change of the own line every 100 events.
    constexpr int kEventi = 100000;
    QByteArray raffica;
    for (int n = 0; n < kEventi; ++n) {
        // Each own change carries its own number as the state: S0, S100, S200 and so on, 1000 in
        // all. A lost, repeated or swapped message therefore shows up at a precise place.
        if (n % 100 == 0) {
            const QByteArray stato = "S" + QByteArray::number(n);
            raffica += newstate("SIP/201-f", stato.constData(), "0612345678", "8.1");
        } else if (n % 3 == 0) {
            raffica += newexten("SIP/305-x", "Dial", "SIP/trunk/0612345678", "7.1");
        } else {
            raffica += newstate("SIP/305-x", "Ringing", "0612345678", "7.1");
        }
    }
    QElapsedTimer tempo;
    qint64 ultimo = 0;
    qint64 bloccoMassimo = 0;
    QTimer battito;
    battito.setInterval(2);
    // Measures how long the event loop was held. A free loop beats about every 2 ms; if handling a
    // read took 30 ms, the next beat would come late and the gap would be about 30.
    QObject::connect(&battito, &QTimer::timeout, [&] {
        const qint64 ora = tempo.elapsed();
        bloccoMassimo = std::max(bloccoMassimo, ora - ultimo);
        ultimo = ora;
    });
    // The server's writes go first; the watch covers the link's reading and handling.
    for (qsizetype i = 0; i < raffica.size(); i += 256 * 1024)
        server.invia(raffica.mid(i, 256 * 1024));
    // Started right before the beat, because the first gap is measured from zero.
    tempo.start();
    battito.start();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return b.an.messaggiVisti - primaVisti >= static_cast<quint64>(kEventi); }, 30000));
    const qint64 durata = tempo.elapsed();
    battito.stop();
    // The wait ends at "at least"; the exact figure here also catches messages counted twice.
    EXPECT_EQ(b.an.messaggiVisti - primaVisti, static_cast<quint64>(kEventi));
    const QStringList stati = b.azioni.di("CambioStato");
    ASSERT_EQ(stati.size(), kEventi / 100);
    for (int k = 0; k < stati.size(); ++k)
        ASSERT_EQ(stati[k], QStringLiteral("CambioStato 0 S%1 0612345678").arg(k * 100));
    std::printf("[ raffica ] %d eventi in %lld ms, blocco massimo del ciclo eventi %lld ms\n",
                kEventi, static_cast<long long>(durata), static_cast<long long>(bloccoMassimo));
    // The figure to meet is 50 ms on an idle machine (see the benchmark); the test allows
    // for a loaded build machine.
    EXPECT_LT(bloccoMassimo, 400);
}

// Megabytes written in one go: the link reads them in bounded pieces (the framer never holds
// more than one read and a partial message), handles every message in order, and keeps
// reading what comes after the flood.
TEST(CollegamentoAmi, FloodInUnaScritturaLettoAPezziLimitati) {
    ScriptedAmiServer server;
    ASSERT_TRUE(server.avvia());
    BancoAmi b;
    b.st.pannello.wsRemotePort = server.porta();
    b.connetti();
    ASSERT_TRUE(b.link.FlagAutenticato);
    b.an.AnalizzaMessaggio(MessaggioAmi(newchannel("SIP/201-f", "Down", "8.1").chopped(4)));
    struct AzioniMisurate : AzioniRegistrate {
        // Has to be set before the actions are handed to the parser, as CambioStato uses it
        // without a check.
        CollegamentoAmi* link = nullptr;
        qsizetype inAttesaMassima = 0;
        qint64 socketMassimo = 0;
        void CambioStato(std::int32_t l, const QString& s, const QString& c,
                         const QString& n) override {
            AzioniRegistrate::CambioStato(l, s, c, n);
            // Sampled in the middle of the handling, when a backlog would be at its highest. The
            // own state changes come every 10 messages, which gives 4000 samples along the flood.
            inAttesaMassima = std::max(inAttesaMassima, link->framer().inAttesa());
            socketMassimo = std::max(socketMassimo, link->inAttesaSulSocket());
        }
    } azioni;
    azioni.link = &b.link;
    b.an.setAzioni(&azioni);
    const quint64 primaVisti = b.an.messaggiVisti;

    // About 6 MB: other channels' traffic with an own state change every 10 messages.
    constexpr int kEventi = 40000;
    QByteArray flood;
    for (int n = 0; n < kEventi; ++n) {
        if (n % 10 == 0) {
            const QByteArray stato = "S" + QByteArray::number(n);
            flood += newstate("SIP/201-f", stato.constData(), "0612345678", "8.1");
        } else {
            // Cutting two characters removes the blank line, so the Variable header joins the same
            // message before it is closed again. Its value runs from 0 to 48 characters in steps
            // of 8, which makes the lengths vary and the read boundaries fall at different points
            // of a message.
            flood += newexten("SIP/305-x", "Dial", "SIP/trunk/0612345678", "7.1").chopped(2) +
                     "Variable: " + QByteArray(n % 7 * 8, 'v') + "\r\n\r\n";
        }
    }
    // Keeps the test meaningful: a much smaller flood could stay within the limits without being
    // read in pieces.
    ASSERT_GT(flood.size(), 5 * 1024 * 1024);
    server.invia(flood);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return b.an.messaggiVisti - primaVisti >= static_cast<quint64>(kEventi); }, 60000));
    EXPECT_EQ(b.an.messaggiVisti - primaVisti, static_cast<quint64>(kEventi));
    const QStringList stati = azioni.di("CambioStato");
    ASSERT_EQ(stati.size(), kEventi / 10);
    for (int k = 0; k < stati.size(); ++k)
        ASSERT_EQ(stati[k], QStringLiteral("CambioStato 0 S%1 0612345678").arg(k * 10));
    // One read of 65536 bytes plus up to 512 for the unfinished message before it: 66048 in all.
    EXPECT_LE(azioni.inAttesaMassima, 64 * 1024 + 512);
    EXPECT_LE(azioni.socketMassimo, 64 * 1024);

    // The link still reads after the flood.
    server.invia(newstate("SIP/201-f", "Fine", "0612345678", "8.1"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return azioni.di("CambioStato").size() > stati.size(); }, 5000));
    EXPECT_EQ(azioni.di("CambioStato").last(), "CambioStato 0 Fine 0612345678");
}

// The connect action returns at once; while its login is pending, asking again (a dial, the
// button, the reconnect tick) neither closes nor restarts it, and the peer list waits for the
// login's acceptance.
TEST(CollegamentoAmi, LoginInCorsoLasciatoFinire) {
    ScriptedAmiServer server;
    ASSERT_TRUE(server.avvia());
    // The server leaves the login unanswered, which holds it pending until the test itself sends
    // the acceptance further down.
    server.login = ScriptedAmiServer::Login::Mai;
    BancoAmi b;
    Tracce t(b.link);
    b.st.pannello.wsRemotePort = server.porta();
    // Needed for the peer list request below to concern the server; with it off, the request would
    // only set the monitor's interval.
    b.st.ConnettiMonitorAsterisk = true;
    b.link.tempi.loginMs = 120000;
    b.link.cmdConnetti_Click();
    // Back from the action with the connection still being made: nothing of it was awaited.
    EXPECT_TRUE(b.link.connessioneInCorso()) << "the connect action waited";
    EXPECT_TRUE(server.azioni.isEmpty()) << "the connect action waited for the login";
    // The login reaching the server marks the state to test: sent, but not answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.azioni.size() == 1; }, 30000));
    ASSERT_TRUE(b.link.connessioneInCorso());

    // The three ways of asking again, one after the other, while the login is pending. The connect
    // action is the delicate one, as on a logged-in link it would disconnect.
    b.link.cmdConnetti_Click();
    b.link.tickRiconnessione();
    b.link.InviaRichiestaListaPeers();
    QTest::qWait(100);
    EXPECT_TRUE(server.clientConnesso());
    EXPECT_EQ(server.connessioni, 1);
    EXPECT_EQ(server.azioni.size(), 1) << "an action before the login was accepted";
    EXPECT_FALSE(t.righe.contains("mi disconnetto"));
    EXPECT_TRUE(b.link.connessioneInCorso());

    // The acceptance written by hand, in the place of the server's scripted answer.
    server.invia("Response: Success\r\nMessage: Authentication accepted\r\n\r\n");
    ASSERT_TRUE(b.attendiFine(1000));
    EXPECT_TRUE(b.link.FlagAutenticato);
    EXPECT_EQ(t.presenze, QStringList{"login"});
    // The list request held back earlier goes out only now, as the first action after the login.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.azioni.size() >= 2; }, 1000));
    EXPECT_TRUE(server.azioni[1].startsWith("Action: Sippeers\r\n"));
    EXPECT_FALSE(t.righe.contains("Timeout in autentificazione"));
}

// The wait for the end of the SIP peer list ends as soon as the link drops: no IAX request
// on a dead link, and the reconnect is not held up by it.
TEST(CollegamentoAmi, AttesaListaPeerFinisceAllaCaduta) {
    ScriptedAmiServer server;
    ASSERT_TRUE(server.avvia());
    BancoAmi b;
    b.st.pannello.wsRemotePort = server.porta();
    b.st.ConnettiMonitorAsterisk = true;
    // No reply for the SIP list is set on the server, so its end never comes; the long limit
    // leaves the drop as the only thing that can end the wait.
    b.link.tempi.listaPeerMs = 120000;
    b.connetti();
    ASSERT_TRUE(b.link.FlagAutenticato);
    b.link.InviaRichiestaListaPeers();
    // The login and one list request. The next entry, checked below, is already the second login,
    // so no other request was sent on the first connection.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.azioni.size() == 2; }, 1000));
    EXPECT_TRUE(server.azioni[1].startsWith("Action: Sippeers\r\n"));
    EXPECT_TRUE(b.link.listaPeerInAttesa());

    QElapsedTimer tempo;
    tempo.start();
    server.chiudiClient();
    // Ended by the drop, long before the list's own wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !b.link.listaPeerInAttesa(); }, 30000));
    EXPECT_LT(tempo.elapsed(), b.link.tempi.listaPeerMs / 2);
    b.tick();
    EXPECT_TRUE(b.link.FlagAutenticato);
    EXPECT_EQ(server.connessioni, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.azioni.size() >= 4; }, 1000));
    // The list of actions spans both connections: entries 0 and 1 belong to the dropped one, 2 and
    // 3 to the new one.
    EXPECT_TRUE(server.azioni[2].startsWith("Action: login\r\n"));
    EXPECT_TRUE(server.azioni[3].startsWith("Action: Sippeers\r\n"));
    // Looks through both connections. An IAX request on the new one would be wrong too, since its
    // SIP list has not ended either.
    for (const QByteArray& a : server.azioni)
        EXPECT_FALSE(a.startsWith("Action: IAXPeers")) << "IAX request on a dropped link";
}
