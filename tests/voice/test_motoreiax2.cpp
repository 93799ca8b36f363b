#include "support/BancoIax2.h"
#include "voice/CodecVoce.h"

#include <QAudioDevice>
#include <QElapsedTimer>
#include <QFile>
#include <QMediaDevices>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <gtest/gtest.h>

namespace {

using namespace StatoChiamataIax;

// The engine against the scripted server on loopback, with short retransmission timings.
class MotoreContro : public ::testing::Test {
protected:
    // Timings of the engine under test.
    virtual ParametriIax2 parametri() const {
        ParametriIax2 p;
        p.primoRinvioMs = 40;
        p.massimoRinvioMs = 300;
        // Enough tries (near two seconds) that a loaded machine does not give a call up by
        // mistake.
        p.tentativi = 8;
        p.riprovaRegistrazioneMs = 300;
        p.attesaTrasferimentoMs = 400;
        p.sollecitoTrasferimentoMs = 150;
        return p;
    }

    PeerIaxScriptato peer{QStringLiteral("pw201")};
    std::shared_ptr<PresaAudio> presa = std::make_shared<PresaAudio>();
    std::unique_ptr<MotoreIax2> motore;
    EventiMotore ev;

    void SetUp() override {
        motore = std::make_unique<MotoreIax2>(parametri(), presa);
        ev.collega(*motore);
        motore->setAccount({QStringLiteral("201"), QStringLiteral("pw201"),
                            QStringLiteral("127.0.0.1:%1").arg(peer.porta())});
        ASSERT_EQ(motore->initialize(), 0);
        peer.indirizzoMotore(motore->localPort());
    }
    void TearDown() override {
        if (HasFailure())
            ADD_FAILURE() << "engine: " << ev.traccia.join(u'|').toStdString()
                          << "\nserver received: " << riassunto() << "\nengine received "
                          << motore->counters().ricevuti << " dropped "
                          << motore->counters().scartati;
        motore->shutdown();
        EXPECT_TRUE(peer.errori.isEmpty()) << peer.errori.join(u',').toStdString();
    }

    std::string riassunto() const {
        std::string r;
        for (const auto& f : peer.ricevuti)
            if (f.completo)
                r += std::to_string(f.tipo) + "/" + std::to_string(f.sottoclasse) + " s" +
                     std::to_string(f.sorgente) + " d" + std::to_string(f.destinazione) + " o" +
                     std::to_string(f.oseq) + " i" + std::to_string(f.iseq) +
                     (f.ritrasmesso ? "R" : "") + "; ";
        return r;
    }
    // Places a call and waits for it to be answered.
    void chiamaERisposta(const QString& numero = QStringLiteral("600")) {
        motore->call(numero);
        ASSERT_TRUE(attendi([&] { return ev.ultimoStato(0) == (Attiva | Uscente | Completa); }))
            << ev.statiDi(0).size();
    }
};

TEST_F(MotoreContro, RegistersWithCallTokenAndMd5AndGivesTheMessageCount) {
    peer.messaggi = 0x0203; // 3 new, 2 old
    motore->registerAccount();
    ASSERT_TRUE(attendi([&] { return !ev.registrazioni.isEmpty(); }));
    EXPECT_EQ(ev.registrazioni.first(), std::make_pair(RispostaRegistrazione::Accettata, 0x0203));
    ASSERT_EQ(ev.messaggiInAttesa.size(), 1);
    EXPECT_EQ(ev.messaggiInAttesa.first().second, 0x0203);
    // Without token, with the token, with the MD5 answer; the REGACK is acknowledged.
    EXPECT_EQ(peer.contaIax(Iax2::RegReq), 3);
    EXPECT_TRUE(
        peer.ultimo(Iax2::TipoIax, Iax2::RegReq).elementi.valore(Iax2::IeMd5Result).has_value());
    EXPECT_TRUE(attendi([&] { return peer.contaIax(Iax2::Ack) >= 1; }));

    motore->unregisterAccount();
    EXPECT_TRUE(attendi([&] { return peer.contaIax(Iax2::RegRel) == 3; }));
}

TEST_F(MotoreContro, RefreshesBeforeExpiryAndPassesVoicemailNotices) {
    peer.refresh = 1;
    motore->registerAccount();
    ASSERT_TRUE(attendi([&] { return ev.registrazioni.size() >= 3; }, 4000));
    for (const auto& r : ev.registrazioni)
        EXPECT_EQ(r.first, RispostaRegistrazione::Accettata);
    peer.inviaMwi(0x0105);
    ASSERT_TRUE(attendi([&] { return ev.messaggiInAttesa.size() >= 4; }));
    EXPECT_EQ(ev.messaggiInAttesa.last(), std::make_pair(QStringLiteral("201"), 0x0105));
}

TEST_F(MotoreContro, APlaintextOnlyChallengeIsRefused) {
    peer.soloInChiaro = true;
    motore->registerAccount();
    ASSERT_TRUE(attendi([&] { return !ev.registrazioni.isEmpty(); }));
    EXPECT_EQ(ev.registrazioni.first().first, RispostaRegistrazione::Rifiutata);
    motore->call(QStringLiteral("600"));
    ASSERT_TRUE(attendi([&] { return ev.ultimoStato(0) == 0; }));
    EXPECT_FALSE(ev.stato.isEmpty());
    // The peer records any PASSWORD element as an error (checked at tear-down).
    EXPECT_EQ(peer.contaIax(Iax2::AuthRep), 0);
}

TEST_F(MotoreContro, ACallEndsWhenTheServerStopsAnsweringOrForgetsIt) {
    chiamaERisposta();
    peer.muto = true;
    motore->sendDtmf('1');
    ASSERT_TRUE(attendi([&] { return ev.ultimoStato(0) == 0; }));
    EXPECT_FALSE(ev.stato.isEmpty());
    EXPECT_EQ(motore->firstFreeCall(), 0);

    peer.muto = false;
    ev.stati.clear();
    chiamaERisposta();
    peer.invia(Iax2::TipoIax, Iax2::Inval);
    ASSERT_TRUE(attendi([&] { return ev.ultimoStato(0) == 0; }));
}

TEST_F(MotoreContro, RegistrationRepliesRejectedAndTimedOut) {
    peer.rifiutaRegistrazione = true;
    motore->registerAccount();
    ASSERT_TRUE(attendi([&] { return !ev.registrazioni.isEmpty(); }));
    EXPECT_EQ(ev.registrazioni.first().first, RispostaRegistrazione::Rifiutata);

    // A server that stops answering: the request is sent again with the R bit, then the
    // engine gives up, reports the time-out and tries again later on its own.
    peer.rifiutaRegistrazione = false;
    peer.muto = true;
    const int prima = static_cast<int>(peer.ricevuti.size());
    motore->registerAccount();
    ASSERT_TRUE(attendi([&] { return ev.registrazioni.size() >= 2; }, 8000));
    EXPECT_EQ(ev.registrazioni[1].first, RispostaRegistrazione::Scaduta);
    EXPECT_GE(peer.ritrasmessiRicevuti, 3);
    EXPECT_GE(peer.ricevuti.size() - prima, 4);
    peer.muto = false;
    ASSERT_TRUE(attendi([&] { return ev.registrazioni.size() >= 3; }));
    EXPECT_EQ(ev.registrazioni[2].first, RispostaRegistrazione::Accettata);
}

TEST_F(MotoreContro, OutgoingCallStatesEchoedAudioAndHangUp) {
    chiamaERisposta();
    EXPECT_EQ(ev.statiDi(0), (QVector<int>{6, 14, 22}));
    EXPECT_EQ(ev.stati.first().remoto, QStringLiteral("600"));
    EXPECT_EQ(motore->firstFreeCall(), 1);
    const FrameIax nuovo = peer.ultimo(Iax2::TipoIax, Iax2::New);
    EXPECT_EQ(nuovo.elementi.testo(Iax2::IeCalledNumber), QStringLiteral("600"));
    EXPECT_EQ(nuovo.elementi.testo(Iax2::IeUsername), QStringLiteral("201"));
    EXPECT_TRUE(peer.contaIax(Iax2::AuthRep) == 1);

    presa->inietta(tono(1000, 600));
    ASSERT_TRUE(attendi([&] { return presa->registrati() >= 8000; }));
    const QVector<std::int16_t> sentito = presa->prendiRegistrato();
    EXPECT_GT(quotaFrequenza(senzaSilenzio(sentito), 1000), 0.3);
    // One full voice frame, then mini frames.
    EXPECT_EQ(peer.conta(Iax2::TipoVoce, Iax2::FormatoUlaw), 1);

    motore->dumpCall();
    ASSERT_TRUE(attendi([&] { return ev.ultimoStato(0) == 0; }));
    EXPECT_TRUE(attendi([&] { return peer.contaIax(Iax2::Hangup) == 1; }));
    EXPECT_EQ(motore->firstFreeCall(), 0);
}

TEST_F(MotoreContro, BusyAndCallsThatOnlyRing) {
    peer.esito = PeerIaxScriptato::Esito::Occupato;
    motore->call(QStringLiteral("602"));
    ASSERT_TRUE(attendi([&] { return ev.ultimoStato(0) == (Occupata | Attiva | Uscente); }));
    motore->dumpCall();
    ASSERT_TRUE(attendi([&] { return ev.ultimoStato(0) == 0; }));

    peer.esito = PeerIaxScriptato::Esito::Squilla;
    motore->call(QStringLiteral("603"));
    ASSERT_TRUE(attendi([&] { return ev.statiDi(0).size() >= 5 && ev.ultimoStato(0) == 14; }));
    motore->dumpCall();
    ASSERT_TRUE(attendi([&] { return ev.ultimoStato(0) == 0; }));
}

TEST_F(MotoreContro, LostDuplicatedAndReorderedFramesStillMakeOneCall) {
    struct Caso {
        const char* nome;
        std::function<void(PeerIaxScriptato&)> guasto;
    };
    const Caso casi[] = {
        {"NEW and AUTHREP lost", [](PeerIaxScriptato& p) { p.scartaRicevuti = 2; }},
        {"every frame twice", [](PeerIaxScriptato& p) { p.duplica = true; }},
        {"two frames swapped",
         [](PeerIaxScriptato& p) { p.trattieniControllo = Iax2::CtrlRinging; }},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        ev.stati.clear();
        c.guasto(peer);
        chiamaERisposta();
        // Each state once and in order, however the frames came.
        EXPECT_EQ(ev.statiDi(0), (QVector<int>{6, 14, 22}));
        motore->dumpCall();
        ASSERT_TRUE(attendi([&] { return ev.ultimoStato(0) == 0; }));
        peer.duplica = false;
    }
    EXPECT_GE(peer.ritrasmessiRicevuti, 1);
    EXPECT_GE(peer.vnakRicevuti, 1);
}

TEST_F(MotoreContro, IncomingCallAnsweredThenHungUpByTheFarEnd) {
    peer.chiama(QStringLiteral("3331234567"), QStringLiteral("Rossi"), Iax2::FormatoAlaw,
                Iax2::FormatoAlaw | Iax2::FormatoUlaw);
    ASSERT_TRUE(attendi([&] { return ev.ultimoStato(0) == (Attiva | Squilla); }));
    EXPECT_EQ(ev.stati.last().remoto, QStringLiteral("3331234567"));
    EXPECT_EQ(ev.stati.last().nomeRemoto, QStringLiteral("Rossi"));
    EXPECT_EQ(ev.stati.last().locale, QStringLiteral("201"));
    EXPECT_EQ(peer.ultimo(Iax2::TipoIax, Iax2::Accept).elementi.numero32(Iax2::IeFormat),
              Iax2::FormatoAlaw);
    EXPECT_TRUE(attendi([&] { return peer.conta(Iax2::TipoControllo, Iax2::CtrlRinging) == 1; }));

    motore->answerCall(0);
    ASSERT_TRUE(attendi([&] { return ev.ultimoStato(0) == (Attiva | Completa); }));
    EXPECT_TRUE(attendi([&] { return peer.conta(Iax2::TipoControllo, Iax2::CtrlAnswer) == 1; }));
    // The far end's voice reaches the speaker.
    peer.eco = false;
    for (int i = 0; i < 10; ++i) {
        const auto t = tono(700, 20);
        QByteArray b;
        auto codec = CodecVoce::crea(Iax2::FormatoAlaw);
        b = codec->codifica(t.constData());
        peer.inviaVoce(b, Iax2::FormatoAlaw, i == 0);
        QTest::qWait(20);
    }
    ASSERT_TRUE(attendi([&] { return presa->registrati() >= 1600; }));
    EXPECT_GT(quotaFrequenza(senzaSilenzio(presa->prendiRegistrato()), 700), 0.3);

    peer.invia(Iax2::TipoIax, Iax2::Hangup,
               ElementiIax().aggiungiTesto(Iax2::IeCause, QStringLiteral("Normal Clearing")));
    ASSERT_TRUE(attendi([&] { return ev.ultimoStato(0) == 0; }));
    EXPECT_EQ(motore->firstFreeCall(), 0);
}

TEST_F(MotoreContro, IncomingCallsRefused) {
    peer.chiama(QStringLiteral("100"), QString(), Iax2::FormatoUlaw, Iax2::FormatoUlaw);
    ASSERT_TRUE(attendi([&] { return ev.ultimoStato(0) == 10; }));
    motore->rejectCall(0);
    ASSERT_TRUE(attendi([&] { return ev.ultimoStato(0) == 0; }));
    EXPECT_TRUE(attendi([&] { return peer.contaIax(Iax2::Reject) == 1; }));

    // Nothing in common (iLBC only): refused before it rings.
    ev.stati.clear();
    peer.chiama(QStringLiteral("101"), QString(), Iax2::FormatoIlbc, Iax2::FormatoIlbc);
    EXPECT_TRUE(attendi([&] { return peer.contaIax(Iax2::Reject) == 2; }));
    EXPECT_TRUE(ev.stati.isEmpty());
}

TEST_F(MotoreContro, AnswersPingLagPokeTransferRequestAndUnknownCommands) {
    chiamaERisposta();
    peer.invia(Iax2::TipoIax, Iax2::Ping);
    peer.invia(Iax2::TipoIax, Iax2::LagRq);
    peer.invia(Iax2::TipoIax, Iax2::TxReq);
    peer.invia(Iax2::TipoIax, 0x27); // RTKEY: not handled here
    peer.inviaPoke();
    EXPECT_TRUE(attendi([&] {
        return peer.contaIax(Iax2::Pong) == 2 && peer.contaIax(Iax2::LagRp) == 1 &&
               peer.contaIax(Iax2::TxRej) == 1 && peer.contaIax(Iax2::Unsupport) == 1;
    }));
    // The call goes on.
    EXPECT_EQ(ev.ultimoStato(0), 22);
    peer.invia(Iax2::TipoTesto, 0, {}, "ciao");
    EXPECT_TRUE(attendi([&] { return ev.testi == QStringList{QStringLiteral("ciao")}; }))
        << ev.testi.join(u',').toStdString() << " vnak " << peer.vnakRicevuti << " dup "
        << peer.duplicatiRicevuti;
}

TEST_F(MotoreContro, HoldResumeDtmfAndBlindTransfer) {
    chiamaERisposta();
    ASSERT_TRUE(attendi([&] { return peer.conta(Iax2::TipoVoce, Iax2::FormatoUlaw) == 1; }));
    motore->quelch(0);
    ASSERT_TRUE(attendi([&] { return peer.contaIax(Iax2::Quelch) == 1; }));
    EXPECT_TRUE(
        peer.ultimo(Iax2::TipoIax, Iax2::Quelch).elementi.valore(Iax2::IeMusicOnHold).has_value());
    QTest::qWait(60);
    // While held no voice leaves.
    const qsizetype trattenuta = peer.ricevuti.size();
    QTest::qWait(200);
    int voce = 0;
    for (qsizetype i = trattenuta; i < peer.ricevuti.size(); ++i)
        voce += peer.ricevuti[i].tipo == Iax2::TipoVoce;
    EXPECT_EQ(voce, 0);
    motore->unquelch(0);
    ASSERT_TRUE(attendi([&] { return peer.contaIax(Iax2::Unquelch) == 1; }));
    const qsizetype ripresa = peer.ricevuti.size();
    EXPECT_TRUE(attendi([&] { return peer.ricevuti.size() > ripresa + 5; }));

    motore->sendDtmf('5');
    motore->sendDtmf('#');
    motore->sendDtmf('x'); // not a keypad tone: nothing is sent
    EXPECT_TRUE(attendi([&] { return peer.conta(Iax2::TipoDtmfFine, '#') == 1; }));
    EXPECT_EQ(peer.conta(Iax2::TipoDtmfFine, '5'), 1);

    motore->blindTransferCall(0, QStringLiteral("600"));
    ASSERT_TRUE(attendi([&] { return peer.contaIax(Iax2::Transfer) == 1; }));
    EXPECT_EQ(peer.ultimo(Iax2::TipoIax, Iax2::Transfer).elementi.testo(Iax2::IeCalledNumber),
              QStringLiteral("600"));
}

// A PBX answers a blind transfer it carries out by ending our call, and one it does not carry
// out not at all: the call is still up after the engine's wait.
TEST_F(MotoreContro, TheServersAnswerToABlindTransfer) {
    chiamaERisposta();
    motore->blindTransferCall(0, QStringLiteral("699"));
    ASSERT_TRUE(attendi([&] { return !ev.trasferimenti.isEmpty(); }));
    EXPECT_EQ(ev.trasferimenti.last().chiamata, 0);
    EXPECT_EQ(ev.trasferimenti.last().destinazione, QStringLiteral("699"));
    EXPECT_FALSE(ev.trasferimenti.last().accettato);
    EXPECT_EQ(ev.ultimoStato(0), Attiva | Uscente | Completa);
    EXPECT_TRUE(peer.chiamataAttiva());
    // The server was nudged once before the transfer counted as refused.
    EXPECT_EQ(peer.conta(Iax2::TipoControllo, Iax2::CtrlProgress), 1);

    motore->blindTransferCall(0, QStringLiteral("202"));
    ASSERT_TRUE(attendi([&] { return peer.contaIax(Iax2::Transfer) == 2; }));
    peer.invia(Iax2::TipoIax, Iax2::Hangup,
               ElementiIax().aggiungiTesto(Iax2::IeCause, QStringLiteral("Normal Clearing")));
    ASSERT_TRUE(attendi([&] { return ev.ultimoStato(0) == 0; }));
    ASSERT_EQ(ev.trasferimenti.size(), 2);
    EXPECT_TRUE(ev.trasferimenti.last().accettato);
    EXPECT_EQ(ev.trasferimenti.last().destinazione, QStringLiteral("202"));
    // Reported before the call is freed, and never again.
    QTest::qWait(500);
    EXPECT_EQ(ev.trasferimenti.size(), 2);
}

// A long wait for the server's answer to a transfer, so that only the server decides.
class MotoreTrasferimentoLento : public MotoreContro {
protected:
    ParametriIax2 parametri() const override {
        ParametriIax2 p = MotoreContro::parametri();
        p.attesaTrasferimentoMs = 60000;
        return p;
    }
};

// A PBX that moved the far end but left our leg up ends it on the phone's call-progress
// signal, which follows the transfer once: the transfer is then reported as carried out.
TEST_F(MotoreTrasferimentoLento, ALegLeftUpAfterTheTransferEndsOnTheNudge) {
    chiamaERisposta();
    motore->blindTransferCall(0, QStringLiteral("202"));
    ASSERT_TRUE(attendi([&] { return peer.conta(Iax2::TipoControllo, Iax2::CtrlProgress) == 1; }));
    int transfer = -1, progress = -1;
    for (int i = 0; i < peer.ricevuti.size(); ++i) {
        const FrameIax& f = peer.ricevuti[i];
        if (f.completo && f.tipo == Iax2::TipoIax && f.sottoclasse == Iax2::Transfer)
            transfer = i;
        if (f.completo && f.tipo == Iax2::TipoControllo && f.sottoclasse == Iax2::CtrlProgress)
            progress = i;
    }
    EXPECT_LT(transfer, progress);
    EXPECT_TRUE(ev.trasferimenti.isEmpty());
    peer.invia(Iax2::TipoIax, Iax2::Hangup,
               ElementiIax().aggiungiTesto(Iax2::IeCause, QStringLiteral("Normal Clearing")));
    ASSERT_TRUE(attendi([&] { return ev.ultimoStato(0) == 0; }));
    ASSERT_EQ(ev.trasferimenti.size(), 1);
    EXPECT_TRUE(ev.trasferimenti.first().accettato);
    EXPECT_EQ(peer.conta(Iax2::TipoControllo, Iax2::CtrlProgress), 1);
}

// Stopped as the engine switches stop it, the engine starts again on a new port with the
// same account, registers and calls; given another account, it registers with that server.
TEST_F(MotoreContro, StartsAgainAfterShutdownAndTakesANewAccount) {
    motore->registerAccount();
    ASSERT_TRUE(attendi([&] { return ev.registrazioni.size() == 1; }));
    for (int giro = 0; giro < 2; ++giro) {
        SCOPED_TRACE(giro);
        motore->shutdown();
        EXPECT_EQ(motore->localPort(), 0);
        ASSERT_EQ(motore->initialize(), 0);
        motore->registerAccount();
        ASSERT_TRUE(attendi([&] { return ev.registrazioni.size() == 2 + giro; }));
        EXPECT_EQ(ev.registrazioni.last().first, RispostaRegistrazione::Accettata);
    }
    ev.stati.clear();
    chiamaERisposta();
    motore->dumpCall();
    ASSERT_TRUE(attendi([&] { return ev.ultimoStato(0) == 0; }));

    PeerIaxScriptato altro{QStringLiteral("pw305")};
    motore->shutdown();
    motore->setAccount({QStringLiteral("305"), QStringLiteral("pw305"),
                        QStringLiteral("127.0.0.1:%1").arg(altro.porta())});
    ASSERT_EQ(motore->initialize(), 0);
    motore->registerAccount();
    ASSERT_TRUE(attendi([&] { return altro.contaIax(Iax2::RegReq) >= 1; }));
    ASSERT_TRUE(attendi([&] { return ev.registrazioni.size() == 4; }));
    EXPECT_EQ(ev.registrazioni.last().first, RispostaRegistrazione::Accettata);
    EXPECT_EQ(altro.ultimo(Iax2::TipoIax, Iax2::RegReq).elementi.testo(Iax2::IeUsername),
              QStringLiteral("305"));
}

TEST_F(MotoreContro, SixCallsAtOnceAndNoSeventh) {
    peer.esito = PeerIaxScriptato::Esito::Squilla;
    for (int i = 0; i < 6; ++i)
        motore->call(QStringLiteral("60%1").arg(i));
    EXPECT_EQ(motore->firstFreeCall(), -1);
    motore->call(QStringLiteral("699"));
    EXPECT_EQ(ev.stato.size(), 1);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(attendi([&] { return ev.ultimoStato(i) == 14; })) << i;
    EXPECT_EQ(peer.contaIax(Iax2::New), 12); // each without, then with the token
}

TEST_F(MotoreContro, NegotiatesTheProfileFormatsAndRefusesIlbc) {
    peer.formatiAmmessi = Iax2::FormatoGsm | Iax2::FormatoUlaw;
    motore->setFormats(Iax2::FormatoIlbc, Iax2::FormatoGsm | Iax2::FormatoUlaw | Iax2::FormatoIlbc);
    chiamaERisposta();
    const FrameIax nuovo = peer.ultimo(Iax2::TipoIax, Iax2::New);
    EXPECT_EQ(nuovo.elementi.numero32(Iax2::IeFormat), Iax2::FormatoGsm);
    EXPECT_EQ(nuovo.elementi.numero32(Iax2::IeCapability), Iax2::FormatoGsm | Iax2::FormatoUlaw);
    presa->inietta(tono(500, 600));
    ASSERT_TRUE(attendi([&] { return presa->registrati() >= 8000; }));
    EXPECT_EQ(peer.conta(Iax2::TipoVoce, Iax2::FormatoGsm), 1);
    EXPECT_GT(quotaFrequenza(senzaSilenzio(presa->prendiRegistrato()), 500), 0.3);
}

TEST_F(MotoreContro, DatagramsFromAnyOtherAddressAreIgnored) {
    chiamaERisposta();
    QUdpSocket intruso;
    intruso.bind(QHostAddress::LocalHost, 0);
    const FrameIax hangup = peer.ultimo(Iax2::TipoIax, Iax2::New);
    FrameIax f;
    f.sorgente = 100;
    f.destinazione = hangup.sorgente;
    f.tipo = Iax2::TipoIax;
    f.sottoclasse = Iax2::Hangup;
    f.oseq = 5;
    intruso.writeDatagram(componiFrame(f), QHostAddress::LocalHost, motore->localPort());
    QTest::qWait(100);
    EXPECT_EQ(ev.ultimoStato(0), 22);
    EXPECT_GE(motore->counters().scartati, 1u);
}

// A flood of texts from the server reaches the operator at a bounded rate, the last one
// included, instead of piling up between the engine's thread and the window's; the call goes
// on.
TEST_F(MotoreContro, AFloodOfTextsShowsTheLastWithoutPilingUp) {
    // A busy machine's socket may drop the last texts of the flood: the server sends what the
    // engine has not acknowledged again, as a real one does.
    peer.ritrasmettiOgni(500);
    chiamaERisposta();
    QElapsedTimer tempo;
    tempo.start();
    constexpr int kTesti = 3000;
    for (int i = 0; i < kTesti; ++i) {
        peer.invia(Iax2::TipoTesto, 0, {}, "testo " + QByteArray::number(i));
        // Room for the engine's acknowledgements in the server's socket; and, as a server keeps
        // what it sent until it is acknowledged, no more than half the sequence space
        // outstanding (a busy engine acknowledges late).
        if (i % 50 == 49) {
            QTest::qWait(2);
            ASSERT_TRUE(attendi([&] { return peer.nonConfermati() < 64; }, 60000))
                << peer.nonConfermati();
        }
    }
    const QString ultimo = QStringLiteral("testo %1").arg(kTesti - 1);
    ASSERT_TRUE(attendi([&] { return !ev.testi.isEmpty() && ev.testi.last() == ultimo; }, 60000))
        << ev.testi.size() << " " << ev.testi.value(ev.testi.size() - 1).toStdString();
    const qint64 secondi = tempo.elapsed() / 1000 + 1;
    EXPECT_LE(ev.testi.size(), NucleoIax2::TestiPerSecondo * (secondi + 1));
    EXPECT_EQ(ev.testi.first(), QStringLiteral("testo 0"));
    EXPECT_GT(motore->counters().testiNonMostrati, 0u);
    EXPECT_EQ(ev.ultimoStato(0), Attiva | Uscente | Completa);
}

// The engine's own retransmission timings: a frame unacknowledged is sent eight times over
// about ten seconds before its session is given up.
class MotoreTempiVeri : public MotoreContro {
protected:
    ParametriIax2 parametri() const override {
        ParametriIax2 p;
        p.riprovaRegistrazioneMs = 300;
        return p;
    }
};

// Bursts that are the server's right to send end no call: 200 PINGs back to back, and 200
// commands unknown here while the server acknowledges nothing for 2 s. Afterwards the call's
// frames still go through in sequence both ways. It ends when the server is really gone.
TEST_F(MotoreTempiVeri, BurstsFromTheServerLeaveTheCallUpUntilTheServerIsGone) {
    chiamaERisposta();
    constexpr int kRisposta = Attiva | Uscente | Completa;
    // A keypad tone taken by the server in sequence: nothing was lost or skipped on the way.
    auto tastoPreso = [&](char cifra) {
        motore->sendDtmf(cifra);
        return attendi(
            [&] {
                return peer.ultimoAccettato.tipo == Iax2::TipoDtmfFine &&
                       peer.ultimoAccettato.sottoclasse == static_cast<quint32>(cifra);
            },
            6000);
    };
    auto testoMostrato = [&](const char* testo) {
        peer.invia(Iax2::TipoTesto, 0, {}, testo);
        return attendi([&] { return ev.testi.contains(QLatin1String(testo)); });
    };

    for (int i = 0; i < 200; ++i)
        peer.invia(Iax2::TipoIax, Iax2::Ping);
    EXPECT_TRUE(attendi([&] { return peer.contaIax(Iax2::Pong) >= 1; }));
    EXPECT_TRUE(tastoPreso('1'));
    EXPECT_TRUE(testoMostrato("dopo i ping"));
    EXPECT_EQ(ev.ultimoStato(0), kRisposta);

    peer.muto = true;
    for (int i = 0; i < 200; ++i)
        peer.invia(Iax2::TipoIax, 0x27);
    QTest::qWait(2000);
    EXPECT_EQ(ev.ultimoStato(0), kRisposta);
    peer.muto = false;
    EXPECT_TRUE(tastoPreso('2'));
    EXPECT_GE(peer.contaIax(Iax2::Unsupport), 1);
    EXPECT_TRUE(testoMostrato("dopo i comandi"));
    EXPECT_EQ(ev.ultimoStato(0), kRisposta);
    EXPECT_TRUE(ev.stato.isEmpty()) << ev.stato.join(u',').toStdString();

    // Gone for good: the call ends when the retransmissions run out.
    peer.muto = true;
    QElapsedTimer tempo;
    tempo.start();
    motore->sendDtmf('3');
    // Not before the retransmissions (about ten seconds) have run out.
    ASSERT_TRUE(attendi([&] { return ev.ultimoStato(0) == 0; }, 120000));
    EXPECT_GT(tempo.elapsed(), 8000);
    EXPECT_EQ(ev.stato.value(0), QStringLiteral("Nessuna risposta dal server: chiamata chiusa"));
    EXPECT_EQ(motore->firstFreeCall(), 0);
}

// Sessions whose clocks start just before the 16-bit wrap of the mini frames' timestamp.
class MotoreVicinoAlGiro : public MotoreContro {
protected:
    ParametriIax2 parametri() const override {
        ParametriIax2 p = MotoreContro::parametri();
        p.anticipoTsMs = 0x10000 - 400;
        return p;
    }
};

TEST_F(MotoreVicinoAlGiro, ANewFullVoiceFrameWhenTheTimestampWraps) {
    chiamaERisposta();
    presa->inietta(tono(1000, 1500));
    ASSERT_TRUE(attendi([&] { return presa->registrati() >= 8000; }));
    // The first voice frame and the one after the wrap are full frames.
    QVector<quint32> completi;
    for (const FrameIax& f : peer.ricevuti)
        if (f.completo && f.tipo == Iax2::TipoVoce && !f.ritrasmesso)
            completi << f.timestamp;
    ASSERT_EQ(completi.size(), 2);
    EXPECT_LT(completi[0], 0x10000u);
    EXPECT_GE(completi[1], 0x10000u);
    // The echo, mini frames across the wrap included, is heard without a gap.
    const auto sentito = senzaSilenzio(presa->prendiRegistrato());
    EXPECT_GT(sentito.size(), 6000);
    EXPECT_GT(quotaFrequenza(sentito, 1000), 0.3);
}

// Retransmissions far apart, so that only a VNAK can bring a frame back at once.
class MotorePaziente : public MotoreContro {
protected:
    ParametriIax2 parametri() const override {
        ParametriIax2 p = MotoreContro::parametri();
        p.primoRinvioMs = 3000;
        p.massimoRinvioMs = 3000;
        return p;
    }
};

// A frame lost before a burst: the frames behind the gap ask for it once, not once each (each
// VNAK has the server send the whole burst again), and everything is then shown in order.
TEST_F(MotorePaziente, AGapBeforeABurstIsAskedForOnce) {
    chiamaERisposta();
    QTest::qWait(100);
    const int prima = peer.vnakRicevuti;
    peer.perdiInviati = 1;
    constexpr int kTesti = 60;
    for (int i = 0; i < kTesti; ++i)
        peer.invia(Iax2::TipoTesto, 0, {}, "raffica " + QByteArray::number(i));
    const QString ultimo = QStringLiteral("raffica %1").arg(kTesti - 1);
    ASSERT_TRUE(attendi([&] { return ev.testi.contains(ultimo); }, 10000))
        << ev.testi.size() << " vnak " << peer.vnakRicevuti - prima;
    EXPECT_TRUE(ev.testi.contains(QStringLiteral("raffica 0")));
    // One VNAK for the gap, a few more at most if the machine is slow enough for the frames
    // behind it to outlast a VNAK's wait; one for each of the 59 frames behind it is the fault.
    EXPECT_LE(peer.vnakRicevuti - prima, 5);
    EXPECT_EQ(ev.ultimoStato(0), Attiva | Uscente | Completa);
}

TEST_F(MotorePaziente, AVnakBringsTheMissingFramesAtOnce) {
    chiamaERisposta();
    QTest::qWait(100);
    // The server misses a keypad tone: it sees a frame but takes nothing in.
    peer.muto = true;
    motore->sendDtmf('7');
    ASSERT_TRUE(attendi([&] { return peer.conta(Iax2::TipoDtmfFine, '7') == 1; }));
    peer.muto = false;
    const int prima = peer.ritrasmessiRicevuti;
    peer.inviaVnak();
    // Sent again long before its own retransmission, and taken in this time.
    EXPECT_TRUE(attendi([&] { return peer.ritrasmessiRicevuti > prima; }, 1000));
}

TEST(MotoreSenzaPresa, CallsSignalWithOrWithoutAnAudioDevice) {
    // The sound server's devices are listed a moment after the first look.
    attendi([] { return !QMediaDevices::audioOutputs().isEmpty(); }, 1000);
    PeerIaxScriptato peer(QStringLiteral("pw201"));
    MotoreIax2 motore;
    EventiMotore ev;
    ev.collega(motore);
    QVector<std::pair<int, int>> livelli;
    QObject::connect(&motore, &MotoreIax::levels, &ev, [&](int i, int o) {
        livelli.append({i, o});
    });
    motore.setAccount({QStringLiteral("201"), QStringLiteral("pw201"),
                       QStringLiteral("127.0.0.1:%1").arg(peer.porta())});
    ASSERT_EQ(motore.initialize(), 0);
    motore.call(QStringLiteral("600"));
    ASSERT_TRUE(attendi([&] { return ev.ultimoStato(0) == 22; }));
    ASSERT_TRUE(attendi([&] { return livelli.size() >= 2; }));
    // Told once when a device is missing, silent otherwise.
    const bool senzaDispositivi =
        QMediaDevices::audioOutputs().isEmpty() || QMediaDevices::audioInputs().isEmpty();
    EXPECT_EQ(ev.stato.size(), senzaDispositivi ? 1 : 0) << ev.stato.join(u',').toStdString();
    if (QMediaDevices::audioOutputs().isEmpty() && QMediaDevices::audioInputs().isEmpty()) {
        EXPECT_EQ(ev.stato.value(0),
                  QStringLiteral("Nessun dispositivo audio: chiamate senza voce"));
    }
    motore.dumpCall();
    ASSERT_TRUE(attendi([&] { return ev.ultimoStato(0) == 0; }));
    motore.shutdown();
}

// The server by name: looked up without blocking, the registration waits for the address.
TEST(MotoreNomeServer, RegistersWithTheServersNameAndPort) {
    PeerIaxScriptato peer(QStringLiteral("pw201"));
    MotoreIax2 motore({}, std::make_shared<PresaAudio>());
    EventiMotore ev;
    ev.collega(motore);
    motore.setAccount({QStringLiteral("201"), QStringLiteral("pw201"),
                       QStringLiteral("localhost:%1").arg(peer.porta())});
    ASSERT_EQ(motore.initialize(), 0);
    motore.registerAccount();
    ASSERT_TRUE(attendi([&] { return !ev.registrazioni.isEmpty(); }));
    EXPECT_EQ(ev.registrazioni.first().first, RispostaRegistrazione::Accettata);
}

// With a sound server (the test command's PulseAudio null sink, whose monitor is the default
// input), what the far end says is played on the output device, comes back through the input
// device and is sent to the far end: both devices, resampled, in the engine's thread.
TEST(MotoreSenzaPresa, TheFarEndsVoiceGoesThroughTheSoundDevices) {
    // The sound server's devices are listed a moment after the first look.
    attendi([] { return !QMediaDevices::audioOutputs().isEmpty(); }, 1000);
    if (QMediaDevices::audioOutputs().isEmpty() || QMediaDevices::audioInputs().isEmpty())
        GTEST_SKIP() << "no sound devices";
    if (!QMediaDevices::defaultAudioInput().description().contains(QLatin1String("null"),
                                                                   Qt::CaseInsensitive) &&
        !QMediaDevices::defaultAudioInput().id().contains("null"))
        GTEST_SKIP() << "the default input is not the null sink's monitor";
    PeerIaxScriptato peer(QStringLiteral("pw201"));
    MotoreIax2 motore;
    EventiMotore ev;
    ev.collega(motore);
    motore.setAccount({QStringLiteral("201"), QStringLiteral("pw201"),
                       QStringLiteral("127.0.0.1:%1").arg(peer.porta())});
    ASSERT_EQ(motore.initialize(), 0);
    motore.call(QStringLiteral("600"));
    ASSERT_TRUE(attendi([&] { return ev.ultimoStato(0) == 22; }));
    peer.eco = false;
    auto codec = CodecVoce::crea(Iax2::FormatoUlaw);
    const auto t = tono(700, 2000);
    for (int i = 0; i < 100; ++i) {
        peer.inviaVoce(codec->codifica(t.constData() + i * 160), Iax2::FormatoUlaw, i == 0);
        QTest::qWait(20);
    }
    QTest::qWait(300);
    // What the engine sent back, decoded.
    QVector<std::int16_t> sentito;
    auto dec = CodecVoce::crea(Iax2::FormatoUlaw);
    for (const FrameIax& f : peer.ricevuti)
        if (f.tipo == Iax2::TipoVoce && !f.dati.isEmpty())
            dec->decodifica(f.dati, sentito, static_cast<int>(sentito.size()) + 960);
    const auto voce = senzaSilenzio(sentito);
    // At least a fifth of a second of the 2 s tone: the sound server's own latency takes a
    // varying part of it out of the window.
    EXPECT_GT(voce.size(), 1600) << ev.stato.join(u',').toStdString();
    EXPECT_GT(quotaFrequenza(voce, 700), 0.3);
    motore.dumpCall();
    ASSERT_TRUE(attendi([&] { return ev.ultimoStato(0) == 0; }));
}

} // namespace

namespace {

// The microphone as the engine finds it during a call.
enum class Microfono {
    SenzaCampioni,       // a capture that gives no samples at all
    Zittito,             // a tone comes in, but the operator muted the microphone
    DispositiviMacchina, // no tap: this machine's sound devices, whatever they are (or none)
    Sospeso              // no tap, on a private sound server whose microphone is suspended
};

// A private PulseAudio server with a null sink and a microphone that hears it, suspended: a
// capture opened there gives no samples (and Qt's open waits for it). A process looks for its
// sound server once, so this reaches the devices only in a process of its own (ctest runs
// each test so).
class ServerAudioSospeso {
public:
    bool avvia() {
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty() || !dir_.isValid())
            return false;
        QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner);
        avviato_ =
            esegui(QStringLiteral("pulseaudio"),
                   {QStringLiteral("--daemonize=yes"), QStringLiteral("--exit-idle-time=-1"),
                    QStringLiteral("-n"), QStringLiteral("--load=module-null-sink sink_name=null"),
                    QStringLiteral("--load=module-native-protocol-unix")});
        if (!avviato_ ||
            !esegui(QStringLiteral("pactl"),
                    {QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                     QStringLiteral("source_name=microfono_sospeso"),
                     QStringLiteral("master=null.monitor")}) ||
            !esegui(QStringLiteral("pactl"),
                    {QStringLiteral("set-default-source"), QStringLiteral("microfono_sospeso")}) ||
            !esegui(QStringLiteral("pactl"),
                    {QStringLiteral("suspend-source"), QStringLiteral("microfono_sospeso"),
                     QStringLiteral("1")}))
            return false;
        qputenv("PULSE_SERVER",
                ("unix:" + dir_.filePath(QStringLiteral("pulse/native"))).toLocal8Bit());
        return true;
    }
    // The microphone resumed: the capture's open returns, and the output opens after it.
    bool riprendi() {
        return esegui(QStringLiteral("pactl"),
                      {QStringLiteral("suspend-source"), QStringLiteral("microfono_sospeso"),
                       QStringLiteral("0")});
    }
    bool suonoInUscita() {
        QString uscita;
        esegui(QStringLiteral("pactl"),
               {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")},
               &uscita);
        return !uscita.trimmed().isEmpty();
    }
    ~ServerAudioSospeso() {
        if (avviato_)
            esegui(QStringLiteral("pulseaudio"), {QStringLiteral("--kill")});
        qunsetenv("PULSE_SERVER");
    }

private:
    bool esegui(const QString& programma, const QStringList& argomenti, QString* uscita = nullptr) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
        env.insert(QStringLiteral("PULSE_SERVER"),
                   QStringLiteral("unix:") + dir_.filePath(QStringLiteral("pulse/native")));
        if (programma == QLatin1String("pulseaudio"))
            env.remove(QStringLiteral("PULSE_SERVER"));
        p.setProcessEnvironment(env);
        p.start(programma, argomenti);
        const bool ok =
            p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (uscita)
            *uscita = QString::fromLocal8Bit(p.readAllStandardOutput());
        return ok;
    }

    QTemporaryDir dir_;
    bool avviato_ = false;
};

struct CasoMicrofono {
    const char* nome;
    Microfono microfono;
};

class VoceContinua : public ::testing::TestWithParam<CasoMicrofono> {};

// Whatever the capture does, a call that is up sends a voice frame in its codec for every
// 20 ms, silence when nothing is heard: a PBX and the far end go by that stream. Counted by
// the frames' own timestamps, over two seconds of the call.
TEST_P(VoceContinua, AFrameEveryTwentyMillisecondsOfTheCall) {
    const Microfono m = GetParam().microfono;
    ServerAudioSospeso server;
    if (m == Microfono::Sospeso) {
        if (!server.avvia())
            GTEST_SKIP() << "no PulseAudio server could be started here";
        if (!attendi([] { return QMediaDevices::defaultAudioInput().id() == "microfono_sospeso"; }))
            GTEST_SKIP() << "this process looked at another sound server before (run alone)";
    }
    const bool dispositivi = m == Microfono::DispositiviMacchina || m == Microfono::Sospeso;
    PeerIaxScriptato peer(QStringLiteral("pw201"));
    peer.eco = false;
    auto presa = dispositivi ? nullptr : std::make_shared<PresaAudio>();
    MotoreIax2 motore({}, presa);
    EventiMotore ev;
    ev.collega(motore);
    motore.setAccount({QStringLiteral("201"), QStringLiteral("pw201"),
                       QStringLiteral("127.0.0.1:%1").arg(peer.porta())});
    ASSERT_EQ(motore.initialize(), 0);
    if (m == Microfono::Zittito) {
        motore.setMicLevel(0);
        presa->inietta(tono(1000, 8000));
    }
    motore.call(QStringLiteral("600"));
    ASSERT_TRUE(attendi([&] { return ev.ultimoStato(0) == (Attiva | Uscente | Completa); }));

    // The voice frames from the engine, with their timestamps unwrapped from the mini frames'
    // 16 bits by the full frame that starts the stream.
    struct Voce {
        quint32 ts;
        QByteArray dati;
        quint32 formato;
    };
    auto voci = [&] {
        QVector<Voce> r;
        quint32 alto = 0, formato = 0;
        bool iniziata = false;
        for (const FrameIax& f : peer.ricevuti) {
            if (f.completo && f.tipo == Iax2::TipoVoce && !f.ritrasmesso) {
                iniziata = true;
                formato = f.sottoclasse;
                alto = f.timestamp & 0xffff0000u;
                r.append({f.timestamp, f.dati, formato});
            } else if (!f.completo && iniziata) {
                quint32 ts = alto | (f.timestamp & 0xffffu);
                if (!r.isEmpty() && ts < r.last().ts)
                    ts += 0x10000u;
                alto = ts & 0xffff0000u;
                r.append({ts, f.dati, formato});
            }
        }
        return r;
    };
    constexpr quint32 kSpanMs = 2000;
    ASSERT_TRUE(attendi(
        [&] {
            const auto v = voci();
            return !v.isEmpty() && v.last().ts - v.first().ts >= kSpanMs;
        },
        30000))
        << voci().size() << " voice frames; " << ev.stato.join(u',').toStdString();
    const auto v = voci();
    EXPECT_EQ(v.first().formato, Iax2::FormatoUlaw);
    int nelloSpan = 0;
    for (int i = 0; i < v.size() && v[i].ts - v.first().ts <= kSpanMs; ++i) {
        ++nelloSpan;
        if (i > 0) {
            EXPECT_EQ((v[i].ts - v[i - 1].ts) % 20, 0u) << v[i - 1].ts << " -> " << v[i].ts;
        }
        EXPECT_EQ(v[i].dati.size(), 160);
    }
    // 101 frames cover two seconds. A machine that stalls the engine costs some (it catches
    // up by a few frames and drops the rest); a stream that waits on the capture would cost
    // nearly all, so half is the line.
    EXPECT_GE(nelloSpan, 51) << "frames in " << kSpanMs << " ms of timestamps";
    EXPECT_LE(nelloSpan, 101);

    // Silence in the call's codec where the microphone gives nothing or is muted.
    if (m != Microfono::DispositiviMacchina) {
        const std::int16_t zeri[160] = {};
        const QByteArray silenzio = CodecVoce::crea(Iax2::FormatoUlaw)->codifica(zeri);
        for (const Voce& x : v)
            EXPECT_EQ(x.dati, silenzio);
    }
    if (m == Microfono::Sospeso) {
        // The devices' thread waited on the capture all along; resumed, it goes on and plays.
        EXPECT_FALSE(server.suonoInUscita());
        ASSERT_TRUE(server.riprendi());
        EXPECT_TRUE(attendi([&] { return server.suonoInUscita(); }, 30000));
    }
    motore.dumpCall();
    ASSERT_TRUE(attendi([&] { return ev.ultimoStato(0) == 0; }));
    motore.shutdown();
}

INSTANTIATE_TEST_SUITE_P(Microfoni, VoceContinua,
                         ::testing::Values(CasoMicrofono{"SenzaCampioni", Microfono::SenzaCampioni},
                                           CasoMicrofono{"Zittito", Microfono::Zittito},
                                           CasoMicrofono{"DispositiviMacchina",
                                                         Microfono::DispositiviMacchina},
                                           CasoMicrofono{"Sospeso", Microfono::Sospeso}),
                         [](const auto& info) { return std::string(info.param.nome); });

} // namespace
