/*
 * Tests the queue window with simulated clicks and keys, together with the list and the recordings
 * browser that feed it. A test builds its own Banco, usually has the browser read a folder with
 * LeggiDirMonitor, and lets the event loop run so that the window catches up with the list before
 * its widgets are read. Playing goes no further than a list of paths, while renaming acts on real
 * files in a temporary folder. Closed dialogs are deleted through posted events, so a test that
 * needs one gone delivers those events itself.
 */
#include "crmlink/AzioniFinte.h"
#include "shell/DialoghiUtente.h"
#include "support/Controllo.h"
#include "support/ManualClock.h"
#include "support/TempProgramFolder.h"
#include "tools/BrowserRegistrazioni.h"
#include "tools/ListaCoda.h"
#include "ui/Frm_Coda.h"
#include "ui/Frm_Nomefile.h"

#include "ui/RitmoDisegno.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Keeps the text of a message and returns at once, so no test stops at a modal box. An input
// request gets nullopt, that is, no answer.
class DialoghiMuti : public DialoghiUtente {
public:
    QStringList avvisi;
    void msgBox(const QString& t, const QString&) override { avvisi << t; }
    void avviso(const QString& t, const QString&) override { avvisi << t; }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
};

// The trailing 3001 has to equal the InternoLocale set in Banco: the browser filters by
// auto-*-3001, so another number here would leave the list empty.
const QString kRec = QStringLiteral("auto-20260302-085500-3001.wav");

// The list window with its recordings browser; the player is the test's, the file-name
// dialog the window's own.
struct Banco {
    // Declaration order matters: reg refers to members above it, and w to lista and reg, so each
    // is built after what it uses and destroyed before it.
    TempProgramFolder tmp;
    ListaCoda lista;
    DialoghiMuti dlg;
    ConfermeFinte conferme;
    QStringList suonati;
    BrowserRegistrazioni reg{
        tmp.state(), lista,
        BrowserRegistrazioni::Collegamenti{&dlg,
                                           &conferme,
                                           {},
                                           [this](const QString& p) {
                                               suonati << p;
                                               return true;
                                           },
                                           [] { return QStringLiteral("Bianchi"); }}};
    Frm_Coda w{lista, &reg};

    Banco() {
        // This body runs when browser and window already exist, so the ini path, the extension and
        // the recording count only because LeggiDirMonitor looks them up when it is called.
        tmp.state().PathIni =
            tmp.write(QStringLiteral("Asterisk.ini"), "[Asterisk]\r\nDirMonitor=\\\\pbx\\rec\r\n");
        tmp.state().InternoLocale = QStringLiteral("3001");
        tmp.write(QStringLiteral("\\\\pbx\\rec\\") + kRec, QByteArray(48000, 'r'));
    }
    // The local folder behind the network path: what is written under \\pbx\rec through tmp is
    // found here on disk.
    QString cartella() const { return tmp.map(QStringLiteral("\\\\pbx\\rec")); }
    // The index ends the object name, so tasto(2) is Command1_2. Button 0 plays, 1 renames and 2
    // closes.
    QPushButton* tasto(int i) const {
        return controllo<QPushButton>(w, QStringLiteral("Command1_%1").arg(i).toLatin1());
    }
    QListWidget* lista_() const { return controllo<QListWidget>(w, "LstCoda"); }
};

Frm_Nomefile* dialogoAperto() {
    // Visibility is tested because a closed dialog stays among the top-level widgets until its
    // posted deletion is handled.
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<Frm_Nomefile*>(t); d && d->isVisible())
            return d;
    return nullptr;
}

TEST(Frm_Coda, ButtonsFollowTheView) {
    Banco b;
    // The queue view: only "chiudi" works, and Esc does nothing.
    b.lista.setTitolo(QStringLiteral("Coda 1 10:00:00"));
    b.lista.mostra();
    QCoreApplication::processEvents();
    EXPECT_FALSE(b.tasto(0)->isEnabled());
    EXPECT_FALSE(b.tasto(1)->isEnabled());
    EXPECT_TRUE(b.tasto(2)->isEnabled());
    QTest::keyClick(b.lista_(), Qt::Key_Escape);
    EXPECT_TRUE(b.w.isVisible());
    b.tasto(2)->click();
    EXPECT_FALSE(b.w.isVisible());

    // The own recordings: every button; the copies: no rename.
    b.reg.LeggiDirMonitor(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(b.w.isVisible());
    EXPECT_TRUE(b.tasto(0)->isEnabled());
    EXPECT_TRUE(b.tasto(1)->isEnabled());
    EXPECT_EQ(controllo<QLabel>(b.w, "lblTime")->text(), QStringLiteral("Ultime Registrazioni"));
    // The tooltip tells which folder and filter are in use; the filter ends with the local
    // extension, 3001.
    EXPECT_EQ(controllo<QLabel>(b.w, "lblTime")->toolTip(),
              b.cartella() + QStringLiteral(" f=auto-*-3001"));
    // The ini is replaced while the browser is in use: the next reading must pick up the added key
    // without a new browser being built.
    b.tmp.write(QStringLiteral("Asterisk.ini"), "[Asterisk]\r\nDirMonitor=\\\\pbx\\rec\r\n"
                                                "PathCopiaFileMonitor=\\\\pbx\\copie\r\n");
    b.reg.LeggiDirMonitor(true);
    EXPECT_TRUE(b.tasto(0)->isEnabled());
    EXPECT_FALSE(b.tasto(1)->isEnabled());
    // Esc closes the recordings list and leaves its mode.
    QTest::keyClick(b.lista_(), Qt::Key_Escape);
    EXPECT_FALSE(b.w.isVisible());
    EXPECT_FALSE(b.lista.FunzioneMonitor());
    EXPECT_FALSE(b.tasto(0)->isEnabled());

    // Closed by its frame, the window leaves the recordings mode too.
    b.reg.LeggiDirMonitor(false);
    // close() goes through the close event and not through the Esc key or the button, so the mode
    // and the visible flag have to be reset on this path as well.
    EXPECT_TRUE(b.w.close());
    EXPECT_FALSE(b.lista.FunzioneMonitor());
    EXPECT_FALSE(b.lista.visibile());
}

TEST(Frm_Coda, OneNameIsSelectedByTheButtonsAndPlayedOnARightPress) {
    Banco b;
    b.reg.LeggiDirMonitor(false);
    QCoreApplication::processEvents();
    ASSERT_EQ(b.lista_()->count(), 1);
    // No row has been chosen yet; a single entry is enough for the play button to act on it.
    b.tasto(0)->click();
    // The player receives the path with links resolved, so the expected one is built from
    // canonicalPath, not from the plain folder name.
    const QString vero = QDir(b.cartella()).canonicalPath() + QLatin1Char('/') + kRec;
    EXPECT_EQ(b.suonati, QStringList{vero});
    b.suonati.clear();
    QListWidget* l = b.lista_();
    l->setCurrentRow(0);
    // Item rectangles are in viewport coordinates, so the event goes to the viewport and not to
    // the list widget itself.
    QTest::mouseClick(l->viewport(), Qt::RightButton, {}, l->visualItemRect(l->item(0)).center());
    EXPECT_EQ(b.suonati, QStringList{vero});

    // With more names the operator's choice plays, and stays chosen while the list is
    // written again with the same names.
    b.tmp.write(QStringLiteral("\\\\pbx\\rec\\auto-20260302-090000-3001.wav"), "RIFF");
    b.reg.LeggiDirMonitor(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return l->count() == 2; }));
    // Names come in ascending order: row 0 is the 085500 recording, row 1 the 090000 one just
    // written.
    l->setCurrentRow(1);
    // Changes the list and brings back the same two names with no return to the event loop in
    // between; the chosen row has to survive this round trip.
    b.lista.aggiungi(QStringLiteral("x"));
    b.lista.svuota();
    b.reg.LeggiDirMonitor(false);
    // The list is written again by the end of the window's next frame.
    QTest::qWait(2 * RitmoDisegno::kIntervalloMs);
    b.suonati.clear();
    b.tasto(0)->click();
    EXPECT_EQ(b.suonati, QStringList{QDir(b.cartella()).canonicalPath() +
                                     QStringLiteral("/auto-20260302-090000-3001.wav")});
}

// The double click proposes a name in the dialog; Enter confirms it and the recording takes it.
TEST(Frm_Coda, DoubleClickRenamesThroughTheFileNameDialog) {
    Banco b;
    b.reg.LeggiDirMonitor(false);
    QCoreApplication::processEvents();
    QListWidget* l = b.lista_();
    const QPoint p = l->visualItemRect(l->item(0)).center();
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, p);
    Frm_Nomefile* d = dialogoAperto();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(controllo<QLabel>(*d, "Label1")->text(),
              QStringLiteral("Nome file della registrazione"));
    auto* txt = controllo<QLineEdit>(*d, "Txt_File");
    // The first part is what the last callback in Banco returns. The time is 090000 and not the
    // 085500 carried by the file, so the proposal is not copied from the old name.
    EXPECT_EQ(txt->text(), QStringLiteral("Bianchi_3_20260302_090000"));
    EXPECT_EQ(txt->cursorPosition(), txt->text().size());
    // A second double click while the dialog is open opens no second one.
    QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, p);
    int aperti = 0;
    for (QWidget* t : QApplication::topLevelWidgets())
        aperti += qobject_cast<Frm_Nomefile*>(t) && t->isVisible() ? 1 : 0;
    EXPECT_EQ(aperti, 1);

    QTest::keyClick(txt, Qt::Key_Return);
    // The typed text has no extension; the renamed file keeps .wav.
    EXPECT_EQ(QDir(b.cartella()).entryList(QDir::Files),
              QStringList{"Bianchi_3_20260302_090000.wav"});
    EXPECT_FALSE(b.w.isVisible());
    // The deletion of a closed dialog stays queued until an event loop handles it, so it is
    // carried out here by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dialogoAperto(), nullptr);
}

TEST(Frm_Coda, FileNameDialogDateOnlyAndClosing) {
    Banco b;
    // With the clock fixed at 17:04:09 on 2 March 2026, the date-only name further down must be
    // 20260302_170409.
    b.tmp.clock().set(QDateTime(QDate(2026, 3, 2), QTime(17, 4, 9)));
    b.reg.LeggiDirMonitor(false);
    b.reg.LstCoda_DblClick(kRec);
    Frm_Nomefile* d = dialogoAperto();
    ASSERT_NE(d, nullptr);
    auto* txt = controllo<QLineEdit>(*d, "Txt_File");
    txt->setText(QStringLiteral("scritto a mano"));
    // Searched anew at each use, because every click on Command2 asks again with its own box.
    const auto domanda = [&] { return d->findChild<QMessageBox*>("domandaSoloData"); };
    // "solo data", then No: the text stays.
    controllo<QPushButton>(*d, "Command2")->click();
    ASSERT_NE(domanda(), nullptr);
    EXPECT_EQ(domanda()->text(), QStringLiteral("Conferma Nome File = data?"));
    EXPECT_EQ(domanda()->windowTitle(), QStringLiteral("ATTENZIONE"));
    EXPECT_EQ(domanda()->icon(), QMessageBox::Critical);
    domanda()->button(QMessageBox::No)->click();
    EXPECT_EQ(txt->text(), QStringLiteral("scritto a mano"));
    // Deletes the answered box before the next click: findChild returns the first match, which
    // could otherwise be the old one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Then Yes: the date stamp, not confirmed yet.
    controllo<QPushButton>(*d, "Command2")->click();
    ASSERT_NE(domanda(), nullptr);
    domanda()->button(QMessageBox::Yes)->click();
    EXPECT_EQ(txt->text(), QStringLiteral("20260302_170409"));
    // Yes only fills the field; the file keeps its name until the dialog is confirmed.
    EXPECT_EQ(QDir(b.cartella()).entryList(QDir::Files), QStringList{kRec});
    // Closed without confirming: nothing is renamed and the list stays open.
    EXPECT_TRUE(d->close());
    EXPECT_EQ(QDir(b.cartella()).entryList(QDir::Files), QStringList{kRec});
    EXPECT_TRUE(b.w.isVisible());
    EXPECT_FALSE(b.reg.AttesaNomeFile());
}

TEST(Frm_Coda, PlacedUnderThePhoneWhichMovesUpAtTheScreenBottom) {
    Banco b;
    QWidget telefono;
    telefono.resize(300, 400);
    telefono.show();
    b.lista.mostra();
    b.w.resize(300, 200);
    const QRect schermo = telefono.screen()->geometry();
    // Leaves too little room below the phone. On a screen whose bottom is 1079 a frameless phone
    // covers 629 to 1028, so 51 rows remain for a window of 200. The window must then take 880 to
    // 1079 and the phone must rise until it ends at 879.
    telefono.move(100, schermo.bottom() - 450);
    b.w.SettaPosizioneForm(&telefono);
    const QRect t = telefono.frameGeometry();
    const QRect c = b.w.frameGeometry();
    EXPECT_EQ(c.bottom(), schermo.bottom());
    EXPECT_EQ(t.bottom() + 1, c.top());
    EXPECT_EQ(c.left(), t.left() + (t.width() - c.width()) / 2);
    EXPECT_TRUE(b.w.windowFlags() & Qt::WindowStaysOnTopHint);
}

} // namespace
