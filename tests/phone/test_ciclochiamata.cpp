/*
 * Takes phone lines through whole calls, from ringing or dialling through the answer to the freed
 * line, and checks what each step leaves behind. The tests call `b.linee`, which writes the line
 * records in the shared state `s` and reports to the window, services, presence and PQ71 objects
 * of the bench, whose recorded lists are then compared. Time comes from a clock the tests move by
 * hand, so start times and durations are exact. The automatic transfer is the exception: it runs
 * on a real timer, so those tests must let the Qt event loop run before they look at the outcome.
 */
#include "support/LineeFinte.h"
#include "support/ManualClock.h"
#include "support/TempProgramFolder.h"

#include <QTest>
#include <gtest/gtest.h>

#include <optional>

namespace {

class CicloChiamata : public ::testing::Test {
protected:
    // Members are built in the order they are declared: `s` and `orologio` refer to objects the
    // folder hands out, and `b` is built from `s`. Putting any of them above `cartella` would use
    // the folder before it exists.
    TempProgramFolder cartella;
    StatoTelefono& s = cartella.state();
    ManualClock& orologio = cartella.clock();
    BancoLinee b{s};

    void SetUp() override { b.skinSeiLinee(3); }

    // An incoming call from `numero` ringing on line `linea`, as the engine starts it.
    void squilla(std::int32_t linea, const QString& numero) {
        // The number goes in before the start, because InizioInbound works from it for the cache
        // lookup, the routes and the notice. State 3 is the ringing line; the tests below set 4
        // for a connected one.
        b.linee.SettaDatiCallerID(linea, numero, "Rossi");
        b.linee.SettaStato(linea, 3);
        b.linee.InizioInbound(linea);
    }
};

TEST_F(CicloChiamata, StartFillsTheLogFields) {
    orologio.set(QDateTime(QDate(2026, 3, 2), QTime(9, 5, 7)));
    b.finestra.numero = "0612";
    b.linee.SettaDatiCallerID(2, "0612", "Rossi");
    b.linee.InizioOutbound(2);
    const DatiLinea& L = s.Linee[3];
    EXPECT_EQ(L.Direzione, "Tx");
    EXPECT_EQ(L.DataOraInizio, "20260302090507");
    EXPECT_EQ(L.OraInizio, orologio.now());
    // The answer time and the outcome are filled in at the start, as if the call will not be
    // answered: the answer time equals the start time and the outcome is "non risposto". Only a
    // connect replaces them.
    EXPECT_EQ(L.OraRisposta, "02/03/2026 09:05:07");
    EXPECT_EQ(L.Esito, "non risposto");
    EXPECT_EQ(L.NumeroLog, "0612");
    EXPECT_EQ(L.NomeLog, "Rossi");
    EXPECT_EQ(b.presenza.presenze, QStringList{"dial 0612"});
    // The number is kept for redial; this skin has no redial key.
    EXPECT_EQ(b.linee.NumeroRichiamata(), "0612");
}

TEST_F(CicloChiamata, RedialKeyTooltip) {
    // Gives the skin a redial key, which the six-line skin lacks. Setting the caller data is
    // enough to renew its tooltip; no call has to start.
    b.linee.tasti().cTastoRedial = 9;
    b.linee.SettaDatiCallerID(0, "201", "Bianchi");
    EXPECT_EQ(b.linee.tasti().tooltip(9), "Richiama 201");
}

TEST_F(CicloChiamata, ConnectMarksTheAnswer) {
    squilla(0, "0612345");
    orologio.advanceMs(4000);
    b.finestra.numero = "0612345";
    b.linee.ConnessoInbound(0);
    const DatiLinea& L = s.Linee[1];
    EXPECT_EQ(L.Connesso, 1);
    EXPECT_EQ(L.Esito, "Ok");
    // The answer time set at the start is overwritten: the clock stood at 09:00:00 when the line
    // rang, and 4000 ms later the call connects at 09:00:04.
    EXPECT_EQ(L.OraRisposta, "02/03/2026 09:00:04");
    EXPECT_EQ(b.finestra.timerDurata, 1000);
    EXPECT_EQ(b.servizi.suoniFermati, 1);
    EXPECT_EQ(b.presenza.presenze.last(), "talk (in) 0612345");

    // The outgoing connect stops the tone only in softphone mode.
    s.UsaTelefonoInterno = false;
    b.linee.ConnessoOutBound(1);
    EXPECT_EQ(b.servizi.suoniFermati, 1);
    EXPECT_EQ(b.presenza.presenze.last(), "talk (out) 0612345");
}

TEST_F(CicloChiamata, FreeUnansweredCall) {
    squilla(0, "0612345");
    orologio.advanceMs(7000);
    b.linee.LineaLibera(0, "");

    ASSERT_EQ(b.servizi.log.size(), 1);
    EXPECT_EQ(b.servizi.log[0].linea, 0);
    EXPECT_EQ(b.servizi.log[0].motivo, "");
    // The logged data still hold the outcome and the end time, while the line's own record is
    // blank further down. The log must therefore be written before the record is cleared.
    EXPECT_EQ(b.servizi.log[0].dati.Esito, "non risposto");
    EXPECT_EQ(b.servizi.log[0].dati.OraFine, orologio.now());
    // A call that was never answered is measured from its start, so the 7 s of ringing count as
    // its length.
    EXPECT_EQ(DurataChiamataMs(b.servizi.log[0].dati), 7000);
    // The summary is number, outcome, reason, duration and the reason again, parted by spaces.
    // With an empty reason this leaves two spaces before the time and one at the end. The outcome
    // "non risposto" is shortened to "non risp".
    EXPECT_TRUE(b.finestra.messaggi.contains("3|last:0612345 non risp  00:00:07 "));
    EXPECT_TRUE(b.finestra.messaggi.contains("2|09:00:07"));

    const DatiLinea& L = s.Linee[1];
    EXPECT_EQ(L.Stato, 0);
    EXPECT_EQ(L.Icona, 0);
    EXPECT_EQ(L.Esito, "");
    EXPECT_EQ(L.DataOraInizio, "");
    EXPECT_EQ(L.NumeroLog, "");
    EXPECT_EQ(L.Numero, "0612345"); // kept until the next call
    EXPECT_EQ(s.TabellaInterni[1].Stato, 0);
    EXPECT_EQ(b.avviso.codici(), (QVector<std::int32_t>{2, 1}));
    EXPECT_EQ(b.linee.tasti().tooltip(13), "Chiama");
    EXPECT_EQ(b.linee.tasti().immagine(17).origine, ImmagineTasto::Origine::Base);
    EXPECT_EQ(b.finestra.captionAzione, "Chiama");
    EXPECT_EQ(b.finestra.timerDurata, 0);
    EXPECT_EQ(b.presenza.presenze.last(), "Free");
    EXPECT_TRUE(b.finestra.eventi.contains("DisabilitaIconaHangup"));
    EXPECT_TRUE(b.finestra.eventi.contains("AvvisaPronto"));
}

TEST_F(CicloChiamata, FreeAnsweredCallWithReason) {
    s.ChiamoDaPq = true;
    s.SonoInRecord = true;
    s.ChiamataManualeNonPermessa = true;
    b.linee.SettaCampagna("C7");
    s.Linee[1].IDPratica = 55;
    squilla(0, "0612345");
    orologio.advanceMs(3000);
    b.linee.ConnessoInbound(0);
    orologio.advanceMs(60000);
    b.linee.LineaLibera(0, "R");

    EXPECT_EQ(b.servizi.log[0].motivo, "R");
    EXPECT_EQ(b.servizi.log[0].dati.Campagna, "C7");
    // An answered call is measured from the answer: the 3 s of ringing are left out and 60000 ms
    // give 00:01:00. The reason "R" shows up in both of its places.
    EXPECT_TRUE(b.finestra.messaggi.contains("3|last:0612345 Ok R 00:01:00 R"));
    EXPECT_EQ(s.Linee[1].Campagna, "");
    EXPECT_EQ(s.Linee[1].IDPratica, 0);
    EXPECT_EQ(s.Linee[1].Connesso, 0);
    EXPECT_FALSE(s.ChiamoDaPq);
    EXPECT_FALSE(s.SonoInRecord);
    EXPECT_TRUE(b.finestra.eventi.contains("SettaIconaNORecord"));
    EXPECT_TRUE(b.finestra.eventi.contains("LeggiDirMonitor 1 0"));
    EXPECT_TRUE(b.finestra.eventi.contains("Grassetto 0"));
}

TEST_F(CicloChiamata, DurationOverMidnightAndClockChangeKeepsItsLength) {
    orologio.set(QDateTime(QDate(2026, 3, 2), QTime(23, 59, 50)));
    squilla(1, "0612345");
    b.linee.ConnessoInbound(1);
    orologio.advanceMs(15000);                                             // past midnight
    // The call starts at 23:59:50 and the wall clock ends at 23:00:20 of the same date, 59 min 30
    // s before the start. Subtracting the two times would give a negative length; the expected
    // 30000 ms are the two advances of 15 s, so the duration has to come from elapsed time, not
    // from the time of day.
    orologio.jumpWallClock(QDateTime(QDate(2026, 3, 2), QTime(23, 0, 5))); // clock set back
    orologio.advanceMs(15000);
    b.linee.LineaLibera(1, "");
    EXPECT_EQ(DurataChiamataMs(b.servizi.log[0].dati), 30000);
    EXPECT_TRUE(b.finestra.messaggi.contains("3|last:0612345 Ok  00:00:30 "));
}

TEST_F(CicloChiamata, FreedTwiceLogsOnce) {
    squilla(0, "0612345");
    orologio.advanceMs(5000);
    b.linee.LineaLibera(0, "occupato");
    orologio.advanceMs(5000);
    // The second call finds the line already free and must change nothing. Its different reason
    // and the 5 s that have passed would show in the log or the summary if it were handled as
    // another end of call.
    b.linee.LineaLibera(0, "");
    EXPECT_EQ(b.servizi.log.size(), 1);
    // The last call's summary stays on the display.
    EXPECT_EQ(b.finestra.messaggi.filter("last:"),
              QStringList{"3|last:0612345 non risp occupato 00:00:05 occupato"});
    EXPECT_EQ(s.Linee[1].Stato, 0);
}

TEST_F(CicloChiamata, EntryPoints) {
    // Before any call the marks go to line 1.
    b.linee.ChiamataDaPq();
    EXPECT_EQ(s.LineaCorrente, 1);
    EXPECT_TRUE(s.ChiamoDaPq);
    EXPECT_FALSE(s.Linee[1].Manuale);
    b.linee.ChiamataManuale();
    // The two marks exclude each other: a call from PQ71 clears the manual mark of the line, and a
    // manual call clears `ChiamoDaPq`.
    EXPECT_TRUE(s.Linee[1].Manuale);
    EXPECT_FALSE(s.ChiamoDaPq);

    // "non possibile" on the display: no start time, no key, the authorisation stays.
    s.ChiamataManualeAutorizzata = true;
    b.finestra.numero = "non possibile";
    b.linee.Chiama();
    EXPECT_TRUE(b.servizi.tasti.isEmpty());
    EXPECT_TRUE(b.finestra.messaggi.isEmpty());
    EXPECT_TRUE(s.ChiamataManualeAutorizzata);

    // An empty display still presses the call key; the keypad decides.
    b.finestra.numero = "";
    b.linee.Chiama();
    EXPECT_EQ(b.finestra.messaggi, (QStringList{"3|09:00:00", "2|"}));
    // The authorisation covers one call: it is used up once the call key is pressed, but survived
    // the refused attempt above.
    EXPECT_FALSE(s.ChiamataManualeAutorizzata);

    b.linee.Rispondi(0);
    b.linee.Rispondi(12345);
    b.linee.Hangup();
    // Chiama with the empty display and both Rispondi calls press 13, Hangup presses 12. The
    // argument of Rispondi does not choose the key, and "non possibile" has added no press.
    EXPECT_EQ(b.servizi.tasti, (QVector<std::int32_t>{13, 13, 13, 12}));
}

// The start of an incoming call: cache, routes, caller broadcast, automatic transfer and the
// "INBO:" notice to PQ71.
TEST_F(CicloChiamata, IncomingLookupRoutingAndNotice) {
    // The cache is searched without the leading 0 ("0612345" becomes "612345"), and "201" is not
    // searched at all. A cached customer gives the key 77, which goes to the route search and, as
    // "K=77", into the notice in place of the number. A destination of "0" means no transfer. PQ71
    // gets its notice whenever the call stays with the operator, so a completed transfer has none.
    struct Case {
        const char* nome;
        const char* numero;
        bool inCache;
        std::int32_t rotte;
        const char* destinazione;
        bool rispondeSubito; // the answer connects the line
        const char* cercato; // text looked up in the cache, "" none
        const char* ricerca; // TrovaDestinazione's number and key, "" none
        const char* clid;    // broadcast, "" none
        const char* trasferimento;
        const char* inbo; // "" none
    } cases[] = {
        {"no routes", "0612345", false, 0, "", false, "612345", "", "", "", "INBO:0612345"},
        {"cached", "0612345", true, 0, "", false, "612345", "", "", "", "INBO:K=77"},
        {"extension", "201", false, 3, "", false, "", "201 0", "", "", "INBO:201"},
        {"route by key", "0612345", true, 3, "300", true, "612345", "0612345 77",
         "CLID:*|201|Mario|0612345-ACME||42||", "300 1", ""},
        {"route by number", "0612345", false, 3, "300", true, "612345", "0612345 0",
         "CLID:*|201|Mario|0612345-ACME||42||", "300 1", ""},
        {"destination 0", "0612345", false, 3, "0", true, "612345", "0612345 0",
         "CLID:*|201|Mario|0612345-ACME||42||", "", "INBO:0612345"},
        {"not connected", "0612345", false, 3, "300", false, "612345", "0612345 0",
         "CLID:*|201|Mario|0612345-ACME||42||", "", "INBO:0612345"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        // The state outlives each round, so the records are blanked: a line left at 4 by an
        // earlier case would look connected in "not connected".
        s.Linee = {};
        s.InternoLocale = "201";
        s.DescrizioneUtente = "Mario";
        BancoLinee banco{s};
        banco.skinSeiLinee(3);
        banco.servizi.pq71Ado = true;
        banco.servizi.numRotte = c.rotte;
        if (c.inCache) {
            banco.servizi.numeroInCache = "612345";
            banco.servizi.clienteInCache = "ACME";
            banco.servizi.chiaveInCache = 77;
        }
        if (!QByteArray(c.destinazione).isEmpty())
            banco.servizi.clienteRotta = "ACME";
        banco.servizi.destinazione = c.destinazione;
        banco.servizi.suTasto = [&](std::int32_t tasto) {
            if (tasto == 13 && c.rispondeSubito)
                s.Linee[1].Stato = 4;
        };

        banco.linee.SettaDatiCallerID(0, c.numero, "");
        banco.linee.InizioInbound(0);
        // The automatic transfer follows the answer on a timer: wait for the outcome the case
        // expects (a loaded machine may run the timer late), or a moment when none is expected.
        const bool attesoTrasferimento = QByteArray(c.destinazione) == "300";
        const QString esito = c.rispondeSubito ? QStringLiteral("3|Trasf.Automatico a 300 OK ")
                                               : QStringLiteral("0|Non sono connesso per xfer 300");
        if (attesoTrasferimento && c.rispondeSubito) {
            // The PBX takes the call over.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !banco.servizi.trasferimenti.isEmpty(); }));
            ASSERT_TRUE(banco.servizi.esitoInAttesa);
            // Plays the PBX's reply. The "OK" text appears only after this, so the wait below
            // would run out without it.
            banco.servizi.esitoInAttesa(true);
        }
        if (attesoTrasferimento)
            (void)QTest::qWaitFor([&] { return banco.finestra.messaggi.contains(esito); }, 5000);
        else if (!QByteArray(c.inbo).isEmpty())
            (void)QTest::qWaitFor([&] { return !banco.pq71.datagrammi.isEmpty(); }, 5000);
        else
            QTest::qWait(60);

        EXPECT_EQ(banco.servizi.cercatiInCache.join(","), c.cercato);
        EXPECT_EQ(banco.servizi.ricerche.join(","), c.ricerca);
        EXPECT_EQ(banco.presenza.broadcast.join(","), c.clid);
        EXPECT_EQ(banco.servizi.trasferimenti.join(","), c.trasferimento);
        const bool trasferisce = QByteArray(c.destinazione) == "300";
        // The line is answered only to be transferred: "destination 0" presses nothing, while "not
        // connected" does press 13 and then fails to connect.
        EXPECT_EQ(banco.servizi.tasti,
                  trasferisce ? QVector<std::int32_t>{13} : QVector<std::int32_t>{});
        if (trasferisce) {
            EXPECT_TRUE(banco.finestra.messaggi.contains(c.rispondeSubito
                                                             ? "3|Trasf.Automatico a 300 OK "
                                                             : "0|Non sono connesso per xfer 300"));
        }
        if (QByteArray(c.inbo).isEmpty()) {
            EXPECT_TRUE(banco.pq71.datagrammi.isEmpty());
        } else {
            ASSERT_EQ(banco.pq71.datagrammi.size(), 1);
            EXPECT_EQ(banco.pq71.datagrammi[0], QByteArray(c.inbo) + "\r\n");
            EXPECT_EQ(banco.pq71.traccia, QStringList{c.inbo});
        }
    }
}

TEST_F(CicloChiamata, ACallEndedDuringTheTransferWaitIsNeitherTransferredNorNotified) {
    b.servizi.pq71Ado = true;
    b.servizi.numRotte = 1;
    b.servizi.clienteRotta = "ACME";
    b.servizi.destinazione = "300";
    b.servizi.suTasto = [&](std::int32_t tasto) {
        if (tasto == 13)
            s.Linee[1].Stato = 4;
    };
    b.linee.SettaDatiCallerID(0, "0612345", "");
    b.linee.InizioInbound(0);
    // Frees the line before the event loop has run, so the transfer's timer is still pending when
    // the call ends.
    b.linee.LineaLibera(0, QString());
    QTest::qWait(60);
    EXPECT_TRUE(b.servizi.trasferimenti.isEmpty());
    EXPECT_TRUE(b.pq71.datagrammi.isEmpty());
    // Shows that the timer did fire and gave up. The two empty lists alone would also pass if it
    // had not run yet.
    EXPECT_TRUE(b.finestra.traccia.contains("XFER Autom annullato> 300 0612345"));
}

// The automatic transfer says "OK" only once the PBX has taken the call; a transfer the PBX
// refuses, or that no engine takes, leaves the call with the operator, says so, and PQ71 hears
// of the call as of any other.
TEST_F(CicloChiamata, AutomaticTransferReportsWhatThePbxDid) {
    // `esito` has three values: accepted, refused, and no reply so far, which must show nothing
    // and notify nobody. With no engine the request is still recorded, but it fails by itself
    // without a reply.
    struct Caso {
        const char* nome;
        bool motore;               // an engine takes the request
        std::optional<bool> esito; // the PBX's answer, none: not yet
        const char* mostrato;      // on the last extra label, "" none
        const char* inbo;          // "" none
    } casi[] = {
        {"waiting for the PBX", true, std::nullopt, "", ""},
        {"accepted", true, true, "Trasf.Automatico a 300 OK ", ""},
        {"refused", true, false, "Trasf.Automatico a 300 NON effettuato", "INBO:K=77"},
        {"no engine", false, std::nullopt, "Trasf.Automatico a 300 NON effettuato", "INBO:K=77"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        s.Linee = {};
        BancoLinee banco{s};
        banco.skinSeiLinee(3);
        banco.servizi.pq71Ado = true;
        banco.servizi.numRotte = 1;
        banco.servizi.numeroInCache = "612345";
        banco.servizi.clienteInCache = "ACME";
        banco.servizi.chiaveInCache = 77;
        banco.servizi.destinazione = "300";
        banco.servizi.motoreAttivo = c.motore;
        banco.servizi.suTasto = [&](std::int32_t tasto) {
            if (tasto == 13)
                s.Linee[1].Stato = 4;
        };
        banco.linee.SettaDatiCallerID(0, "0612345", "");
        banco.linee.InizioInbound(0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !banco.servizi.trasferimenti.isEmpty(); }));
        EXPECT_EQ(banco.servizi.trasferimenti, QStringList{"300 1"});
        // Called only where the case has a reply; the waiting and the no-engine case must reach
        // their outcome without it.
        if (c.esito)
            banco.servizi.esitoInAttesa(*c.esito);
        QTest::qWait(20);

        const QStringList suEtichetta = banco.finestra.messaggi.filter(QStringLiteral("3|"));
        if (QByteArray(c.mostrato).isEmpty()) {
            EXPECT_TRUE(suEtichetta.isEmpty()) << suEtichetta.join(u',').toStdString();
        } else {
            // Compares the whole list, so a second message on this label, such as an "OK" before
            // the refusal, fails too.
            EXPECT_EQ(suEtichetta, QStringList{QStringLiteral("3|") + c.mostrato});
        }
        // Never "OK" for a call the PBX did not take.
        if (c.esito != std::optional<bool>(true)) {
            // An empty optional also differs from `true`, so this covers the waiting and no-engine
            // cases as well as the refusal.
            EXPECT_FALSE(banco.finestra.messaggi.contains("3|Trasf.Automatico a 300 OK "));
        }
        if (QByteArray(c.inbo).isEmpty()) {
            EXPECT_TRUE(banco.pq71.datagrammi.isEmpty());
        } else {
            EXPECT_EQ(banco.pq71.datagrammi, QList<QByteArray>{QByteArray(c.inbo) + "\r\n"});
        }
    }

    // A refusal arriving after the caller hung up tells nobody of a call that is gone.
    s.Linee = {};
    BancoLinee banco{s};
    banco.skinSeiLinee(3);
    banco.servizi.pq71Ado = true;
    banco.servizi.numRotte = 1;
    banco.servizi.destinazione = "300";
    banco.servizi.suTasto = [&](std::int32_t tasto) {
        if (tasto == 13)
            s.Linee[1].Stato = 4;
    };
    banco.linee.SettaDatiCallerID(0, "0612345", "");
    banco.linee.InizioInbound(0);
    // Waits for the reply callback itself, as it is invoked below, after the line has been freed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(banco.servizi.esitoInAttesa); }));
    banco.linee.LineaLibera(0, QString());
    banco.servizi.esitoInAttesa(false);
    // The operator still sees that the transfer failed; only the notice to PQ71 depends on the
    // call being there.
    EXPECT_TRUE(banco.finestra.messaggi.contains("3|Trasf.Automatico a 300 NON effettuato"));
    EXPECT_TRUE(banco.pq71.datagrammi.isEmpty());
}

TEST_F(CicloChiamata, NoInboNoticeOutsideThePq71RunModes) {
    b.servizi.pq71Ado = false;
    squilla(0, "0612345");
    EXPECT_TRUE(b.pq71.datagrammi.isEmpty());
    // Without the notice the rest of the start still happens: the record is marked as an incoming
    // call.
    EXPECT_EQ(s.Linee[1].Direzione, "Rx");
}

} // namespace
