#include "support/ManualClock.h"
#include "support/TastieraFinta.h"
#include "support/TempProgramFolder.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// The phone's tones and timers with short intervals; tones are stamped with the real
// monotonic clock, the activity marks with the test's manual clock.
class Toni : public ::testing::Test {
protected:
    TempProgramFolder cartella;
    StatoTelefono& s = cartella.state();
    ManualClock& orologio = cartella.clock();
    BancoTastiera b{s, std::make_shared<SystemClock>()};
    ToniTelefono& toni = b.toni;

    void SetUp() override {
        ToniTelefono::Intervalli iv;
        iv.ringBack = 60;
        iv.ring = 60;
        iv.passoBusy = 40;
        iv.timerOutBusy = 1000;
        iv.durata = 20;
        iv.inattivita = 20;
        toni.setIntervalli(iv);
        s.LineaCorrente = 1;
    }
    static void attendi(int ms) { QTest::qWait(ms); }
    static QVector<qint64> intervalli(const QVector<qint64>& t) {
        QVector<qint64> d;
        for (int i = 1; i < t.size(); ++i)
            d.append(t[i] - t[i - 1]);
        return d;
    }
};

TEST_F(Toni, RingBackAndRingRepeatAtTheirPace) {
    toni.StartTimerOut();
    EXPECT_EQ(b.player.elenco(), (QStringList{"stop", "play ring"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.player.istanti("ring").size() >= 4; }, 2000));
    const QVector<qint64> t = b.player.istanti("ring");
    // After the tone played at once, the timer's k-th tick never comes before k intervals
    // after its first (a late tick may come soon after the one before it, but the timer never
    // runs ahead of its pace).
    for (qsizetype k = 2; k < t.size(); ++k)
        EXPECT_GE(t[k] - t[1], 45 * (k - 1)) << k;

    // Stopping the timers leaves the tone that sounds to run out: no stop, no further tone.
    toni.mnuStopRingout_Click();
    b.player.azzera();
    attendi(100);
    EXPECT_TRUE(b.player.elenco().isEmpty());
    // A tick with the timer off and no busy signal only silences.
    toni.TimerOut_Timer();
    EXPECT_EQ(b.player.elenco(), QStringList{"stop"});

    // A running ring keeps its pace when started again, but sounds at once.
    ToniTelefono::Intervalli iv = toni.intervalli();
    iv.ring = 200;
    toni.setIntervalli(iv);
    toni.StartTimerIn();
    attendi(150);
    b.player.azzera();
    toni.StartTimerIn();
    EXPECT_EQ(b.player.elenco(), (QStringList{"stop", "play ring"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.player.istanti("ring").size() >= 2; }, 2000));
    // The first tick came on the old pace: sooner than a whole interval after the restart.
    const QVector<qint64> r = b.player.istanti("ring");
    EXPECT_LT(r[1] - r[0], 200);
    toni.AzzTimer();
}

TEST_F(Toni, BusySignalFiveTonesApartThenTheLineIsFree) {
    DatiLinea& L = s.Linee[1];
    L.Stato = 1;
    L.Icona = 1;
    L.Connesso = 1;
    L.StatoIax = 14;
    L.DataOraInizio = "20260302090000";
    toni.Busy();
    EXPECT_TRUE(s.FlagBusy);
    EXPECT_EQ(L.StatoIax, 14 | 64);
    EXPECT_EQ(b.player.suonati(), QStringList{"busy"});
    // The engine frees the busy call's line meanwhile: the signal goes on.
    b.linee.LineaLibera(0, "occupato");
    EXPECT_FALSE(s.FlagBusy);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toni.busyInCorso(); }, 3000));
    EXPECT_EQ(b.player.suonati(), QStringList(5, "busy"));
    for (qint64 d : intervalli(b.player.istanti("busy")))
        EXPECT_GE(d, 30);
    EXPECT_FALSE(s.FlagBusy);
    EXPECT_FALSE(toni.timerOutAttivo());
    EXPECT_EQ(L.Stato, 0);
    EXPECT_EQ(L.StatoIax, 0);
    EXPECT_EQ(toni.contatoreBusy(), 0);
    EXPECT_EQ(b.finestra.eventi.last(), "DisabilitaIconaHangup");
    EXPECT_FALSE(toni.busyInCorso());
}

TEST_F(Toni, ANewCallDuringTheBusySignalEndsIt) {
    s.Linee[1].DataOraInizio = "20260302090000";
    toni.Busy();
    attendi(50);
    // The operator dials again and the new call rings out on the same line.
    s.Linee[1].DataOraInizio = "20260302090007";
    s.Linee[1].Stato = 1;
    s.Linee[1].Icona = 1;
    toni.StartTimerOut();
    EXPECT_FALSE(s.FlagBusy);
    b.player.azzera();
    b.finestra.eventi.clear();
    EXPECT_TRUE(QTest::qWaitFor([&] { return b.player.suonati().contains("ring"); }, 2000));
    attendi(250); // well past the busy signal's next beat
    EXPECT_FALSE(b.player.suonati().contains("busy"));
    EXPECT_EQ(s.Linee[1].Stato, 1); // the new call's line is left alone
    EXPECT_FALSE(b.finestra.eventi.contains("DisabilitaIconaHangup"));
    toni.AzzTimer();
}

TEST_F(Toni, DialToneStoppedWithoutACallRunsOut) {
    ToniTelefono::Intervalli iv = toni.intervalli();
    iv.ripetiDialTone = 20;
    toni.setIntervalli(iv);
    toni.FlagStopDialTone = false;
    toni.FaiDialTone();
    EXPECT_EQ(b.player.elenco(), (QStringList{"stop", "play dial"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return b.player.istanti("dial").size() >= 2; }, 2000));
    b.player.azzera();
    toni.FlagStopDialTone = true;
    attendi(60);
    EXPECT_FALSE(toni.FlagDialTone);
    EXPECT_TRUE(b.player.elenco().isEmpty()); // ended without silencing
    s.InChiusura = true;
    toni.FlagStopDialTone = false;
    toni.FaiDialTone();
    EXPECT_FALSE(toni.FlagDialTone);
}

TEST_F(Toni, CallDurationOnTheExtraLabels) {
    DatiLinea& L = s.Linee[1];
    L.OraRispostaData = QDateTime(QDate(2026, 3, 2), QTime(9, 0, 5));
    L.RispostaMs = orologio.monotonicMs();
    L.Stato = 2;
    toni.SettaTimerDurata(1000);
    orologio.advanceMs(65000);
    toni.TimerDurata_Timer();
    EXPECT_TRUE(b.finestra.messaggi.isEmpty()); // no extra labels in the skin
    b.linee.tasti().NumLabelAggiuntive = 2;
    toni.TimerDurata_Timer();
    EXPECT_EQ(b.finestra.messaggi, (QStringList{"1|09:00:05 ", "2|00:01:05      iax[0] st(2)"}));
    toni.SettaTimerDurata(0);
    b.finestra.messaggi.clear();
    toni.TimerDurata_Timer();
    EXPECT_TRUE(b.finestra.messaggi.isEmpty());
}

TEST_F(Toni, InactivityLockCountsIdleSecondsAcrossMidnight) {
    orologio.set(QDateTime(QDate(2026, 3, 2), QTime(23, 58, 0)));
    toni.AvviaTimerInattivita();
    orologio.advanceMs(180000); // 00:01 the next day
    toni.TimerInattivita_Timer();
    EXPECT_EQ(b.coda.righe(), QStringList{"120 secondi al timeout"});
    orologio.advanceMs(120000);
    toni.TimerInattivita_Timer();
    EXPECT_EQ(b.coda.righe().last(), "0 secondi al timeout");
    EXPECT_TRUE(b.compagni.eventi.isEmpty());

    // A line in use is never locked, however long the call.
    s.Linee[1].Icona = 1;
    orologio.advanceMs(3600000);
    toni.TimerInattivita_Timer();
    EXPECT_TRUE(b.compagni.eventi.isEmpty());
    s.Linee[1].Icona = 0;
    // Nor a call on manager mode's desk phone.
    b.compagni.telefonoDaTavolo = true;
    toni.TimerInattivita_Timer();
    EXPECT_TRUE(b.compagni.eventi.isEmpty());
    b.compagni.telefonoDaTavolo = false;
    toni.TimerInattivita_Timer();
    EXPECT_EQ(b.compagni.eventi, QStringList{"MostraLogin"});
    EXPECT_FALSE(toni.timerInattivitaAttivo());

    // Keys and freed lines are activity.
    toni.AvviaTimerInattivita();
    orologio.advanceMs(200000);
    b.linee.LineaLibera(0, QString());
    orologio.advanceMs(10000);
    toni.TimerInattivita_Timer();
    EXPECT_EQ(b.coda.righe().last(), "290 secondi al timeout");
    toni.FlagStopDialTone = true;
    b.premi("hang");
    toni.TimerInattivita_Timer();
    EXPECT_EQ(b.coda.righe().last(), "300 secondi al timeout");
}

} // namespace
