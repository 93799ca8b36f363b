// Reading the manager interface's text: keys at line starts, the handled markers, values
// placed in actions, and the receive buffer's framing.
#include "ami/AmiFramer.h"
#include "ami/TestoAmi.h"
#include "support/ScriptedAmiServer.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

struct CasoEstrai {
    const char* chiave;
    const char* messaggio;
    const char* atteso;
};

QList<AmiFramer::Pezzo> tutti(AmiFramer& f) {
    QList<AmiFramer::Pezzo> out;
    for (auto p = f.prossimo(); p.tipo != AmiFramer::Tipo::Nessuno; p = f.prossimo())
        out << p;
    return out;
}

QList<QByteArray> testi(const QList<AmiFramer::Pezzo>& pezzi) {
    QList<QByteArray> out;
    for (const auto& p : pezzi)
        out << QByteArray::number(static_cast<int>(p.tipo)) + ':' + p.testo;
    return out;
}

} // namespace

TEST(TestoAmi, EstraiLeggeLaChiaveSoloAInizioRiga) {
    const CasoEstrai casi[] = {
        {"Uniqueid:", "Event: Dial\r\nSrcUniqueID: 1.1\r\nDestUniqueID: 1.2", ""},
        {"Cause:", "Event: Hangup\r\nCause-txt: Normal\r\nCause: 16\r\n", "16"},
        {"Channel:", "Event: Newstate\r\nChannel:   SIP/201-a  \r\nState: Up", "SIP/201-a"},
        {"State:", "Event: Newstate\r\nState: Up", "Up"},
        {"State:", "Event: Newstate\r\nState:    \r\n", ""},
        {"CallerIDName:", "CallerIDName: \tRossi\t \r\n", "\tRossi\t"},
        // A caller name cannot pass for a key.
        {"Uniqueid:", "CallerIDName: x Uniqueid: 666\r\nUniqueid: 1.5\r\n", "1.5"},
        {"Channel:", "Event: Link\r\nChannel1: SIP/201-a\r\n", ""},
        {"Event:", "Event: Hangup\nChannel: x", "Hangup"},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(TestoAmi::Estrai(QString::fromLatin1(c.chiave), QString::fromLatin1(c.messaggio)),
                  QString::fromLatin1(c.atteso))
            << c.chiave << " in " << c.messaggio;
        EXPECT_EQ(TestoAmi::Estrai(QByteArrayView(c.chiave), QByteArrayView(c.messaggio)),
                  QByteArrayView(c.atteso));
    }
}

TEST(TestoAmi, MarcatoriSoloAInizioRiga) {
    EXPECT_TRUE(TestoAmi::E_Un_Avento_Da_Gestire("Privilege: call\r\nEvent: Newstate\r\n"));
    EXPECT_TRUE(TestoAmi::E_Un_Avento_Da_Gestire("Event: DialBegin\r\n"));
    EXPECT_TRUE(
        TestoAmi::E_Un_Avento_Da_Gestire("Response: Success\r\nMessage: Authentication accepted"));
    EXPECT_FALSE(TestoAmi::E_Un_Avento_Da_Gestire("Event: Newexten\r\nAppData: Event: Hangup\r\n"));
    EXPECT_FALSE(TestoAmi::E_Un_Avento_Da_Gestire(
        "Event: Newexten\r\nCallerIDName: Message: Originate successfully queued\r\n"));
    EXPECT_FALSE(TestoAmi::E_Un_Avento_Da_Gestire("Event: Unlink\r\nChannel1: x\r\n"));
    EXPECT_FALSE(TestoAmi::haRiga(QByteArrayView("CallerIDName: Message: Authentication accepted"),
                                  QByteArrayView("Message: Authentication accepted")));
}

TEST(TestoAmi, ValoriDelleAzioniNonAggiungonoRighe) {
    EXPECT_EQ(TestoAmi::valoreAzione("201\r\n\r\nAction: Hangup\r\nChannel: SIP/202"),
              "201Action: HangupChannel: SIP/202");
    EXPECT_EQ(TestoAmi::valoreAzione(QString("Rossi\tMario\x01\x7f") + QChar(0x2028)),
              "RossiMario");
    EXPECT_EQ(TestoAmi::valoreAzione("Città di Prova"), "Città di Prova");
}

TEST(AmiFramer, OgniPuntoDiTaglioDaGliStessiMessaggi) {
    const QByteArray stream = ScriptedAmiServer::fixture("dial_local_answer.stream");
    ASSERT_FALSE(stream.isEmpty());
    AmiFramer intero;
    intero.aggiungi(stream);
    const QList<QByteArray> attesi = testi(tutti(intero));
    ASSERT_GT(attesi.size(), 30);
    EXPECT_EQ(attesi.first(), "1:Asterisk Call Manager/1.0");
    for (qsizetype taglio = 1; taglio < stream.size(); ++taglio) {
        AmiFramer f;
        f.aggiungi(QByteArrayView(stream).first(taglio));
        QList<AmiFramer::Pezzo> pezzi = tutti(f);
        f.aggiungi(QByteArrayView(stream).sliced(taglio));
        pezzi += tutti(f);
        ASSERT_EQ(testi(pezzi), attesi) << "taglio a " << taglio;
    }
    // Byte by byte.
    AmiFramer f;
    QList<AmiFramer::Pezzo> pezzi;
    for (char c : stream) {
        f.aggiungi(QByteArrayView(&c, 1));
        pezzi += tutti(f);
    }
    EXPECT_EQ(testi(pezzi), attesi);
}

TEST(AmiFramer, TabellaPeerConRigheVuoteESeparatoriInPiu) {
    AmiFramer f;
    f.aggiungi(ScriptedAmiServer::fixture("iaxpeers.stream"));
    const QList<QByteArray> t = testi(tutti(f));
    ASSERT_GE(t.size(), 5);
    EXPECT_TRUE(t[2].startsWith("2:ActionID: iaxpeers-2\r\nName/Username"));
    EXPECT_TRUE(t[2].endsWith("2 iax2 peers [2 online, 0 offline, 0 unmonitored]"));
    EXPECT_TRUE(t[3].startsWith("2:Name/Username"));
}

TEST(AmiFramer, MessaggioOltreIlLimiteScartatoIlSeguenteTenuto) {
    AmiFramer f(100);
    const QByteArray lungo = "Event: Newexten\r\nAppData: " + QByteArray(500, 'x') + "\r\n\r\n";
    const QByteArray dopo = "Event: Hangup\r\nUniqueid: 1.1\r\n\r\n";
    // Arriving in pieces, the oversize message is skipped without being kept whole.
    QList<AmiFramer::Pezzo> pezzi;
    for (qsizetype i = 0; i < lungo.size(); i += 40) {
        f.aggiungi(QByteArrayView(lungo).sliced(i, std::min<qsizetype>(40, lungo.size() - i)));
        pezzi += tutti(f);
        EXPECT_LE(f.inAttesa(), 150);
    }
    f.aggiungi(dopo);
    pezzi += tutti(f);
    ASSERT_EQ(pezzi.size(), 2);
    EXPECT_EQ(pezzi[0].tipo, AmiFramer::Tipo::TroppoGrande);
    EXPECT_EQ(pezzi[0].scartati, lungo.size() - 4);
    EXPECT_EQ(pezzi[1].testo, "Event: Hangup\r\nUniqueid: 1.1");
}
