// The call pop-up and the IAX profile form, offscreen.
#include "app/PresentatorePopup.h"
#include "phone/RigaChiamante.h"
#include "phone/StatoTelefono.h"
#include "shell/ProtezioneSegreto.h"
#include "support/LineeFinte.h"
#include "support/ManualClock.h"
#include "support/ScriptedVoiceEngine.h"
#include "support/TempProgramFolder.h"
#include "ui/Frm_Answer.h"
#include "ui/Frm_Config_IAX.h"
#include "voice/GestoreStatoChiamata.h"
#include "voice/ProfiloIax.h"
#include "voice/ServiziStatoVoce.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class Popup : public ::testing::Test {
protected:
    TempProgramFolder cartella;
    StatoTelefono& s = cartella.state();
    QStringList azioni;
    Frm_Answer::Azioni a{
        [this](std::int32_t k) { azioni.append(QStringLiteral("Rispondi %1").arg(k)); },
        [this] { azioni.append("Hangup"); },
        [this] { azioni.append("cmdHangUP_Click"); },
        [this] { azioni.append("MostraAgenda"); },
        [this](const QString& n, std::function<void(bool, const QString&)> esito) {
            azioni.append("chiama " + n);
            esito(true, QString());
        },
        [this](const QString& m) { azioni.append("broadcast " + m); }};
    PostiPopup& posti = s.PostiAnswer;

    void SetUp() override {
        s.InternoPARK = "70";
        s.InternoLocale = "201";
        s.DescrizioneUtente = "Operatore Uno";
    }
    Frm_Answer* nuovo(const QString& tag) {
        auto* f = new Frm_Answer(s, a);
        f->setAttribute(Qt::WA_DeleteOnClose);
        f->tagAccetta = tag;
        f->tagRifiuta = "42";
        f->mostra();
        return f;
    }
};

TEST_F(Popup, PicturesActByMode) {
    struct Caso {
        const char* tag;
        bool softphone;
        int immagine;
        QStringList attese;
    };
    const QList<Caso> casi = {
        {"", true, 0, {"Rispondi 7"}},
        {"", true, 1, {"Hangup"}},
        {"", false, 0, {}},
        {"", false, 1, {"cmdHangUP_Click"}},
        {"70", true, 1, {"Hangup"}},
        {"71", true, 0, {"chiama 71", "broadcast ACKM:42|201|Operatore Uno"}},
        {"71", true, 1, {"broadcast NACK:42|201|Operatore Uno"}},
        // Not a parking slot of the site: nothing is dialled and the offer is not taken.
        {"0699887766", true, 0, {"broadcast NACK:42|201|Operatore Uno"}},
        {"709", true, 0, {"chiama 709", "broadcast ACKM:42|201|Operatore Uno"}},
        {"missedcall", true, 0, {"MostraAgenda"}},
        {"*", true, 0, {}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(std::string(c.tag) + " " + std::to_string(c.immagine));
        azioni.clear();
        s.UsaTelefonoInterno = c.softphone;
        s.ChiamatePerse = 3;
        QPointer<Frm_Answer> f = nuovo(c.tag);
        f->k = 7;
        f->Image1_Click(c.immagine);
        EXPECT_EQ(azioni, c.attese);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(f.isNull());
        if (QString(c.tag) == "missedcall") {
            EXPECT_EQ(s.ChiamatePerse, 0);
        }
    }
    EXPECT_EQ(posti.aperti(), 0);
}

TEST(RigaChiamante, NumberThenAsMuchOfTheNameAsFits) {
    struct Caso {
        const char* numero;
        const char* nome;
        const char* riga;
    };
    const Caso casi[] = {
        {"202", "Rossi", "202 Rossi"},
        {"202", "", "202"},
        {"202", "202", "202"},
        {"202", "<unknown>", "202"},
        {"3331234", "Unknow caller", "3331234"},
        {"", "Rossi", "Rossi"},
        {"12345678901234567890", "Bianchi Mario", "12345678901234567890 Bianc"},
        {"1234567890123456789012345", "Verdi", "1234567890123456789012345"},
        {"12345678901234567890123456", "Verdi", "12345678901234567890123456"},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(RigaChiamante::testo(c.numero, c.nome), c.riga) << c.numero << " " << c.nome;
}

TEST_F(Popup, SharedPopUpShowsRemoteTextPlainAndKeepsTheNumberAsText) {
    PresentatorePopup popup(s, a);
    popup.mostraEntrata("003912345678901234", "<b>Rossi</b>");
    Frm_Answer* f = popup.aperto();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Label1[0]->text(), "Chiamata in entrata da:");
    EXPECT_EQ(f->Label1[1]->text(), "003912345678901234 <b>Ross");
    EXPECT_EQ(f->Label1[1]->textFormat(), Qt::PlainText);
    EXPECT_EQ(f->NumeroEntrante, "003912345678901234");
    // Pressing on a label copies the number.
    QTest::mousePress(f->Label1[1], Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "003912345678901234");
    // A message pop-up opened meanwhile stays when the call pop-up closes.
    Frm_Answer* messaggio = nuovo("*");
    popup.ChiudiFormAnswer();
    EXPECT_TRUE(messaggio->isVisible());
    EXPECT_EQ(posti.aperti(), 1);
    // The next call pop-up starts afresh, in the first free place.
    popup.mostraUscita("0612345");
    ASSERT_NE(popup.aperto(), nullptr);
    EXPECT_EQ(popup.aperto()->Label1[0]->text(), "Chiamata in uscita a:");
    EXPECT_FALSE(popup.aperto()->Image1[0]->isVisible());
    EXPECT_EQ(popup.aperto()->NumeroEntrante, "");
    messaggio->close();
}

// The engine's incoming call raises the call pop-up with the caller's number in both
// personalities; its answer or its end closes it. A line freed and a new call ringing in the
// same turn leave the new call's pop-up on screen.
TEST_F(Popup, TheEnginesIncomingCallRaisesThePopUpWithTheNumberInBothPersonalities) {
    for (const auto tipo :
         {GestoreStatoChiamata::Motore::Controllo, GestoreStatoChiamata::Motore::Dll}) {
        const bool controllo = tipo == GestoreStatoChiamata::Motore::Controllo;
        SCOPED_TRACE(controllo ? "control" : "DLL");
        s.UsaTelefonoInterno = true;
        BancoLinee b{s};
        PresentatorePopup popup(s, a);
        ServiziStatoVoce servizi(s, b.linee, nullptr, nullptr, nullptr, &popup);
        ScriptedVoiceEngine motore{s.clock};
        GestoreStatoChiamata gestore{s, b.linee, tipo,
                                     CollegamentiStatoChiamata{&servizi, &b.finestra, nullptr}};
        gestore.segui(motore);

        motore.emitCallState(0, 10, "0612345", "Rossi");
        QCoreApplication::processEvents();
        ASSERT_NE(popup.aperto(), nullptr);
        EXPECT_TRUE(popup.aperto()->isVisible());
        EXPECT_EQ(popup.aperto()->Label1[0]->text(), "Chiamata in entrata da:");
        EXPECT_EQ(popup.aperto()->Label1[1]->text(), "0612345 Rossi");
        EXPECT_EQ(popup.aperto()->NumeroEntrante, "0612345");
        // The call stops ringing and another one rings, before the event loop turns.
        motore.emitCallState(0, 0);
        motore.emitCallState(1, 10, "0698765", "Unknown");
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_NE(popup.aperto(), nullptr);
        EXPECT_TRUE(popup.aperto()->isVisible());
        EXPECT_EQ(popup.aperto()->Label1[1]->text(), "0698765");
        EXPECT_EQ(popup.aperto()->posto(), 0);
        // A caller with a number and no name: the number.
        motore.emitCallState(1, 0);
        motore.emitCallState(1, 10, "202", "");
        QCoreApplication::processEvents();
        ASSERT_NE(popup.aperto(), nullptr);
        EXPECT_EQ(popup.aperto()->Label1[1]->text(), "202");
        // Answered: closed.
        motore.emitCallState(1, 18, "202", "");
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(popup.aperto(), nullptr);
        EXPECT_EQ(posti.aperti(), 0);
        motore.emitCallState(1, 0);
    }
}

// The desk phone's pop-up follows its call: the call that ends takes its pop-up with it (the
// open count and the place freed), another line's end leaves it, a notice stays until the
// operator closes it, and a call shown over the missed-call notice gets a call's pictures.
TEST_F(Popup, TheDeskPhonesPopUpFollowsItsCall) {
    s.UsaTelefonoInterno = false;
    PresentatorePopup popup(s, a);
    auto giro = [] {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    popup.Mostra(1, "Chiamata in entrata", "202 Rossi", std::nullopt, QStringLiteral("202"));
    ASSERT_NE(popup.aperto(), nullptr);
    EXPECT_TRUE(popup.entrataAperta());
    EXPECT_EQ(posti.aperti(), 1);
    EXPECT_EQ(popup.aperto()->NumeroEntrante, "202");
    EXPECT_TRUE(popup.aperto()->isVisible());
    EXPECT_TRUE(popup.aperto()->windowFlags() & Qt::WindowStaysOnTopHint);
    popup.chiamataFinita(0);
    EXPECT_TRUE(popup.entrataAperta());
    popup.chiamataFinita(1);
    giro();
    EXPECT_EQ(popup.aperto(), nullptr);
    EXPECT_FALSE(popup.entrataAperta());
    EXPECT_EQ(posti.aperti(), 0);

    // Closed by the operator (Esc), it no longer counts as an incoming call's pop-up.
    popup.Mostra(0, "Chiamata in entrata", "203", std::nullopt, QStringLiteral("203"));
    QTest::keyClick(popup.aperto(), Qt::Key_Escape);
    giro();
    EXPECT_FALSE(popup.entrataAperta());
    EXPECT_EQ(posti.aperti(), 0);

    // A notice is nobody's call.
    popup.Mostra(-1, "chiamate perse", "1 (203 )", QStringLiteral("missedcall"), QString());
    popup.chiamataFinita(-1);
    popup.chiamataFinita(0);
    giro();
    ASSERT_NE(popup.aperto(), nullptr);
    EXPECT_EQ(popup.aperto()->modo(), LogicaAnswer::Modo::ChiamatePerse);
    // A call over the notice has a pop-up of its own; the notice stays until closed.
    Frm_Answer* avviso = popup.aperto();
    popup.Mostra(2, "Chiamata in entrata", "204", std::nullopt, QStringLiteral("204"));
    EXPECT_NE(popup.aperto(), avviso);
    EXPECT_EQ(popup.aperto()->modo(), LogicaAnswer::Modo::Chiamata);
    EXPECT_EQ(avviso->modo(), LogicaAnswer::Modo::ChiamatePerse);
    EXPECT_EQ(posti.aperti(), 2);
    azioni.clear();
    QTest::mouseClick(popup.aperto()->Image1[1], Qt::LeftButton);
    EXPECT_EQ(azioni, QStringList{"cmdHangUP_Click"});
    giro();
    EXPECT_EQ(posti.aperti(), 1);
}

// A caller identified by a colleague completes the incoming call's pop-up whose number it is,
// and no other.
TEST_F(Popup, AColleaguesIdentificationCompletesTheRingingCallsPopUp) {
    s.UsaTelefonoInterno = true;
    PresentatorePopup popup(s, a);
    EXPECT_FALSE(popup.aggiornaChiamante(612345678, "[AG1] ACME", 5001));
    popup.mostraUscita("0612345678");
    EXPECT_FALSE(popup.aggiornaChiamante(612345678, "[AG1] ACME", 5001));
    popup.mostraEntrata("0612345678", "");
    EXPECT_FALSE(popup.aggiornaChiamante(612345679, "[AG1] ACME", 5001));
    ASSERT_TRUE(popup.aggiornaChiamante(612345678, "[AG1] ACME", 5001));
    Frm_Answer* f = popup.aperto();
    EXPECT_EQ(f->Label1[1]->text(), "0612345678 [AG1] ACME");
    EXPECT_EQ(f->Label1[2]->text(), "[AG1] ACME");
    EXPECT_EQ(f->k, 5001);
    // The accept picture answers with the caller's key.
    azioni.clear();
    QTest::mouseClick(f->Image1[0], Qt::LeftButton);
    EXPECT_EQ(azioni, QStringList{"Rispondi 5001"});
}

class ConfigIax : public ::testing::Test {
protected:
    TempProgramFolder cartella;
    StatoTelefono& s = cartella.state();
    ProtezioneSegreto prot{cartella.root() + QStringLiteral("/profile.key")};
    ProfiloIax profilo{s, prot};
};

TEST_F(ConfigIax, ServerButtonsAndSitePreset) {
    profilo.campi.txt_userid = "201";
    profilo.campi.txt_hostname = "10.190.0.1";
    Frm_Config_IAX f(s, profilo, nullptr, "10.190.0.157");
    f.cmdSalvaProfilo_Click(3);
    EXPECT_EQ(f.txt_hostname->text(), "10.190.0.155");
    f.cmdSalvaProfilo_Click(4);
    EXPECT_EQ(f.txt_hostname->text(), "10.190.0.157");
    f.txt_hostname->setText("pbx.sede.lan");
    f.cmdSalvaProfilo_Click(3);
    EXPECT_EQ(f.txt_hostname->text(), "pbx.sede.lan");

    for (const QString& risposta : {QString(), QStringLiteral("0"), QStringLiteral("abc")}) {
        f.chiediInterno = [&](const QString& proposta) {
            EXPECT_EQ(proposta, "201");
            return risposta;
        };
        f.txt_hostname->setText("x");
        f.cmdSalvaProfilo_Click(5);
        EXPECT_EQ(f.txt_hostname->text(), "10.190.0.157");
        EXPECT_EQ(f.txt_userid->text(), "201");
        EXPECT_TRUE(QFile::exists(cartella.map("profilo.ini")));
    }
    f.chiediInterno = [](const QString&) { return QStringLiteral("305"); };
    f.cmdSalvaProfilo_Click(5);
    EXPECT_EQ(profilo.campi.txt_userid, "305");
    EXPECT_EQ(profilo.campi.txt_myname, "305");
    EXPECT_EQ(f.txt_password->echoMode(), QLineEdit::Password);
    // The saved file holds the password only in protected form.
    EXPECT_FALSE(cartella.read("profilo.ini").split('\n').at(1).contains("305"));
}

TEST_F(ConfigIax, SaveWritesTheFormAndCancelKeepsTheFile) {
    Frm_Config_IAX f(s, profilo, nullptr, QString());
    EXPECT_FALSE(f.cmdSalvaProfilo[5]->isVisibleTo(&f));
    f.txt_userid->setText("201");
    f.txt_password->setText("segreta");
    f.ComboCodec->setCurrentText("Speex");
    f.TxtPrefisso->setText("0");
    f.cmdSalvaProfilo_Click(2);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    ProfiloIax letto(s, prot);
    ASSERT_TRUE(letto.LeggiProfilo());
    EXPECT_EQ(letto.campi.txt_password, "segreta");
    EXPECT_EQ(letto.campi.ComboCodec, "Speex");
    EXPECT_EQ(s.PrefissoFissi, "0");
    const QByteArray prima = cartella.read("profilo.ini");
    f.txt_userid->setText("999");
    f.cmdSalvaProfilo_Click(0);
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_EQ(cartella.read("profilo.ini"), prima);
}

} // namespace
