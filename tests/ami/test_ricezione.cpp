// Reading the manager interface's text: keys at line starts, the handled markers, values
// placed in actions, the indexed reading of one message, and the receive buffer's framing.
#include "ami/AmiFramer.h"
#include "ami/MessaggioAmi.h"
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

// A piece of the framer, copied out of its buffer.
struct Pezzo {
    AmiFramer::Tipo tipo = AmiFramer::Tipo::Nessuno;
    QByteArray testo; // banner line without its line end, or the message without its blank line
    qsizetype scartati = 0; // bytes of a dropped message
};

Pezzo prossimo(AmiFramer& f) {
    const AmiFramer::Vista v = f.prossimaVista();
    return {v.tipo, v.testo.toByteArray(), v.scartati};
}

QList<Pezzo> tutti(AmiFramer& f) {
    QList<Pezzo> out;
    for (auto p = prossimo(f); p.tipo != AmiFramer::Tipo::Nessuno; p = prossimo(f))
        out << p;
    return out;
}

QList<QByteArray> testi(const QList<Pezzo>& pezzi) {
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
        QList<Pezzo> pezzi = tutti(f);
        f.aggiungi(QByteArrayView(stream).sliced(taglio));
        pezzi += tutti(f);
        ASSERT_EQ(testi(pezzi), attesi) << "taglio a " << taglio;
    }
    // Byte by byte.
    AmiFramer f;
    QList<Pezzo> pezzi;
    for (char c : stream) {
        f.aggiungi(QByteArrayView(&c, 1));
        pezzi += tutti(f);
    }
    EXPECT_EQ(testi(pezzi), attesi);
}

// A byte that decodes to a control character never reaches a message: a NUL inside a caller
// id, an escape, DEL and the undefined code-page bytes go, wherever the reads are cut; CR and LF
// still end lines and TAB stays.
TEST(AmiFramer, ByteDiControlloToltiDaOgniMessaggio) {
    const QByteArray stream = QByteArray("Event: Dial\r\nCallerID: 0612") + QByteArray(1, '\0') +
                              "345\x1b|678\x7f\rSTAT:256|connesso\r\nCallerIDName: Ro\x81\x9d"
                              "ssi\tMario\x80\r\n\r\nEvent: Hangup" +
                              QByteArray(1, '\0') + "\r\n\x01\r\n";
    const QList<QByteArray> attesi = {
        "2:Event: Dial\r\nCallerID: 0612345|678\rSTAT:256|connesso\r\nCallerIDName: "
        "Rossi\tMario\x80",
        "2:Event: Hangup"};
    for (qsizetype taglio = 1; taglio < stream.size(); ++taglio) {
        AmiFramer f;
        f.aggiungi(QByteArrayView(stream).first(taglio));
        QList<Pezzo> pezzi = tutti(f);
        f.aggiungi(QByteArrayView(stream).sliced(taglio));
        pezzi += tutti(f);
        ASSERT_EQ(testi(pezzi), attesi) << "taglio a " << taglio;
    }
    AmiFramer f;
    f.aggiungi(stream);
    const QList<Pezzo> pezzi = tutti(f);
    ASSERT_FALSE(pezzi.isEmpty());
    const MessaggioAmi m(pezzi.first().testo);
    EXPECT_EQ(m.valore("CallerID:"), QByteArrayView("0612345|678"));
    EXPECT_EQ(m.valore("CallerIDName:"), QByteArrayView("Rossi\tMario\x80"));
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
    QList<Pezzo> pezzi;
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

// Every lookup on the indexed message gives what the plain text functions give, for every
// message of the recorded traffic and for the awkward line endings.
TEST(MessaggioAmi, LetturaIndicizzataComeIlTesto) {
    QList<QByteArray> messaggi = {
        "",
        "Event: Hangup",
        "Event: Hangup\n",
        "\nEvent: Hangup\nChannel: x\n\n",
        "Event: Newstate\rChannel: SIP/1\r\nState:\r\n",
        "CallerIDName: Event: Dial\r\nEvent: Unlink\r\nUniqueid: 1.1",
        "Privilege: call\r\nEvent: Link\r\nChannel1: SIP/201-a\r\nChannel2: SIP/trunk-b\r\n"
        "Uniqueid1:  4.4  \r\nUniqueid2: 4.5",
        QByteArray("Event: Newchannel\r\nCallerIDName: Citt\xe0 \x80\r\nChannel: ") +
            QByteArray(300, 'z') + "\r\nState: Ring",
    };
    for (const char* nome : {"dial_local_answer.stream", "originate_600_to_601.stream",
                             "newcallerid.stream", "dial_local_busy.stream", "iaxpeers.stream",
                             "registration_events.stream", "sippeers_loaded.stream"}) {
        AmiFramer f;
        f.aggiungi(ScriptedAmiServer::fixture(nome));
        for (const auto& p : tutti(f))
            messaggi << p.testo;
    }
    ASSERT_GT(messaggi.size(), 80);
    const QByteArrayView chiavi[] = {
        "Event:",
        "Event",
        "Channel:",
        "Channel1:",
        "Channel2:",
        "State:",
        "CallerID:",
        "CallerIDName:",
        "Uniqueid:",
        "Uniqueid1:",
        "SrcUniqueID:",
        "Destination:",
        "Source:",
        "Cause:",
        "Cause-txt:",
        "Privilege:",
        "ActionID:",
        "Name/Username",
        "Message: Originate successfully queued",
        "Application: Congestion",
        "Response: Success",
        "Message: Authentication accepted",
        "Hangup",
        "x",
        "",
    };
    for (const QByteArray& testo : messaggi) {
        const MessaggioAmi m(testo);
        EXPECT_EQ(m.daGestire(), TestoAmi::E_Un_Avento_Da_Gestire(testo)) << testo.constData();
        for (const QByteArrayView k : chiavi) {
            ASSERT_EQ(m.valore(k), TestoAmi::Estrai(k, testo))
                << k.toByteArray().constData() << " in " << testo.constData();
            ASSERT_EQ(m.haRiga(k), TestoAmi::haRiga(testo, k))
                << k.toByteArray().constData() << " in " << testo.constData();
            // The text form, decoded as the window sees it.
            EXPECT_EQ(TestoAmi::decodifica(m.valore(k)),
                      TestoAmi::Estrai(QString::fromLatin1(k), TestoAmi::decodifica(testo)));
        }
    }
}

// The blank line is found wherever it falls: messages of every length up to a few blocks,
// with single line ends of every kind (CR LF, LF, CR) inside them, fed in pieces of changing
// size.
TEST(AmiFramer, SeparatoreTrovatoInOgniPosizione) {
    QList<QByteArray> attesi;
    QByteArray flusso;
    const char alfabeto[] = {'a', ':', ' ', '\r', '\n', 'E'};
    quint32 seme = 12345;
    auto caso = [&seme](quint32 n) {
        seme = seme * 1103515245u + 12345u;
        return (seme >> 16) % n;
    };
    auto fineRiga = [](char c) { return c == '\r' || c == '\n'; };
    // A blank line (a line end followed by another) ends at the last byte.
    auto rigaVuota = [&](const QByteArray& m) {
        const qsizetype n = m.size();
        if (n < 2 || !fineRiga(m[n - 2]) || !fineRiga(m[n - 1]))
            return false;
        if (m[n - 2] == '\r' && m[n - 1] == '\n')
            return n >= 3 && fineRiga(m[n - 3]);
        return true;
    };
    for (int lunghezza = 1; lunghezza < 70; ++lunghezza) {
        for (int copia = 0; copia < 3; ++copia) {
            QByteArray m;
            while (m.size() < lunghezza) {
                m += alfabeto[caso(sizeof alfabeto)];
                // No blank line inside, and no leading line ends (skipped between messages).
                if (rigaVuota(m) || fineRiga(m.front()))
                    m.chop(1);
            }
            // Nor a tail that would make a blank line with the separator.
            while (!m.isEmpty() && fineRiga(m.back()))
                m.chop(1);
            if (m.isEmpty() || m.startsWith(QByteArray("Asterisk Call Manager")))
                continue;
            attesi << m;
            flusso += m + "\r\n\r\n";
        }
    }
    ASSERT_GT(attesi.size(), 150);
    for (qsizetype pezzo : {1, 7, 16, 17, 61, 4096}) {
        AmiFramer f;
        QList<QByteArray> visti;
        for (qsizetype i = 0; i < flusso.size(); i += pezzo) {
            f.aggiungi(QByteArrayView(flusso).sliced(i, std::min(pezzo, flusso.size() - i)));
            for (auto v = f.prossimaVista(); v.tipo != AmiFramer::Tipo::Nessuno;
                 v = f.prossimaVista()) {
                ASSERT_EQ(v.tipo, AmiFramer::Tipo::Messaggio);
                visti << v.testo.toByteArray();
            }
        }
        ASSERT_EQ(visti, attesi) << "pezzi di " << pezzo;
    }
}

namespace {

// The recorded traffic with every CR LF replaced by `fine`.
QByteArray conFineRiga(QByteArray testo, const QByteArray& fine) {
    return testo.replace("\r\n", fine);
}

// The pieces of `flusso` fed in one read, then cut at `tagli` (ascending offsets).
QList<QByteArray> aPezzi(const QByteArray& flusso, const QList<qsizetype>& tagli,
                         qsizetype cap = AmiFramer::kCapPredefinito) {
    AmiFramer f(cap);
    QList<Pezzo> pezzi;
    qsizetype da = 0;
    for (qsizetype t : tagli) {
        f.aggiungi(QByteArrayView(flusso).sliced(da, t - da));
        pezzi += tutti(f);
        da = t;
    }
    f.aggiungi(QByteArrayView(flusso).sliced(da));
    pezzi += tutti(f);
    QList<QByteArray> out;
    for (const auto& p : pezzi)
        out << QByteArray::number(static_cast<int>(p.tipo)) + ':' + p.testo + ':' +
                   QByteArray::number(p.scartati);
    return out;
}

} // namespace

// A PBX whose lines end in LF alone or CR alone (or a mix) gives the same messages, with the
// same values, as the one that ends them in CR LF, however the bytes are cut into reads.
TEST(AmiFramer, FineRigaLfOCrComeCrLf) {
    const QByteArray crlf = ScriptedAmiServer::fixture("dial_local_answer.stream") +
                            ScriptedAmiServer::fixture("iaxpeers.stream") +
                            ScriptedAmiServer::fixture("newcallerid.stream");
    ASSERT_FALSE(crlf.isEmpty());
    const QList<QByteArray> attesi = aPezzi(crlf, {});
    ASSERT_GT(attesi.size(), 40);
    // Mixed: the line ends change from one message to the next.
    QByteArray misto;
    {
        const QByteArray fini[] = {"\n", "\r", "\r\n"};
        int k = 0;
        qsizetype da = 0;
        for (qsizetype sep = crlf.indexOf("\r\n\r\n"); sep >= 0;
             sep = crlf.indexOf("\r\n\r\n", da)) {
            misto += conFineRiga(crlf.mid(da, sep + 4 - da), fini[k++ % 3]);
            da = sep + 4;
        }
        misto += crlf.mid(da);
    }
    const QByteArray chiavi[] = {"Event:",    "Channel:",  "State:",        "CallerID:",
                                 "Uniqueid:", "ActionID:", "CallerIDName:", "Name/Username"};
    for (const QByteArray& flusso : {conFineRiga(crlf, "\n"), conFineRiga(crlf, "\r"), misto}) {
        const QList<QByteArray> visti = aPezzi(flusso, {});
        ASSERT_EQ(visti.size(), attesi.size());
        for (qsizetype i = 0; i < visti.size(); ++i) {
            // Same kind, and the same value for every key.
            ASSERT_EQ(visti[i].left(2), attesi[i].left(2)) << i;
            const QByteArray a = attesi[i].mid(2), v = visti[i].mid(2);
            const MessaggioAmi ma(a), mv(v);
            EXPECT_EQ(ma.daGestire(), mv.daGestire()) << v.constData();
            for (const QByteArray& k : chiavi)
                EXPECT_EQ(ma.valore(k), mv.valore(k)) << k.constData() << " in " << v.constData();
        }
        for (qsizetype taglio = 1; taglio < flusso.size(); ++taglio)
            ASSERT_EQ(aPezzi(flusso, {taglio}), visti) << "taglio a " << taglio;
    }
}

// Whether a message is dropped for its size depends only on its length: messages just under,
// at and just over the cap, with every kind of line end, cut at every point and at random
// points, come out as they do from one read.
TEST(AmiFramer, LimiteDecisoDallaSolaLunghezza) {
    constexpr qsizetype kCap = 64;
    QByteArray flusso;
    QList<QByteArray> attesi;
    for (const QByteArray& fine : {QByteArray("\r\n"), QByteArray("\n"), QByteArray("\r")}) {
        for (qsizetype lunghezza = kCap - 4; lunghezza <= kCap + 4; ++lunghezza) {
            QByteArray m = "Event: Newexten" + fine + "AppData: ";
            m += QByteArray(lunghezza - m.size(), 'x');
            flusso += m + fine + fine;
            attesi << (lunghezza <= kCap ? "2:" + m + ":0" : "3::" + QByteArray::number(lunghezza));
        }
    }
    ASSERT_EQ(aPezzi(flusso, {}, kCap), attesi);
    for (qsizetype taglio = 1; taglio < flusso.size(); ++taglio)
        ASSERT_EQ(aPezzi(flusso, {taglio}, kCap), attesi) << "taglio a " << taglio;
    quint32 seme = 777;
    for (int giro = 0; giro < 500; ++giro) {
        QList<qsizetype> tagli;
        for (qsizetype t = 0;;) {
            seme = seme * 1103515245u + 12345u;
            t += 1 + (seme >> 16) % 90;
            if (t >= flusso.size())
                break;
            tagli << t;
        }
        ASSERT_EQ(aPezzi(flusso, tagli, kCap), attesi) << "giro " << giro;
    }
}

// Many messages ended by LF alone are framed one by one: none piles up to the cap, and the
// message that follows them is not lost.
TEST(AmiFramer, MessaggiSoloLfNonSiAccumulano) {
    AmiFramer f;
    const QByteArray evento = "Event: Newexten\nChannel: SIP/305-x\nUniqueid: 7.1\n\n";
    int messaggi = 0;
    for (qsizetype letti = 0; letti < 400 * 1024; letti += evento.size()) {
        f.aggiungi(evento);
        for (auto p = prossimo(f); p.tipo != AmiFramer::Tipo::Nessuno; p = prossimo(f)) {
            ASSERT_EQ(p.tipo, AmiFramer::Tipo::Messaggio);
            ++messaggi;
        }
        ASSERT_LE(f.inAttesa(), 2);
    }
    f.aggiungi("Event: Newchannel\r\nChannel: SIP/201-a\r\n\r\n");
    const auto p = prossimo(f);
    EXPECT_EQ(p.tipo, AmiFramer::Tipo::Messaggio);
    EXPECT_EQ(p.testo, "Event: Newchannel\r\nChannel: SIP/201-a");
    EXPECT_GT(messaggi, 7000);
}
