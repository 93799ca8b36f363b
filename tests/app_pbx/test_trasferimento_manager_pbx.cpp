// Manager mode against the real 1.4 PBX: the operator's desk phone (the bundle's phone 201) has
// a call with 202 that PQ71 asked for; the operator finds a colleague in the extension monitor
// and presses Enter, and the program redirects 202 to that extension (the echo, 600). The PBX
// moves 202 there and hangs the desk phone up; the main window says the transfer was made.
// Skipped where the PBX bundle is not on the machine.
#include "app/ProgrammaTelefono.h"
#include "integration/PbxReale.h"
#include "phone/StatoTelefono.h"
#include "support/TestDatabase.h"
#include "ui/Frm_Main_Asterisk.h"
#include "ui/Frm_Monitor_Asterisk.h"
#include "ui/UserMonitor.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

bool attendi(const std::function<bool()>& fatto, int ms = 10000) {
    return ProgrammaTelefono::attendi(fatto, ms);
}

class TrasferimentoManager : public ::testing::Test {
protected:
    void SetUp() override {
        if (PbxReale::launcher().isEmpty())
            GTEST_SKIP() << "../shared/pbx not found: the real-PBX manager-mode test was skipped";
        pbx = std::make_unique<PbxReale>(QStringLiteral("201,202"), QStringLiteral("14"));
        ASSERT_TRUE(pbx->avvia()) << pbx->errore().toStdString();
        db = std::make_unique<TestDatabase>(dir.path());
        ASSERT_TRUE(db->ok()) << db->errore().toStdString();
        // A colleague at the echo extension, as the monitor reads the stations' rows.
        ASSERT_TRUE(
            db->exec("INSERT INTO \"CT_Monitor\" (\"Interno\", \"ID_Agent\", \"Descrizione\", "
                     "\"statolog\", \"statoLinea\") VALUES (?, ?, ?, ?, ?)",
                     {QStringLiteral("600"), QStringLiteral("E7"), QStringLiteral("Eco Prova"),
                      QStringLiteral("LOGGED_IN"), QStringLiteral("IDLE")}));

        ProgrammaTelefono::Opzioni o;
        o.softphone = false;
        // The desk phone IAX2/201 on the PBX's manager interface, dialplan context internal.
        o.brevox = "127.0.0.1\r\n " + QByteArray::number(pbx->portaAmi()) + " \r\n" +
                   pbx->valore(QStringLiteral("ami_user")).toLatin1() + "\r\n" +
                   pbx->valore(QStringLiteral("ami_secret")).toLatin1() +
                   "\r\nIAX2/201\r\n201\r\ninternal\r\n\r\n 0 \r\n 0 \r\nFalse\r\nFalse\r\n\r\n";
        o.asterisk = "ConnettiMonitorAsterisk=1\r\nPrimoInterno=600\r\nInterni=4\r\n";
        o.datiserver = "connstring=" + db->connstring().toLatin1() + "\r\n";
        p = std::make_unique<ProgrammaTelefono>(o);
        ASSERT_TRUE(p->avvia()) << p->errore.toStdString();
        ASSERT_TRUE(attendi([&] {
            return pbx->cli(QStringLiteral("manager show connected"))
                .contains(pbx->valore(QStringLiteral("ami_user")));
        }));
    }
    void TearDown() override {
        p.reset();
        pbx.reset();
    }

    QString canali() { return pbx->cli(QStringLiteral("core show channels")); }

    QTemporaryDir dir;
    std::unique_ptr<PbxReale> pbx;
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<ProgrammaTelefono> p;
};

TEST_F(TrasferimentoManager, EnterOnAColleagueFoundInTheMonitorRedirectsTheFarEnd) {
    Frm_Main_Asterisk& main = p->programma().finestra();
    main.show();
    // The monitor, opened with the main window's toggle.
    auto* toggle = main.findChild<QCheckBox*>(QStringLiteral("chkMonitor"));
    ASSERT_NE(toggle, nullptr);
    if (!toggle->isChecked())
        QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(6, toggle->height() / 2));
    Frm_Monitor_Asterisk* monitor = nullptr;
    ASSERT_TRUE(attendi([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<Frm_Monitor_Asterisk*>(w); f && f->isVisible())
                monitor = f;
        return monitor != nullptr;
    }));
    // The colleague's name reaches the echo's tile from the stations' table.
    ASSERT_TRUE(attendi([&] {
        for (UserMonitor* t : monitor->findChildren<UserMonitor*>())
            if (t->tessera().id == QLatin1String("600") &&
                t->tessera().Operatore == QLatin1String("Eco Prova"))
                return true;
        return false;
    }));
    auto* trova = monitor->findChild<QLineEdit*>(QStringLiteral("TxtFind"));
    ASSERT_NE(trova, nullptr);

    // No call yet: Enter on the colleague calls instead of transferring, so the search waits for
    // the call. PQ71 asks for a call to 202: the desk phone rings and answers, then 202 does.
    p->daPq71("DIAL:202\r\n");
    ASSERT_TRUE(attendi(
        [&] {
            for (const QString& r : canali().split(u'\n'))
                if (r.startsWith(QStringLiteral("IAX2/202")) && r.contains(QStringLiteral(" Up ")))
                    return true;
            return false;
        },
        15000))
        << canali().toStdString();

    trova->setFocus();
    QTest::keyClicks(trova, QStringLiteral("eco"));
    // The label is narrow: it shows the name and the extension found, the whole as tooltip.
    auto* stato = monitor->findChild<QLabel*>(QStringLiteral("lblstato_1"));
    EXPECT_EQ(stato->text(), QStringLiteral("eco Int.600"));
    EXPECT_EQ(stato->toolTip(), QStringLiteral("Trovato eco Int.600"));
    // The program has seen the bridge: the line's label on the main window says so.
    auto* linea = main.findChild<QLabel*>(QStringLiteral("lblStatoLINEA_0"));
    ASSERT_NE(linea, nullptr);
    ASSERT_TRUE(attendi([&] {
        return linea->text().startsWith(QStringLiteral("connessione stabilita"));
    })) << linea->text().toStdString();
    QTest::keyClick(trova, Qt::Key_Return);

    // 202 is at the echo; the desk phone was hung up by the PBX.
    EXPECT_TRUE(attendi([&] {
        const QString c = canali();
        return c.contains(QStringLiteral("IAX2/202")) && c.contains(QStringLiteral("Echo")) &&
               !c.contains(QStringLiteral("IAX2/201"));
    })) << canali().toStdString()
        << linea->text().toStdString()
        << monitor->findChild<QLabel*>(QStringLiteral("lblstato_1"))->text().toStdString();
    // The operator reads the outcome in a notice that does not wait.
    EXPECT_TRUE(attendi([&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box && box->isVisible() && box->text() == "Trasferimento a 600 effettuato")
                return true;
        }
        return false;
    }));
    // PQ71 hears that the operator's line is free again.
    EXPECT_TRUE(attendi([&] { return !p->aPq71("STAT:1|").isEmpty(); }))
        << p->aPq71("STAT:").size();
}

} // namespace
