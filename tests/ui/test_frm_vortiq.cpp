/*
 * Exercises the debug window of the command link and the operator's confirmation box. A link is
 * built on the temporary state with fake actions, and the window over it shows the link's trace,
 * newest entry first. Entries go in through the link and are read back from the window's text box,
 * so the tests mind when the window catches up: in event turns while shown, at once when shown
 * again. The closing flag and the site settings are read from the shared state.
 */
#include "crmlink/AzioniFinte.h"
#include "crmlink/CollegamentoComandi.h"
#include "shell/SiteSettings.h"
#include "support/Controllo.h"
#include "support/TempProgramFolder.h"
#include "ui/ConfermeOperatoreQt.h"
#include "ui/Frm_Vortiq.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

TEST(Frm_Vortiq, ClosingOnlyHidesAndKeepsTheTrace) {
    TempProgramFolder tmp;
    tmp.state().RigaComando = QStringLiteral("USER:45*PQ71ADO");
    AzioniFinte azioni;
    CollegamentoComandi link(tmp.state(), &azioni, nullptr);
    Frm_Vortiq w(tmp.state(), link);
    w.Form_Load(nullptr);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.windowTitle(),
              QStringLiteral("FrmVortiq - Asterisk - debug cmd$=USER:45*PQ71ADO Port:") +
                  QString::number(tmp.state().PortaComandi));

    link.minimess(QStringLiteral("<b>uno</b>"));
    link.minimess(QStringLiteral("due"));
    w.mnuFrmVortiq_Click();
    EXPECT_TRUE(w.isVisible());
    // close() returns false because the close is refused, yet the window goes: it is hidden
    // instead. The entries are still there when the menu opens it again.
    EXPECT_FALSE(w.close());
    EXPECT_FALSE(w.isVisible());
    w.mnuFrmVortiq_Click();
    // Network texts stay plain text.
    EXPECT_TRUE(controllo<QPlainTextEdit>(w, "Text1")
                    ->toPlainText()
                    .contains(QStringLiteral("<b>uno</b>")));
    // The expected time is fixed, so the clock behind the trace must stand still during the test.
    EXPECT_TRUE(controllo<QPlainTextEdit>(w, "Text1")
                    ->toPlainText()
                    .startsWith(QStringLiteral("09:00:00 due")));

    controllo<QPushButton>(w, "CmdClear")->click();
    EXPECT_TRUE(controllo<QPlainTextEdit>(w, "Text1")->toPlainText().isEmpty());

    // With the closing flag up the same call is accepted, so the window does not hold up the end
    // of the program.
    tmp.state().InChiusura = true;
    EXPECT_TRUE(w.close());
}

// Shown, the window takes each turn's new entries on top and drops what the trace no longer
// keeps; hidden, it lays out nothing and is laid anew from the trace when shown.
TEST(Frm_Vortiq, ShownTraceTakesNewEntriesOnTopAndKeepsTheTraceLength) {
    TempProgramFolder tmp;
    AzioniFinte azioni;
    CollegamentoComandi link(tmp.state(), &azioni, nullptr);
    Frm_Vortiq w(tmp.state(), link);
    auto testo = [&w] {
        // The trace breaks lines with a carriage return that the text box does not keep; taking it
        // out of both makes them comparable.
        return controllo<QPlainTextEdit>(w, "Text1")->toPlainText().remove(u'\r');
    };
    auto traccia = [&link] { return link.traccia().testo().remove(u'\r'); };
    w.show();
    link.minimess(QStringLiteral("uno"));
    link.minimess(QStringLiteral("due"));
    QCoreApplication::processEvents();
    EXPECT_EQ(testo(), traccia());
    EXPECT_TRUE(testo().startsWith(QStringLiteral("09:00:00 due")));

    for (int i = 0; i < 400; ++i) {
        link.minimess(QStringLiteral("voce %1 ").arg(i) + QString(50, QLatin1Char('x')));
        // Events run at entries 0, 7, 14 and so on up to 399, so the window mostly gets seven
        // entries at a time and not one by one.
        if (i % 7 == 0)
            QCoreApplication::processEvents();
    }
    // The window takes what came within its frame at the frame's end.
    EXPECT_TRUE(QTest::qWaitFor([&] { return testo() == traccia(); }));
    EXPECT_TRUE(testo().startsWith(QStringLiteral("09:00:00 voce 399 ")));
    // A QTextDocument counts its final paragraph separator even when it is empty, hence the 1
    // taken off.
    EXPECT_EQ(controllo<QPlainTextEdit>(w, "Text1")->document()->characterCount() - 1,
              link.traccia().lunghezzaSenzaCr());
    // Nothing of what was trimmed is kept for an undo.
    EXPECT_EQ(controllo<QPlainTextEdit>(w, "Text1")->document()->availableUndoSteps(), 0);

    w.hide();
    link.minimess(QStringLiteral("da nascosto"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(testo().contains(QStringLiteral("da nascosto")));
    w.show();
    // No event turn between show and this check: the text must be up to date as soon as show
    // returns.
    EXPECT_EQ(testo(), traccia());
    EXPECT_TRUE(testo().startsWith(QStringLiteral("09:00:00 da nascosto")));
}

TEST(Frm_Vortiq, GateBoxFollowsTheSiteAllowance) {
    TempProgramFolder tmp;
    AzioniFinte azioni;
    {
        // The inner scope ends this link and window before the settings change; the pair below is
        // built with the new settings already in the state.
        CollegamentoComandi link(tmp.state(), &azioni, nullptr);
        Frm_Vortiq w(tmp.state(), link);
        EXPECT_TRUE(controllo<QCheckBox>(w, "chkOnlyLocalhost")->isChecked());
        EXPECT_FALSE(controllo<QCheckBox>(w, "chkOnlyLocalhost")->isEnabled());
        EXPECT_EQ(controllo<QCheckBox>(w, "chkOnlyLocalhost")->text(),
                  QStringLiteral("Rispondi Solo a Localhost"));
    }
    tmp.write(QStringLiteral("site.ini"),
              "[CommandLink]\r\nAllowGateSwitch=1\r\nAllowShutdown=True\r\n");
    tmp.state().sito = SiteSettings::load(tmp.map(QStringLiteral("site.ini")));
    // Both spellings count as true: "True" here and "1" for the gate switch.
    EXPECT_TRUE(tmp.state().sito.commandLinkAllowShutdown);
    CollegamentoComandi link(tmp.state(), &azioni, nullptr);
    Frm_Vortiq w(tmp.state(), link);
    ASSERT_TRUE(controllo<QCheckBox>(w, "chkOnlyLocalhost")->isEnabled());
    // Box and link follow each other both ways: the click changes the link, and the change made at
    // the link ticks the box again.
    controllo<QCheckBox>(w, "chkOnlyLocalhost")->click();
    EXPECT_FALSE(link.chkOnlyLocalhost());
    link.impostaSoloLocalhost(true);
    EXPECT_TRUE(controllo<QCheckBox>(w, "chkOnlyLocalhost")->isChecked());
}

TEST(ConfermeOperatoreQt, PlainTextQuestionAnsweredLater) {
    ConfermeOperatoreQt conferme;
    // -1 stands for not answered yet, 0 for no and 1 for yes. It must still be -1 after the call
    // returns, which shows that the question does not block the caller.
    int risposta = -1;
    conferme.chiediConferma(QStringLiteral("ATTENZIONE - NOTIFICA IMPORTANTE"),
                            QStringLiteral("Vers.disponibile <img src=x>"),
                            [&](bool si) { risposta = si ? 1 : 0; });
    QMessageBox* box = nullptr;
    // chiediConferma hands back no box, so the visible one is looked up among the top-level
    // windows.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
            box = b;
    }
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(risposta, -1);
    box->button(QMessageBox::Yes)->click();
    QApplication::processEvents();
    EXPECT_EQ(risposta, 1);
}

} // namespace
