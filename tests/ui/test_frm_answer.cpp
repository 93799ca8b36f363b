// The call pop-up and the IAX profile form, offscreen.
#include "phone/StatoTelefono.h"
#include "shell/ProtezioneSegreto.h"
#include "support/LineeFinte.h"
#include "support/ManualClock.h"
#include "support/ScriptedVoiceEngine.h"
#include "support/TempProgramFolder.h"
#include "ui/Frm_Answer.h"
#include "ui/Frm_Config_IAX.h"
#include "ui/PopupAnswerQt.h"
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
        [this](const QString& n) { azioni.append("chiama " + n); },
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

TEST_F(Popup, SharedPopUpShowsRemoteTextPlainAndKeepsTheNumberAsText) {
    PopupAnswerQt popup(s, a);
    popup.mostraEntrata("003912345678901234", "<b>Rossi</b>");
    Frm_Answer* f = popup.aperto();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Label1[0]->text(), "Chiamata in entrata da:");
    EXPECT_EQ(f->Label1[1]->text(), "<b>Rossi</b>");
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

// The engine's incoming call raises the call pop-up with the IAX2 control's personality (the
// engine DLL's raises none); its answer or its end closes it. A line freed and a new call
// ringing in the same turn leave the new call's pop-up on screen.
TEST_F(Popup, TheEnginesIncomingCallRaisesThePopUpInTheControlsPersonalityOnly) {
    for (const auto tipo :
         {GestoreStatoChiamata::Motore::Controllo, GestoreStatoChiamata::Motore::Dll}) {
        const bool controllo = tipo == GestoreStatoChiamata::Motore::Controllo;
        SCOPED_TRACE(controllo ? "control" : "DLL");
        s.UsaTelefonoInterno = true;
        BancoLinee b{s};
        PopupAnswerQt popup(s, a);
        ServiziStatoVoce servizi(s, b.linee, nullptr, nullptr, nullptr, &popup);
        ScriptedVoiceEngine motore{s.clock};
        GestoreStatoChiamata gestore{s, b.linee, tipo,
                                     CollegamentiStatoChiamata{&servizi, &b.finestra, nullptr}};
        gestore.segui(motore);

        motore.emitCallState(0, 10, "0612345", "Rossi");
        QCoreApplication::processEvents();
        ASSERT_EQ(popup.aperto() != nullptr, controllo);
        if (controllo) {
            EXPECT_TRUE(popup.aperto()->isVisible());
            EXPECT_EQ(popup.aperto()->Label1[0]->text(), "Chiamata in entrata da:");
            EXPECT_EQ(popup.aperto()->Label1[1]->text(), "Rossi");
            EXPECT_EQ(popup.aperto()->NumeroEntrante, "0612345");
        }
        // The call stops ringing and another one rings, before the event loop turns.
        motore.emitCallState(0, 0);
        motore.emitCallState(1, 10, "0698765", "Unknown");
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(popup.aperto() != nullptr, controllo);
        if (controllo) {
            EXPECT_TRUE(popup.aperto()->isVisible());
            EXPECT_EQ(popup.aperto()->Label1[1]->text(), "0698765");
            EXPECT_EQ(popup.aperto()->posto(), 0);
        }
        // Answered: closed.
        motore.emitCallState(1, 18, "0698765", "Unknown");
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(popup.aperto(), nullptr);
        EXPECT_EQ(posti.aperti(), 0);
        motore.emitCallState(1, 0);
    }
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
