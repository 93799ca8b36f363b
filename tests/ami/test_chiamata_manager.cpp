// Manager mode end to end: PQ71's "DIAL:" and "HANG:" through the command link, the actions on
// the scripted PBX, the PBX's events moving the line, the "STAT:" datagrams PQ71 receives, the
// operator's CT_Monitor row and the call log of the freed line.
#include "BancoChiamate.h"
#include "CopioniAmi.h"

#include <gtest/gtest.h>

namespace {

using namespace CopioniAmi;

const QByteArray kAck = "Response: Success\r\nActionID: SIP/201-0\r\n"
                        "Message: Originate successfully queued\r\n\r\n";

// The PBX rings the desk phone for an Originate; the operator picks up; the PBX dials out.
QByteArray uscitaFinoAlTrunk() {
    return kAck + newchannel("SIP/201-0a1b", "Down", "1.1") +
           newstate("SIP/201-0a1b", "Ringing", "201", "1.1") +
           newstate("SIP/201-0a1b", "Up", "201", "1.1") +
           newchannel("SIP/trunk-0c0d", "Down", "1.2") +
           dial("SIP/201-0a1b", "SIP/trunk-0c0d", "201", "Operatore", "1.1", "1.2") +
           newstate("SIP/trunk-0c0d", "Ringing", "0612345678", "1.2");
}

TEST(ChiamataManager, DialFromPq71AnsweredLoggedAndFollowedByPq71AndCtMonitor) {
    BancoChiamate b;
    ASSERT_TRUE(b.db->ok()) << b.db->errore().toStdString();
    ASSERT_TRUE(b.collega());
    b.pbx.risposte["originate"] = uscitaFinoAlTrunk();

    b.daPq71("DIAL:0612345678|CAMP7|4711");
    ASSERT_TRUE(BancoChiamate::attendi([&] { return b.pbx.azioni.size() >= 2; }));
    EXPECT_EQ(b.pbx.azioni.last(), QByteArray("Action: Originate\r\n"
                                              "Channel: SIP/201\r\n"
                                              "Context: from-internal\r\n"
                                              "Exten: 0612345678\r\n"
                                              "Priority: 1\r\n"
                                              "ActionID: SIP/201-0\r\n"
                                              "CallerID: 201\r\n"
                                              "Async: yes\r\n"
                                              "\r\n"));
    // The ring-back is reported once, although the desk phone rings, answers and the far end
    // rings in turn.
    EXPECT_EQ(b.stat(1), QStringList{"STAT:32|ring-back \r\n"});
    ASSERT_TRUE(BancoChiamate::attendi([&] { return b.linee()[0].UniqueID == "1.1"; }));
    EXPECT_EQ(b.st.Linee[1].Direzione, "Tx");
    EXPECT_EQ(b.st.Linee[1].Campagna, "CAMP7");

    b.pbxInvia(newstate("SIP/trunk-0c0d", "Up", "0612345678", "1.2") +
               link("Link", "SIP/201-0a1b", "SIP/trunk-0c0d", "1.1", "1.2"));
    EXPECT_EQ(b.stat(2).last(), "STAT:256|connesso\r\n");
    EXPECT_EQ(b.rigaMonitor(),
              (QVariantList{"201", "A12", "Operatore Rossi", "LOGGED_IN", "TALKING", "AST"}));
    EXPECT_EQ(b.popup.label0, "Comunicazione in corso");
    EXPECT_TRUE(b.servizi.log.isEmpty());

    // HANG: hangs up the own channel of the current call.
    b.daPq71("HANG:");
    ASSERT_TRUE(BancoChiamate::attendi([&] { return b.pbx.azioni.size() >= 3; }));
    EXPECT_EQ(b.pbx.azioni.last(), QByteArray("Action: Hangup\r\nChannel: SIP/201-0a1b\r\n\r\n"));

    b.pbxInvia(hangup("SIP/trunk-0c0d", "1.2", "16", "Normal Clearing") +
               hangup("SIP/201-0a1b", "1.1", "16", "Normal Clearing"));
    EXPECT_EQ(b.stat(3), (QStringList{"STAT:32|ring-back \r\n", "STAT:256|connesso\r\n",
                                      "STAT:1|in attesa\r\n"}));
    b.pq71.attendi(4, 100);
    EXPECT_EQ(b.pq71.dati().size(), 3) << "one notice per state change";
    EXPECT_EQ(b.rigaMonitor()[4], "IDLE");
    ASSERT_EQ(b.servizi.log.size(), 1);
    const DatiLinea& l = b.servizi.log[0].dati;
    EXPECT_EQ(b.servizi.log[0].linea, 0);
    EXPECT_EQ(l.Direzione, "Tx");
    EXPECT_EQ(l.Esito, "Ok");
    EXPECT_EQ(l.NumeroLog, "0612345678");
    EXPECT_EQ(l.Campagna, "CAMP7");
    EXPECT_TRUE(b.linee()[0].UniqueID.isEmpty());
}

TEST(ChiamataManager, EventScriptsGiveTheExactNoticesAndOneLogLineEach) {
    struct Caso {
        const char* nome;
        QByteArray script;
        QString numero; // dial field before the events (an Originate of our own)
        QStringList stat;
        QString direzione;
        QString esito;
        QString numeroLog;
    };
    const QByteArray busy = uscitaFinoAlTrunk() +
                            newstate("SIP/trunk-0c0d", "Busy", "0612345678", "1.2") +
                            hangup("SIP/trunk-0c0d", "1.2", "17", "User busy") +
                            hangup("SIP/201-0a1b", "1.1", "17", "User busy");
    const Caso casi[] = {
        {"busy",
         busy,
         "0612345678",
         {"STAT:32|ring-back \r\n", "STAT:1|in attesa\r\n"},
         "Tx",
         "non risposto",
         "0612345678"},
        {"incoming answered",
         entrataRisposta(),
         "",
         {"STAT:2|offerta chiamata\r\n", "STAT:256|connesso\r\n", "STAT:1|in attesa\r\n"},
         "Rx",
         "Ok",
         "0612345678"},
        {"incoming missed",
         entrataPersa(),
         "",
         {"STAT:2|offerta chiamata\r\n", "STAT:1|in attesa\r\n"},
         "Rx",
         "non risposto",
         "0698765432"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        BancoChiamate b(false);
        ASSERT_TRUE(b.collega());
        if (!c.numero.isEmpty()) {
            b.pbx.risposte["originate"] = c.script;
            b.daPq71("DIAL:" + c.numero.toLatin1());
        } else {
            b.pbxInvia(c.script);
        }
        EXPECT_EQ(b.stat(static_cast<int>(c.stat.size())), c.stat);
        b.pq71.attendi(static_cast<int>(c.stat.size()) + 1, 100);
        EXPECT_EQ(b.pq71.dati().size(), c.stat.size());
        ASSERT_EQ(b.servizi.log.size(), 1);
        EXPECT_EQ(b.servizi.log[0].dati.Direzione, c.direzione);
        EXPECT_EQ(b.servizi.log[0].dati.Esito, c.esito);
        EXPECT_EQ(b.servizi.log[0].dati.NumeroLog, c.numeroLog);
        EXPECT_EQ(b.st.Linee[1].Stato, 0);
    }
}

TEST(ChiamataManager, IncomingCallPopUpAndPresence) {
    BancoChiamate b(false);
    ASSERT_TRUE(b.collega());
    b.pbxInvia(entrataPersa());
    // The second "Ringing" finds the pop-up open and starts nothing again.
    EXPECT_EQ(b.popup.mostrati.first(), "Chiamata in entrata|0698765432 Bianchi");
    EXPECT_EQ(b.popup.numeroEntrante, "0698765432");
    EXPECT_EQ(b.presenza.presenze.filter("ring in").size(), 1);
    EXPECT_EQ(b.presenza.presenze.last(), "Free");
}

TEST(ChiamataManager, NotLoggedInDialsNothingAndConnects) {
    BancoChiamate b(false);
    ASSERT_TRUE(b.pbx.avvia());
    b.pbx.login = ScriptedAmiServer::Login::Mai;
    b.st.pannello.wsRemotePort = b.pbx.porta();
    QStringList etichette;
    QObject::connect(b.azione, &AzioneChiamata::etichettaLinea,
                     [&](std::int32_t, const QString& t) { etichette << t; });
    b.daPq71("DIAL:5000");
    EXPECT_EQ(etichette, QStringList{"ERRORE \r\nNon ancora autenticato - Riprova"});
    // PQ71, which asked for the call, hears that none started: the line is idle.
    EXPECT_EQ(b.stat(1), QStringList{"STAT:1|in attesa\r\n"});
    BancoChiamate::attendi([&] { return !b.pbx.azioni.isEmpty(); });
    ASSERT_FALSE(b.pbx.azioni.isEmpty());
    EXPECT_TRUE(b.pbx.azioni.first().toLower().startsWith("action: login"));
    for (const QByteArray& a : b.pbx.azioni)
        EXPECT_FALSE(a.contains("Originate"));
}

} // namespace

namespace {

TEST(ChiamataManager, DialActionChecksBeforeAnythingIsSent) {
    BancoChiamate b(false);
    ASSERT_TRUE(b.collega());
    QStringList etichette, messaggi;
    QObject::connect(b.azione, &AzioneChiamata::etichettaLinea,
                     [&](std::int32_t, const QString& t) { etichette << t; });
    QObject::connect(b.azione, &AzioneChiamata::messaggio,
                     [&](const QString& t) { messaggi << t; });
    b.azione->mnuNoCheckPrefissi = true;
    b.st.TxtNumeroDaChiamare = "*999*";
    b.azione->cmdDialAsterisk_Click();
    EXPECT_TRUE(b.st.TxtNumeroDaChiamare.isEmpty());
    b.st.TxtNumeroDaChiamare = "*97";
    b.azione->cmdDialAsterisk_Click();
    EXPECT_EQ(etichette.last(), "Nessun numero da chiamare");
    // Budget: an extension is dialled with the budget spent, an outside number is not.
    b.st.Limite = Currency::fromUnits(10);
    b.azione->TrafficoResiduo = [] { return Currency::fromRaw(5000); };
    b.st.TxtNumeroDaChiamare = "10000";
    b.azione->cmdDialAsterisk_Click();
    ASSERT_EQ(messaggi.size(), 1);
    EXPECT_TRUE(messaggi[0].startsWith("Traffico Residuo insufficiente ( "));
    const auto prima = b.pbx.azioni.size();
    // Line 1, another own channel, no Async line.
    b.st.pannello.TxtInterno = "IAX2/3003";
    b.st.LineaCorrenteAmi = 1;
    b.azione->chkAsync = false;
    b.st.TxtNumeroDaChiamare = "9999";
    b.azione->cmdDialAsterisk_Click();
    ASSERT_TRUE(BancoChiamate::attendi([&] { return b.pbx.azioni.size() > prima; }));
    EXPECT_EQ(b.pbx.azioni.last(), QByteArray("Action: Originate\r\nChannel: IAX2/3003\r\n"
                                              "Context: from-internal\r\nExten: 9999\r\n"
                                              "Priority: 1\r\nActionID: IAX2/3003-1\r\n"
                                              "CallerID: 3003\r\n\r\n"));
    EXPECT_EQ(b.linee()[1].ActionID, "IAX2/3003-1");
    EXPECT_EQ(b.linee()[1].Tipo, TipoLinea::Outbound);
}

TEST(ChiamataManager, UnknownHangupAndEmptyChannelsTouchNoLiveCall) {
    BancoChiamate b(false);
    ASSERT_TRUE(b.collega());
    b.pbxInvia(CopioniAmi::newchannel("SIP/201-aaaa", "Down", "9.1"));
    ASSERT_EQ(b.linee()[0].UniqueID, "9.1");
    // A hang-up or failed originate on an own channel whose id matches no line leaves the
    // current line's live call alone.
    b.pbxInvia(CopioniAmi::hangup("SIP/201-zzzz", "9.99", "16", "Normal Clearing"));
    EXPECT_EQ(b.linee()[0].UniqueID, "9.1");
    EXPECT_EQ(b.linee()[0].Mio_Channel, "SIP/201-aaaa");
    // A line whose own channel is unknown is never hung up with an empty channel.
    b.linee()[0].Mio_Channel.clear();
    const auto prima = b.pbx.azioni.size();
    b.azione->cmdHangUP_Click();
    BancoChiamate::attendi([] { return false; }, 50);
    EXPECT_EQ(b.pbx.azioni.size(), prima);
}

// Recorded: a call placed on a Local channel pair, both halves of which are the operator's own
// channel; the PBX hangs up both halves, and the freed line is announced once.
TEST(ChiamataManager, LocalChannelPairIsAnnouncedIdleOnce) {
    BancoChiamate b(false);
    ASSERT_TRUE(b.collega());
    b.st.pannello.TxtInterno = QStringLiteral("Local/620@internal");
    b.st.TxtNumeroDaChiamare = QStringLiteral("611");
    b.linee()[0].ActionID = QStringLiteral("dial_local_answer-2");
    b.linee()[0].Tipo = TipoLinea::Outbound;
    b.pbxInvia(ScriptedAmiServer::eventiDi("dial_local_answer.stream"));
    b.pq71.attendi(10, 300);
    QStringList ricevuti;
    for (const QByteArray& d : b.pq71.dati())
        ricevuti << QString::fromLatin1(d);
    EXPECT_EQ(ricevuti.count(QStringLiteral("STAT:1|in attesa\r\n")), 1)
        << ricevuti.join(u' ').toStdString();
    EXPECT_EQ(ricevuti.last(), QStringLiteral("STAT:1|in attesa\r\n"));
    EXPECT_EQ(b.servizi.log.size(), 1);
    EXPECT_EQ(b.st.Linee[1].Stato, 0);
}

} // namespace

namespace {

// After PQ71's dial the PBX creates the desk phone's channel and hangs it up before it ever
// rings (the phone unreachable): PQ71 learns that the line is idle again, once, and no call is
// logged.
TEST(ChiamataManager, OwnChannelHungUpBeforeRingingIsAnnouncedIdle) {
    BancoChiamate b(false);
    ASSERT_TRUE(b.collega());
    b.pbx.risposte["originate"] = kAck + newchannel("SIP/201-0a1b", "Down", "1.1") +
                                  hangup("SIP/201-0a1b", "1.1", "20", "Subscriber absent");
    b.daPq71("DIAL:0612345678");
    EXPECT_EQ(b.stat(1), QStringList{"STAT:1|in attesa\r\n"});
    b.pq71.attendi(2, 150);
    EXPECT_EQ(b.pq71.dati().size(), 1);
    EXPECT_TRUE(b.servizi.log.isEmpty());
    EXPECT_EQ(b.st.Linee[1].Stato, 0);
    EXPECT_FALSE(b.st.ChiamoDaPq);

    // The next own channel created and hung up is announced idle once more; its hang-up
    // repeated is not.
    b.pbxInvia(newchannel("SIP/201-0c0d", "Down", "1.2"));
    b.pbxInvia(hangup("SIP/201-0c0d", "1.2", "16", "Normal Clearing") +
               hangup("SIP/201-0c0d", "1.2", "16", "Normal Clearing"));
    b.pq71.attendi(3, 150);
    EXPECT_EQ(b.pq71.dati().size(), 2);
}

} // namespace
