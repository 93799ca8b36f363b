// The IAX2 engine against the real Asterisk PBXes of the bundle (1.4 series, and 22 series with
// call tokens): the engine registers as 201 while the bundle's phones hold 202; calls to the
// echo (a tone sent comes back), to 202 (which answers), to a busy and to an unanswered
// extension, a call from the PBX answered and then hung up by the far end, hold and resume (the
// far end on music on hold), DTMF, a blind transfer, and a PBX restart while registered. The
// audio goes through the engine's tap. Skipped where the bundle is not on the machine.
#include "integration/ManagerPbx.h"
#include "integration/PbxReale.h"
#include "support/BancoIax2.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace StatoChiamataIax;

constexpr int kUscenteRisposta = Attiva | Uscente | Completa;

// A manager-interface session, for calls from the PBX to the engine.
using Manager = ManagerPbx;

class IaxPbx : public ::testing::TestWithParam<const char*> {
protected:
    std::unique_ptr<PbxReale> pbx;
    std::shared_ptr<PresaAudio> presa = std::make_shared<PresaAudio>();
    std::unique_ptr<MotoreIax2> motore;
    EventiMotore ev;

    bool serie22() const { return QLatin1String(GetParam()) == QLatin1String("22"); }

    void SetUp() override {
        if (const QString assente = PbxReale::nonDisponibile(QString::fromLatin1(GetParam()));
            !assente.isEmpty())
            GTEST_SKIP() << assente.toStdString();
        pbx = std::make_unique<PbxReale>(QStringLiteral("202"), QString::fromLatin1(GetParam()));
        ASSERT_TRUE(pbx->avvia()) << pbx->errore().toStdString();
        ParametriIax2 p;
        // Quicker than the defaults, but patient with a loaded machine whose PBX answers late:
        // about 7 s before giving up.
        p.primoRinvioMs = 100;
        p.massimoRinvioMs = 2000;
        p.tentativi = 8;
        p.riprovaRegistrazioneMs = 500;
        motore = std::make_unique<MotoreIax2>(p, presa);
        ev.collega(*motore);
        motore->setAccount(
            {QStringLiteral("201"), QStringLiteral("pw201"),
             QStringLiteral("127.0.0.1:") + pbx->valore(QStringLiteral("iax_port"))});
        ASSERT_EQ(motore->initialize(), 0);
        motore->registerAccount();
        ASSERT_TRUE(attendi([&] { return !ev.registrazioni.isEmpty(); }, 5000));
        ASSERT_EQ(ev.registrazioni.first().first, RispostaRegistrazione::Accettata)
            << ev.traccia.join(u'\n').toStdString();
    }
    void TearDown() override {
        if (motore)
            motore->shutdown();
    }

    std::string traccia() const { return ev.traccia.join(u'\n').toStdString(); }

    void chiama(const QString& numero, int stato, int ms = 10000) {
        motore->call(numero);
        ASSERT_TRUE(attendi([&] { return ev.ultimoStato(0) == stato; }, ms))
            << numero.toStdString() << " " << traccia();
    }
    void riaggancia() {
        motore->dumpCall();
        ASSERT_TRUE(attendi([&] { return ev.ultimoStato(0) == 0; }));
    }
    // What the tap heard over `ms`, after dropping what was heard before.
    QVector<std::int16_t> ascolta(int ms) {
        presa->prendiRegistrato();
        QTest::qWait(ms);
        return presa->prendiRegistrato();
    }
};

TEST_P(IaxPbx, RegistersAndTheEchoSendsTheToneBack) {
    EXPECT_NE(pbx->cli(QStringLiteral("iax2 show peers")).indexOf(QStringLiteral("127.0.0.1")), -1);
    chiama(QStringLiteral("600"), kUscenteRisposta);
    presa->inietta(tono(1000, 1500));
    const auto sentito = senzaSilenzio(ascolta(1500));
    EXPECT_GT(sentito.size(), 4000) << traccia();
    EXPECT_GT(quotaFrequenza(sentito, 1000), 0.3);
    riaggancia();
    // The PBX lets the call go.
    EXPECT_TRUE(attendi([&] {
        return !pbx->cli(QStringLiteral("core show channels")).contains(QStringLiteral("IAX2/201"));
    }));
}

TEST_P(IaxPbx, CallTo202IsAnsweredBusyAndUnansweredCalls) {
    chiama(QStringLiteral("202"), kUscenteRisposta, 15000);
    EXPECT_TRUE(ev.statiDi(0).contains(Attiva | Uscente | Squilla));
    if (serie22()) {
        // The phone greets with a beep: 440 Hz, a pause, 880 Hz.
        const auto sentito = ascolta(1500);
        EXPECT_GT(quotaFrequenza(sentito, 440), 0.05) << traccia();
        EXPECT_GT(quotaFrequenza(sentito, 880), 0.05);
    }
    riaggancia();

    ev.stati.clear();
    chiama(QStringLiteral("602"), Occupata | Attiva | Uscente);
    riaggancia();

    ev.stati.clear();
    chiama(QStringLiteral("603"), Attiva | Uscente | Squilla);
    QTest::qWait(1500);
    EXPECT_EQ(ev.ultimoStato(0), Attiva | Uscente | Squilla);
    riaggancia();
}

TEST_P(IaxPbx, IncomingCallFromTheManagerAnsweredThenEndedByTheFarEnd) {
    Manager ami;
    ASSERT_TRUE(ami.apri(pbx->portaAmi()));
    ami.origina("IAX2/201", "Wait", "2", "\"Centro\" <5551234>");
    ASSERT_TRUE(attendi([&] { return ev.ultimoStato(0) == (Attiva | Squilla); }, 10000))
        << traccia();
    EXPECT_EQ(ev.stati.last().remoto, QStringLiteral("5551234"));
    EXPECT_EQ(ev.stati.last().nomeRemoto, QStringLiteral("Centro"));
    motore->answerCall(0);
    ASSERT_TRUE(attendi([&] { return ev.ultimoStato(0) == (Attiva | Completa); }));
    // Wait(2) ends and the PBX hangs up.
    EXPECT_TRUE(attendi([&] { return ev.ultimoStato(0) == 0; }, 8000)) << traccia();
    EXPECT_EQ(motore->firstFreeCall(), 0);
}

TEST_P(IaxPbx, HoldResumeAndDtmfOnTheEcho) {
    chiama(QStringLiteral("600"), kUscenteRisposta);
    presa->inietta(tono(1000, 8000));
    // The echo comes back within a few hundred milliseconds, however loaded the machine.
    const auto eco = [&] {
        return attendi([&] { return energiaMedia(ascolta(200)) > 1000; }, 4000);
    };
    EXPECT_TRUE(eco()) << traccia();
    motore->quelch(0);
    QTest::qWait(400);
    // Held: nothing goes to the echo, nothing comes back.
    EXPECT_LT(energiaMedia(ascolta(600)), 200);
    motore->unquelch(0);
    EXPECT_TRUE(eco()) << traccia();

    motore->sendDtmf('5');
    // The echo sends the keypad tone back.
    EXPECT_TRUE(attendi([&] { return ev.traccia.join(u'\n').contains(QStringLiteral("DTMF 5")); }))
        << traccia();
    riaggancia();
}

TEST_P(IaxPbx, BlindTransferHandsTheFarEndToTheEcho) {
    chiama(QStringLiteral("202"), kUscenteRisposta, 15000);
    motore->blindTransferCall(0, QStringLiteral("600"));
    // The engine's leg ends; 202 goes on in the echo.
    ASSERT_TRUE(attendi([&] { return ev.ultimoStato(0) == 0; }, 8000)) << traccia();
    EXPECT_TRUE(attendi([&] {
        const QString c = pbx->cli(QStringLiteral("core show channels"));
        return c.contains(QStringLiteral("IAX2/202")) && c.contains(QStringLiteral("Echo"));
    })) << pbx->cli(QStringLiteral("core show channels")).toStdString();
}

TEST_P(IaxPbx, ReRegistersAfterThePbxRestarts) {
    ASSERT_TRUE(pbx->ferma());
    motore->registerAccount();
    ASSERT_TRUE(attendi([&] { return ev.registrazioni.size() >= 2; }, 15000));
    EXPECT_EQ(ev.registrazioni[1].first, RispostaRegistrazione::Scaduta);
    ASSERT_TRUE(pbx->avvia()) << pbx->errore().toStdString();
    ASSERT_TRUE(attendi(
        [&] { return ev.registrazioni.last().first == RispostaRegistrazione::Accettata; }, 10000))
        << traccia();
    chiama(QStringLiteral("600"), kUscenteRisposta);
    riaggancia();
}

TEST_P(IaxPbx, HoldPutsTheFarEndOnMusicOnHold) {
    Manager ami;
    ASSERT_TRUE(ami.apri(pbx->portaAmi(), true));
    chiama(QStringLiteral("202"), kUscenteRisposta, 15000);
    motore->quelch(0);
    EXPECT_TRUE(ami.attendiTesto("Event: Hold")) << traccia();
    if (serie22()) {
        EXPECT_TRUE(ami.attendiTesto("Event: MusicOnHoldStart"));
    }
    motore->unquelch(0);
    EXPECT_TRUE(ami.attendiTesto("Event: Unhold"));
    riaggancia();
}

INSTANTIATE_TEST_SUITE_P(Serie, IaxPbx, ::testing::Values("14", "22"),
                         [](const auto& info) { return std::string("Asterisk") + info.param; });

} // namespace
