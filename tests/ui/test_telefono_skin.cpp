#include "phone/DatiLinea.h"
#include "phone/StatoTelefono.h"
#include "phonewindow/SkinPredefinita.h"
#include "support/TempProgramFolder.h"
#include "ui/Frm_Solo_Telefono.h"
#include "ui/TastoSkin.h"
#include "ui/TelefonoSkin.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// The default skin in a window, with a phone whose keypad records what reaches it.
struct TelefonoProva {
    TempProgramFolder tmp;
    Frm_Solo_Telefono w{tmp.state()};
    QStringList cifre;
    QList<std::int32_t> clic;
    QStringList eventi;
    QList<QUrl> indirizzi;
    std::unique_ptr<TelefonoSkin> t;

    TelefonoProva() {
        EXPECT_TRUE(SkinPredefinita::installa(tmp.paths().programFolder()));
        bool aggiorna = false;
        w.CaricaSkin(tmp.paths().programFolder() + QStringLiteral("/skins/Orvalis"), aggiorna);
        AzioniTelefonoSkin a;
        a.imgTasti_Click = [this](std::int32_t k) { clic << k; };
        a.GestTastoPremuto = [this](const QString& c) {
            cifre << c;
            t->setDispNum(t->dispNum() + c);
        };
        a.ChiamataManuale = [this] { eventi << QStringLiteral("manuale"); };
        a.Hangup = [this] { eventi << QStringLiteral("hangup"); };
        a.ChiSono = [this] { eventi << QStringLiteral("chisono"); };
        a.CercaOperatore = [this](const QString& chi) {
            eventi << QStringLiteral("cerca ") + chi;
            return QStringLiteral("215");
        };
        a.AiutoComandi = [this](const QStringList& righe) {
            eventi << QStringLiteral("aiuto %1").arg(righe.size());
        };
        a.hostIax = [] { return QStringLiteral("pbx.sede"); };
        a.apriIndirizzo = [this](const QUrl& u) {
            indirizzi << u;
            return true;
        };
        t = std::make_unique<TelefonoSkin>(w, tmp.state(), ParoleDisplay{}, a);
    }
    StatoTelefono& s() { return tmp.state(); }
    void scrivi(const char* testo) { QTest::keyClicks(&w, QString::fromUtf8(testo)); }
};

TEST(TelefonoSkin, TypedDigitsGoToTheKeypadAndEnterToTheCallKey) {
    TelefonoProva p;
    p.scrivi("215");
    EXPECT_EQ(p.cifre, (QStringList{"2", "1", "5"}));
    EXPECT_EQ(p.eventi.count(QStringLiteral("manuale")), 3);
    EXPECT_EQ(p.t->dispNum(), QStringLiteral("215"));

    // No current line: Enter does nothing; on a line it is the call key.
    QTest::keyClick(&p.w, Qt::Key_Return);
    EXPECT_TRUE(p.clic.isEmpty());
    p.s().LineaCorrente = 1;
    QTest::keyClick(&p.w, Qt::Key_Return);
    EXPECT_EQ(p.clic, QList<std::int32_t>{13});

    // Waiting for the transfer target: Enter completes the transfer.
    p.s().Linee[1].Stato = StatoLineaSoftphone::AttesaTrasferimento;
    QTest::keyClick(&p.w, Qt::Key_Enter);
    EXPECT_EQ(p.clic.last(), p.w.skin().cTastoXFER);

    // The Enter that sent a panel message does not dial.
    p.t->SaltaInvio = true;
    const auto prima = p.clic.size();
    QTest::keyClick(&p.w, Qt::Key_Return);
    EXPECT_EQ(p.clic.size(), prima);
    EXPECT_FALSE(p.t->SaltaInvio);

    QTest::keyClick(&p.w, Qt::Key_Backspace);
    EXPECT_EQ(p.t->dispNum(), QStringLiteral("21"));
}

TEST(TelefonoSkin, LettersSpellWordsAndSearches) {
    TelefonoProva p;
    p.scrivi("whoi");
    EXPECT_EQ(p.eventi, QStringList{"chisono"});
    EXPECT_EQ(p.t->dispNum(), QStringLiteral("whoi")); // the word stays
    QTest::keyClick(&p.w, Qt::Key_Escape);
    EXPECT_TRUE(p.t->dispNum().isEmpty());

    p.scrivi("vitatosmo");
    EXPECT_EQ(p.eventi.last(), QStringLiteral("aiuto 9"));
    EXPECT_EQ(p.w.testoEtichetta(0), QStringLiteral("GUARDA IN Frm_Vortiq"));
    // The help code never reaches the phone's trace.
    EXPECT_FALSE(p.t->ListDebug().join(QString()).contains(QStringLiteral("vitatosmo")));
    QTest::keyClick(&p.w, Qt::Key_Escape);

    p.scrivi("rossi");
    QTest::keyClick(&p.w, Qt::Key_Return);
    EXPECT_EQ(p.eventi.last(), QStringLiteral("cerca rossi"));
    EXPECT_EQ(p.t->dispNum(), QStringLiteral("215"));
    EXPECT_EQ(p.w.testoEtichetta(0), QStringLiteral("215"));
}

TEST(TelefonoSkin, HandTypedExternalNumberRefusedWhereNotAllowed) {
    TelefonoProva p;
    p.s().ChiamataManualeNonPermessa = true;
    p.scrivi("1234");
    EXPECT_EQ(p.t->dispNum(), QStringLiteral("1234"));
    p.scrivi("5");
    EXPECT_EQ(p.t->dispNum(), QStringLiteral("non possibile"));
    p.s().ChiamoDaPq = true;
    p.t->setDispNum(QStringLiteral("0612345678"));
    EXPECT_EQ(p.t->dispNum(), QStringLiteral("0612345678"));
}

TEST(TelefonoSkin, EscClosesOneThingAtATime) {
    TelefonoProva p;
    p.s().LineaCorrente = 1;
    p.s().Linee[1].Stato = StatoLineaSoftphone::Uscente;
    p.t->setDispNum(QStringLiteral("215"));
    p.t->VisualizzaPicAvvisaInternoPerPark();
    p.t->InvertiListDebug();

    // While the panel is open, typed characters are the panel's.
    p.scrivi("7");
    EXPECT_TRUE(p.cifre.isEmpty());

    QTest::keyClick(&p.w, Qt::Key_Escape);
    EXPECT_FALSE(p.t->ListDebugVisibile());
    EXPECT_TRUE(p.t->PannelloParkVisibile());
    QTest::keyClick(&p.w, Qt::Key_Escape);
    EXPECT_FALSE(p.t->PannelloParkVisibile());
    EXPECT_FALSE(p.eventi.contains(QStringLiteral("hangup")));
    EXPECT_EQ(p.t->dispNum(), QStringLiteral("215"));
    QTest::keyClick(&p.w, Qt::Key_Escape);
    EXPECT_EQ(p.eventi, QStringList{"hangup"});
}

// The park panel is a window of its own: the phone opens it in the layout asked, and what the
// phone believes follows the window, also when the operator closes it there.
TEST(TelefonoSkin, ParkPanelFollowsItsWindow) {
    TelefonoProva p;
    QWidget pannello;
    QStringList aperture;
    p.t->azioni().PannelloPark = [&](bool avviso) {
        aperture << (avviso ? QStringLiteral("avviso") : QStringLiteral("casella"));
        pannello.show();
    };
    p.t->azioni().pannelloParkVisibile = [&] { return pannello.isVisible(); };
    p.t->azioni().nascondiPannelloPark = [&] { pannello.hide(); };

    p.t->VisualizzaScegliCasellaPark();
    EXPECT_TRUE(p.t->PannelloParkVisibile());
    pannello.close();
    EXPECT_FALSE(p.t->PannelloParkVisibile());
    p.t->VisualizzaPicAvvisaInternoPerPark();
    EXPECT_EQ(aperture, (QStringList{"casella", "avviso"}));
    // Esc closes the panel first, and the call is left alone.
    QTest::keyClick(&p.w, Qt::Key_Escape);
    EXPECT_FALSE(pannello.isVisible());
    EXPECT_FALSE(p.eventi.contains(QStringLiteral("hangup")));
}

TEST(TelefonoSkin, LabelsTraceAndVoicemail) {
    TelefonoProva p;
    const std::int32_t n = p.w.skin().NumLabelAggiuntive;
    ASSERT_GT(n, 1);
    p.t->MessPhone(QStringLiteral("Pronto"), 0);
    p.t->MessPhone(QStringLiteral("riga"), -1);
    p.t->MessPhone(QStringLiteral("nessuna"), n + 5);
    EXPECT_EQ(p.w.testoEtichetta(0), QStringLiteral("Pronto"));
    EXPECT_EQ(p.w.testoControllo(QStringLiteral("dispMex")), QStringLiteral("riga"));

    p.t->SalvaLabel();
    p.t->MessPhone(QStringLiteral("temporaneo"), 0);
    p.t->RipristinaLabel();
    EXPECT_EQ(p.w.testoEtichetta(0), QStringLiteral("Pronto"));

    for (int i = 0; i < 1000; ++i)
        p.t->Mess(QStringLiteral("riga %1").arg(i));
    EXPECT_EQ(p.t->ListDebug().size(), 1000);
    p.t->Mess(QStringLiteral("oltre"));
    EXPECT_TRUE(p.t->ListDebug().isEmpty());
    p.t->Mess(QStringLiteral("dopo"));
    ASSERT_EQ(p.t->ListDebug().size(), 1);
    EXPECT_TRUE(p.t->ListDebug().first().endsWith(QStringLiteral(" dopo")));

    QTest::keyClick(&p.w, Qt::Key_F8);
    EXPECT_EQ(p.indirizzi, QList<QUrl>{QUrl(QStringLiteral("http://pbx.sede/recordings"))});
    p.t->azioni().hostIax = [] { return QStringLiteral("x/../y z"); };
    QTest::keyClick(&p.w, Qt::Key_F8);
    EXPECT_EQ(p.indirizzi.size(), 1);
}

TEST(TelefonoSkin, ReadyScreenWithEngineState) {
    TelefonoProva p;
    p.s().UtenteAttuale = QStringLiteral("mrossi");
    p.t->azioni().statoPronto = [] {
        StatoPronto s;
        s.motore = StatoPronto::Motore::Dll;
        s.DllRegistrato = true;
        s.UserName = QStringLiteral("215");
        s.UtenteAttuale = QStringLiteral("mrossi");
        return s;
    };
    p.t->azioni().residuo = [] { return QStringLiteral("100,00"); };
    p.t->setDispNum(QStringLiteral("999"));
    p.t->AvvisaPronto();
    EXPECT_EQ(p.w.testoEtichetta(0), QStringLiteral("Pronto [mrossi] "));
    // The budget line is the last but one label; on a skin with three labels it is label 1.
    if (p.w.skin().NumLabelAggiuntive > 2)
        EXPECT_EQ(p.w.testoEtichetta(1), QStringLiteral("Il tuo Interno è 215"));
    EXPECT_TRUE(p.t->dispNum().isEmpty());
    EXPECT_EQ(p.w.testoEtichetta(p.w.skin().NumLabelAggiuntive - 1),
              QStringLiteral("Residuo 100,00"));
}

} // namespace

TEST(TelefonoSkin, MissedCallKeyShowsWhileCallsWereMissed) {
    TelefonoProva p;
    const std::int32_t k = p.w.skin().cTastoMissedCall;
    if (k == 0)
        GTEST_SKIP() << "the default skin has no missed-call key";
    p.w.show();
    for (const auto& [perse, visibile] : {std::pair{0, false}, {3, true}, {0, false}}) {
        p.s().ChiamatePerse = perse;
        p.t->CheckMissedCall();
        EXPECT_EQ(p.w.tasto(k)->isVisible(), visibile) << perse;
    }
}
