// The assembled program in manager mode on a scripted PBX: every kind of call pop-up the desk
// phone gets (incoming with the caller, connected, missed calls, outgoing, congestion, no
// answer) on the real pop-up window, and the main window's mini view keeping the call-state
// trace lines out. Under an X display (BREVOXTEL_POPUP names a folder) each pop-up is saved as
// a screenshot.
#include "app/ProgrammaTelefono.h"
#include "phone/StatoTelefono.h"
#include "support/ScriptedAmiServer.h"
#include "ui/Frm_Answer.h"
#include "ui/Frm_Main_Asterisk.h"
#include "ui/ListaTraccia.h"

#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

bool attendi(const std::function<bool()>& fatto, int ms = 5000) {
    return ProgrammaTelefono::attendi(fatto, ms);
}

QByteArray evento(std::initializer_list<QByteArray> righe) {
    return ProgrammaTelefono::eventoAmi(righe);
}

class PopupProgramma : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pbx.avvia());
        ProgrammaTelefono::Opzioni o;
        o.softphone = false;
        o.brevox = "127.0.0.1\r\n " + QByteArray::number(pbx.porta()) +
                   " \r\nbrevox\r\nsegreto\r\nIAX2/201\r\n201\r\ninternal\r\n\r\n 0 \r\n 0 \r\n"
                   "False\r\nFalse\r\n\r\n";
        o.asterisk = "ConnettiMonitorAsterisk=1\r\n";
        p = std::make_unique<ProgrammaTelefono>(o);
        ASSERT_TRUE(p->avvia()) << p->errore.toStdString();
        ASSERT_TRUE(attendi([&] { return pbx.clientConnesso() && !pbx.azioni.isEmpty(); }));
        ProgrammaTelefono::pompa(200);
    }

    // An incoming call from `numero` (`nome`) ringing the desk phone on channel IAX2/201-<n>.
    void squilla(const QByteArray& n, const QByteArray& numero, const QByteArray& nome) {
        pbx.invia(
            evento({"Event: Newchannel", "Privilege: call,all", "Channel: IAX2/201-" + n,
                    "State: Down", "CallerIDNum: <unknown>", "CallerIDName: <unknown>",
                    "Uniqueid: u" + n}) +
            evento({"Event: Dial", "Privilege: call,all", "Source: Local/201@internal-" + n + ",2",
                    "Destination: IAX2/201-" + n, "CallerID: " + numero, "CallerIDName: " + nome,
                    "SrcUniqueID: s" + n, "DestUniqueID: u" + n}));
    }
    void collega(const QByteArray& n) {
        pbx.invia(evento({"Event: Link", "Privilege: call,all",
                          "Channel1: Local/201@internal-" + n + ",2", "Channel2: IAX2/201-" + n,
                          "Uniqueid1: s" + n, "Uniqueid2: u" + n}));
    }
    void chiudi(const QByteArray& n) {
        pbx.invia(evento({"Event: Hangup", "Privilege: call,all", "Channel: IAX2/201-" + n,
                          "Uniqueid: u" + n, "Cause: 16", "Cause-txt: Normal Clearing"}));
    }

    Frm_Answer* popup() {
        Frm_Answer* f = p->programma().popup().aperto();
        return f && f->isVisible() ? f : nullptr;
    }
    bool mostra(const QString& titolo, const QString& testo) {
        Frm_Answer* f = popup();
        return f && f->Label1[0]->text() == titolo && f->Label1[1]->text() == testo;
    }
    std::string visto() {
        Frm_Answer* f = popup();
        return f ? (f->Label1[0]->text() + " | " + f->Label1[1]->text()).toStdString()
                 : std::string("(no pop-up)");
    }
    // The screen with the pop-up, when screenshots are asked for.
    void foto(const char* nome) {
        const QString cartella = qEnvironmentVariable("BREVOXTEL_POPUP");
        if (cartella.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        QDir().mkpath(cartella);
        ProgrammaTelefono::pompa(300);
        QScreen* schermo = QGuiApplication::primaryScreen();
        const QRect r = schermo->geometry();
        EXPECT_TRUE(schermo->grabWindow(0, r.x(), r.y(), r.width(), r.height())
                        .save(cartella + QLatin1Char('/') + QLatin1String(nome)))
            << nome;
    }

    ScriptedAmiServer pbx;
    std::unique_ptr<ProgrammaTelefono> p;
};

TEST_F(PopupProgramma, EveryCallOfTheDeskPhoneShowsItsPopUp) {
    // Incoming, with the caller's number and name, in the lower right corner, on top.
    squilla("1", "202", "Rossi");
    ASSERT_TRUE(attendi([&] { return mostra("Chiamata in entrata", "202 Rossi"); })) << visto();
    const QRect area = popup()->screen()->availableGeometry();
    // (The first place stands a window width and 0.5 % from the right edge.)
    EXPECT_NEAR(popup()->geometry().right(), area.right(), 1 + popup()->width() / 200);
    EXPECT_TRUE(area.contains(popup()->geometry()));
    foto("entrata.png");
    // Connected.
    collega("1");
    ASSERT_TRUE(attendi([&] { return mostra("Comunicazione in corso", "202 Rossi"); })) << visto();
    foto("connessa.png");
    chiudi("1");
    ASSERT_TRUE(attendi([&] { return popup() == nullptr; })) << visto();

    // A caller without a name, who hangs up before the answer: the number, then the missed
    // calls' notice.
    squilla("2", "0612345678", "");
    ASSERT_TRUE(attendi([&] { return mostra("Chiamata in entrata", "0612345678"); })) << visto();
    EXPECT_EQ(popup()->NumeroEntrante, QStringLiteral("0612345678"));
    chiudi("2");
    ASSERT_TRUE(attendi([&] { return mostra("chiamate perse", "1 (0612345678)"); })) << visto();
    EXPECT_EQ(popup()->tagAccetta, QStringLiteral("missedcall"));
    foto("chiamate-perse.png");
    QTest::mouseClick(popup()->Image1[1], Qt::LeftButton);
    ASSERT_TRUE(attendi([&] { return popup() == nullptr; }));
    EXPECT_EQ(p->stato().ChiamatePerse, 0);

    // Outgoing, asked for by PQ71: the desk phone rings out.
    pbx.risposte.remove("originate");
    p->daPq71("DIAL:202\r\n");
    QByteArray originate;
    ASSERT_TRUE(attendi([&] {
        for (const QByteArray& a : pbx.azioni)
            if (a.contains("Action: Originate"))
                originate = a;
        return !originate.isEmpty();
    }));
    const QByteArray actionId = QRegularExpression(QStringLiteral("ActionID: (\\S+)"))
                                    .match(QString::fromLatin1(originate))
                                    .captured(1)
                                    .toLatin1();
    pbx.invia(
        evento({"Response: Success", "ActionID: " + actionId,
                "Message: Originate successfully queued", "Uniqueid: u3"}) +
        evento({"Event: Newchannel", "Privilege: call,all", "Channel: IAX2/201-3", "State: Down",
                "CallerIDNum: 201", "CallerIDName: <unknown>", "Uniqueid: u3"}) +
        evento({"Event: Newstate", "Privilege: call,all", "Channel: IAX2/201-3", "State: Ringing",
                "CallerID: 201", "CallerIDName: <unknown>", "Uniqueid: u3"}));
    ASSERT_TRUE(attendi([&] { return mostra("Chiamata in uscita (Ringing)", "202"); })) << visto();
    foto("uscita.png");
    // The PBX cannot place it: congestion, then the no-answer message, each a notice.
    pbx.invia(evento({"Event: Newexten", "Privilege: call,all", "Channel: IAX2/201-3",
                      "Context: internal", "Extension: 202", "Priority: 2",
                      "Application: Congestion", "AppData: ", "Uniqueid: u3"}));
    ASSERT_TRUE(attendi([&] { return mostra("202", "Congestion"); })) << visto();
    foto("congestion.png");
    pbx.invia(evento({"Event: Newexten", "Privilege: call,all", "Channel: IAX2/201-3",
                      "Context: internal", "Extension: 202", "Priority: 3", "Application: Playback",
                      "AppData: noanswer", "Uniqueid: u3"}));
    ASSERT_TRUE(attendi([&] { return mostra("202", "nessuna risposta"); })) << visto();
    foto("nessuna-risposta.png");
    // A notice outlives the call; the operator closes it.
    chiudi("3");
    ProgrammaTelefono::pompa(200);
    ASSERT_NE(popup(), nullptr);
    EXPECT_EQ(popup()->Label1[1]->text(), QStringLiteral("nessuna risposta"));
    QTest::keyClick(popup(), Qt::Key_Escape);
    EXPECT_TRUE(attendi([&] { return popup() == nullptr; }));
    EXPECT_EQ(p->stato().PostiAnswer.aperti(), 0);
}

// A caller whose name is the PBX's "unknown" mark (either case) reads as the number alone on
// every pop-up of the call: ringing, connected, and the missed calls' notice.
TEST_F(PopupProgramma, ACallerNamedUnknownReadsAsTheNumberAlone) {
    squilla("1", "203", "<Unknown>");
    ASSERT_TRUE(attendi([&] { return mostra("Chiamata in entrata", "203"); })) << visto();
    collega("1");
    ASSERT_TRUE(attendi([&] { return mostra("Comunicazione in corso", "203"); })) << visto();
    chiudi("1");
    ASSERT_TRUE(attendi([&] { return popup() == nullptr; })) << visto();

    squilla("2", "204", "<unknown>");
    ASSERT_TRUE(attendi([&] { return mostra("Chiamata in entrata", "204"); })) << visto();
    chiudi("2");
    ASSERT_TRUE(attendi([&] { return mostra("chiamate perse", "1 (204)"); })) << visto();
}

// A missed-call notice the operator has not closed stays open while the next call rings and
// ends: the call has a pop-up of its own, and the notice counts the second missed call.
TEST_F(PopupProgramma, AMissedCallsNoticeStaysWhileTheNextCallHasItsOwnPopUp) {
    squilla("1", "0612345678", "");
    ASSERT_TRUE(attendi([&] { return mostra("Chiamata in entrata", "0612345678"); })) << visto();
    chiudi("1");
    ASSERT_TRUE(attendi([&] { return mostra("chiamate perse", "1 (0612345678)"); })) << visto();
    Frm_Answer* avviso = popup();
    const QString ora = avviso->lblTime->text();

    squilla("2", "202", "Rossi");
    ASSERT_TRUE(attendi([&] { return mostra("Chiamata in entrata", "202 Rossi"); })) << visto();
    EXPECT_NE(popup(), avviso);
    ASSERT_TRUE(avviso->isVisible());
    EXPECT_EQ(avviso->Label1[0]->text(), QStringLiteral("chiamate perse"));
    EXPECT_EQ(avviso->Label1[1]->text(), QStringLiteral("1 (0612345678)"));
    EXPECT_EQ(avviso->lblTime->text(), ora);
    EXPECT_EQ(avviso->tagAccetta, QStringLiteral("missedcall"));
    // Both on the screen, side by side.
    EXPECT_FALSE(avviso->geometry().intersects(popup()->geometry()));
    EXPECT_EQ(p->stato().PostiAnswer.aperti(), 2);

    // The second call is missed too: its pop-up goes, the notice counts two.
    chiudi("2");
    ASSERT_TRUE(attendi([&] { return mostra("chiamate perse", "2 (202 Rossi)"); })) << visto();
    EXPECT_EQ(popup(), avviso);
    EXPECT_EQ(p->stato().PostiAnswer.aperti(), 1);
    QTest::keyClick(avviso, Qt::Key_Escape);
    EXPECT_TRUE(attendi([&] { return p->stato().PostiAnswer.aperti() == 0; }));
}

// The main window's mini view: the call-state actions' trace lines are not written while it is
// on, and are again once the operator turns it off.
TEST_F(PopupProgramma, TheMiniViewKeepsTheCallTraceLinesOut) {
    Frm_Main_Asterisk& main = p->programma().finestra();
    main.show();
    auto* mini = main.findChild<QCheckBox*>(QStringLiteral("chkMini"));
    auto* eventi = main.findChild<ListaTraccia*>(QStringLiteral("List2"));
    ASSERT_NE(mini, nullptr);
    ASSERT_NE(eventi, nullptr);
    auto righe = [&](const QString& inizio) {
        int n = 0;
        for (int i = 0; i < eventi->count(); ++i)
            if (eventi->riga(i).contains(inizio))
                ++n;
        return n;
    };
    const QString traccia = QStringLiteral(" Log InizioINBOUND  [");
    for (const bool acceso : {true, false}) {
        SCOPED_TRACE(acceso ? "mini view" : "full view");
        mini->setVisible(true);
        if (mini->isChecked() != acceso)
            QTest::mouseClick(mini, Qt::LeftButton, {}, QPoint(4, mini->height() / 2));
        ASSERT_EQ(mini->isChecked(), acceso);
        const int prima = righe(traccia);
        const QByteArray n = acceso ? "4" : "5";
        squilla(n, "20" + n, "Prova");
        ASSERT_TRUE(attendi([&] { return mostra("Chiamata in entrata", "20" + n + " Prova"); }))
            << visto();
        EXPECT_EQ(righe(traccia) - prima, acceso ? 0 : 1);
        chiudi(n);
        ASSERT_TRUE(attendi([&] {
            return popup() && popup()->Label1[0]->text() == "chiamate perse";
        })) << visto();
        QTest::keyClick(popup(), Qt::Key_Escape);
        ASSERT_TRUE(attendi([&] { return popup() == nullptr; }));
    }
}

} // namespace
