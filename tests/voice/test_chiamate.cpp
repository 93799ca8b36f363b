#include "support/LineeFinte.h"
#include "support/ManualClock.h"
#include "support/ScriptedVoiceEngine.h"
#include "support/TempProgramFolder.h"
#include "voice/GestoreStatoChiamata.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <utility>

namespace {

using Codici = QVector<std::pair<std::int32_t, std::int32_t>>; // (LineaCorrente, "STAT:" code)

// Whole calls: the scripted engine's call states drive the lines through the control's
// call-state handling; a stand-in keypad dials, answers and hangs up on the engine.
class Chiamate : public ::testing::Test {
protected:
    TempProgramFolder cartella;
    StatoTelefono& s = cartella.state();
    ManualClock& orologio = cartella.clock();
    BancoLinee b{s};
    ScriptedVoiceEngine motore{s.clock};
    ServiziStatoFinti progresso;
    GestoreStatoChiamata gestore{s, b.linee, GestoreStatoChiamata::Motore::Controllo,
                                 CollegamentiStatoChiamata{&progresso, &b.finestra, &b.pq71}};

    void SetUp() override {
        s.UsaTelefonoInterno = true;
        b.skinSeiLinee(3);
        gestore.segui(motore);
        // The keypad: the call key answers a ringing line or dials the display's number on
        // the current line (whose number and picture it sets first), the hang-up key hangs up.
        b.servizi.suTasto = [this](std::int32_t tasto) {
            const std::int32_t n = s.LineaCorrente < 1 ? 1 : s.LineaCorrente;
            DatiLinea& L = s.Linee[n];
            if (tasto == 13) {
                L.Icona = 1;
                if (L.Stato == 3) {
                    motore.answerCall(n - 1);
                } else {
                    L.Numero = b.finestra.numero;
                    motore.call(b.finestra.numero);
                }
            } else if (tasto == 12) {
                motore.dumpCall();
            }
        };
    }

    Codici codici() const {
        Codici out;
        for (const auto& a : b.avviso.avvisi)
            out.append({a.linea, a.codice});
        return out;
    }
};

TEST_F(Chiamate, OutgoingAnswered) {
    b.finestra.numero = "0612345";
    b.linee.Chiama();
    orologio.advanceMs(200);
    motore.emitCallState(0, 6, "0612345", "Rossi");
    orologio.advanceMs(800);
    motore.emitCallState(0, 14, "0612345", "Rossi");
    EXPECT_EQ(s.TabellaInterni[1].Stato, 1);
    EXPECT_EQ(s.Linee[1].StatoIax, 14);
    orologio.advanceMs(5000);
    motore.emitCallState(0, 22, "0612345", "Rossi");
    EXPECT_EQ(s.TabellaInterni[1].Stato, 2);
    EXPECT_TRUE(b.linee.SonoConnesso(0));
    orologio.advanceMs(42000);
    b.linee.Hangup();
    motore.emitCallState(0, 0);

    EXPECT_EQ(motore.elenco(), (QStringList{"call 0612345", "dumpCall"}));
    EXPECT_EQ(motore.operazioni()[1].ms, 48000);
    // The ringing that follows the placed call is the same step: only the ring-back starts.
    EXPECT_EQ(codici(), (Codici{{1, 32}, {1, 256}, {1, 1}}));
    ASSERT_EQ(b.servizi.log.size(), 1);
    const DatiLinea& logged = b.servizi.log[0].dati;
    EXPECT_EQ(logged.Esito, "Ok");
    EXPECT_EQ(logged.Direzione, "Tx");
    EXPECT_EQ(logged.NumeroLog, "0612345");
    EXPECT_EQ(DurataChiamataMs(logged), 42000);
    EXPECT_EQ(progresso.eventi.filter("Timer"),
              (QStringList{"AzzTimerIn", "StartTimerOut", "AzzTimer", "AzzTimer"}));
    EXPECT_EQ(s.TabellaInterni[1].Stato, 0);
    EXPECT_EQ(s.Linee[1].StatoIax, 0);
}

TEST_F(Chiamate, OutgoingBusy) {
    b.finestra.numero = "0612345";
    b.linee.Chiama();
    motore.emitCallState(0, 14, "0612345", "");
    motore.emitCallState(0, 70, "0612345", "");
    // That call is hung up, whichever is selected; the engine then reports the line free.
    EXPECT_EQ(motore.elenco(), (QStringList{"call 0612345", "dumpCallNumber 0"}));
    EXPECT_TRUE(progresso.eventi.contains("Busy"));
    EXPECT_EQ(s.Linee[1].Stato, 1);
    motore.emitCallState(0, 0);

    EXPECT_EQ(codici(), (Codici{{1, 32}, {1, 1}}));
    ASSERT_EQ(b.servizi.log.size(), 1);
    EXPECT_EQ(b.servizi.log[0].dati.Esito, "non risposto");
}

TEST_F(Chiamate, IncomingAnswered) {
    motore.emitCallState(0, 10, "0612345", "Rossi");
    EXPECT_EQ(s.Linee[1].Icona, 3);
    EXPECT_EQ(b.linee.tasti().immagine(17),
              (ImmagineTasto{ImmagineTasto::Origine::Varie, 6})); // "Conf" of line 1
    EXPECT_FALSE(b.linee.SonoConnesso(0));
    EXPECT_TRUE(progresso.eventi.contains("AnswerEntrata 0612345 Rossi"));

    orologio.advanceMs(3000);
    b.linee.Rispondi(0);
    motore.emitCallState(0, 18, "0612345", "Rossi");
    orologio.advanceMs(20000);
    motore.emitCallState(0, 0);

    EXPECT_EQ(motore.elenco(), (QStringList{"answerCall 0"}));
    EXPECT_EQ(codici(), (Codici{{1, 2}, {1, 256}, {1, 1}}));
    ASSERT_EQ(b.servizi.log.size(), 1);
    EXPECT_EQ(b.servizi.log[0].dati.Esito, "Ok");
    EXPECT_EQ(b.servizi.log[0].dati.Direzione, "Rx");
    EXPECT_EQ(DurataChiamataMs(b.servizi.log[0].dati), 20000);
}

TEST_F(Chiamate, IncomingMissed) {
    motore.emitCallState(0, 10, "0612345", "Rossi");
    orologio.advanceMs(15000);
    motore.emitCallState(0, 0);

    EXPECT_TRUE(motore.elenco().isEmpty());
    EXPECT_EQ(codici(), (Codici{{1, 2}, {1, 1}}));
    ASSERT_EQ(b.servizi.log.size(), 1);
    EXPECT_EQ(b.servizi.log[0].dati.Esito, "non risposto");
    EXPECT_EQ(b.servizi.log[0].dati.Direzione, "Rx");
    EXPECT_TRUE(b.finestra.messaggi.contains("3|last:0612345 non risp  00:00:15 "));
}

TEST_F(Chiamate, TwoLinesAtOnce) {
    b.finestra.numero = "0612345";
    b.linee.Chiama();
    motore.emitCallState(0, 14, "0612345", "Rossi");
    motore.emitCallState(0, 22, "0612345", "Rossi");
    motore.emitCallState(1, 10, "0698765", "Verdi");
    // The second line rings while the first talks; each line's mirror holds its own state.
    EXPECT_EQ(s.TabellaInterni[1].Stato, 2);
    EXPECT_EQ(s.TabellaInterni[2].Stato, 3);
    EXPECT_EQ(s.LineaCorrente, 2);
    motore.emitCallState(1, 18, "0698765", "Verdi");
    motore.emitCallState(0, 0);
    motore.emitCallState(1, 0);

    EXPECT_EQ(codici(), (Codici{{1, 32}, {1, 256}, {2, 2}, {2, 256}, {1, 1}, {2, 1}}));
    ASSERT_EQ(b.servizi.log.size(), 2);
    EXPECT_EQ(b.servizi.log[0].linea, 0);
    EXPECT_EQ(b.servizi.log[0].dati.NumeroLog, "0612345");
    EXPECT_EQ(b.servizi.log[1].linea, 1);
    EXPECT_EQ(b.servizi.log[1].dati.NumeroLog, "0698765");
}

TEST_F(Chiamate, ControlHandlingDetails) {
    // The trunk prefix is cut from the caller's number (twice) and from the name.
    s.OverRidePrefissoLinea5 = "0";
    motore.emitCallState(-1, 10, "00612", "Ditta\\0Rossi/0x");
    EXPECT_EQ(s.Linee[1].Numero, "612");
    EXPECT_EQ(s.Linee[1].Nome, "Ditta\\Rossi/x");
    EXPECT_EQ(b.pq71.traccia, QStringList{"CALLNO <0 -1"});
    EXPECT_EQ(gestore.lbl_state(), "CallNo=0  state=10  sRemote=00612  sRemoteName=Ditta\\0Rossi/0x"
                                   "  sLocal=  sLocalContext=");

    // The selected bit is ignored: 50 answers the ringing call; unknown states only show;
    // every event ends with "ST:".
    progresso.messaggi.clear();
    motore.emitCallState(0, 50);
    EXPECT_EQ(s.Linee[1].Stato, 4);
    motore.emitCallState(0, 36);
    EXPECT_EQ(progresso.messaggi, (QStringList{"2|ST:50", "2|ST:36 Selected  Outgoing "}));

    // Completed without an active call frees the line.
    motore.emitCallState(0, 16);
    EXPECT_EQ(s.Linee[1].Stato, 0);
    EXPECT_TRUE(b.finestra.messaggi.contains("0|Disconnessione da sistema 16 "));
}

TEST_F(Chiamate, AutomaticTransferWaitsForTheAnswerEvent) {
    // The answer is reported by the engine later, while the transfer wait pumps events.
    b.servizi.numRotte = 1;
    b.servizi.clienteRotta = "ACME";
    b.servizi.destinazione = "300";
    b.servizi.suTasto = [this](std::int32_t tasto) {
        if (tasto != 13)
            return;
        motore.answerCall(0);
        QTimer::singleShot(0, &motore, [this] { motore.emitCallState(0, 18, "0612345", ""); });
    };
    motore.emitCallState(0, 10, "0612345", "");
    EXPECT_EQ(motore.elenco(), QStringList{"answerCall 0"});
    EXPECT_TRUE(QTest::qWaitFor([this] { return !b.servizi.trasferimenti.isEmpty(); }, 2000));
    EXPECT_EQ(b.servizi.trasferimenti, QStringList{"300 1"});
    EXPECT_EQ(s.Linee[1].Stato, 4);
}

// The engine DLL's handling: which line procedure each reported state runs. It sets no state
// code, so the only notice is the freed line's. The outgoing call starts at 6 as at 14, and a
// call reported answered on a fresh line starts as it connects, so each can be logged.
TEST(ChiamateDll, StatesToLineProcedures) {
    // An incoming call rings and connects on the phone's line (so that the call key answers
    // it and hold and transfer find it), without a notice to PQ71; outgoing calls keep the
    // state the keypad gave them.
    struct Case {
        std::int32_t stato;
        const char* direzione; // after the event, on a fresh line
        const char* esito;
        std::int32_t statoLinea;
    } cases[] = {
        {6, "Tx", "non risposto", 0},  {14, "Tx", "non risposto", 0}, {22, "Tx", "Ok", 0},
        {10, "Rx", "non risposto", 3}, {18, "Rx", "Ok", 4},           {50, "Rx", "Ok", 4},
        {54, "Tx", "Ok", 0},           {46, "Tx", "non risposto", 0}, {38, "Tx", "non risposto", 0},
    };
    for (const Case& c : cases) {
        TempProgramFolder cartella;
        StatoTelefono& s = cartella.state();
        BancoLinee b{s};
        ScriptedVoiceEngine motore{s.clock};
        GestoreStatoChiamata gestore{s, b.linee, GestoreStatoChiamata::Motore::Dll,
                                     CollegamentiStatoChiamata{nullptr, &b.finestra, nullptr}};
        gestore.segui(motore);
        motore.emitCallState(2, c.stato, "0612", "");
        SCOPED_TRACE(c.stato);
        EXPECT_EQ(s.Linee[3].Direzione, c.direzione);
        EXPECT_EQ(s.Linee[3].Esito, c.esito);
        EXPECT_EQ(s.Linee[3].StatoIax, c.stato);
        EXPECT_EQ(s.Linee[3].Stato, c.statoLinea);
        EXPECT_TRUE(b.avviso.avvisi.isEmpty());
        // The engine's trace goes to the trace list.
        EXPECT_TRUE(
            b.finestra.traccia.contains(QStringLiteral("CBEvState= %1 CallNo = 2").arg(c.stato)));
    }
    EXPECT_EQ(GestoreStatoChiamata::DecodificaStato(70), 0);
    EXPECT_EQ(GestoreStatoChiamata::DecodificaStato(50), 6);
    EXPECT_EQ(GestoreStatoChiamata::DecodificaStato(38), 1);
}

TEST(ChiamateDll, BusyThenFreeLogsTheCallOnce) {
    TempProgramFolder cartella;
    StatoTelefono& s = cartella.state();
    BancoLinee b{s};
    ScriptedVoiceEngine motore{s.clock};
    GestoreStatoChiamata gestore{s, b.linee, GestoreStatoChiamata::Motore::Dll};
    gestore.segui(motore);
    b.finestra.numero = "0612345";
    s.Linee[1].Numero = "0612345";
    motore.emitCallState(0, 6);
    motore.emitCallState(0, 14);
    motore.emitCallState(0, 70); // busy: freed
    motore.emitCallState(0, 0);  // already free: nothing again

    ASSERT_EQ(b.servizi.log.size(), 1);
    EXPECT_EQ(b.servizi.log[0].dati.Direzione, "Tx");
    EXPECT_EQ(b.servizi.log[0].dati.NumeroLog, "0612345");
    EXPECT_EQ(b.avviso.codici(), (QVector<std::int32_t>{1}));
    EXPECT_EQ(b.presenza.presenze, (QStringList{"dial 0612345", "Free"}));
}

TEST(MotoreScriptato, RecordsOperationsAndEmitsEvents) {
    TempProgramFolder cartella;
    ManualClock& orologio = cartella.clock();
    ScriptedVoiceEngine motore{cartella.state().clock};
    motore.setAccount({"201", "segreta", "pbx.local"});
    motore.risultatoFirstFreeCall = -1;
    EXPECT_EQ(motore.initialize(), 0);
    orologio.advanceMs(150);
    motore.registerAccount();
    EXPECT_EQ(motore.firstFreeCall(), -1);
    motore.blindTransferCall(1, "300");
    motore.sendDtmf('5');
    EXPECT_EQ(motore.elenco(),
              (QStringList{"setAccount 201@pbx.local", "initialize", "registerAccount",
                           "firstFreeCall", "blindTransferCall 1 300", "sendDtmf 5"}));
    EXPECT_EQ(motore.operazioni()[2].ms, 150);
    EXPECT_FALSE(motore.elenco().join(' ').contains("segreta"));

    QVector<int> ricevuti;
    QObject::connect(&motore, &MotoreIax::registrationReply,
                     [&](int id, int reply, int count) { ricevuti << id << reply << count; });
    QObject::connect(&motore, &MotoreIax::messageWaiting,
                     [&](const QString&, int count) { ricevuti << count; });
    motore.emitRegistration(7, RispostaRegistrazione::Accettata, 3);
    motore.emitMessageWaiting("201", 770);
    EXPECT_EQ(ricevuti, (QVector<int>{7, 18, 3, 770}));
}

} // namespace
