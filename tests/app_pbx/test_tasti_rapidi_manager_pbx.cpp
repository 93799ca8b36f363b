// Manager mode against the real 1.4 PBX, the extension monitor switched off: the agenda's speed
// key of the bundle's phone 202 (which rings 2 s and answers) shows that phone's state as the
// PBX reports it: ringing, talking, free again. (Its free state before the call comes with the
// PBX's peer list, which this PBX sends some seconds later: the call does not wait for it.) Skipped
// where the PBX bundle is not on the machine.
#include "app/ProgrammaTelefono.h"
#include "integration/ManagerPbx.h"
#include "integration/PbxReale.h"
#include "support/Controllo.h"
#include "ui/Frm_Chiamate_Agenda.h"
#include "ui/Frm_Main_Asterisk.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

bool attendi(const std::function<bool()>& fatto, int ms = 10000) {
    return ProgrammaTelefono::attendi(fatto, ms);
}

// The colour a lamp shows at its middle.
QString colore(QLabel* led) {
    const QImage img = led->grab().toImage();
    return img.pixelColor(img.width() / 2, img.height() / 2).name();
}

TEST(TastiRapidiManagerPbx, TheLampOfAPhoneFollowsItsCall) {
    if (PbxReale::launcher().isEmpty())
        GTEST_SKIP() << "../shared/pbx not found: the real-PBX speed-key test was skipped";
    PbxReale pbx(QStringLiteral("201,202"), QStringLiteral("14"));
    ASSERT_TRUE(pbx.avvia()) << pbx.errore().toStdString();
    ProgrammaTelefono::Opzioni o;
    o.softphone = false;
    // The desk phone IAX2/201 on the PBX's manager interface, dialplan context internal.
    o.brevox = "127.0.0.1\r\n " + QByteArray::number(pbx.portaAmi()) + " \r\n" +
               pbx.valore(QStringLiteral("ami_user")).toLatin1() + "\r\n" +
               pbx.valore(QStringLiteral("ami_secret")).toLatin1() +
               "\r\nIAX2/201\r\n201\r\ninternal\r\n\r\n 0 \r\n 0 \r\nFalse\r\nFalse\r\n\r\n";
    o.asterisk = "ConnettiMonitorAsterisk=1\r\nPrimoInterno=200\r\nInterni=10\r\n";
    o.prefLocali = "[SpeedButtons]\r\nSpeed0=202,Collega,Collega,true\r\n";
    ProgrammaTelefono p(o);
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    ASSERT_TRUE(attendi([&] {
        return pbx.cli(QStringLiteral("manager show connected"))
            .contains(pbx.valore(QStringLiteral("ami_user")));
    }));
    ManagerPbx ami;
    ASSERT_TRUE(ami.apri(pbx.portaAmi()));
    p.daPq71("SHOW:");
    Frm_Main_Asterisk& main = p.programma().finestra();
    ASSERT_TRUE(attendi([&] { return main.isVisible(); }));
    ASSERT_FALSE(controllo<QCheckBox>(main, "chkMonitor")->isChecked());

    QTest::mouseClick(controllo<QPushButton>(main, "cmdLanciaAgenda"), Qt::LeftButton);
    Frm_Chiamate_Agenda* agenda = nullptr;
    ASSERT_TRUE(attendi(
        [&] { return (agenda = ProgrammaTelefono::visibile<Frm_Chiamate_Agenda>()) != nullptr; }));
    QTabBar* schede = agenda->SSTab1->tabBar();
    QTest::mouseClick(schede, Qt::LeftButton, {},
                      schede->tabRect(Frm_Chiamate_Agenda::PaginaTasti).center());
    ASSERT_TRUE(attendi([&] { return agenda->quantiTasti() > 1; }));
    ASSERT_EQ(agenda->lblSpeedNumber[0]->text(), QStringLiteral("202"));
    QLabel* led = agenda->ImgLed[0];
    const QString verde = QColor(0, 200, 0).name();
    const QString rosso = QColor(220, 0, 0).name();
    const QString azzurro = QColor(100, 180, 255).name();
    // A call to 202 that lasts 4 s once answered.
    ami.origina("Local/202@internal", "Wait", "4", "203");
    EXPECT_TRUE(attendi([&] { return colore(led) == azzurro; })) << colore(led).toStdString();
    EXPECT_TRUE(attendi([&] { return colore(led) == rosso; })) << colore(led).toStdString();
    EXPECT_TRUE(attendi([&] { return colore(led) == verde; }, 15000)) << colore(led).toStdString();
}

} // namespace
