// The two engine personalities over the scripted engine: whole calls from the keypad and the
// engine's states to the status notices PQ71 receives, registration replies, voicemail counts,
// the engine set-up, and events reported from the engine's own thread.
#include "ami/AvvisaPQ.h"
#include "ami/CtMonitor.h"
#include "shell/ProtezioneSegreto.h"
#include "support/ManualClock.h"
#include "support/TastieraFinta.h"
#include "support/TempProgramFolder.h"
#include "support/VoceFinta.h"
#include "voice/MotoreVoce.h"
#include "voice/ProfiloIax.h"
#include "voice/ServiziStatoVoce.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include <thread>

namespace {

// Fixture that puts the real lines, keypad, notices and profile around a scripted engine: tests
// push states in through b.motore and read back what the collaborators recorded. The members take
// references or addresses of earlier ones, so their declaration order is also the required
// construction order, and they are destroyed in reverse.
class Voce : public ::testing::Test {
protected:
    TempProgramFolder cartella;
    // An alias of the state held by cartella, not a copy. The tests change it directly and the
    // objects built on s see the change at once.
    StatoTelefono& s = cartella.state();
    ManualClock& orologio = cartella.clock();
    // The keypad bench gets the system clock and not orologio; tests that need time to pass let it
    // run with QTest::qWait.
    std::shared_ptr<const Clock> reale = std::make_shared<SystemClock>();
    BancoTastiera b{s, reale};
    // Collects the datagrams meant for PQ71 in datagrammi. Lines, notices and engine manager share
    // this one object, so their output lands in a single ordered list.
    Pq71Finto uscita;
    CtMonitor ct{s};
    AvvisaPQ avvisa{s, uscita, ct};
    AvvisoPqLinee avvisoPq{avvisa};
    ProtezioneSegreto prot{cartella.root() + QStringLiteral("/profile.key")};
    ProfiloIax profilo{s, prot};
    FinestraIaxFinta fiax;
    PopupFinto popup;
    ServiziStatoVoce servizi{s, b.linee, &b.toni, &b.finestra, &fiax, &popup};
    // Drives the same b.motore that the tests use to emit events, so one object both records the
    // operations asked of the engine and plays the engine's part.
    MotoreVoce voce{s, b.linee, &b.motore, profilo,
                    CollegamentiVoce{&b.finestra, &fiax, &servizi, &uscita}};
    // Declared last because it takes the address of voce. Through that link a dial can find the
    // registration lost and wait for it.
    TastieraTelefono tastiera{
        s, b.linee, b.toni, b.suoni,
        CollegamentiTastiera{&b.finestra, &b.compagni, &b.presenza, &b.saldo, &b.motore, &voce}};

    // Neither engine flag is set here: each test picks the control or the DLL itself, either
    // through avvia or by setting the flags before IniziaIAX.
    void SetUp() override {
        s.UsaTelefonoInterno = true;
        s.SenzaDB = true;
        s.UtenteAttuale = "A12";
        s.DescrizioneUtente = "Operatore Uno";
        s.InternoPARK = "70";
        b.linee.collega(
            CollegamentiLinee{&avvisoPq, &b.finestra, &b.servizi, &b.presenza, &uscita});
        // With two extra labels the call texts are spread over labels 0 and 1. Tests that set this
        // to 0 expect the texts on label -1 instead.
        b.linee.tasti().NumLabelAggiuntive = 2;
        // Sends key presses raised by the services to this fixture's keypad, the one that knows
        // voce.
        b.servizi.suTasto = [this](std::int32_t k) { tastiera.imgTasti_Click(k); };
        // Read on demand, because the manager depends on the personality in use; with none there
        // is no manager and the text is empty.
        servizi.lbl_state = [this] {
            return voce.gestore() ? voce.gestore()->lbl_state() : QString();
        };
        profilo.campi.txt_userid = "201";
        profilo.campi.txt_password = "segreta";
        profilo.campi.txt_hostname = "10.0.0.5";
        // The ring and ring-back intervals are far longer than a scenario, so they do not repeat
        // in the middle of one; the busy and dial-tone steps are short.
        ToniTelefono::Intervalli iv;
        iv.ringBack = 60000;
        iv.ring = 60000;
        iv.passoBusy = 40;
        iv.timerOutBusy = 400;
        iv.ripetiDialTone = 50;
        b.toni.setIntervalli(iv);
    }

    // The engine chosen and set up, its registration accepted; records cleared.
    void avvia(bool dll) {
        // Exactly one flag ends up true, and IniziaIAX picks the personality from the pair.
        s.UsaActiveX = !dll;
        s.UsaDLL = dll;
        voce.IniziaIAX();
        // Reply 18 is the accepted registration. Without it a dial would be held back waiting for
        // the reply instead of reaching the engine.
        b.motore.emitRegistration(1, 18, 0);
        // Cleared after the registration on purpose: start-up operations, label texts and mailbox
        // events would otherwise sit at the head of the lists that the tests compare whole.
        b.motore.azzera();
        uscita.datagrammi.clear();
        b.finestra.messaggi.clear();
        b.finestra.traccia.clear();
        b.servizi.log.clear();
        popup.eventi.clear();
    }

    // One step of a scenario: "num X" (the display), "tasto TAG", "ev CALL STATE [REMOTE]",
    // "hold", "xfer TARGET" (blind transfer of the current line).
    void passo(const QString& p) {
        // "ev 0 6 0612345 Rossi" splits into call 0, state 6, number and name. Blanks separate the
        // fields, so a name in a step must be a single word.
        const QStringList w = p.split(QLatin1Char(' '));
        if (w[0] == "num") {
            // Changes the display alone; the call starts with the "tasto dial" step that follows.
            b.finestra.numero = w.value(1);
        } else if (w[0] == "tasto") {
            premi(w[1]);
        } else if (w[0] == "ev") {
            // value() gives an empty string for a missing field, so "ev 0 0" is valid and reports
            // state 0 without number or name. Call and state use w[...] and must be present.
            b.motore.emitCallState(w[1].toInt(), w[2].toInt(), w.value(3), w.value(4));
        } else if (w[0] == "hold") {
            std::int32_t l = s.LineaCorrente - 1;
            tastiera.Hold(l);
        } else if (w[0] == "xfer") {
            std::int32_t l = 0;
            tastiera.Trasferisci(w[1], l);
        } else {
            // A non-fatal failure: the remaining steps still run, and the surrounding trace names
            // the scenario with the misspelt step.
            ADD_FAILURE() << "unknown step " << p.toStdString();
        }
    }

    // A key of this keypad (the one on the engine binding), by its skin tag.
    void premi(const QString& tag) { tastiera.imgTasti_Click(b.indice.value(tag, -1)); }

    // Picks out the status notices in sending order, so other datagrams on the same output do not
    // disturb the comparisons.
    QList<QByteArray> stat() const {
        QList<QByteArray> out;
        for (const QByteArray& d : uscita.datagrammi)
            if (d.startsWith("STAT:"))
                out.append(d);
        return out;
    }
};

// One row of the call table. The expected lists are compared whole and in order, so an extra
// engine operation or notice fails a row just as a missing one does.
struct Scenario {
    const char* nome;
    bool dll;
    QStringList passi;
    QStringList operazioni;   // on the engine, in order
    QList<QByteArray> avvisi; // the "STAT:" datagrams to PQ71
    // One entry for each freed line: "Ok" if the call was answered, "non risposto" if it was busy,
    // refused or missed. The hold rows stay empty because their call does not end.
    QStringList log;          // the freed lines' call-log outcomes
    // An answered control call closes the pop-up twice, once on connection and once when the line
    // is freed; an unanswered one closes it once. The DLL opens none for outgoing calls, hence its
    // single "chiudi" there.
    QStringList popup;        // the shared call pop-up
};

// Runs the same kinds of call through both personalities to pin down where they differ. Over the
// first call the control sends notices 32, 256 and 1, the DLL just 1. States 42, 50 and 54 are 10,
// 18 and 22 plus 32, the mark of a selected call, and must not count as new steps.
TEST_F(Voce, PersonalitiesDriveTheLinesFromTheEngineStates) {
    const QList<Scenario> scenari = {
        {"outgoing answered, control",
         false,
         {"num 0612345", "tasto dial", "ev 0 6 0612345 Rossi", "ev 0 14 0612345 Rossi",
          "ev 0 22 0612345 Rossi", "ev 0 54 0612345 Rossi", "tasto hang", "ev 0 0"},
         {"firstFreeCall", "call 0612345", "dumpCall"},
         {"STAT:32|ring-back \r\n", "STAT:256|connesso\r\n", "STAT:1|in attesa\r\n"},
         {"Ok"},
         {"uscita 0612345", "chiudi", "chiudi"}},
        {"outgoing answered, DLL",
         true,
         {"num 0612345", "tasto dial", "ev 0 6 0612345", "ev 0 14 0612345", "ev 0 22 0612345",
          "ev 0 54 0612345", "tasto hang", "ev 0 0"},
         {"selectCall 0", "call 0612345", "dumpCall"},
         {"STAT:1|in attesa\r\n"},
         {"Ok"},
         {"chiudi"}},
        {"busy, control: that call is hung up",
         false,
         {"num 0612345", "tasto dial", "ev 0 14 0612345", "ev 0 70 0612345", "ev 0 0"},
         {"firstFreeCall", "call 0612345", "dumpCallNumber 0"},
         {"STAT:32|ring-back \r\n", "STAT:1|in attesa\r\n"},
         {"non risposto"},
         {"uscita 0612345", "chiudi"}},
        {"busy, DLL: the line is freed once",
         true,
         {"num 0612345", "tasto dial", "ev 0 14 0612345", "ev 0 70 0612345", "ev 0 0"},
         {"selectCall 0", "call 0612345"},
         {"STAT:1|in attesa\r\n"},
         {"non risposto"},
         {"chiudi"}},
        {"incoming answered, control: one pop-up",
         false,
         {"ev 0 10 3331234 Rossi", "ev 0 42 3331234 Rossi", "tasto dial", "ev 0 18 3331234 Rossi",
          "ev 0 50 3331234 Rossi", "ev 0 0"},
         {"answerCall 0"},
         {"STAT:2|offerta chiamata\r\n", "STAT:256|connesso\r\n", "STAT:1|in attesa\r\n"},
         {"Ok"},
         {"entrata 3331234 Rossi", "chiudi", "chiudi"}},
        // The DLL's handling sets no line-state code, so its calls are answered on the engine's
        // side; the states alone move the line. Its pop-up shows who calls.
        {"incoming answered, DLL",
         true,
         {"ev 0 10 3331234", "ev 0 18 3331234", "ev 0 50 3331234", "ev 0 0"},
         {},
         {"STAT:1|in attesa\r\n"},
         {"Ok"},
         {"entrata 3331234 ", "chiudi", "chiudi"}},
        {"missed, control",
         false,
         {"ev 0 10 3331234 Rossi", "ev 0 0"},
         {},
         {"STAT:2|offerta chiamata\r\n", "STAT:1|in attesa\r\n"},
         {"non risposto"},
         {"entrata 3331234 Rossi", "chiudi"}},
        {"refused, control",
         false,
         {"ev 0 10 3331234 Rossi", "tasto hang", "ev 0 0"},
         {"rejectCall 0"},
         {"STAT:2|offerta chiamata\r\n", "STAT:1|in attesa\r\n"},
         {"non risposto"},
         {"entrata 3331234 Rossi", "chiudi"}},
        {"refused, DLL",
         true,
         {"ev 0 10 3331234", "tasto hang", "ev 0 0"},
         {"dumpCall"},
         {"STAT:1|in attesa\r\n"},
         {"non risposto"},
         {"entrata 3331234 ", "chiudi"}},
        {"hold and resume, control",
         false,
         {"num 0612345", "tasto dial", "ev 0 14 0612345", "ev 0 22 0612345", "tasto tog_hold",
          "tasto tog_hold"},
         {"firstFreeCall", "call 0612345", "quelch 0", "unquelch 0"},
         {"STAT:32|ring-back \r\n", "STAT:256|connesso\r\n"},
         {},
         {"uscita 0612345", "chiudi"}},
        {"hold, DLL",
         true,
         {"num 0612345", "tasto dial", "ev 0 14 0612345", "ev 0 22 0612345", "hold"},
         {"selectCall 0", "call 0612345", "quelch 0"},
         {},
         {},
         {}},
        {"transfer, control",
         false,
         {"ev 0 10 3331234 Rossi", "tasto dial", "ev 0 18 3331234 Rossi", "xfer 301", "ev 0 0"},
         {"answerCall 0", "blindTransferCall 0 301"},
         {"STAT:2|offerta chiamata\r\n", "STAT:256|connesso\r\n", "STAT:1|in attesa\r\n"},
         {"Ok"},
         {"entrata 3331234 Rossi", "chiudi", "chiudi"}},
        {"transfer, DLL",
         true,
         {"ev 0 10 3331234", "ev 0 18 3331234", "xfer 301", "ev 0 0"},
         {"blindTransferCall 0 301"},
         {"STAT:1|in attesa\r\n"},
         {"Ok"},
         {"entrata 3331234 ", "chiudi", "chiudi"}},
    };
    // The rows share one fixture, so each must start from cleared records and leave no engine or
    // tone running for the next.
    for (const Scenario& sc : scenari) {
        // Adds the row's name to failures raised inside passo and the comparisons, which would
        // otherwise point at the same lines for all rows.
        SCOPED_TRACE(sc.nome);
        avvia(sc.dll);
        for (const QString& p : sc.passi)
            passo(p);
        EXPECT_EQ(b.motore.elenco(), sc.operazioni);
        EXPECT_EQ(stat(), sc.avvisi);
        // Reduces the log entries to their outcome, the one field the table states.
        QStringList esiti;
        for (const auto& l : b.servizi.log)
            esiti.append(l.dati.Esito);
        EXPECT_EQ(esiti, sc.log);
        EXPECT_EQ(popup.eventi, sc.popup);
        // Engine traces stay off the caller's labels.
        for (const QString& m : b.finestra.messaggi)
            EXPECT_FALSE(m.contains("ST:") || m.contains("CBEvState")) << m.toStdString();
        // The next avvia needs a real start, since IniziaIAX on a running engine does not set it
        // up again. The hold rows also stop in mid-call, and ring timers may still be pending.
        voce.ChiudiMotore();
        b.toni.AzzTimer();
        b.toni.FermaBusy();
    }
}

// The engine may report one state several times. The timer behind the ring-back has to start at
// state 14, not at 6 or its repeat, and the announcements must not double.
TEST_F(Voce, RepeatedOutgoingStateStartsTheRingBackOnlyOnce) {
    avvia(false);
    b.finestra.numero = "0612345";
    premi("dial");
    b.motore.emitCallState(0, 6, "0612345");
    EXPECT_FALSE(b.toni.timerOutAttivo());
    // Taken after the first state 6, so the dial's own announcement is already in it and later
    // growth would mean a repeat.
    const QStringList presenze = b.presenza.presenze;
    b.motore.emitCallState(0, 38, "0612345"); // 6 selected: the same step
    b.motore.emitCallState(0, 14, "0612345");
    EXPECT_TRUE(b.toni.timerOutAttivo());
    EXPECT_EQ(b.presenza.presenze, presenze); // no second "dial" announcement
    EXPECT_EQ(popup.eventi, QStringList{"uscita 0612345"});
    // Three reported states, yet a single status notice.
    EXPECT_EQ(stat().size(), 1);
    // State 14 left the ring-back timer running; it is stopped before the fixture goes away.
    b.toni.AzzTimer();
}

// Replays a series of registration replies to the control and checks the label, the tray, the
// tooltip and the local extension after each.
TEST_F(Voce, ControlRegistrationRepliesSetTextsTrayAndTooltip) {
    s.UsaActiveX = true;
    voce.IniziaIAX();
    // A reply code with what it must produce: the text of label 0, the tray icon's connected state
    // and the tray tooltip.
    struct Caso {
        int reply;
        QString label0;
        bool tray;
        QString tooltip;
    };
    // 99 stands for a code without a text of its own, which is shown with its number. The closing
    // 18 repeats the first row after failures, so the recovery is announced again.
    const QList<Caso> casi = {
        {18, "Pronto  [A12] Operatore Uno", true, "Server Asterisk CONNESSO"},
        {30, "REG.REJECT  - UID 201@10.0.0.5", false, "REG.REJECT  - UID 201@10.0.0.5"},
        {6, "REG.TIMEOUT - UID 201@10.0.0.5", false, "REG.TIMEOUT - UID 201@10.0.0.5"},
        {99, "REG.UNKOWN 99 - UID 201@10.0.0.5", false, "REG.UNKOWN 99 - UID 201@10.0.0.5"},
        {18, "Pronto  [A12] Operatore Uno", true, "Server Asterisk CONNESSO"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.reply);
        b.finestra.messaggi.clear();
        // Emptied before each reply, so that "201" afterwards can come just from this acceptance
        // and not from an earlier row.
        s.InternoLocale.clear();
        b.motore.emitRegistration(7, c.reply);
        // Fatal, because first() on an empty list is not allowed.
        ASSERT_FALSE(b.finestra.messaggi.isEmpty());
        // The window records each text as "label|text"; the state of the registration must be the
        // first one written.
        EXPECT_EQ(b.finestra.messaggi.first(), "0|" + c.label0);
        EXPECT_EQ(fiax.trayIcona, c.tray);
        EXPECT_EQ(fiax.trayTooltip, c.tooltip);
        EXPECT_EQ(fiax.tooltip, QStringLiteral("Reg_id=7  Reg_reply=%1").arg(c.reply));
        EXPECT_EQ(b.finestra.traccia.last(), fiax.tooltip);
        EXPECT_EQ(voce.RegisterReply(), c.reply);
        // A refused or timed-out registration leaves the extension empty.
        EXPECT_EQ(s.InternoLocale, c.reply == 18 ? "201" : "");
        if (c.reply == 18) {
            EXPECT_TRUE(b.finestra.messaggi.contains("1|il tuo Username è 201"));
        }
    }
    // The engine's renewal of the registration in force: the tray and the extension as before,
    // nothing on the phone's lines.
    b.finestra.messaggi.clear();
    // Emptied so that the check below proves the renewal writes the tooltip again. The reply
    // before this one was also 18, which is what makes it a renewal.
    fiax.trayTooltip.clear();
    b.motore.emitRegistration(7, 18);
    EXPECT_TRUE(b.finestra.messaggi.isEmpty()) << b.finestra.messaggi.join(u',').toStdString();
    EXPECT_EQ(fiax.trayTooltip, "Server Asterisk CONNESSO");
    EXPECT_EQ(s.InternoLocale, "201");
}

// Unlike the control, the DLL announces its first accepted registration and then keeps quiet about
// later replies, refusals included.
TEST_F(Voce, DllRegistrationIsAnnouncedOnceAndStays) {
    s.UsaDLL = true;
    voce.IniziaIAX();
    b.finestra.messaggi.clear();
    b.motore.emitRegistration(1, 30, 0);
    EXPECT_EQ(b.finestra.messaggi, (QStringList{"0|Registrazione DLL NON OK Reply = 30"}));
    EXPECT_FALSE(voce.DllRegistrato());
    b.finestra.messaggi.clear();
    // 515 is 2 * 256 + 3: the low byte holds the 3 new messages that the mailbox icon receives
    // below, while the label shows the whole number.
    b.motore.emitRegistration(1, 18, 515);
    EXPECT_EQ(b.finestra.messaggi, (QStringList{"0|Registrazione DLL OK - MsgCount = 515",
                                                "0|Pronto", "1|il tuo Username è 201"}));
    EXPECT_EQ(fiax.eventi.last(), "IconaMailBox 3");
    b.finestra.messaggi.clear();
    // Once the DLL is registered, a refusal neither writes to the labels nor takes DllRegistrato
    // back.
    b.motore.emitRegistration(1, 30, 0);
    b.motore.emitRegistration(1, 18, 0);
    EXPECT_TRUE(b.finestra.messaggi.isEmpty());
    EXPECT_TRUE(voce.DllRegistrato());
    // An engine restart keeps the announcement made.
    voce.IniziaIAX();
    b.finestra.messaggi.clear();
    // The engine's own text arrives by a separate path from the registration reply and is written
    // as "REG OK " on labels 0, 1 and 2.
    b.motore.emitStatusMessage("Registration Accepted");
    EXPECT_EQ(b.finestra.messaggi, (QStringList{"0|REG OK ", "1|REG OK ", "2|REG OK "}));
    EXPECT_TRUE(voce.DllRegistrato());
}

// A dial without a valid registration is held, not dropped: it goes out when reply 18 arrives, or
// is given up with a message when the wait runs out.
TEST_F(Voce, DialAfterLostRegistrationWaitsForTheReply) {
    for (const bool dll : {false, true}) {
        SCOPED_TRACE(dll);
        avvia(dll);
        voce.setAttesaRegistrazioneMs(100);
        // Control: rejected; DLL: a fresh start that has no registration yet.
        if (dll)
            voce.IniziaIAX();
        else
            b.motore.emitRegistration(2, 30);
        // Drops the start-up operations, so a registerAccount found later was caused by the dial.
        b.motore.azzera();
        b.finestra.numero = "0612345";
        premi("dial");
        // The control asks again; the DLL's start-up request is still under way.
        EXPECT_EQ(b.motore.elenco().contains("registerAccount"), !dll);
        EXPECT_FALSE(b.motore.elenco().contains("call 0612345"));
        // The acceptance releases the held dial by itself, with no second key press, and the call
        // is the last operation asked of the engine.
        b.motore.emitRegistration(3, 18);
        EXPECT_EQ(b.motore.elenco().last(), "call 0612345");
        // The count is 1 for the control and 0 for the DLL: waiting must not pile up further
        // requests.
        EXPECT_LE(b.motore.elenco().count("registerAccount"), 1);
        voce.ChiudiMotore();
    }
    // No reply at all: after the wait the dial is not placed and the reason is shown.
    avvia(false);
    voce.setAttesaRegistrazioneMs(50);
    b.motore.emitRegistration(2, 30);
    b.motore.azzera();
    b.finestra.numero = "0612345";
    b.finestra.messaggi.clear();
    premi("dial");
    // Three times the 50 ms wait. qWait also keeps the event loop turning, which the time-out
    // needs in order to fire.
    QTest::qWait(150);
    EXPECT_FALSE(b.motore.elenco().contains("call 0612345"));
    // The same text as for reply 6, so the user sees one message whether the engine or the wait
    // reports the time-out.
    EXPECT_TRUE(b.finestra.messaggi.contains("0|REG.TIMEOUT - UID 201@10.0.0.5"));
    // REGISTER.LOG names the user and the reason, never the password.
    QFile log(voce.fileRegisterLog);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray righe = log.readAll();
    // The start-up wrote the first reason and the held dial the second.
    EXPECT_TRUE(righe.contains(" Registro interno 201 Motivo = Ingresso programma\r\n"));
    EXPECT_TRUE(righe.contains(" Registro interno 201 Motivo = Tasto Dial\r\n"));
    EXPECT_FALSE(righe.contains("segreta"));
}

// Both personalities log each registration they start: at the engine's start and again
// when a dial finds the registration lost.
TEST_F(Voce, RegisterLogIsWrittenByBothPersonalities) {
    for (const bool dll : {false, true}) {
        SCOPED_TRACE(dll);
        // Removed so the line count below covers this pass alone.
        QFile::remove(voce.fileRegisterLog);
        voce.ChiudiMotore();
        s.UsaActiveX = !dll;
        s.UsaDLL = dll;
        voce.IniziaIAX();
        // Refused at once, so that for either personality the dial finds no valid registration.
        b.motore.emitRegistration(1, 30);
        b.finestra.numero = "0612345";
        premi("dial");
        QFile log(voce.fileRegisterLog);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QList<QByteArray> righe = log.readAll().split('\n');
        // Two lines ending in \r\n split at \n give three parts, the last one empty; the \r stays
        // on the first two, as the checks below expect.
        ASSERT_EQ(righe.size(), 3); // two lines and the empty rest
        EXPECT_TRUE(righe[0].endsWith(" Registro interno 201 Motivo = Ingresso programma\r"));
        EXPECT_TRUE(righe[1].endsWith(" Registro interno 201 Motivo = Tasto Dial\r"));
        // The dial is still waiting here. The acceptance lets it go and state 0 frees the line, so
        // the next pass does not inherit a pending call.
        b.motore.emitRegistration(2, 18);
        b.motore.emitCallState(0, 0);
    }
}

// A profile saved with another account takes effect at once: the engine stops and starts
// again with it, and registers anew. During a call it waits for the line to be free.
TEST_F(Voce, ASavedProfileWithAnotherAccountRestartsTheEngine) {
    for (const bool dll : {false, true}) {
        SCOPED_TRACE(dll);
        profilo.campi.txt_userid = "201";
        profilo.campi.txt_hostname = "10.0.0.5";
        s.InternoLocale.clear();
        avvia(dll);
        EXPECT_EQ(s.InternoLocale, "201");
        // The same account again: nothing to do.
        voce.ApplicaProfilo();
        EXPECT_TRUE(b.motore.elenco().isEmpty());

        profilo.campi.txt_userid = "305";
        profilo.campi.txt_hostname = "10.0.0.9";
        voce.ApplicaProfilo();
        const QStringList ops = b.motore.elenco();
        ASSERT_FALSE(ops.isEmpty());
        // The old engine must stop before the new account is set; the new one must be initialized
        // before it registers.
        EXPECT_EQ(ops.first(), "shutdown");
        EXPECT_TRUE(ops.contains("setAccount 305@10.0.0.9"));
        EXPECT_LT(ops.indexOf("initialize"), ops.indexOf("registerAccount"));
        EXPECT_EQ(voce.personalita(),
                  dll ? MotoreVoce::Personalita::Dll : MotoreVoce::Personalita::Controllo);
        b.motore.emitRegistration(7, 18);
        // The control announces every accepted registration, the DLL its first one only.
        if (!dll) {
            EXPECT_TRUE(b.finestra.messaggi.contains("1|il tuo Username è 305"));
        }
        EXPECT_EQ(s.InternoLocale, "305");

        // Saved during a call: applied once the call has ended.
        b.motore.azzera();
        // State 22 puts call 0 in conversation without a dial, enough to make the line busy.
        b.motore.emitCallState(0, 22, "600");
        profilo.campi.txt_userid = "306";
        voce.ApplicaProfilo();
        EXPECT_TRUE(b.finestra.messaggi.contains("0|Profilo IAX salvato: attivo a fine chiamata"));
        EXPECT_FALSE(b.motore.elenco().contains("shutdown"));
        b.motore.emitCallState(0, 0);
        // The restart is looked for after the event loop has turned, not straight after the state
        // that ends the call.
        QTest::qWait(20);
        EXPECT_TRUE(b.motore.elenco().contains("setAccount 306@10.0.0.9"));
        b.motore.emitRegistration(8, 18);
        voce.ChiudiMotore();
    }
}

// The count packs two numbers in 16 bits, new messages in the low byte and old ones in the high
// byte.
TEST_F(Voce, MessageWaitingCountsAreUnsigned) {
    avvia(false);
    struct Caso {
        int count;
        QString evento;
    };
    // 770 is 3 * 256 + 2: 2 new, 3 old. 0x8001 arrives as the negative -32767 and must be read as
    // 32769, that is 128 * 256 + 1: 1 new, 128 old. A signed reading would give wrong totals.
    const QList<Caso> casi = {
        {770, "MailBox 1 2 nuovi messaggi (tot=770,old=3)"},
        {0, "MailBox 0 Nessun nuovo messaggio"},
        {static_cast<std::int16_t>(0x8001), "MailBox 1 1 nuovi messaggi (tot=32769,old=128)"},
    };
    for (const Caso& c : casi) {
        b.motore.emitMessageWaiting("201@default", c.count);
        EXPECT_EQ(fiax.eventi.last(), c.evento);
    }
    // Only one mailbox part is kept in the status trace.
    EXPECT_EQ(voce.lbl_statemsg().count('~'), 1);
    // The part that remains after three events is that of the last one.
    EXPECT_TRUE(voce.lbl_statemsg().contains("NewMsg = 1 oldMsg = 128"));
}

// Fixes the full order of the control's set-up: account, initialize, register, then filters,
// caller id and devices.
TEST_F(Voce, ControlSetUpOnceWithFiltersCallerIdAndDevices) {
    profilo.campi.txt_myname = "Ufficio";
    profilo.campi.txt_myphone = "0699";
    profilo.campi.cmb_input_dev = "Mic";
    profilo.campi.cmb_output_dev = "Casse";
    profilo.campi.cmb_ring_dev = "Casse";
    // Each entry is id, name and capability bits. The results below show 1 for input and 4 for
    // ringing, so 5 is an input that also rings ("I-R"). The names come out as "Casse" and
    // "Cuffia", with nothing after the NUL and no outer blanks.
    b.motore.dispositivi = {{0, "Mic", 1}, {2, "Casse\0junk", 6}, {3, " Cuffia ", 5}};
    s.UsaActiveX = true;
    EXPECT_EQ(voce.IniziaIAX(), 0);
    // The devices are passed by id: Mic is 0 and Casse is 2, although Casse is second in the list.
    EXPECT_EQ(b.motore.elenco(),
              (QStringList{"setAccount 201@10.0.0.5", "initialize", "registerAccount",
                           "applyFilters 1 1 0 1 1", "setCallerId Ufficio 0699", "audioDevices",
                           "setAudioDevices 0 2 2"}));
    EXPECT_TRUE(b.finestra.messaggi.contains("3|ApplyFilter 1,1,0,1,1\r\n1 1 0 1 1"));
    // Indexed by id, so ids 0, 2 and 3 need four places; place 1 has no device and its flags are
    // empty.
    EXPECT_EQ(voce.DispositiviAudio().size(), 4);
    EXPECT_EQ(voce.DispositiviAudio()[1].Flags, "");
    EXPECT_EQ(voce.DispositiviAudio()[3].Flags, "I-R");
    EXPECT_EQ(voce.nomiIngresso(), (QStringList{"Mic", "Cuffia"}));
    EXPECT_EQ(voce.nomiSuoneria(), (QStringList{"Casse", "Cuffia"}));
    // A second start touches nothing.
    b.motore.azzera();
    EXPECT_EQ(voce.IniziaIAX(), 0);
    // The devices are applied again, so a changed choice takes effect, while the account,
    // registration and filters are left alone.
    EXPECT_EQ(b.motore.elenco(), (QStringList{"setAudioDevices 0 2 2"}));
}

// The three devices are set together or not at all: one name that the engine does not list is
// enough to leave them unset, with a message on label 0.
TEST_F(Voce, DllSetUpAppliesDevicesByTheirIds) {
    b.motore.dispositivi = {{0, "Mic", 1}, {1, "Casse", 6}};
    profilo.campi.cmb_input_dev = "Mic";
    profilo.campi.cmb_output_dev = "Casse";
    profilo.campi.cmb_ring_dev = "Altro";
    s.UsaDLL = true;
    s.UsaActiveX = true; // the DLL wins, and the choice becomes exclusive
    voce.IniziaIAX();
    EXPECT_FALSE(s.UsaActiveX);
    EXPECT_TRUE(b.finestra.messaggi.contains("0|IAX_AudioDevicesSet NON SETTATO"));
    // Joined into one string because the recorded operation carries its arguments, and a search
    // for the bare name in the list would not match it.
    EXPECT_FALSE(b.motore.elenco().join(',').contains("setAudioDevices"));
    profilo.campi.cmb_ring_dev = "Casse";
    b.motore.azzera();
    // With the three names now known, a start on the running DLL applies them: Mic is id 0, Casse
    // id 1.
    voce.IniziaIAX();
    EXPECT_TRUE(b.motore.elenco().contains("setAudioDevices 0 1 1"));
    EXPECT_TRUE(b.motore.elenco().contains("setLevels 90 90"));
}

// A click on the engine in use switches it off; a click on the other one switches over.
TEST_F(Voce, EngineItemsAreExclusiveAndSwitchingOffStopsTheEngine) {
    // Records the pairs sent with the signal, control first and DLL second, from which a menu can
    // set its two marks.
    QList<std::pair<bool, bool>> segni;
    QObject::connect(&voce, &MotoreVoce::sceltaMotoreCambiata, [&](bool a, bool d) {
        segni.append({a, d});
    });
    s.UsaDLL = true;
    voce.IniziaIAX();
    b.motore.azzera();
    // The DLL is running, so this click stops it and leaves no personality.
    voce.mnuUsaDll_Click();
    EXPECT_TRUE(b.finestra.messaggi.contains("0|Dll Disabilitato Istanza "));
    EXPECT_EQ(b.motore.elenco(), (QStringList{"shutdown"}));
    EXPECT_EQ(voce.personalita(), MotoreVoce::Personalita::Nessuna);
    voce.mnuUseActiveX_Click();
    EXPECT_TRUE(s.UsaActiveX);
    EXPECT_FALSE(s.UsaDLL);
    EXPECT_EQ(voce.personalita(), MotoreVoce::Personalita::Controllo);
    b.motore.azzera();
    voce.mnuUsaDll_Click();
    EXPECT_FALSE(s.UsaActiveX);
    EXPECT_TRUE(s.UsaDLL);
    // When switching over, the control's engine is shut down before the DLL is started.
    EXPECT_EQ(b.motore.elenco().first(), "shutdown");
    // Start with the DLL, DLL off, control on, then back to the DLL: one signal for each change,
    // and never both true.
    EXPECT_EQ(segni, (QList<std::pair<bool, bool>>{
                         {false, true}, {false, false}, {true, false}, {false, true}}));
}

// The engine reports from a thread of its own; the handling runs on this thread, in the order
// of the reports.
TEST_F(Voce, EventsOfTheEngineThreadArriveInOrder) {
    avvia(false);
    b.linee.tasti().NumLabelAggiuntive = 0;
    const int n = 500;
    std::thread motore([this] {
        for (int i = 0; i < n; ++i) {
            b.motore.emitStatusMessage(QString::number(i));
            b.motore.emitCallState(0, i % 2 ? 10 : 0, QString::number(i), "x");
        }
    });
    // After the join the reports have been made, but this thread's event loop has not run yet;
    // that is what makes the empty list below meaningful.
    motore.join();
    EXPECT_TRUE(b.finestra.messaggi.isEmpty()); // nothing ran on the engine's thread
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QStringList attesi;
    for (int i = 0; i < n; ++i)
        attesi.append("-1|" + QString::number(i));
    // The call states write to label -1 as well, so just the purely numeric texts, the status
    // messages, are kept.
    QStringList stati = b.finestra.messaggi.filter(QRegularExpression("^-1\\|\\d+$"));
    EXPECT_EQ(stati, attesi);
    // 250 rings come at i = 1 to 499 and 250 ends at i = 0 to 498. The end at 0 finds no call and
    // the ring at 499 is not ended, which leaves 249 freed lines.
    EXPECT_EQ(b.servizi.log.size(), n / 2 - 1);
}

} // namespace

namespace {

// The phone's call displays, with and without the skin's extra labels; remote text reaches the
// labels as it came.
TEST_F(Voce, CallDisplaysWithAndWithoutExtraLabels) {
    // SetUp's two extra labels are still in force for this first half.
    avvia(false);
    b.motore.emitCallState(0, 6, "0612345", "<b>Rossi</b>");
    EXPECT_EQ(b.finestra.numero, "0612345");
    // Lines are shown counting from 1, so the engine's call 0 is "Linea 1".
    EXPECT_TRUE(b.finestra.messaggi.contains("0|Chiamata in uscita su Linea 1"));
    // The angle brackets must survive: the text is neither escaped nor stripped on its way to the
    // label.
    EXPECT_TRUE(b.finestra.messaggi.contains("-1|<b>Rossi</b>"));
    EXPECT_TRUE(b.finestra.messaggi.contains("1|0612345"));
    b.motore.emitCallState(0, 22, "0612345", "<b>Rossi</b>");
    EXPECT_TRUE(b.finestra.messaggi.contains("0|Connesso su Linea 1"));
    b.motore.emitCallState(0, 0);

    // Without extra labels the caller is folded into one sentence on label -1, "Chiamata da
    // Verdi".
    b.linee.tasti().NumLabelAggiuntive = 0;
    b.finestra.messaggi.clear();
    b.motore.emitCallState(1, 10, "3331234", "Verdi");
    EXPECT_TRUE(b.finestra.messaggi.contains("-1|Chiamata da Verdi"));
    EXPECT_EQ(fiax.tooltip, voce.gestore()->lbl_state());
    // The tooltip keeps the engine's own numbering, call 1, in contrast to the line numbers on the
    // labels.
    EXPECT_TRUE(fiax.tooltip.startsWith("CallNo=1  state=10"));
    b.toni.AzzTimer();
}

} // namespace
