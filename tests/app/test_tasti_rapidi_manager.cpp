// The agenda's speed keys in manager mode: the whole program in this process on a scripted PBX,
// the agenda opened with the main window's key and its speed-key page picked on its tab, and
// the colour each key's lamp shows while a call rings, is answered and ends on its extension.
#include "app/ProgrammaTelefono.h"
#include "support/Controllo.h"
#include "support/ScriptedAmiServer.h"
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

// The condition is evaluated again and again, so lambdas passed here must be cheap and repeatable.
// Its result matters: the tests assert it wherever a later step depends on the condition.
bool attendi(const std::function<bool()>& fatto, int ms = 5000) {
    return ProgrammaTelefono::attendi(fatto, ms);
}

// Joins the given header lines into one manager event, so several results can be added together
// and sent in a single write, in order.
QByteArray evento(std::initializer_list<QByteArray> righe) {
    return ProgrammaTelefono::eventoAmi(righe);
}

// The colour a lamp shows at its middle.
QString colore(QLabel* led) {
    // grab() renders the label itself, so the test reads what is painted and not a property, even
    // if another window lies over it. The middle pixel keeps clear of the picture's edges.
    const QImage img = led->grab().toImage();
    return img.pixelColor(img.width() / 2, img.height() / 2).name();
}

// Both sides of a comparison go through QColor::name(), so they meet as "#rrggbb" text: green (0,
// 200, 0) is "#00c800". Alpha plays no part.
const QString kVerde = QColor(0, 200, 0).name();
const QString kRosso = QColor(220, 0, 0).name();
const QString kAzzurro = QColor(100, 180, 255).name();

// Whether the operator has the extension monitor open while the call comes: not at all, all
// along, or opened before the speed keys were and closed after.
enum class Monitor { Chiuso, Aperto, ChiusoDopo };

// Each test runs once per Monitor value, with a PBX and a program of its own.
class TastiRapidiManager : public ::testing::TestWithParam<Monitor> {
protected:
    // The order counts: the PBX's answer is stored before it listens, it listens before its port
    // goes into the profile, and the options are complete before the program is built from them.
    void SetUp() override {
        // The PBX's peers: 202 and 204 registered.
        pbx.risposte.insert("sippeers", "Response: Success\r\nActionID: %ACTIONID%\r\n"
                                        "Message: Peer status list will follow\r\n\r\n" +
                                            peer("202") + peer("204") +
                                            "Event: PeerlistComplete\r\nListItems: 2\r\n"
                                            "ActionID: %ACTIONID%\r\n\r\n");
        ASSERT_TRUE(pbx.avvia());
        ProgrammaTelefono::Opzioni o;
        o.softphone = false;
        o.brevox = ProgrammaTelefono::profiloManager(pbx.porta());
        o.asterisk = "ConnettiMonitorAsterisk=1\r\nPrimoInterno=200\r\nInterni=10\r\n";
        // Speed0 and Speed1 become the agenda's keys 0 and 1, so lamp 0 belongs to 202 and lamp 1
        // to 204.
        o.prefLocali = "[SpeedButtons]\r\nSpeed0=202,Rossi,Rossi,true\r\n"
                       "Speed1=204,Verdi,Verdi,true\r\n";
        p = std::make_unique<ProgrammaTelefono>(o);
        ASSERT_TRUE(p->avvia()) << p->errore.toStdString();
        // The window is not touched until the program is connected and has sent the PBX at least
        // one action; events sent earlier would have no one to read them.
        ASSERT_TRUE(attendi([&] { return pbx.clientConnesso() && !pbx.azioni.isEmpty(); }));
        p->daPq71("SHOW:");
        ASSERT_TRUE(attendi([&] { return main().isVisible(); }));
        // ChiusoDopo opens the monitor here like Aperto; the test body closes it again once the
        // speed keys are showing.
        if (GetParam() != Monitor::Chiuso) {
            ASSERT_TRUE(cambiaMonitor(true));
        }
    }

    // The main window's monitor toggle clicked.
    bool cambiaMonitor(bool acceso) {
        // A real click runs the toggle's own handling, which setChecked alone might not. The
        // result is true just when the toggle and the window both reached the wanted state, and it
        // is read at once, without waiting.
        auto* mon = controllo<QCheckBox>(main(), "chkMonitor");
        QTest::mouseClick(mon, Qt::LeftButton);
        return mon->isChecked() == acceso && monitorVisto() == acceso;
    }
    static bool monitorVisto() {
        // Hidden windows are in the list of top-level widgets too, so a monitor that was closed
        // but still exists must be told apart by isVisible().
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("Frm_Monitor_Asterisk") && w->isVisible())
                return true;
        return false;
    }

    static QByteArray peer(const QByteArray& nome) {
        return evento({"Event: PeerEntry", "ActionID: %ACTIONID%", "Channeltype: SIP",
                       "ObjectName: " + nome, "ChanObjectType: peer", "IPaddress: 127.0.0.1",
                       "IPport: 5060", "Dynamic: yes", "Status: OK (1 ms)"});
    }

    // Valid once SetUp has built the program.
    Frm_Main_Asterisk& main() { return p->programma().finestra(); }

    // The agenda from the main window's key, on its speed-key page picked on the tab.
    Frm_Chiamate_Agenda* tastiRapidi() {
        // Returns null if the agenda does not appear in time, so callers assert the pointer before
        // using it.
        QTest::mouseClick(controllo<QPushButton>(main(), "cmdLanciaAgenda"), Qt::LeftButton);
        Frm_Chiamate_Agenda* agenda = nullptr;
        attendi([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* a = qobject_cast<Frm_Chiamate_Agenda*>(w); a && a->isVisible())
                    agenda = a;
            return agenda != nullptr;
        });
        if (!agenda)
            return nullptr;
        QTabBar* schede = agenda->SSTab1->tabBar();
        // The tab bar is clicked at the rectangle of the page's tab; the click goes to the bar,
        // since single tabs are not widgets.
        QTest::mouseClick(schede, Qt::LeftButton, {},
                          schede->tabRect(Frm_Chiamate_Agenda::PaginaTasti).center());
        // More than one key is awaited because the test reads keys 0 and 1. The agenda is returned
        // even if this wait runs out.
        attendi([&] {
            return agenda->paginaCorrente() == Frm_Chiamate_Agenda::PaginaTasti &&
                   agenda->quantiTasti() > 1;
        });
        return agenda;
    }

    // Declared before the program, hence destroyed after it: the program shuts down while its PBX
    // still exists.
    ScriptedAmiServer pbx;
    std::unique_ptr<ProgrammaTelefono> p;
};

// A colleague's call to 202: the lamp of 202's key shows it ringing, then talking, then free;
// 204's key, not in the call, stays free throughout.
TEST_P(TastiRapidiManager, TheLampFollowsTheCallOnItsExtension) {
    Frm_Chiamate_Agenda* agenda = tastiRapidi();
    ASSERT_NE(agenda, nullptr);
    // Proves that key 0 is 202's before the lamp beside it is taken as evidence.
    ASSERT_EQ(agenda->lblSpeedNumber[0]->text(), QStringLiteral("202"));
    QLabel* led = agenda->ImgLed[0];
    QLabel* altro = agenda->ImgLed[1];
    if (GetParam() == Monitor::ChiusoDopo) {
        ASSERT_TRUE(cambiaMonitor(false));
    }
    // Registered at the PBX: free.
    EXPECT_TRUE(attendi([&] { return colore(led) == kVerde; })) << colore(led).toStdString();

    // The call has two legs, tied by their ids: ...1 is 203 calling, ...2 is 202 being called.
    // Dial names both, and just 202's leg then goes to Ringing.
    pbx.invia(evento({"Event: Newchannel", "Privilege: call,all", "Channel: SIP/203-0000000a",
                      "State: Ring", "CallerIDNum: 203", "CallerIDName: Bianchi",
                      "Uniqueid: 1700000001.1"}) +
              evento({"Event: Newchannel", "Privilege: call,all", "Channel: SIP/202-0000000b",
                      "State: Down", "CallerIDNum: <unknown>", "CallerIDName: <unknown>",
                      "Uniqueid: 1700000001.2"}) +
              evento({"Event: Dial", "Privilege: call,all", "Source: SIP/203-0000000a",
                      "Destination: SIP/202-0000000b", "CallerID: 203", "CallerIDName: Bianchi",
                      "SrcUniqueID: 1700000001.1", "DestUniqueID: 1700000001.2"}) +
              evento({"Event: Newstate", "Privilege: call,all", "Channel: SIP/202-0000000b",
                      "State: Ringing", "CallerID: 203", "CallerIDName: Bianchi",
                      "Uniqueid: 1700000001.2"}));
    EXPECT_TRUE(attendi([&] { return colore(led) == kAzzurro; })) << colore(led).toStdString();

    // 202's leg goes Up first, then Link joins the two channels. The lamp must turn red without
    // the monitor's help when that is closed.
    pbx.invia(
        evento({"Event: Newstate", "Privilege: call,all", "Channel: SIP/202-0000000b", "State: Up",
                "CallerID: 203", "CallerIDName: Bianchi", "Uniqueid: 1700000001.2"}) +
        evento({"Event: Link", "Privilege: call,all", "Channel1: SIP/203-0000000a",
                "Channel2: SIP/202-0000000b", "Uniqueid1: 1700000001.1", "Uniqueid2: 1700000001.2",
                "CallerID1: 203", "CallerID2: 202"}));
    EXPECT_TRUE(attendi([&] { return colore(led) == kRosso; })) << colore(led).toStdString();

    // The legs are unlinked before each is hung up, under the ids they were created with.
    pbx.invia(evento({"Event: Unlink", "Privilege: call,all", "Channel1: SIP/203-0000000a",
                      "Channel2: SIP/202-0000000b", "Uniqueid1: 1700000001.1",
                      "Uniqueid2: 1700000001.2", "CallerID1: 203", "CallerID2: 202"}) +
              evento({"Event: Hangup", "Privilege: call,all", "Channel: SIP/202-0000000b",
                      "Uniqueid: 1700000001.2", "Cause: 16", "Cause-txt: Normal Clearing"}) +
              evento({"Event: Hangup", "Privilege: call,all", "Channel: SIP/203-0000000a",
                      "Uniqueid: 1700000001.1", "Cause: 16", "Cause-txt: Normal Clearing"}));
    EXPECT_TRUE(attendi([&] { return colore(led) == kVerde; })) << colore(led).toStdString();
    EXPECT_EQ(colore(altro), kVerde);
    // The monitor stays as the operator left it.
    EXPECT_EQ(monitorVisto(), GetParam() == Monitor::Aperto);
    EXPECT_EQ(controllo<QCheckBox>(main(), "chkMonitor")->isChecked(),
              GetParam() == Monitor::Aperto);
}

// The empty prefix leaves test names such as
// TastiRapidiManager.TheLampFollowsTheCallOnItsExtension/MonitorChiuso.
INSTANTIATE_TEST_SUITE_P(, TastiRapidiManager,
                         ::testing::Values(Monitor::Chiuso, Monitor::Aperto, Monitor::ChiusoDopo),
                         [](const ::testing::TestParamInfo<Monitor>& i) {
                             switch (i.param) {
                             case Monitor::Chiuso:
                                 return "MonitorChiuso";
                             case Monitor::Aperto:
                                 return "MonitorAperto";
                             case Monitor::ChiusoDopo:
                                 return "MonitorChiusoDopo";
                             }
                             // Reached by no listed value; a new Monitor value needs a case above,
                             // since GoogleTest does not accept an empty parameter name.
                             return "";
                         });

} // namespace
