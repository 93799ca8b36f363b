// The softphone's voice binding (MotoreVoce, the keypad and the program's IAX2 engine) against
// the real Asterisk PBXes of the bundle: the engine switched off and on from the phone's menu
// and a call placed after it, a saved profile with another account registering without a
// restart, and blind transfers that the PBX carries out or not, as the phone shows them.
// Skipped where the bundle is not on the machine.
#include "ami/AvvisaPQ.h"
#include "ami/CtMonitor.h"
#include "integration/PbxReale.h"
#include "shell/ProtezioneSegreto.h"
#include "support/BancoIax2.h"
#include "support/TastieraFinta.h"
#include "support/TempProgramFolder.h"
#include "support/VoceFinta.h"
#include "voice/MotoreVoce.h"
#include "voice/ProfiloIax.h"
#include "voice/ServiziStatoVoce.h"

#include <QFile>
#include <gtest/gtest.h>

#include <memory>

namespace {

class VocePbx : public ::testing::TestWithParam<const char*> {
protected:
    TempProgramFolder cartella;
    StatoTelefono& s = cartella.state();
    std::shared_ptr<const Clock> reale = std::make_shared<SystemClock>();
    BancoTastiera b{s, reale};
    Pq71Finto uscita;
    CtMonitor ct{s};
    AvvisaPQ avvisa{s, uscita, ct};
    AvvisoPqLinee avvisoPq{avvisa};
    ProtezioneSegreto prot{cartella.root() + QStringLiteral("/profile.key")};
    ProfiloIax profilo{s, prot};
    FinestraIaxFinta fiax;
    PopupFinto popup;
    ServiziStatoVoce servizi{s, b.linee, &b.toni, &b.finestra, &fiax, &popup};
    std::unique_ptr<PbxReale> pbx;
    std::shared_ptr<PresaAudio> presa = std::make_shared<PresaAudio>();
    std::unique_ptr<MotoreIax2> motore;
    EventiMotore ev;
    std::unique_ptr<MotoreVoce> voce;
    std::unique_ptr<TastieraTelefono> tastiera;

    // The phones the bundle registers: by default 202, so that the engine may be 201.
    virtual QString telefoni() const { return QStringLiteral("202"); }

    void SetUp() override {
        if (const QString assente = PbxReale::nonDisponibile(QString::fromLatin1(GetParam()));
            !assente.isEmpty())
            GTEST_SKIP() << assente.toStdString();
        pbx = std::make_unique<PbxReale>(telefoni(), QString::fromLatin1(GetParam()));
        ASSERT_TRUE(pbx->avvia()) << pbx->errore().toStdString();
        ParametriIax2 p;
        p.primoRinvioMs = 100;
        p.tentativi = 8;
        p.riprovaRegistrazioneMs = 500;
        motore = std::make_unique<MotoreIax2>(p, presa);
        ev.collega(*motore);
        voce =
            std::make_unique<MotoreVoce>(s, b.linee, motore.get(), profilo,
                                         CollegamentiVoce{&b.finestra, &fiax, &servizi, &uscita});
        tastiera = std::make_unique<TastieraTelefono>(
            s, b.linee, b.toni, b.suoni,
            CollegamentiTastiera{&b.finestra, &b.compagni, &b.presenza, &b.saldo, motore.get(),
                                 voce.get()});
        s.UsaTelefonoInterno = true;
        s.SenzaDB = true;
        b.linee.collega(
            CollegamentiLinee{&avvisoPq, &b.finestra, &b.servizi, &b.presenza, &uscita});
        b.linee.tasti().NumLabelAggiuntive = 2;
        b.servizi.suTasto = [this](std::int32_t k) { tastiera->imgTasti_Click(k); };
        ToniTelefono::Intervalli iv;
        iv.ringBack = 60000;
        iv.ring = 60000;
        b.toni.setIntervalli(iv);
        profilo.campi.txt_userid = QStringLiteral("201");
        profilo.campi.txt_password = QStringLiteral("pw201");
        profilo.campi.txt_hostname = QStringLiteral("127.0.0.1:") + pbx->valore("iax_port");
    }
    void TearDown() override {
        if (HasFailure())
            ADD_FAILURE() << "phone: " << b.finestra.messaggi.join(u'|').toStdString()
                          << "\nengine: " << ev.traccia.join(u'|').toStdString()
                          << "\nPBX: " << pbx->log().right(4000).toStdString();
        tastiera.reset();
        voce.reset();
        motore.reset();
    }

    void premi(const QString& tag) { tastiera->imgTasti_Click(b.indice.value(tag, -1)); }
    bool mostrato(const QString& riga) const { return b.finestra.messaggi.contains(riga); }
    bool registrato() const {
        return s.UsaDLL ? voce->DllRegistrato()
                        : voce->RegisterReply() == RispostaRegistrazione::Accettata;
    }
    // The PBX lists `interno` as registered from the engine's current port.
    bool registratoSulPbx(const QString& interno) {
        const QString porta = QString::number(motore->localPort());
        for (const QString& riga : pbx->cli(QStringLiteral("iax2 show peers")).split(u'\n'))
            if (riga.startsWith(interno) && riga.contains(QStringLiteral("127.0.0.1")) &&
                riga.contains(porta))
                return true;
        return false;
    }
    // Dials `numero` from the keypad and waits for line 1 to be connected.
    void chiama(const QString& numero, int ms = 15000) {
        b.finestra.numero = numero;
        premi(QStringLiteral("dial"));
        ASSERT_TRUE(attendi([&] { return b.linee.SonoConnesso(0); }, ms)) << numero.toStdString();
    }
    void riaggancia() {
        premi(QStringLiteral("hang"));
        // Freed when the engine reports the call ended.
        ASSERT_TRUE(attendi([&] { return s.Linee[1].Stato == 0 && s.Linee[1].StatoIax == 0; }));
    }
    // The transfer key, the target typed, the transfer key again.
    void trasferisci(const QString& destinazione) {
        premi(QStringLiteral("tog_xfer"));
        b.finestra.numero = destinazione;
        premi(QStringLiteral("tog_xfer"));
    }
};

TEST_P(VocePbx, EngineSwitchedOffAndOnTwiceThenACallGoesThrough) {
    s.UsaActiveX = true;
    voce->IniziaIAX();
    ASSERT_TRUE(attendi([&] { return registrato(); }, 5000));
    // The control's engine off and the DLL's on, then back.
    voce->mnuUsaDll_Click();
    EXPECT_TRUE(s.UsaDLL);
    ASSERT_TRUE(attendi([&] { return registrato(); }, 5000));
    EXPECT_TRUE(registratoSulPbx(QStringLiteral("201")));
    voce->mnuUseActiveX_Click();
    EXPECT_TRUE(s.UsaActiveX);
    EXPECT_FALSE(s.UsaDLL);
    ASSERT_TRUE(attendi([&] { return registrato(); }, 5000));
    EXPECT_TRUE(attendi([&] { return registratoSulPbx(QStringLiteral("201")); }))
        << pbx->cli(QStringLiteral("iax2 show peers")).toStdString();
    EXPECT_FALSE(fiax.eventi.join(u'|').contains(QStringLiteral("Error in Loading IAX")));
    EXPECT_TRUE(mostrato(QStringLiteral("1|il tuo Username è 201")));

    chiama(QStringLiteral("600"));
    // The echo sends the voice back.
    presa->inietta(tono(1000, 3000));
    EXPECT_TRUE(attendi(
        [&] {
            presa->prendiRegistrato();
            QTest::qWait(200);
            return energiaMedia(presa->prendiRegistrato()) > 1000;
        },
        4000));
    riaggancia();

    // Off and on again with the same item: the engine starts afresh once more.
    voce->mnuUseActiveX_Click();
    EXPECT_TRUE(mostrato(QStringLiteral("0|ActiveX Disabilitato Istanza 1")) ||
                b.finestra.messaggi.join(u'|').contains(QStringLiteral("ActiveX Disabilitato")));
    EXPECT_EQ(motore->localPort(), 0);
    voce->mnuUseActiveX_Click();
    ASSERT_TRUE(attendi([&] { return registrato(); }, 5000));
    chiama(QStringLiteral("600"));
    riaggancia();
}

class VocePbxSenzaTelefoni : public VocePbx {
protected:
    QString telefoni() const override { return QStringLiteral("none"); }
};

TEST_P(VocePbxSenzaTelefoni, ASavedProfileRegistersTheNewAccountWithoutARestart) {
    for (const bool dll : {false, true}) {
        SCOPED_TRACE(dll);
        profilo.campi.txt_userid = QStringLiteral("201");
        profilo.campi.txt_password = QStringLiteral("pw201");
        s.InternoLocale.clear();
        s.UsaActiveX = !dll;
        s.UsaDLL = dll;
        voce->IniziaIAX();
        ASSERT_TRUE(attendi([&] { return registrato(); }, 5000));
        ASSERT_TRUE(attendi([&] { return registratoSulPbx(QStringLiteral("201")); }));

        // The profile form saves another account: it is registered at once.
        profilo.campi.txt_userid = QStringLiteral("202");
        profilo.campi.txt_password = QStringLiteral("pw202");
        voce->ApplicaProfilo();
        ASSERT_TRUE(attendi([&] { return registrato(); }, 5000));
        EXPECT_TRUE(attendi([&] { return registratoSulPbx(QStringLiteral("202")); }))
            << pbx->cli(QStringLiteral("iax2 show peers")).toStdString();
        EXPECT_EQ(s.InternoLocale, QStringLiteral("202"));
        chiama(QStringLiteral("600"));
        riaggancia();
        voce->ChiudiMotore();
    }
    // Both starts and both new accounts are in the registration log.
    QFile log(voce->fileRegisterLog);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray righe = log.readAll();
    EXPECT_EQ(righe.count("Registro interno 201 Motivo = Ingresso programma"), 2);
    EXPECT_EQ(righe.count("Registro interno 202 Motivo = Ingresso programma"), 2);
}

TEST_P(VocePbx, BlindTransfersThePbxCarriesOutAndOnesItDoesNot) {
    s.UsaActiveX = true;
    voce->IniziaIAX();
    ASSERT_TRUE(attendi([&] { return registrato(); }, 5000));

    // A call in the echo is in no bridge: the PBX has nobody to hand over and keeps the call.
    chiama(QStringLiteral("600"));
    trasferisci(QStringLiteral("601"));
    ASSERT_TRUE(attendi(
        [&] { return mostrato(QStringLiteral("0|Trasferimento a 601 NON effettuato")); }, 8000));
    EXPECT_FALSE(mostrato(QStringLiteral("1|Trasferimento a 601 effettuato")));
    EXPECT_TRUE(b.linee.SonoConnesso(0));
    EXPECT_EQ(s.Linee[1].Stato, 2); // back from waiting for the target
    riaggancia();

    // 202 answers and is handed to the echo: the PBX ends our leg.
    b.finestra.messaggi.clear();
    chiama(QStringLiteral("202"));
    trasferisci(QStringLiteral("600"));
    ASSERT_TRUE(attendi(
        [&] { return mostrato(QStringLiteral("1|Trasferimento a 600 effettuato")); }, 8000));
    EXPECT_TRUE(attendi([&] { return s.Linee[1].Stato == 0; }));
    EXPECT_FALSE(b.finestra.messaggi.join(u'|').contains(QStringLiteral("NON effettuato")));
    EXPECT_TRUE(attendi([&] {
        const QString c = pbx->cli(QStringLiteral("core show channels"));
        return c.contains(QStringLiteral("IAX2/202")) && c.contains(QStringLiteral("Echo"));
    }));
}

INSTANTIATE_TEST_SUITE_P(Serie, VocePbx, ::testing::Values("14", "22"),
                         [](const auto& info) { return std::string("Asterisk") + info.param; });
INSTANTIATE_TEST_SUITE_P(Serie, VocePbxSenzaTelefoni, ::testing::Values("14", "22"),
                         [](const auto& info) { return std::string("Asterisk") + info.param; });

} // namespace
