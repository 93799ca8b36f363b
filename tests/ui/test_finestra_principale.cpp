#include "phone/StatoTelefono.h"
#include "support/Controllo.h"
#include "support/TempProgramFolder.h"
#include "ui/DialoghiQt.h"
#include "ui/Frm_Main_Asterisk.h"
#include "ui/ListaTraccia.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// The operator types `testo` into the dial field: the window is shown and the field has the
// keyboard focus.
void digita(Frm_Main_Asterisk& w, const QString& testo) {
    if (!w.isVisible()) {
        w.show();
        QApplication::setActiveWindow(&w);
    }
    controllo<QComboBox>(w, "TxtNumeroDaChiamare")->lineEdit()->setFocus();
    QTest::keyClicks(controllo<QComboBox>(w, "TxtNumeroDaChiamare")->lineEdit(), testo);
}

// Caller names and channels come from the PBX: the main window shows them as they are.
TEST(FinestraPrincipale, NetworkTextIsNeverRichText) {
    TempProgramFolder tmp;
    Frm_Main_Asterisk w(tmp.state());
    for (QLabel* l : w.findChildren<QLabel*>())
        EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->objectName().toStdString();

    const QString nome = QStringLiteral("<img src=x><a href='y'>Rossi</a> & C.");
    QTextDocument doc;
    doc.setHtml(Frm_Main_Asterisk::suggerimento(nome));
    EXPECT_EQ(doc.toPlainText(), nome);
    EXPECT_TRUE(Frm_Main_Asterisk::suggerimento(QString()).isEmpty());
}

// The hidden-digits option is one for the whole program: the main window's item sets what the
// keypad reads, and its check mark follows a change made from the phone's menu. The softphone's
// load disables the manual-call password and the recordings items as it is told.
TEST(FinestraPrincipale, SoftphoneItemsFollowTheProgramsState) {
    TempProgramFolder tmp;
    Frm_Main_Asterisk w(tmp.state());
    auto* dtmf = w.findChild<QAction*>(QStringLiteral("mnuNascondiDTMF"));
    ASSERT_NE(dtmf, nullptr);
    dtmf->trigger();
    EXPECT_TRUE(tmp.state().NascondiTastiDTMF);
    EXPECT_TRUE(dtmf->isChecked());
    tmp.state().NascondiTastiDTMF = false;
    w.aggiornaNascondiDTMF();
    EXPECT_FALSE(dtmf->isChecked());

    auto* pwd = w.findChild<QAction*>(QStringLiteral("mnu_pwdxchman"));
    auto* reg = w.findChild<QAction*>(QStringLiteral("mnu_registrazioni"));
    ASSERT_TRUE(pwd && reg);
    w.abilitaVociSoftphone(false, true);
    EXPECT_FALSE(pwd->isEnabled());
    EXPECT_TRUE(reg->isEnabled());
    w.abilitaVociSoftphone(true, false);
    EXPECT_TRUE(pwd->isEnabled());
    EXPECT_FALSE(reg->isEnabled());
}

// The word "debug" in the dial field starts the debug log: it is emptied, then every manager
// command and received text is written to it.
TEST(FinestraPrincipale, DebugWordStartsTheDebugLog) {
    TempProgramFolder tmp;
    StatoTelefono& s = tmp.state();
    const QString log = s.debugLog.path();
    ASSERT_FALSE(log.isEmpty());
    {
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("vecchio\r\n");
    }
    Frm_Main_Asterisk w(s);
    s.debugLog.Debugga(QStringLiteral("prima"));
    digita(w, QStringLiteral("debug"));
    EXPECT_EQ(s.debugLog.LivelloDebug, 2);
    s.debugLog.Debugga(QStringLiteral("Action: Sippeers\r\n\r\n"));
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("Action: Sippeers\r\n\r\n\r\n"));
}

// The trace lists hold at most 1000 lines, whatever was traced before; lines reach the view
// once per event-loop turn, and a hidden list only when it is shown.
TEST(FinestraPrincipale, TraceListsAreBoundedAndBatched) {
    TempProgramFolder tmp;
    Frm_Main_Asterisk w(tmp.state());
    ListaTraccia& l1 = *controllo<ListaTraccia>(w, "List1");
    ListaTraccia& l2 = *controllo<ListaTraccia>(w, "List2");

    // List1: the line that takes it over 1000 empties it.
    for (int i = 1; i <= 1000; ++i)
        w.Mess(QStringLiteral("riga %1").arg(i));
    EXPECT_EQ(l1.count(), 1000);
    EXPECT_EQ(l1.riga(999), QStringLiteral("riga 1000"));
    w.Mess(QStringLiteral("riga 1001"));
    EXPECT_EQ(l1.count(), 0);
    w.Mess(QStringLiteral("riga 1002"));
    EXPECT_EQ(l1.count(), 1);

    // List2: a list holding more than 1000 lines is emptied before the next line.
    for (int i = 1; i <= 1001; ++i)
        l2.addItem(QStringLiteral("evento %1").arg(i));
    EXPECT_EQ(l2.count(), 1001);
    l2.addItem(QStringLiteral("evento 1002"));
    EXPECT_EQ(l2.count(), 1);
    EXPECT_EQ(l2.riga(0), QStringLiteral("evento 1002"));

    // Hidden: the view learns nothing until the window is shown.
    QCoreApplication::processEvents();
    EXPECT_EQ(l2.righeMostrate(), 0);
    w.show();
    EXPECT_EQ(l2.righeMostrate(), 1);
    EXPECT_EQ(l2.model()->rowCount(), 1);

    // Shown: lines that come close together reach the view together, at the end of the
    // window's frame; following the last line selects nothing.
    for (int i = 0; i < 50; ++i) {
        l2.addItem(QStringLiteral("nuovo %1").arg(i));
        w.Ultimo2();
    }
    EXPECT_EQ(l2.righeMostrate(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return l2.righeMostrate() != 1; }));
    EXPECT_EQ(l2.righeMostrate(), 51);
    EXPECT_EQ(l2.model()->data(l2.model()->index(50, 0)).toString(), QStringLiteral("nuovo 49"));
    EXPECT_FALSE(l2.currentIndex().isValid());
    EXPECT_TRUE(l2.selectionModel()->selectedIndexes().isEmpty());
    l2.clear();
    EXPECT_TRUE(QTest::qWaitFor([&] { return l2.model()->rowCount() == 0; }));
}

// The design's places and sizes stay; every caption reads whole within its control.
TEST(FinestraPrincipale, CaptionsFitTheirControls) {
    TempProgramFolder tmp;
    Frm_Main_Asterisk w(tmp.state());
    EXPECT_EQ(controllo<QCheckBox>(w, "chkPredictive")->text(), QStringLiteral("PD"));
    EXPECT_EQ(controllo<QCheckBox>(w, "chkMonitor")->text(), QStringLiteral("Mon"));
    EXPECT_EQ(controllo<QPushButton>(w, "cmdLanciaAgenda")->text(), QStringLiteral("agenda"));
    for (QAbstractButton* b : w.findChildren<QAbstractButton*>()) {
        if (b->text().isEmpty() || b->styleSheet().contains(QLatin1String("font-size")))
            continue;
        SCOPED_TRACE(b->objectName().toStdString());
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.rect = QRect(QPoint(0, 0), b->size());
        const QRect r =
            b->style()->subElementRect(qobject_cast<QCheckBox*>(b) ? QStyle::SE_CheckBoxContents
                                                                   : QStyle::SE_PushButtonContents,
                                       &opt, b);
        EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), r.width());
        EXPECT_FALSE(b->text().contains(QChar(0x2026)));
    }
}

// Notices return at once; they stay until closed, and only the newest few stay open.
TEST(FinestraPrincipale, NoticeBoxesDoNotWaitAndStayFew) {
    DialoghiQt dlg;
    for (int i = 0; i < DialoghiQt::kAvvisiAperti + 3; ++i)
        dlg.avviso(QStringLiteral("Traffico Residuo insufficiente <b>%1</b>").arg(i));
    QCoreApplication::processEvents();
    QStringList aperti;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* b = qobject_cast<QMessageBox*>(w);
        if (!b || !b->isVisible())
            continue;
        EXPECT_FALSE(b->isModal());
        EXPECT_EQ(b->textFormat(), Qt::PlainText);
        aperti << b->text();
    }
    EXPECT_EQ(aperti.size(), DialoghiQt::kAvvisiAperti);
    EXPECT_TRUE(aperti.contains(QStringLiteral("Traffico Residuo insufficiente <b>7</b>")));
    EXPECT_FALSE(aperti.contains(QStringLiteral("Traffico Residuo insufficiente <b>0</b>")));
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(w))
            w->close();
}

} // namespace

namespace {

// What the operator types in the dial field is read for hidden words; a number shown there by
// the program (one PQ71 asked to dial, a caller's) never is.
TEST(FinestraPrincipale, ShownNumbersAreNeverHiddenWords) {
    TempProgramFolder tmp;
    Frm_Main_Asterisk w(tmp.state());
    int pannello = 0;
    w.VisualizzaConfig = [&pannello] { ++pannello; };
    const QString parola = w.parole.config;
    w.mostraNumero(parola);
    EXPECT_EQ(pannello, 0);
    EXPECT_EQ(controllo<QComboBox>(w, "TxtNumeroDaChiamare")->currentText(), parola);
    w.mostraNumero(QString());
    digita(w, parola);
    EXPECT_EQ(pannello, 1);
}

} // namespace

namespace {

// Callers' numbers reach the dial field and its list from the PBX. Whatever they say, none is
// run as a hidden word: not shown in the field, not added to an empty or a full list, not
// picked from the list, not when the list completes a digit the operator types. Only the
// operator's typing is.
TEST(FinestraPrincipale, CallerIdsAreNeverHiddenWords) {
    TempProgramFolder tmp;
    Frm_Main_Asterisk w(tmp.state());
    int pannello = 0;
    int inbo = 0;
    w.VisualizzaConfig = [&pannello] { ++pannello; };
    w.Command3_Click = [&inbo] { ++inbo; };
    const QString config = w.parole.config;
    for (const QString& id : {QStringLiteral("test"), QStringLiteral("inbo"), config}) {
        w.aggiungiNumero(id);
        w.mostraNumero(id);
    }
    for (int i = 0; i < static_cast<int>(AppState::kNumeriDaChiamare); ++i)
        w.aggiungiNumero(i % 2 ? config : QStringLiteral("test"));
    controllo<QComboBox>(w, "TxtNumeroDaChiamare")
        ->setCurrentIndex(controllo<QComboBox>(w, "TxtNumeroDaChiamare")->count() - 1);
    controllo<QComboBox>(w, "TxtNumeroDaChiamare")->setCurrentIndex(0);
    w.mostraNumero(QString());
    digita(w, QStringLiteral("4"));
    EXPECT_EQ(pannello, 0);
    EXPECT_EQ(inbo, 0);
    // The list's numbers stay what they were.
    EXPECT_EQ(controllo<QComboBox>(w, "TxtNumeroDaChiamare")->count(),
              static_cast<int>(AppState::kNumeriDaChiamare));

    // Typed by the operator, the words work.
    w.mostraNumero(QString());
    digita(w, QStringLiteral("test"));
    EXPECT_EQ(inbo, 1);
}

// A day of incoming calls: the dial field's list keeps the latest callers only.
TEST(FinestraPrincipale, CallersListKeepsTheLatest) {
    TempProgramFolder tmp;
    Frm_Main_Asterisk w(tmp.state());
    const int quanti = static_cast<int>(AppState::kNumeriDaChiamare) + 20;
    for (int i = 0; i < quanti; ++i)
        w.aggiungiNumero(QStringLiteral("06%1").arg(1000000 + i));
    ASSERT_EQ(controllo<QComboBox>(w, "TxtNumeroDaChiamare")->count(),
              static_cast<int>(AppState::kNumeriDaChiamare));
    EXPECT_EQ(controllo<QComboBox>(w, "TxtNumeroDaChiamare")->itemText(0),
              QStringLiteral("06%1").arg(1000000 + 20));
    EXPECT_EQ(controllo<QComboBox>(w, "TxtNumeroDaChiamare")
                  ->itemText(controllo<QComboBox>(w, "TxtNumeroDaChiamare")->count() - 1),
              QStringLiteral("06%1").arg(1000000 + quanti - 1));
}

} // namespace
