// The line state machine, fed message by message: line table states and the calls made on
// an own line's state change, for the call scenarios of a desk phone.
#include "BancoAmi.h"
#include "CopioniAmi.h"
#include "support/ScriptedAmiServer.h"

#include <gtest/gtest.h>

using namespace CopioniAmi;

namespace {
const QString kLibere = QStringLiteral("0:: 0:: 0::");
}

TEST(MacchinaStati, ChiamataInEntrataRispostaGuidaLaLineaFinoAlRilascio) {
    BancoAmi b;
    b.analizza(entrataRisposta().left(entrataRisposta().indexOf("Event: Newstate")));
    // After the Dial: line 0 holds the incoming call, caller split from "name <number>".
    EXPECT_EQ(b.linee[0].Tipo, TipoLinea::Inbound);
    EXPECT_EQ(b.linee[0].UniqueID, "1800000000.10");
    EXPECT_EQ(b.linee[0].DestUniqueID, "1800000000.11");
    EXPECT_EQ(b.linee[0].Suo_CallerID, "0612345678");
    EXPECT_EQ(b.linee[0].Suo_CallerIDName, "Rossi Mario");
    EXPECT_EQ(b.linee[0].Suo_Channel, "SIP/trunk-1111");
    EXPECT_EQ(b.an.UltimoCallerID, "Rossi Mario <0612345678>");
    EXPECT_EQ(b.st.NumeriDaChiamare, QStringList{"0612345678"});

    b.analizza(entrataRisposta().mid(entrataRisposta().indexOf("Event: Newstate")));
    EXPECT_EQ(b.azioni.chiamate,
              (QStringList{"CambioStato 0 Down ", "SquilloEntrata 0 0612345678 Rossi Mario",
                           "CambioStato 0 Ringing 0612345678", "CambioStato 0 Up 0612345678",
                           "CambioStato 0 LINK ", "CambioStato 0 Hangup "}));
    EXPECT_EQ(b.statiLinee(), kLibere);
}

TEST(MacchinaStati, ChiamataPersaSquillaERilasciaSenzaConnessione) {
    BancoAmi b;
    b.analizza(entrataPersa());
    EXPECT_EQ(b.azioni.chiamate,
              (QStringList{"CambioStato 0 Down ", "SquilloEntrata 0 0698765432 Bianchi",
                           "CambioStato 0 Ringing 0698765432", "CambioStato 0 Hangup "}));
    EXPECT_EQ(b.statiLinee(), kLibere);
    EXPECT_EQ(b.an.UltimoCallerIDName, "Bianchi");
}

TEST(MacchinaStati, ChiamataInUscitaDalTelefonoProprio) {
    BancoAmi b;
    b.st.TxtNumeroDaChiamare = QStringLiteral("0612345678");
    const QByteArray s = uscita();
    b.analizza(s.left(s.indexOf("Event: Link")));
    EXPECT_EQ(b.linee[0].Tipo, TipoLinea::Outbound);
    EXPECT_EQ(b.linee[0].State, "Dialing");
    EXPECT_EQ(b.linee[0].DestUniqueID, "1800000000.2");
    b.analizza(s.mid(s.indexOf("Event: Link")));
    EXPECT_EQ(b.azioni.di("CambioStato"),
              (QStringList{"CambioStato 0 Down ", "CambioStato 0 Dialing 201",
                           "CambioStato 0 LINK ", "CambioStato 0 Hangup "}));
    EXPECT_TRUE(b.azioni.di("SquilloEntrata").isEmpty());
    EXPECT_EQ(b.statiLinee(), kLibere);
}

TEST(MacchinaStati, RingBackSuNewcalleridDellaLineaInUscita) {
    BancoAmi b;
    b.analizza(newchannel("SIP/201-0a1b", "Down", "9.1") +
               newstate("SIP/201-0a1b", "Ring", "201", "9.1"));
    b.linee[0].Tipo = TipoLinea::Outbound;
    b.analizza("Event: Newcallerid\r\nPrivilege: call,all\r\nChannel: SIP/trunk-7\r\n"
               "CallerID: 0612345678\r\nCallerIDName: Rossi\r\nUniqueid: 9.1\r\n"
               "CID-CallingPres: 0 (Presentation Allowed, Not Screened)\r\n\r\n");
    EXPECT_EQ(b.azioni.di("SquilloUscita"), QStringList{"SquilloUscita 0 Ring"});
    EXPECT_EQ(b.linee[0].Suo_CallerID, "0612345678");
    EXPECT_EQ(b.st.TxtNumeroDaChiamare, "0612345678");
}

// Recorded traffic: a call through a Local channel to 611, which answers and hangs up. Taking
// 611's channel as the own one makes it an incoming call answered on the own line, with the
// PBX's repeated Link/Unlink in it.
TEST(MacchinaStati, TrafficoRegistratoChiamataRispostaEHangup) {
    BancoAmi b;
    b.st.pannello.TxtInterno = QStringLiteral("Local/611@internal-cc4e,1");
    b.analizza(ScriptedAmiServer::eventiDi("dial_local_answer.stream"));
    const QStringList stati = b.azioni.di("CambioStato");
    ASSERT_FALSE(stati.isEmpty());
    EXPECT_EQ(stati.first(), "CambioStato 0 Down ");
    EXPECT_TRUE(stati.contains("CambioStato 0 Up 620"));
    EXPECT_TRUE(stati.contains("CambioStato 0 LINK "));
    // The own channel's hang-up still finds its line: the call ends through the line.
    EXPECT_EQ(stati.last(), "CambioStato 0 Hangup ");
    EXPECT_EQ(b.azioni.di("SquilloEntrata"), QStringList{"SquilloEntrata 0 997 Brevox Dial"});
    EXPECT_EQ(b.statiLinee(), kLibere);
}

TEST(MacchinaStati, OriginateFallito) {
    // The PBX's OriginateFailure: the prepared line is the current one and is cleared.
    {
        BancoAmi b;
        b.linee[0].ActionID = QStringLiteral("brevox-1");
        b.linee[0].Tipo = TipoLinea::Outbound;
        b.analizza("Response: Success\r\nActionID: brevox-1\r\n"
                   "Message: Originate successfully queued\r\n\r\n"
                   "Event: OriginateFailure\r\nPrivilege: call,all\r\nChannel: SIP/201\r\n"
                   "Context: internal\r\nExten: 0612345678\r\nReason: 3\r\n"
                   "Uniqueid: <null>\r\n\r\n");
        EXPECT_EQ(b.statiLinee(), kLibere);
        EXPECT_TRUE(b.linee[0].ActionID.isEmpty());
        // No call started: PQ71 and the operator are told.
        EXPECT_EQ(b.azioni.chiamate, QStringList{"OriginateNonPartito 0"});
    }
    // Recorded: an originate to a busy extension. The acknowledgement carries no unique id;
    // the own channel's events open the prepared line and its hang-up frees it.
    {
        BancoAmi b;
        b.st.pannello.TxtInterno = QStringLiteral("Local/602@internal-2f62,1");
        b.linee[0].ActionID = QStringLiteral("originate_602_busy-2");
        b.linee[0].Tipo = TipoLinea::Outbound;
        b.analizza(ScriptedAmiServer::eventiDi("originate_602_busy.stream"));
        EXPECT_EQ(b.azioni.di("CambioStato").last(), "CambioStato 0 Hangup ");
        EXPECT_EQ(b.statiLinee(), kLibere);
        EXPECT_TRUE(b.linee[0].ActionID.isEmpty());
    }
}

TEST(MacchinaStati, AckDiOriginateDaIlUniqueIdAllaLineaDellAzione) {
    BancoAmi b;
    b.linee[1].ActionID = QStringLiteral("brevox-7");
    int tasti = 0;
    QObject::connect(&b.an, &AnalizzatoreAmi::settaTasti, [&] { ++tasti; });
    // The unique id of an earlier message in the same read is not taken.
    b.analizza("Event: Newstate\r\nChannel: SIP/300-1\r\nState: Up\r\nUniqueid: 5.5\r\n\r\n"
               "Response: Success\r\nActionID: brevox-7\r\nUniqueid: 7.7\r\n"
               "Message: Originate successfully queued\r\n\r\n"
               "Response: Success\r\nActionID: nessuna\r\n"
               "Message: Originate successfully queued\r\n\r\n");
    EXPECT_EQ(b.linee[1].UniqueID, "7.7");
    EXPECT_EQ(tasti, 1);
}

TEST(MacchinaStati, HangupDiChiamataSconosciuta) {
    BancoAmi b;
    b.analizza(newchannel("SIP/201-aaaa", "Down", "1.50"));
    b.linee[1].ActionID = QStringLiteral("brevox-2");
    b.st.LineaCorrenteAmi = 1;
    b.azioni.chiamate.clear();
    // Someone else's call: nothing changes.
    b.analizza(hangup("SIP/305-bbbb", "1.98", "16", "Normal Clearing"));
    EXPECT_EQ(b.linee[1].ActionID, "brevox-2");
    // An own channel with an unknown id clears the current line, and only that.
    b.analizza(hangup("SIP/201-cccc", "1.99", "16", "Normal Clearing"));
    EXPECT_TRUE(b.linee[1].ActionID.isEmpty());
    EXPECT_EQ(b.linee[0].UniqueID, "1.50");
    EXPECT_TRUE(b.azioni.chiamate.isEmpty());
}

TEST(MacchinaStati, TreLineeOccupateRiusanoLaPrima) {
    BancoAmi b;
    b.analizza(newchannel("SIP/201-a", "Down", "2.1") + newchannel("SIP/201-b", "Down", "2.2") +
               newchannel("SIP/201-c", "Down", "2.3"));
    EXPECT_EQ(b.statiLinee(), "0:Down:2.1 0:Down:2.2 0:Down:2.3");
    b.analizza(newchannel("SIP/201-d", "Down", "2.4"));
    EXPECT_EQ(b.linee[0].UniqueID, "2.4");
    EXPECT_EQ(b.linee[0].Mio_Channel, "SIP/201-a");
    // A call on the second line ends there alone.
    b.analizza(hangup("SIP/201-b", "2.2", "16", "Normal Clearing"));
    EXPECT_EQ(b.statiLinee(), "0:Down:2.4 0:: 0:Down:2.3");
    EXPECT_EQ(b.azioni.chiamate.last(), "CambioStato 1 Hangup ");
}

TEST(MacchinaStati, TestoDiStatoEMessaggiNonTenuti) {
    BancoAmi b;
    QStringList stati;
    QObject::connect(&b.an, &AnalizzatoreAmi::testoStato,
                     [&](std::int32_t, const QString& t) { stati << t; });
    b.analizza(newchannel("SIP/201-a", "Down", "3.1") +
               hangup("SIP/201-a", "3.1", "16", "Normal Clearing"));
    EXPECT_EQ(stati, (QStringList{"Linea # 1 Newchannel SIP/201-a Down  [3.1]",
                                  "Linea # 1 Hangup SIP/201-a Hangup 16 Normal Clearing [3.1]"}));
    // Congestion and no-answer playbacks on the own channel raise the pop-up; another
    // channel's do not.
    b.analizza(newexten("SIP/201-a", "Congestion", "", "3.2") +
               newexten("SIP/305-z", "Congestion", "", "3.3") +
               newexten("SIP/201-a", "Playback", "vm-noanswer", "3.2"));
    EXPECT_EQ(b.azioni.di("MostraAvviso"),
              (QStringList{"MostraAvviso 0612345678 Congestion",
                           "MostraAvviso 0612345678 nessuna risposta"}));
}

// What an event sends (the line actions, which carry the status notices) happens before the
// traces and window signals of the same event; the traces themselves are unchanged.
TEST(MacchinaStati, AzioniDellEventoPrimaDelleTracce) {
    struct AzioniInOrdine : AzioniRegistrate {
        QStringList* ordine = nullptr;
        void CambioStato(std::int32_t l, const QString& s, const QString& c,
                         const QString& n) override {
            AzioniRegistrate::CambioStato(l, s, c, n);
            *ordine << chiamate.last();
        }
        void SquilloEntrata(std::int32_t l, const QString& c, const QString& n) override {
            AzioniRegistrate::SquilloEntrata(l, c, n);
            *ordine << chiamate.last();
        }
        void SquilloUscita(std::int32_t l, const QString& s) override {
            AzioniRegistrate::SquilloUscita(l, s);
            *ordine << chiamate.last();
        }
    } azioni;
    QStringList ordine;
    azioni.ordine = &ordine;
    BancoAmi b;
    b.an.setAzioni(&azioni);
    b.an.mnuDebug = true;
    auto traccia = [&](const char* nome) {
        return [&ordine, nome](auto&&...) { ordine << QStringLiteral("~") + nome; };
    };
    QStringList avvisi, dump;
    QObject::connect(&b.an, &AnalizzatoreAmi::mess, [&](const QString& s) { avvisi << s; });
    QObject::connect(&b.an, &AnalizzatoreAmi::dumpLinea, [&](const QStringList& r) { dump = r; });
    QObject::connect(&b.an, &AnalizzatoreAmi::mess, traccia("mess"));
    QObject::connect(&b.an, &AnalizzatoreAmi::rigaEventi, traccia("rigaEventi"));
    QObject::connect(&b.an, &AnalizzatoreAmi::testoStato, traccia("testoStato"));
    QObject::connect(&b.an, &AnalizzatoreAmi::etichettaLinea, traccia("etichettaLinea"));
    QObject::connect(&b.an, &AnalizzatoreAmi::numeroAggiunto, traccia("numeroAggiunto"));
    QObject::connect(&b.an, &AnalizzatoreAmi::numeroDaChiamareCambiato, traccia("numero"));
    QObject::connect(&b.an, &AnalizzatoreAmi::dumpLinea, traccia("dumpLinea"));

    auto evento = [&](const QByteArray& m) {
        ordine.clear();
        b.analizza(m);
        const qsizetype primaTraccia = ordine.indexOf(QRegularExpression(QStringLiteral("^~")));
        if (primaTraccia < 0)
            return ordine;
        for (qsizetype k = primaTraccia; k < ordine.size(); ++k)
            EXPECT_TRUE(ordine[k].startsWith(u'~')) << ordine.join(" | ").toStdString();
        return ordine;
    };
    // An incoming call: the ring notice goes before the warning, the number list and the dump.
    evento(newchannel("SIP/201-2222", "Down", "1800000000.11"));
    const QStringList squillo =
        evento(dial("SIP/trunk-1111", "SIP/201-2222", "Rossi Mario <0612345678>", "",
                    "1800000000.10", "1800000000.11"));
    EXPECT_EQ(squillo.first(), "SquilloEntrata 0 0612345678 Rossi Mario");
    EXPECT_TRUE(squillo.contains("~mess") && squillo.contains("~numeroAggiunto") &&
                squillo.contains("~dumpLinea"));
    EXPECT_EQ(avvisi, QStringList{"<< CHIAMATA IN INGRESSO DA Rossi Mario <0612345678>  >> "
                                  "Linea #1"});
    // The dump still shows the line as it was before the Dial.
    EXPECT_TRUE(dump.contains("UniqueID         1800000000.11"));
    EXPECT_TRUE(dump.contains("SrcUniqueID      "));
    evento(newstate("SIP/201-2222", "Up", "0612345678", "1800000000.11"));
    evento(hangup("SIP/201-2222", "1800000000.11", "16", "Normal Clearing"));

    // An own outgoing call that rings at the other end: the ring-back before its traces.
    evento(newchannel("SIP/201-0a1b", "Down", "9.1") +
           newstate("SIP/201-0a1b", "Ring", "201", "9.1"));
    b.linee[0].Tipo = TipoLinea::Outbound;
    const QStringList ringBack =
        evento("Event: Newcallerid\r\nPrivilege: call,all\r\nChannel: SIP/trunk-7\r\n"
               "CallerID: 0612345678\r\nCallerIDName: Rossi\r\nUniqueid: 9.1\r\n\r\n");
    EXPECT_EQ(ringBack.first(), "SquilloUscita 0 Ring");
    EXPECT_EQ(ringBack.mid(1),
              (QStringList{"~numero", "~rigaEventi", "~rigaEventi", "~etichettaLinea"}));
}

// A working day of incoming calls: the dial field's list keeps the latest callers only.
TEST(MacchinaStati, ElencoNumeriTieneGliUltimiChiamanti) {
    BancoAmi b;
    const int chiamate = static_cast<int>(AppState::kNumeriDaChiamare) + 20;
    for (int i = 0; i < chiamate; ++i) {
        const QByteArray n = "06" + QByteArray::number(1000000 + i);
        const QByteArray mio = "1900000000." + QByteArray::number(2 * i);
        const QByteArray suo = "1900000000." + QByteArray::number(2 * i + 1);
        b.analizza(newchannel("SIP/201-3333", "Down", mio.constData()) +
                   dial("SIP/trunk-4444", "SIP/201-3333", n.constData(), "Bianchi", suo.constData(),
                        mio.constData()) +
                   hangup("SIP/201-3333", mio.constData(), "19", "User alerting, no answer"));
    }
    ASSERT_EQ(b.st.NumeriDaChiamare.size(), AppState::kNumeriDaChiamare);
    EXPECT_EQ(b.st.NumeriDaChiamare.last(), "06" + QString::number(1000000 + chiamate - 1));
    EXPECT_EQ(b.st.NumeriDaChiamare.first(), "06" + QString::number(1000000 + 20));
}
