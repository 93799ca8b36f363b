// Manager mode's transfer of the desk phone's call on the scripted PBX: the Redirect of the far
// end sent over the link, and what the operator is told as the PBX answers, with the messages a
// real 1.4 PBX sends (recorded from one: the redirect to an echo extension, to an extension that
// does not exist, of a channel that is gone, and no answer at all).
#include "BancoAmi.h"
#include "CopioniAmi.h"
#include "ami/TrasferimentoAmi.h"
#include "support/ScriptedAmiServer.h"

#include <gtest/gtest.h>

using namespace CopioniAmi;

namespace {

// The desk phone IAX2/201 calls 202 and 202 answers: the PBX bridges the two channels.
QByteArray chiamataCon202() {
    return newchannel("IAX2/201-691", "Down", "pbx14-1.0") +
           newstate("IAX2/201-691", "Up", "201", "pbx14-1.0") +
           newchannel("IAX2/202-3156", "Down", "pbx14-1.1") +
           dial("IAX2/201-691", "IAX2/202-3156", "201", "Op", "pbx14-1.0", "pbx14-1.1") +
           newstate("IAX2/202-3156", "Up", "202", "pbx14-1.1") +
           link("Link", "IAX2/201-691", "IAX2/202-3156", "pbx14-1.0", "pbx14-1.1");
}

// What the 1.4 PBX sent after a Redirect of the far end that it accepted: the far end is
// masqueraded into a new channel of the same name, the desk phone is hung up, and the far end
// runs the target extension; or, for an extension that does not exist, is hung up.
QByteArray dopoRedirect(bool esiste) {
    QByteArray s =
        "Response: Success\r\nActionID: XFER-1\r\nMessage: Redirect successful\r\n\r\n"
        "Event: Newchannel\r\nPrivilege: call,all\r\nChannel: AsyncGoto/IAX2/202-3156\r\n"
        "State: Up\r\nCallerIDNum: <unknown>\r\nCallerIDName: <unknown>\r\n"
        "Uniqueid: pbx14-1.2\r\n\r\n"
        "Event: Rename\r\nPrivilege: call,all\r\nOldname: IAX2/202-3156\r\n"
        "Newname: IAX2/202-3156<MASQ>\r\nUniqueid: pbx14-1.1\r\n\r\n"
        "Event: Rename\r\nPrivilege: call,all\r\nOldname: AsyncGoto/IAX2/202-3156\r\n"
        "Newname: IAX2/202-3156\r\nUniqueid: pbx14-1.2\r\n\r\n"
        "Event: Rename\r\nPrivilege: call,all\r\nOldname: IAX2/202-3156<MASQ>\r\n"
        "Newname: AsyncGoto/IAX2/202-3156<ZOMBIE>\r\nUniqueid: pbx14-1.1\r\n\r\n"
        "Event: Unlink\r\nPrivilege: call,all\r\nChannel1: IAX2/201-691\r\n"
        "Channel2: AsyncGoto/IAX2/202-3156<ZOMBIE>\r\nUniqueid1: pbx14-1.0\r\n"
        "Uniqueid2: pbx14-1.1\r\nCallerID1: 201\r\nCallerID2: (null)\r\n\r\n" +
        hangup("AsyncGoto/IAX2/202-3156<ZOMBIE>", "pbx14-1.1", "16", "Normal Clearing") +
        hangup("IAX2/201-691", "pbx14-1.0", "16", "Normal Clearing");
    if (!esiste)
        return s + hangup("IAX2/202-3156", "pbx14-1.2", "0", "Unknown");
    return s + "Event: Newexten\r\nPrivilege: call,all\r\nChannel: IAX2/202-3156\r\n"
               "Context: internal\r\nExtension: 600\r\nPriority: 1\r\nApplication: Answer\r\n"
               "AppData: \r\nUniqueid: pbx14-1.2\r\n\r\n";
}

struct Banco : BancoAmi {
    ScriptedAmiServer pbx;
    TrasferimentoAmi trasferimento{st, link, linee};
    QStringList avvisi;
    QStringList stati;

    bool collega() {
        if (!pbx.avvia())
            return false;
        st.pannello.wsRemotePort = pbx.porta();
        st.pannello.TxtInterno = QStringLiteral("IAX2/201");
        st.pannello.TxtContext = QStringLiteral("internal");
        link.osservatore = [this](const MessaggioAmi& m) { trasferimento.messaggio(m); };
        QObject::connect(&trasferimento, &TrasferimentoAmi::avviso,
                         [this](const QString& t) { avvisi << t; });
        QObject::connect(&trasferimento, &TrasferimentoAmi::stato,
                         [this](const QString& t) { stati << t; });
        trasferimento.attesaMs = 300;
        connetti();
        return link.FlagAutenticato;
    }
    void invia(const QByteArray& s) {
        pbx.invia(s);
        QTest::qWait(30);
    }
};

const QByteArray kRedirect = "Action: Redirect\r\nChannel: IAX2/202-3156\r\nExten: 600\r\n"
                             "Context: internal\r\nPriority: 1\r\nActionID: XFER-1\r\n\r\n";

TEST(TrasferimentoAmi, TheFarEndIsRedirectedAndTheOperatorToldWhatThePbxDid) {
    struct Caso {
        const char* nome;
        QByteArray risposta; // what the PBX sends for the action
        bool effettuato;
    } casi[] = {
        {"at the target", dopoRedirect(true), true},
        {"no such extension", dopoRedirect(false), false},
        {"refused",
         "Response: Error\r\nActionID: XFER-1\r\n"
         "Message: Channel does not exist: IAX2/202-3156\r\n\r\n",
         false},
        {"no answer", QByteArray(), false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Banco b;
        ASSERT_TRUE(b.collega());
        EXPECT_FALSE(b.trasferimento.connesso());
        b.invia(chiamataCon202());
        ASSERT_TRUE(b.trasferimento.connesso()) << b.statiLinee().toStdString();
        EXPECT_EQ(b.trasferimento.canaleRemoto(), QStringLiteral("IAX2/202-3156"));

        const qsizetype prima = b.pbx.azioni.size();
        ASSERT_TRUE(b.trasferimento.Trasferisci(QStringLiteral("600")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return b.pbx.azioni.size() > prima; }));
        EXPECT_EQ(b.pbx.azioni.last(), kRedirect);
        EXPECT_EQ(b.stati, QStringList{"Trasferimento a 600 in corso"});
        EXPECT_TRUE(b.avvisi.isEmpty());
        // A second transfer waits for the first one's end.
        EXPECT_FALSE(b.trasferimento.Trasferisci(QStringLiteral("601")));
        EXPECT_EQ(b.avvisi, QStringList{"Trasferimento a 600 in corso: attendere"});
        EXPECT_EQ(b.pbx.azioni.size(), prima + 1);

        if (!c.risposta.isEmpty())
            b.invia(c.risposta);
        const QString esito = c.effettuato ? QStringLiteral("Trasferimento a 600 effettuato")
                                           : QStringLiteral("Trasferimento a 600 NON effettuato");
        EXPECT_TRUE(QTest::qWaitFor([&] { return b.avvisi.contains(esito); }, 2000))
            << b.avvisi.join(u'\n').toStdString();
        // Said once, and never the other way.
        EXPECT_EQ(b.avvisi.filter(QStringLiteral("effettuato")), QStringList{esito});
        EXPECT_FALSE(b.trasferimento.inCorso());
    }
}

TEST(TrasferimentoAmi, NothingIsSentWithoutACallOrForATargetThatIsNotANumber) {
    Banco b;
    ASSERT_TRUE(b.collega());
    const qsizetype prima = b.pbx.azioni.size();
    // No call.
    EXPECT_FALSE(b.trasferimento.Trasferisci(QStringLiteral("600")));
    EXPECT_EQ(b.avvisi.last(), QStringLiteral("Nessuna telefonata da trasferire"));
    // A call still ringing at the far end is not bridged yet.
    b.invia(newchannel("IAX2/201-691", "Down", "pbx14-1.0") +
            newstate("IAX2/201-691", "Up", "201", "pbx14-1.0") +
            newchannel("IAX2/202-3156", "Down", "pbx14-1.1") +
            dial("IAX2/201-691", "IAX2/202-3156", "201", "Op", "pbx14-1.0", "pbx14-1.1"));
    EXPECT_FALSE(b.trasferimento.connesso());
    b.invia(newstate("IAX2/202-3156", "Up", "202", "pbx14-1.1") +
            link("Link", "IAX2/201-691", "IAX2/202-3156", "pbx14-1.0", "pbx14-1.1"));
    ASSERT_TRUE(b.trasferimento.connesso());
    // A target that would add lines to the action, or is no number.
    for (const char* achi : {"600\r\nAction: Hangup", "60 0", "", "*8;1"}) {
        EXPECT_FALSE(b.trasferimento.Trasferisci(QString::fromLatin1(achi))) << achi;
        EXPECT_TRUE(b.avvisi.last().endsWith(QStringLiteral("NON effettuato: numero non valido")))
            << b.avvisi.last().toStdString();
    }
    EXPECT_EQ(b.pbx.azioni.size(), prima);
    // The far end hangs up: nothing to transfer any more.
    b.invia(link("Unlink", "IAX2/201-691", "IAX2/202-3156", "pbx14-1.0", "pbx14-1.1") +
            hangup("IAX2/202-3156", "pbx14-1.1", "16", "Normal Clearing"));
    EXPECT_FALSE(b.trasferimento.connesso());
}

} // namespace
