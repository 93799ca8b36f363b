// The event handling's tests made on received bytes give what the same tests on the decoded
// texts give: channel containment, unique ids, the extension table's lookup, and the in-place
// assignment of a received value.
#include "BancoAmi.h"
#include "ami/CampoAmi.h"
#include "ami/TestoAmi.h"
#include "ami/TestoCercato.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Channel bytes with Windows-1252 letters (0xE0 a grave, 0x80 euro, 0x81 undefined) and a '?'
// where a character outside the code page would be encoded.
const QList<QByteArray>& canali() {
    // The literal with the euro byte is split in two because a hex escape takes every hex digit
    // that follows: "\x80201" would be read as one oversized escape. The last entry repeats the L,
    // so a search for "Local/611@internal-cc4e,1" meets false starts before its match at offset 3.
    static const QList<QByteArray> c = {
        "",
        "SIP/201-0a1b",
        "Local/611@internal-cc4e,1",
        "Local/611@internal-cc4e,2",
        "SIP/Citt\xe0-1",
        "SIP/\x80"
        "201-7",
        "SIP/\x81x-1",
        "IAX2/?1-3",
        "SIP/2011-1",
        "LLLLocal/611@internal-cc4e,1x",
    };
    return c;
}

const QList<QString>& testiCercati() {
    // Null and empty texts are both listed, as a field may hold either. The Greek letter followed
    // by 1 encodes to "?1", the same bytes as the plain "?1" below it, yet only the latter is
    // really contained in "IAX2/?1-3".
    static const QList<QString> t = {
        QString(),
        QStringLiteral(""),
        QStringLiteral("SIP/201"),
        QStringLiteral("201"),
        QStringLiteral("Local/611@internal-cc4e,1"),
        QStringLiteral("Citt\u00e0"),
        QStringLiteral("\u20ac201"),
        QStringLiteral("\u0081x"),
        QStringLiteral("\u03a91"), // outside the code page: encoded as "?1"
        QStringLiteral("?1"),
        QStringLiteral("SIP/201-0a1b-longer"),
    };
    return t;
}

} // namespace

TEST(CampiInByte, ContieneComeLaRicercaDiUnaSottostringa) {
    // "aaab" searched for "aab" fails at offset 0 on the third byte and matches at offset 1, which
    // catches a search that skips too far after a partial match. The 0x80 bytes check values above
    // the ASCII range.
    const QList<QByteArray> testi = {
        "", "a", "aa", "aaab", "abab", "Local/620@internal-d88f,1", "xLocal/611", "L", "\x80\x80"};
    const QList<QByteArray> cercati = {"",
                                       "a",
                                       "ab",
                                       "aab",
                                       "b",
                                       "Local/611",
                                       "L",
                                       "1",
                                       "\x80",
                                       "Local/620@internal-d88f,1",
                                       "Local/620@internal-d88f,1x"};
    for (const QByteArray& t : testi) {
        for (const QByteArray& c : cercati) {
            // The empty search text is handled apart because std::search on an empty range returns
            // its end, which would read as "not found" when both are empty.
            const bool atteso =
                c.isEmpty() || std::search(t.begin(), t.end(), c.begin(), c.end()) != t.end();
            EXPECT_EQ(TestoAmi::contiene(t, c), atteso) << t.constData() << " / " << c.constData();
            // At every offset of a larger buffer, so no byte after the view is read as its own.
            const QByteArray buffer = QByteArray("zz") + t + c;
            // The view covers only t, and a full copy of c follows it directly. For t "a" and c
            // "ab" the buffer is "zzaab": a search running past the view would find "ab" there,
            // though t does not contain it.
            EXPECT_EQ(TestoAmi::contiene(QByteArrayView(buffer).sliced(2, t.size()), c), atteso)
                << t.constData() << " / " << c.constData();
        }
    }
}

TEST(CampiInByte, CanaleMioESuoComeSulTesto) {
    // A single object is reused for all the texts, so aggiorna must leave nothing behind from the
    // text before.
    TestoCercato cercato;
    for (const QString& testo : testiCercati()) {
        cercato.aggiorna(testo);
        ASSERT_EQ(cercato.testo(), testo);
        for (const QByteArray& canale : canali()) {
            const QString decodificato = TestoAmi::decodifica(canale);
            // The overload on decoded text is the reference: the test asks for the same answer
            // from both, not for a fixed one.
            EXPECT_EQ(TabellaLineeAmi::MioCanale(CampoAmi(QByteArrayView(canale)), cercato),
                      TabellaLineeAmi::MioCanale(decodificato, testo))
                << canale.constData() << " / " << testo.toStdString();
            // An empty channel must never match. It is excluded first because contains() is true
            // for an empty search text even on an empty string.
            EXPECT_EQ(TabellaLineeAmi::SuoCanale(CampoAmi(QByteArrayView(canale)), cercato),
                      !decodificato.isEmpty() && decodificato.contains(testo))
                << canale.constData() << " / " << testo.toStdString();
            // A field holding a text the handling set is tested on that text.
            EXPECT_EQ(TabellaLineeAmi::MioCanale(CampoAmi(decodificato), cercato),
                      TabellaLineeAmi::MioCanale(decodificato, testo));
        }
    }
}

TEST(CampiInByte, IdUnivocoComeSulTesto) {
    TabellaLineeAmi l;
    l[0].UniqueID = QStringLiteral("1797487270.14");
    l[1].SrcUniqueID = QStringLiteral("id-\u00e0");
    l[1].DestUniqueID = QStringLiteral("id-\u20ac");
    l[2].DestUniqueID = QStringLiteral("1797487270.1");
    // 0xC3 0xA0 is the UTF-8 form of a grave, but in the code page it is two characters, so it is
    // a different id from "id-\xe0". The empty id is included because unused lines hold empty ids.
    const QByteArray ids[] = {"",         "1797487270.14", "1797487270.1", "1797487270.141",
                              "id-\xe0",  "id-\x80",       "id-\xc3\xa0",  "id-?",
                              "179748727"};
    for (const QByteArray& id : ids) {
        EXPECT_EQ(l.TrovaLineaDaUniqueIDInByte(id),
                  l.TrovaLineaDaUniqueID(TestoAmi::decodifica(id)))
            << id.constData();
    }
}

TEST(CampiInByte, TabellaInterniComeConITesti) {
    // Both benches get the same starting table and the same events, one as decoded texts and one
    // as raw bytes, so a difference at the end can only come from the byte path.
    BancoAmi sulTesto, suiByte;
    for (BancoAmi* b : {&sulTesto, &suiByte}) {
        // A tile's position is its index in the table: the third tile is found again in
        // TabellaInterni[2] below.
        b->monitor.tessere = QStringList{"300", "301", QStringLiteral("Citt\u00e0")};
        b->st.TabellaInterni[4].Interno = QStringLiteral("201");
        b->st.TabellaInterni[6].Canale = QStringLiteral("SIP/\u20ac9-1");
        b->st.TabellaInterni[8].Interno = QStringLiteral("operatore");
    }
    // The events build on each other, since both tables keep what earlier ones wrote. In
    // "SIP/\x80\x39-1" the digit 9 is written as \x39 because a plain 9 would be taken into the
    // escape before it; the channel is the one preset in entry 6.
    struct Evento {
        QByteArray canale, canale2, sorgente, destinazione, stato, callerId, nome;
    } eventi[] = {
        {"SIP/301-1", "", "", "", "Ringing", "0612345678", "Rossi"},
        {"SIP/301-1", "SIP/201-2", "", "", "Up", "0698765432", "Bianchi"},
        {"", "", "IAX2/201", "SIP/Citt\xe0-4", "", "0655555555", "Verd\xec"},
        {"SIP/\x80\x39-1", "", "", "", "Ring", "<unknown>", ""},
        {"Zap/1-1", "zAp/2-1", "", "", "Down", "12", "x"},
        {"SIP/operatore-verso-esterno-1", "SIP/operatore-9", "", "", "Up", "", "Op\x81"},
        {"SIP/123456-1", "SIP/-", "", "", "Up", "1e9", "N"},
    };
    for (const Evento& e : eventi) {
        sulTesto.peer.AggiornaTabellaInterni(ElencoPeer::CampiEvento{
            TestoAmi::decodifica(e.canale), TestoAmi::decodifica(e.canale2),
            TestoAmi::decodifica(e.sorgente), TestoAmi::decodifica(e.destinazione),
            TestoAmi::decodifica(e.stato), TestoAmi::decodifica(e.callerId),
            TestoAmi::decodifica(e.nome)});
        // The views own no bytes: they point into e, which stays alive for the whole call.
        suiByte.peer.AggiornaTabellaInterni(ElencoPeer::CampiEvento{
            QByteArrayView(e.canale), QByteArrayView(e.canale2), QByteArrayView(e.sorgente),
            QByteArrayView(e.destinazione), QByteArrayView(e.stato), QByteArrayView(e.callerId),
            QByteArrayView(e.nome)});
    }
    int scritte = 0;
    for (std::size_t k = 0; k < 100; ++k) {
        const DatiLinea& a = sulTesto.st.TabellaInterni[k];
        const DatiLinea& b = suiByte.st.TabellaInterni[k];
        EXPECT_EQ(b.Interno, a.Interno) << k;
        EXPECT_EQ(b.Canale, a.Canale) << k;
        EXPECT_EQ(b.StatoTesto, a.StatoTesto) << k;
        EXPECT_EQ(b.Numero, a.Numero) << k;
        EXPECT_EQ(b.NumeroPrecedente, a.NumeroPrecedente) << k;
        EXPECT_EQ(b.Nome, a.Nome) << k;
        EXPECT_EQ(b.NomePrecedente, a.NomePrecedente) << k;
        // Counted because two tables left untouched would also compare equal.
        if (!a.Canale.isEmpty())
            ++scritte;
    }
    // The cases reach the table: entries by name, by channel, by monitor tile, non-ASCII ones.
    EXPECT_GE(scritte, 4);
    EXPECT_EQ(suiByte.st.TabellaInterni[2].Canale, QStringLiteral("SIP/Citt\u00e0-4"));
    // This entry is written by one event only, so its name is new and there is no earlier one to
    // move into NomePrecedente.
    EXPECT_EQ(suiByte.st.TabellaInterni[2].NomePrecedente.size(), 0);
    EXPECT_EQ(suiByte.st.TabellaInterni[2].Nome, QStringLiteral("Verd\u00ec"));
    // Entry 6 began with a channel and no extension; the event on that channel fills it with the
    // part between the slash and the dash.
    EXPECT_EQ(suiByte.st.TabellaInterni[6].Interno, QStringLiteral("\u20ac9"));
}

TEST(CampiInByte, AssegnaNonToccaUnTestoCondiviso) {
    QString a = QStringLiteral("Newchannel");
    // A string literal's data is static, so detach first gives the string a buffer of its own. The
    // copy below then shares that buffer, and writing in place without a check would change the
    // copy too.
    a.detach();
    const QString copia = a;
    TestoAmi::assegna(a, "Hangup");
    EXPECT_EQ(a, QStringLiteral("Hangup"));
    EXPECT_EQ(copia, QStringLiteral("Newchannel"));
    // The string is no longer shared here, and the new value has 11 characters against the 6 of
    // "Hangup", so an in-place assignment must also grow.
    TestoAmi::assegna(a, "Newcallerid");
    EXPECT_EQ(a, QStringLiteral("Newcallerid"));
    // Each byte becomes one character, so the seven bytes give seven characters, with 0x80 as the
    // euro sign.
    TestoAmi::assegna(a, "Citt\xe0 \x80");
    EXPECT_EQ(a, QStringLiteral("Citt\u00e0 \u20ac"));
    // Emptying and then filling again checks that a cleared string can still be assigned to.
    TestoAmi::assegna(a, "");
    EXPECT_TRUE(a.isEmpty());
    TestoAmi::assegna(a, "Dial");
    EXPECT_EQ(a, QStringLiteral("Dial"));
}

// The own extension with letters of the code page, and one with a character outside it whose
// encoding ('?') must not pass for a channel that has a real '?'.
TEST(CampiInByte, InternoNonAsciiNelleChiamate) {
    BancoAmi b;
    b.st.pannello.TxtInterno = QStringLiteral("SIP/Citt\u00e0");
    b.analizza("Event: Newchannel\r\nPrivilege: call,all\r\nChannel: SIP/Citt\xe0-00a1\r\n"
               "State: Ring\r\nCallerIDNum: 201\r\nUniqueid: 1.1\r\n\r\n");
    EXPECT_EQ(b.linee[0].UniqueID, QStringLiteral("1.1"));
    EXPECT_EQ(b.linee[0].Mio_Channel, QStringLiteral("SIP/Citt\u00e0-00a1"));

    BancoAmi c;
    c.st.pannello.TxtInterno = QStringLiteral("SIP/\u03a9");
    c.analizza("Event: Newchannel\r\nPrivilege: call,all\r\nChannel: SIP/?-00a2\r\n"
               "State: Ring\r\nUniqueid: 2.1\r\n\r\n");
    // The Greek letter would encode to '?', making the extension look like this channel's "SIP/?",
    // so the event must leave the line empty.
    EXPECT_TRUE(c.linee[0].UniqueID.isEmpty());
    EXPECT_TRUE(c.linee[0].Mio_Channel.isEmpty());
    // The same extension changed to one the channel holds is seen at the next event.
    c.st.pannello.TxtInterno = QStringLiteral("SIP/?");
    // The event is the same as before. Both extensions encode to the bytes "SIP/?", so the change
    // shows only when the texts themselves are compared, not their encoded forms.
    c.analizza("Event: Newchannel\r\nPrivilege: call,all\r\nChannel: SIP/?-00a2\r\n"
               "State: Ring\r\nUniqueid: 2.1\r\n\r\n");
    EXPECT_EQ(c.linee[0].UniqueID, QStringLiteral("2.1"));
}
