/*
 * Presses the phone's keys against a scripted engine and checks what comes out: engine operations,
 * line state, window messages and tones. The fixture builds one phone state shared by the keypad
 * bench and the call-state handler, and its set-up makes that handler follow the scripted engine.
 * A typical test presses a key, emits the states the engine would report, and compares the
 * recorded lists, emptying them between steps so that a comparison covers only the latest one.
 * Repeating tones and pauses run on real timers with short intervals, so those checks have to wait
 * with the event loop running.
 */
#include "support/ManualClock.h"
#include "support/TastieraFinta.h"
#include "support/TempProgramFolder.h"
#include "voice/GestoreStatoChiamata.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The call-progress part of the engine's call-state handling goes to the phone's tones.
class ProgressoSuToni : public ServiziStatoFinti {
public:
    // Only a reference is kept, so the tones must outlive this object. In the fixture the bench
    // that owns them is declared earlier and therefore destroyed later.
    explicit ProgressoSuToni(ToniTelefono& t) : toni(t) {}
    void AzzTimer() override { toni.AzzTimer(); }
    void AzzTimerOut() override { toni.AzzTimerOut(); }
    void AzzTimerIn() override { toni.AzzTimerIn(); }
    void StartTimerOut() override { toni.StartTimerOut(); }
    void StartTimerIn() override { toni.StartTimerIn(); }
    void Busy() override { toni.Busy(); }
    ToniTelefono& toni;
};

// The keypad on the scripted engine: the IAX2 control's behaviour unless a test selects the
// DLL. Tones and engine operations are stamped with the real monotonic clock, the lines with
// the test's manual clock.
class Tastiera : public ::testing::Test {
protected:
    // Members are built in the order they are declared, and later ones take references into
    // earlier ones: the state and clock come from the folder, the bench from the state, the
    // handler from all of these. Reordering them would bind references to objects not built yet.
    TempProgramFolder cartella;
    StatoTelefono& s = cartella.state();
    ManualClock& orologio = cartella.clock();
    // The tests measure gaps between tones and between engine operations that real timers produce.
    // The manual clock moves only when told to, so it could not show those gaps.
    std::shared_ptr<const Clock> reale = std::make_shared<SystemClock>();
    BancoTastiera b{s, reale};
    ProgressoSuToni progresso{b.toni};
    // The handler is built for the control and stays that way for the whole test. Switching to the
    // DLL in a test changes only the flags in the shared state, not this choice.
    GestoreStatoChiamata gestore{s, b.linee, GestoreStatoChiamata::Motore::Controllo,
                                 CollegamentiStatoChiamata{&progresso, &b.finestra, &b.pq71}};

    void SetUp() override {
        s.UsaTelefonoInterno = true;
        s.UsaActiveX = true;
        s.InternoPARK = "70";
        // With two extra labels, texts can appear on labels 1 and 2 as well as 0. The expected
        // messages carry that index before the bar, as in "1|In linea".
        b.linee.tasti().NumLabelAggiuntive = 2;
        // From here on, a state emitted by the scripted engine reaches the lines and the tones
        // through the handler.
        gestore.segui(b.motore);
        // The lower bounds in the tests sit a little under these values, for example 40 for the 50
        // ms dial-tone repeat and 30 for the 40 ms record pause, so a slightly early tick does not
        // fail them.
        ToniTelefono::Intervalli iv;
        iv.ringBack = 60;
        iv.ring = 60;
        iv.passoBusy = 40;
        iv.timerOutBusy = 400;
        iv.ripetiDialTone = 50;
        b.toni.setIntervalli(iv);
        b.tastiera.setPausaRecordMs(40);
    }

    void usaDll(bool registrata = true) {
        // The control's flag has to go off as well: while both flags are on, the keypad takes the
        // control's way. Passing false for the registration makes the DLL's way refuse with its
        // "non attivata" message.
        s.UsaActiveX = false;
        s.UsaDLL = true;
        b.registrazione.registrato = registrata;
    }
    // A call connected on line `n` (1 to 6) as the engine reports it.
    void connetti(int n, const QString& numero = "0612345") {
        b.motore.emitCallState(n - 1, 6, numero, "Rossi");
        b.motore.emitCallState(n - 1, 22, numero, "Rossi");
    }
    void squilla(int n, const QString& numero = "0698765") {
        // State 10 makes the line ring. Once state 18 follows, such a line stands at Stato 4,
        // while an outgoing call connected with state 22 stands at 2; hold and transfer must bring
        // back the right one.
        b.motore.emitCallState(n - 1, 10, numero, "Bianchi");
    }
    // Matches a whole entry, label index included, anywhere among the messages kept since the list
    // was last cleared. A test that must rule out an older message clears the list first.
    bool messo(const QString& riga) const { return b.finestra.messaggi.contains(riga); }
    // This wait keeps the event loop running, so timers fire during it. A plain sleep would hold
    // them back, and the checks that nothing more is played would prove nothing.
    static void attendi(int ms) { QTest::qWait(ms); }
};

// --- call keys ---

TEST_F(Tastiera, DialPlacesTheCallAndTheEngineRingsItToAnswer) {
    b.finestra.numero = "0612345";
    b.premi("dial");
    EXPECT_EQ(b.motore.elenco(), (QStringList{"firstFreeCall", "call 0612345"}));
    EXPECT_EQ(b.presenza.presenze, QStringList{"dial 0612345"});
    EXPECT_EQ(s.Linee[1].Icona, 1);
    EXPECT_EQ(s.Linee[1].Numero, "0612345");
    EXPECT_EQ(s.Linee[1].NomeLog, "0612345");
    EXPECT_EQ(b.linee.tasti().tooltip(b.indice["cmd_redial"]), "Richiama 0612345");

    b.motore.emitCallState(0, 14, "0612345", "Rossi");
    // The list holds exactly one tone, so the key press itself played nothing: the ring-back
    // starts with the engine's state 14.
    EXPECT_EQ(b.player.suonati(), QStringList{"ring"});
    // Repeated at the ring-back pace.
    EXPECT_TRUE(QTest::qWaitFor([&] { return b.player.suonati().size() >= 2; }, 2000));
    b.motore.emitCallState(0, 22, "0612345", "Rossi");
    EXPECT_EQ(s.Linee[1].Stato, 2);
    EXPECT_GT(b.servizi.suoniFermati, 0); // the lines silence through the call services
    EXPECT_FALSE(b.toni.timerOutAttivo());
    EXPECT_TRUE(b.toni.timerDurataAttivo());
    // Counted after the call is connected. The 90 ms wait that follows is longer than the 60 ms
    // ring-back interval, so a timer still running would add a tone.
    const int squilli = static_cast<int>(b.player.suonati().size());
    attendi(90);
    EXPECT_EQ(b.player.suonati().size(), squilli);
}

TEST_F(Tastiera, DialWithEmptyDisplayPlaysTheDialToneUntilTheNextKey) {
    b.premi("dial");
    EXPECT_EQ(b.motore.elenco(), QStringList{"firstFreeCall"});
    EXPECT_TRUE(b.toni.FlagDialTone);
    // A fatal check, because the second time stamp is read just below and would be out of range if
    // only one tone had sounded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.player.istanti("dial").size() >= 2; }, 2000));
    const QVector<qint64> t = b.player.istanti("dial");
    EXPECT_GE(t[1] - t[0], 40);
    b.premi("num4");
    EXPECT_FALSE(b.toni.FlagDialTone);
    EXPECT_EQ(b.finestra.numero, "4");
    // The 80 ms wait exceeds the 50 ms repeat, so an unchanged count shows that the digit ended
    // the repetition and did not merely fall between two tones.
    const int dopo = static_cast<int>(b.player.istanti("dial").size());
    attendi(80);
    EXPECT_EQ(b.player.istanti("dial").size(), dopo);

    // Flash starts it; flash while it plays only stops it.
    b.premi("cmd_flash");
    EXPECT_TRUE(b.toni.FlagDialTone);
    b.premi("cmd_flash");
    EXPECT_FALSE(b.toni.FlagDialTone);
    EXPECT_EQ(b.player.elenco().last(), "stop");
}

TEST_F(Tastiera, BudgetRefusesOutsideNumbersBelowOneUnitOfResidual) {
    s.UtenteAttuale = "A12";
    // The section name equals the current user. With a limit of 50 and a consumption of 49,01 the
    // residual is 0,99, just under the one unit needed for an outside number.
    cartella.write("z:\\WORK\\PQ71\\DATI\\Saldivox.ini", "[A12]\r\nLimite=50\r\nConsumo=49,01\r\n");
    s.Limite = Currency::fromUnits(50);
    b.tastiera.mnuNoCheckPrefissi = true;
    struct Caso {
        const char* numero;
        bool chiamato;
    } casi[] = {{"10000", false}, {"0612345", false}, {"9999", true}, {"201", true}};
    // The cases sit on both sides of the boundary: 9999 and 201 still go through, while 10000 and
    // 0612345 are refused.
    for (const Caso& c : casi) {
        b.motore.azzera();
        b.finestra.messaggi.clear();
        s.Linee[1] = DatiLinea();
        b.finestra.numero = c.numero;
        b.premi("dial");
        EXPECT_EQ(b.motore.elenco().contains(QStringLiteral("call ") + c.numero), c.chiamato)
            << c.numero;
        if (!c.chiamato) {
            const QString testo = "Traffico Residuo insufficiente ( € 0,99)";
            // The whole list is compared, so the refusal must appear twice on label 0 and then
            // once on each extra label, in this order.
            EXPECT_EQ(b.finestra.messaggi,
                      (QStringList{"0|" + testo, "0|" + testo, "1|" + testo, "2|" + testo}));
        }
    }
    // The budget comes before the ringing check: a ringing line is not answered either.
    squilla(1);
    b.motore.azzera();
    // An outside number is needed again: the 201 of the last case passes the budget, and the
    // ringing line would then be answered.
    b.finestra.numero = "0612345";
    b.premi("dial");
    EXPECT_TRUE(b.motore.elenco().isEmpty());
}

TEST_F(Tastiera, DialAnswersARingingLineAndRefusesWhenConnected) {
    squilla(1);
    EXPECT_EQ(b.player.suonati(), QStringList{"ring"});
    b.motore.azzera();
    b.premi("dial");
    EXPECT_EQ(b.motore.elenco(), QStringList{"answerCall 0"});
    EXPECT_EQ(b.presenza.presenze.last(), "answer ");
    EXPECT_FALSE(b.toni.timerInAttivo());
    b.motore.emitCallState(0, 18, "0698765", "Bianchi");
    EXPECT_EQ(s.Linee[1].Stato, 4);

    b.motore.azzera();
    // Taken before the refused dial, because the last check of this test wants the picture to have
    // changed even though no call was placed.
    const int icona = s.Linee[1].Icona;
    b.finestra.numero = "0611111";
    b.premi("dial");
    EXPECT_EQ(b.motore.elenco(), QStringList{"firstFreeCall"});
    EXPECT_TRUE(messo("0|Sono già connesso"));
    EXPECT_NE(s.Linee[1].Icona, icona); // the select step flipped the picture first
}

TEST_F(Tastiera, NoFreeLineOrNoEngine) {
    b.motore.risultatoFirstFreeCall = 0xFFFF; // negative as a 16-bit integer
    b.finestra.numero = "201";
    b.premi("dial");
    EXPECT_TRUE(messo("0|Nessuna linea libera. Premere HANGUP"));
    EXPECT_FALSE(b.motore.elenco().contains("call 201"));

    s.UsaActiveX = false;
    // Both records are emptied here, so the checks below speak only of the dial pressed with the
    // control switched off.
    b.motore.azzera();
    b.player.azzera();
    b.premi("dial");
    EXPECT_TRUE(messo("0|DIAL - ActiveX non attivato"));
    EXPECT_TRUE(b.motore.elenco().isEmpty());
    EXPECT_TRUE(b.player.suonati().isEmpty()); // no ring-back for a call never placed

    usaDll(false);
    b.premi("dial");
    EXPECT_TRUE(messo("0|DIAL - DLL non attivata"));
    // The engine still reports no free line, yet this call goes out: the DLL's way selects the
    // current line and dials on it, without asking the engine for a free one.
    usaDll(true);
    b.motore.azzera();
    b.premi("dial");
    EXPECT_EQ(b.motore.elenco(), (QStringList{"selectCall 0", "call 201"}));
}

TEST_F(Tastiera, HangRefusesARingingLineOrClearsTheCall) {
    squilla(1);
    b.motore.azzera();
    b.premi("hang");
    EXPECT_EQ(b.motore.elenco(), QStringList{"rejectCall 0"});
    // No end-of-call state was emitted, so it is the hang key itself that frees the line.
    EXPECT_EQ(s.Linee[1].Stato, 0);
    EXPECT_EQ(s.Linee[1].Icona, 0);
    EXPECT_EQ(b.player.elenco().last(), "stop");
    EXPECT_FALSE(b.toni.timerInAttivo());

    connetti(2);
    b.motore.azzera();
    // Set by hand to stand for a recording in progress; hanging up then has to make the window
    // read the recordings folder, which is checked below.
    s.SonoInRecord = true;
    b.premi("hang");
    EXPECT_EQ(b.motore.elenco(), QStringList{"dumpCall"});
    EXPECT_EQ(s.Linee[2].Stato, 0);
    EXPECT_TRUE(b.finestra.eventi.contains("LeggiDirMonitor 1 0"));
    EXPECT_EQ(b.presenza.presenze.last(), "hangup ");

    // With the DLL a ringing line is not rejected but dropped, with the same operation used for a
    // connected call.
    usaDll();
    squilla(3);
    b.motore.azzera();
    b.premi("hang");
    EXPECT_EQ(b.motore.elenco(), QStringList{"dumpCall"});
}

TEST_F(Tastiera, RedialAndClear) {
    b.premi("cmd_redial");
    EXPECT_TRUE(b.motore.elenco().isEmpty());
    b.finestra.numero = "0612345";
    b.premi("dial");
    b.motore.emitCallState(0, 0);
    // With the display empty, the number dialled next can only be the one remembered from the
    // earlier call.
    b.finestra.numero.clear();
    b.motore.azzera();
    b.linee.Richiama();
    EXPECT_EQ(b.motore.elenco(), (QStringList{"firstFreeCall", "call 0612345"}));
    b.premi("clear");
    EXPECT_EQ(b.finestra.eventi.last(), "AvvisaPronto");
}

TEST_F(Tastiera, AutomaticTransferAnswersThenTransfersAfterTheWait) {
    b.linee.setAttesaTrasferimentoMs(50);
    b.servizi.numRotte = 1;
    b.servizi.clienteRotta = "ACME";
    b.servizi.destinazione = "300";
    // The wait starts when the routed call arrives.
    QElapsedTimer t;
    // Started before the call arrives, so the measured time includes the whole wait. The bound of
    // 35 leaves some room under the 50 ms set above.
    t.start();
    squilla(1, "0612345");
    EXPECT_EQ(b.motore.elenco(), QStringList{"answerCall 0"});
    b.motore.emitCallState(0, 18, "0612345", "");
    EXPECT_TRUE(QTest::qWaitFor([this] { return !b.servizi.trasferimenti.isEmpty(); }, 2000));
    EXPECT_GE(t.elapsed(), 35);
    EXPECT_EQ(b.servizi.trasferimenti, QStringList{"300 1"});
}

// --- line keys, hold and transfer ---

TEST_F(Tastiera, HoldAndResume) {
    // A line that only rings cannot be held: the key must leave the engine alone until state 18
    // says the call is answered.
    squilla(1);
    b.motore.azzera();
    b.premi("tog_hold");
    EXPECT_TRUE(b.motore.elenco().isEmpty());
    b.motore.emitCallState(0, 18, "0698765", "Bianchi");
    b.premi("tog_hold");
    // Skipping the first entry leaves only "quelch 0" as the expected operation. The answer came
    // from the emitted state, so no answer operation is recorded.
    EXPECT_EQ(b.motore.elenco(), (QStringList{"answerCall 0", "quelch 0"}).mid(1));
    EXPECT_EQ(s.Linee[1].Stato, 7);
    EXPECT_EQ(s.Linee[1].Icona, 2);
    EXPECT_EQ(s.Linee[1].Connesso, 2);
    EXPECT_TRUE(messo("1|Linea 1 in attesa"));
    b.premi("tog_hold");
    EXPECT_EQ(b.motore.elenco().last(), "unquelch 0");
    // Resuming gives back the state the line had before the hold. This incoming call returns from
    // 7 to 4, whereas an outgoing one held from 2 returns to 2.
    EXPECT_EQ(s.Linee[1].Stato, 4);
    EXPECT_EQ(s.Linee[1].Icona, 1);
    EXPECT_TRUE(messo("1|In linea"));

    usaDll(false);
    b.premi("tog_hold");
    EXPECT_TRUE(messo("0|HOLD - DLL non attivata"));
    EXPECT_EQ(s.Linee[1].Stato, 7); // saved and set before the engine was asked
}

TEST_F(Tastiera, TransferCancelsBelowTenAndTransfersOtherwise) {
    b.premi("tog_xfer");
    EXPECT_TRUE(messo("0|Nessuna chiamata da trasferire"));
    connetti(1);
    b.finestra.numero = "0612345";
    // Transfer takes two presses: the first puts the line in state 6 and empties the display for
    // the extension, the second acts on what was typed. An empty display or 9 cancels and puts the
    // line back to 2; 10, used further down, is the lowest extension tried that goes to the
    // engine.
    for (const char* target : {"", "9"}) {
        b.premi("tog_xfer");
        EXPECT_EQ(s.Linee[1].Stato, 6);
        EXPECT_EQ(s.Linee[1].Icona, 4);
        EXPECT_EQ(b.finestra.numero, "");
        EXPECT_TRUE(messo("1|Interno x Trasfer [XFER/INVIO]"));
        b.finestra.numero = target;
        b.premi("tog_xfer");
        EXPECT_EQ(s.Linee[1].Stato, 2) << target;
        EXPECT_EQ(s.Linee[1].Icona, 0) << target;
        EXPECT_TRUE(messo("1|Trasferimento annullato"));
    }
    b.motore.azzera();
    b.premi("tog_xfer");
    b.finestra.numero = "10";
    // Cleared before the second press, so the search for "effettuato" below sees only what this
    // transfer has said.
    b.finestra.messaggi.clear();
    b.premi("tog_xfer");
    EXPECT_EQ(b.motore.elenco(), QStringList{"blindTransferCall 0 10"});
    // Nothing is said done before the PBX has answered.
    EXPECT_FALSE(b.finestra.messaggi.join('\n').contains("effettuato"));
    // The PBX refuses: the call is still on the line, which is as before the transfer key.
    b.finestra.eventi.clear();
    b.motore.emitTransferResult(0, "10", false);
    EXPECT_TRUE(messo("0|Trasferimento a 10 NON effettuato"));
    EXPECT_FALSE(messo("1|Trasferimento a 10 effettuato"));
    EXPECT_EQ(s.Linee[1].Stato, 2);
    EXPECT_EQ(s.Linee[1].Icona, 0);
    EXPECT_TRUE(b.finestra.eventi.contains("RipristinaLabel"));
    // Again, and the PBX takes it.
    b.premi("tog_xfer");
    b.finestra.numero = "11";
    b.premi("tog_xfer");
    b.motore.emitTransferResult(0, "11", true);
    EXPECT_TRUE(messo("1|Trasferimento a 11 effettuato"));
    EXPECT_EQ(s.Linee[1].Stato, 6); // freed by the engine's end of the call

    s.LineaCorrente = 3;
    std::int32_t linea = 0;
    EXPECT_TRUE(b.tastiera.Trasferisci("205", linea));
    EXPECT_EQ(linea, 3);
    EXPECT_EQ(b.motore.elenco().last(), "blindTransferCall 2 205");
    usaDll(false);
    EXPECT_FALSE(b.tastiera.Trasferisci("205", linea));
    EXPECT_TRUE(messo("0|Trasferisci a 205 - DLL Non Attiva"));
}

TEST_F(Tastiera, LineKeysHoldAndResumeAcrossLinesWithTheDll) {
    usaDll();
    connetti(2);
    s.LineaCorrente = 2;
    b.motore.azzera();
    b.premi("line_3");
    // Order matters: the connected line is put on hold first, and only then is the new line
    // selected.
    EXPECT_EQ(b.motore.elenco(), (QStringList{"quelch 1", "selectCall 2"}));
    EXPECT_TRUE(messo("1|Linea 2 in attesa"));
    EXPECT_EQ(s.LineaCorrente, 3);
    EXPECT_EQ(s.Linee[2].Stato, 7);
    EXPECT_TRUE(b.toni.FlagDialTone); // a free line selected with an empty display
    b.motore.azzera();
    b.premi("line_2");
    EXPECT_FALSE(b.toni.FlagDialTone);
    EXPECT_EQ(b.motore.elenco(), QStringList{"unquelch 1"});
    EXPECT_EQ(s.LineaCorrente, 2);
    EXPECT_EQ(s.Linee[2].Stato, 2);

    s.UsaDLL = false;
    s.UsaActiveX = true;
    b.premi("line_3");
    EXPECT_EQ(s.LineaCorrente, 1);
}

TEST_F(Tastiera, LineKeyAnswersARingingLine) {
    squilla(1);
    b.motore.azzera();
    b.premi("line_4");
    EXPECT_EQ(b.motore.elenco(), QStringList{"answerCall 0"});
    EXPECT_EQ(b.finestra.eventi.last(), "AbilitaIconaHangUp");
}

TEST_F(Tastiera, TrunkPrefixKeyAndNumberCopy) {
    s.OverRidePrefissoLinea5 = "8";
    b.tastiera.mnuNoCheckPrefissi = true;
    const int k = b.indice["line_5"];
    b.premi("line_5");
    EXPECT_TRUE(b.tastiera.FLagPrefisso());
    EXPECT_EQ(b.linee.tasti().immagine(k),
              (ImmagineTasto{ImmagineTasto::Origine::Varie,
                             TastiTelefono::CercaPosizioneInArray(5, 4, 0)}));
    EXPECT_EQ(s.Linee[5].Icona, 4);
    // The prefix follows the same boundary as the budget: 9999 is dialled as it is, while 10000
    // gets the 8 in front and becomes 810000.
    for (const char* n : {"9999", "10000"}) {
        b.finestra.numero = n;
        s.Linee[1] = DatiLinea();
        b.premi("dial");
    }
    // The filter is case sensitive, so "firstFreeCall" drops out and only the two dial operations
    // are left to compare.
    EXPECT_EQ(b.motore.elenco().filter("call"), (QStringList{"call 9999", "call 810000"}));
    b.premi("line_5");
    EXPECT_FALSE(b.tastiera.FLagPrefisso());
    EXPECT_EQ(b.linee.tasti().immagine(k), (ImmagineTasto{ImmagineTasto::Origine::Base, k}));
    EXPECT_TRUE(messo("0|Prefisso_L5 disattivato"));

    b.finestra.numero = "0612345";
    b.premi("line_6");
    EXPECT_EQ(b.finestra.appunti, "0612345");
}

TEST_F(Tastiera, BothFlagsMeanTheControlAndOnlyTheControlPutsTheTrunkPrefixInFront) {
    s.UsaDLL = true; // with UsaActiveX: the control's way
    s.OverRidePrefissoLinea5 = "8";
    b.tastiera.mnuNoCheckPrefissi = true;
    b.premi("line_5");
    ASSERT_TRUE(b.tastiera.FLagPrefisso());
    // Dials 10000 from a fresh line and returns the operations recorded. They are copied before
    // state 0 is emitted, which ends the call so that the next round finds the line free.
    const auto componi = [this] {
        b.motore.azzera();
        s.Linee[1] = DatiLinea();
        b.finestra.numero = "10000";
        b.premi("dial");
        const QStringList fatto = b.motore.elenco();
        b.motore.emitCallState(0, 0);
        return fatto;
    };
    EXPECT_EQ(componi(), (QStringList{"firstFreeCall", "call 810000"}));
    // Switched at run time: the next key follows the flags.
    s.UsaActiveX = false;
    EXPECT_EQ(componi(), (QStringList{"selectCall 0", "call 10000"}));
    s.UsaActiveX = true;
    EXPECT_EQ(componi(), (QStringList{"firstFreeCall", "call 810000"}));
}

TEST_F(Tastiera, WithoutAnEngineEitherFlagShowsTheControlNotActive) {
    // A second keypad on the same state, lines and window, but with a null engine. The bench's own
    // engine still exists, so its empty record shows that this keypad never reached it.
    TastieraTelefono senzaMotore(s, b.linee, b.toni, b.suoni,
                                 CollegamentiTastiera{&b.finestra, &b.compagni, &b.presenza,
                                                      &b.saldo, nullptr, &b.registrazione});
    for (const bool dll : {false, true}) {
        s.UsaActiveX = !dll;
        s.UsaDLL = dll;
        b.finestra.messaggi.clear();
        b.finestra.numero = "201";
        senzaMotore.imgTasti_Click(b.indice["dial"]);
        EXPECT_EQ(b.finestra.messaggi, (QStringList{"0|SelectLine - ActiveX non attivato",
                                                    "0|DIAL - ActiveX non attivato"}))
            << dll;
    }
    // Even with the DLL flag on, the registration is not asked for: the absence of an engine is
    // noticed first.
    EXPECT_EQ(b.registrazione.richieste, 0);
    EXPECT_TRUE(b.motore.elenco().isEmpty());
}

// --- park, voicemail, mute, record, window keys ---

TEST_F(Tastiera, RecordSendsStarThenOneAfterThePause) {
    connetti(1);
    b.motore.azzera();
    b.premi("tog_record");
    EXPECT_TRUE(s.SonoInRecord);
    EXPECT_EQ(b.motore.elenco(), QStringList{"sendDtmf *"});
    // Fatal, since the second operation is indexed below. The recording flag and the "*" come at
    // once with the key, and only the "1" waits for the 40 ms pause.
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.motore.elenco().size() >= 2; }, 2000));
    ASSERT_EQ(b.motore.elenco(), (QStringList{"sendDtmf *", "sendDtmf 1"}));
    EXPECT_GE(b.motore.operazioni()[1].ms - b.motore.operazioni()[0].ms, 30);
    EXPECT_EQ(b.finestra.eventi.last(), "SettaIconaRecord");

    // A call that ends during the pause gets no "1" and keeps the pictures the end set.
    b.motore.azzera();
    b.premi("tog_record");
    b.motore.emitCallState(0, 0);
    // Twice the pause, so a "1" that was still pending would have been sent by now.
    attendi(80);
    EXPECT_EQ(b.motore.elenco(), QStringList{"sendDtmf *"});
    EXPECT_NE(b.finestra.eventi.last(), "SettaIconaRecord");

    usaDll();
    b.motore.azzera();
    s.DirMonitor = "/rec";
    b.premi("tog_record");
    // With the DLL no digits are sent. The key sets the flag and makes the window show the record
    // picture and read the recordings folder straight away.
    EXPECT_TRUE(b.motore.elenco().isEmpty());
    EXPECT_TRUE(s.SonoInRecord);
    EXPECT_EQ(b.finestra.eventi.mid(b.finestra.eventi.size() - 2),
              (QStringList{"SettaIconaRecord", "LeggiDirMonitor 1 0"}));
}

TEST_F(Tastiera, MuteTwiceRestoresTheSlider) {
    // Any value other than 0 would do: the first press must save it and drop the slider to 0, the
    // second must bring the same value back to both slider and engine.
    b.finestra.slider = 55;
    b.premi("tog_mute");
    EXPECT_EQ(b.finestra.slider, 0);
    EXPECT_EQ(b.tastiera.VolumeMicSalvato(), 55);
    b.premi("tog_mute");
    EXPECT_EQ(b.finestra.slider, 55);
    EXPECT_EQ(b.motore.elenco(), (QStringList{"setMicLevel 0", "setMicLevel 55"}));
    EXPECT_EQ(b.finestra.eventi, (QStringList{"SettaIconaMuto", "SettaIconaNoMuto"}));

    // With this value set, the mute key must leave the slider where it is instead of dropping it
    // to 0.
    s.IDLumicarta = 912;
    b.premi("tog_mute");
    EXPECT_EQ(b.finestra.slider, 55);
}

TEST_F(Tastiera, ParkAndUnpark) {
    b.premi("tog_park");
    EXPECT_TRUE(messo("0|Nessuna chiamata da parcheggiare"));
    EXPECT_TRUE(b.motore.elenco().isEmpty());

    connetti(1);
    b.premi("tog_park");
    // Parking is a blind transfer to the extension set up as 70. As with any transfer, success is
    // announced and the panel shown only after the PBX's result.
    EXPECT_EQ(b.motore.elenco().last(), "blindTransferCall 0 70");
    EXPECT_FALSE(messo("1|Parcheggio chiamata effettuato"));
    // The PBX did not take it; then it does.
    b.motore.emitTransferResult(0, "70", false);
    EXPECT_TRUE(messo("0|Parcheggio a 70 NON effettuato"));
    EXPECT_FALSE(b.finestra.eventi.contains("PannelloAvvisoPark"));
    b.premi("tog_park");
    b.motore.emitTransferResult(0, "70", true);
    EXPECT_TRUE(messo("1|Parcheggio chiamata effettuato"));
    EXPECT_EQ(b.finestra.eventi.last(), "PannelloAvvisoPark");
    b.premi("tog_unpark");
    EXPECT_TRUE(messo("0|Sei già connesso"));

    b.motore.emitCallState(0, 0);
    b.motore.azzera();
    b.premi("tog_unpark");
    // The call was parked on 70, but it is picked up by dialling 71 on a free line.
    EXPECT_EQ(b.motore.elenco(), (QStringList{"firstFreeCall", "call 71"}));
    EXPECT_TRUE(messo("1|Ripresa Chiamata su  71"));

    b.premi("tog_unpark2");
    b.premi("tog_unpark2");
    EXPECT_EQ(b.finestra.eventi.mid(b.finestra.eventi.size() - 2),
              (QStringList{"ScegliCasellaPark", "NascondiPannelloPark"}));

    s.UsaActiveX = false;
    b.finestra.numero = "33";
    b.premi("tog_park");
    b.motore.azzera();
    b.premi("tog_unpark");
    // The number on the display, 33, is the one the key tries to call. The message names it, and
    // nothing reaches the engine.
    EXPECT_TRUE(messo("0|Chiamata a 33 - ActiveX non attivato"));
    EXPECT_TRUE(b.motore.elenco().isEmpty());
}

TEST_F(Tastiera, VoicemailHidesItsKeyEvenWhenTheCallFails) {
    s.UsaActiveX = false;
    b.premi("mailbox");
    EXPECT_EQ(b.finestra.numero, "*97");
    EXPECT_TRUE(messo("0|DIAL - ActiveX non attivato"));
    // The key is hidden by its index in the skin, and this is the last event even though the dial
    // was refused just before.
    EXPECT_EQ(b.finestra.eventi.last(), QString("Nascondi %1").arg(b.indice["mailbox"]));
    s.UsaActiveX = true;
    b.premi("mailbox");
    EXPECT_EQ(b.motore.elenco().last(), "call *97");
}

TEST_F(Tastiera, WindowKeys) {
    struct Caso {
        const char* tag;
        QStringList finestra;
        QStringList compagni;
    } casi[] = {
        {"missedcall", {"CheckMissedCall"}, {"MostraAgenda"}},
        {"freccia_a_sx", {"ApriMonitor"}, {}},
        {"freccia_a_dx", {}, {"AgganciaAgenda"}},
        {"cmd_popupmenu", {"MostraMenu"}, {}},
        {"cmd_minimize", {"NascondiTelefono"}, {"NascondiCompagni"}},
        {"cmd_nascondi", {"NascondiTelefono"}, {"NascondiCompagni"}},
    };
    // Both lists are cleared and compared whole, so an event sent to the wrong side, or one too
    // many, fails the case named by its tag.
    for (const Caso& c : casi) {
        b.finestra.eventi.clear();
        b.compagni.eventi.clear();
        b.premi(c.tag);
        EXPECT_EQ(b.finestra.eventi, c.finestra) << c.tag;
        EXPECT_EQ(b.compagni.eventi, c.compagni) << c.tag;
    }
}

// --- digits and DTMF ---

TEST_F(Tastiera, DigitsBuildTheNumberAndGoAsDtmfOnlyWhileConnected) {
    s.FlagSuonaDTMF = true;
    // A greeting on the display is not part of a number: the first digit replaces it, which gives
    // "123" and not "benvenuto123".
    b.finestra.numero = "benvenuto";
    for (const char* k : {"num1", "num2", "num3"})
        b.premi(k);
    EXPECT_EQ(b.finestra.numero, "123");
    EXPECT_TRUE(b.motore.elenco().isEmpty());
    EXPECT_EQ(b.player.suonati(), (QStringList{"key 1", "key 2", "key 3"}));
    EXPECT_TRUE(s.Linee[1].Manuale);

    connetti(1);
    b.motore.azzera();
    b.player.azzera();
    b.finestra.numero.clear();
    b.premi("keypad_star");
    b.premi("keypad_pound");
    b.premi("num4");
    // While connected each key does three things: it sends the DTMF, extends the display and plays
    // its tone. The idle keys above did only the last two.
    EXPECT_EQ(b.motore.elenco(), (QStringList{"sendDtmf *", "sendDtmf #", "sendDtmf 4"}));
    EXPECT_EQ(b.finestra.numero, "*#4");
    EXPECT_EQ(b.player.suonati(), (QStringList{"key *", "key #", "key 4"}));

    // Hiding affects only what the user sees and hears: the display gets a question mark and no
    // tone is played, but the engine still receives the real digit.
    s.NascondiTastiDTMF = true;
    b.player.azzera();
    b.premi("num5");
    EXPECT_EQ(b.finestra.numero, "*#4?");
    EXPECT_EQ(b.motore.elenco().last(), "sendDtmf 5");
    EXPECT_TRUE(b.player.suonati().isEmpty());
    s.NascondiTastiDTMF = false;
    // The flag is not the only thing that masks: with it off again, a 6 typed after 55 also
    // appears as a question mark.
    b.finestra.numero = "55";
    b.premi("num6");
    EXPECT_EQ(b.finestra.numero, "55?");

    // Unlike the greeting, this text blocks the digits: it stays on the display and nothing is
    // sent, although the line is connected.
    b.finestra.numero = "non possibile";
    b.motore.azzera();
    b.premi("num7");
    EXPECT_EQ(b.finestra.numero, "non possibile");
    EXPECT_TRUE(b.motore.elenco().isEmpty());

    usaDll(false);
    b.finestra.numero.clear();
    b.premi("num8");
    EXPECT_TRUE(messo("0|SENDDTMF - DLL non attiva. Invierei 8"));
}

TEST_F(Tastiera, KeysTenAndElevenWithoutStarOrPoundTagsDoNothing) {
    QStringList tag = BancoTastiera::tagSkin();
    tag[10] = "altro";
    tag[11] = "altro2";
    b.linee.tasti().impostaTasti(tag, b.indice["line_1"], 6, static_cast<int>(tag.size()));
    // Star and pound are recognised by their tags and not by position, so with other tags these
    // two indexes type nothing.
    b.tastiera.imgTasti_Click(10);
    b.tastiera.imgTasti_Click(11);
    EXPECT_EQ(b.finestra.numero, "");
}

TEST_F(Tastiera, TagsMatchWithoutCaseAndOnlyLineOneToSixAreLineKeys) {
    QStringList tag = BancoTastiera::tagSkin();
    tag[3] = "DIAL";
    tag[4] = "Line_2";
    tag[5] = "line_7";
    tag[6] = "line_0";
    tag[7] = "line_";
    tag[8] = "Call";
    b.linee.tasti().impostaTasti(tag, b.indice["line_1"], 6, static_cast<int>(tag.size()));
    // Not line keys: on a digit's index they type that digit.
    for (int k : {5, 6, 7})
        b.tastiera.imgTasti_Click(k);
    EXPECT_EQ(b.finestra.numero, "567");
    EXPECT_TRUE(b.motore.elenco().isEmpty());

    // A named key on a digit's index does its own work and types nothing.
    b.finestra.numero = "201";
    // Had index 3 also typed its digit, the number dialled would have been 2013 instead of 201.
    b.tastiera.imgTasti_Click(3);
    EXPECT_EQ(b.motore.elenco(), (QStringList{"firstFreeCall", "call 201"}));
    // Ends the call just placed, so that the next dial finds the line free and places a new call.
    b.tastiera.imgTasti_Click(12); // hang
    b.motore.azzera();
    b.finestra.numero = "202";
    b.tastiera.imgTasti_Click(8);
    EXPECT_EQ(b.motore.elenco(), (QStringList{"firstFreeCall", "call 202"}));
    b.tastiera.imgTasti_Click(12);

    usaDll();
    b.motore.azzera();
    b.finestra.numero.clear();
    b.tastiera.imgTasti_Click(4);
    EXPECT_EQ(s.LineaCorrente, 2);
    EXPECT_EQ(b.motore.elenco(), QStringList{"selectCall 1"});
    EXPECT_FALSE(b.finestra.numero.contains('4'));
}

} // namespace
