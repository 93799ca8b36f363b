// The extension monitor as the program holds it: the main window's toggle, and the PBX's peer
// list and call events reaching the tiles through the manager link's parser.
#include "ami/AzioniFinestra.h"
#include "ami/CtMonitor.h"
#include "ami/MessaggioAmi.h"
#include "app/AssemblaggioManager.h"
#include "app/MonitorApp.h"
#include "crmlink/CollegamentoComandi.h"
#include "support/TempProgramFolder.h"
#include "ui/Frm_Main_Asterisk.h"
#include "ui/Frm_Monitor_Asterisk.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct MonitorProgramma {
    TempProgramFolder dir;
    StatoTelefono& st = dir.state();
    AzioniFinestra azioni{st};
    CollegamentoComandi comandi{st, &azioni, nullptr};
    CtMonitor ctMonitor{st};
    Frm_Main_Asterisk main{st};
    MonitorApp monitor{st, main};
    AssemblaggioManager manager{
        st, CollegamentiManager{comandi, ctMonitor, nullptr, nullptr, nullptr, nullptr, &monitor}};
    int richiestePeer = 0;

    MonitorProgramma() {
        st.SenzaDB = true;
        st.QuantiInterni = 5;
        st.PrimoInterno = 300;
        st.pannello.TxtInterno = QStringLiteral("SIP/201");
        // As the program wires the main window's toggle.
        QObject::connect(&main, &Frm_Main_Asterisk::monitorCambiato, [this](bool v) {
            manager.peer.chkMonitor = v;
            monitor.chkMonitor_Click(v);
        });
        monitor.impostaToggle = [this](bool v) { main.impostaMonitor(v); };
        monitor.InviaRichiestaListaPeers = [this] { ++richiestePeer; };
        main.show();
    }

    void analizza(const QByteArray& script) {
        qsizetype da = 0;
        while (da < script.size()) {
            qsizetype fine = script.indexOf("\r\n\r\n", da);
            if (fine < 0)
                fine = script.size();
            if (fine > da)
                manager.an.AnalizzaMessaggio(
                    MessaggioAmi(QByteArrayView(script).sliced(da, fine - da)));
            da = fine + 4;
        }
    }
    const TesseraInterno& tessera(const char* id) {
        GrigliaInterni& g = monitor.finestra().griglia();
        return g.tessera(g.RicavaPuntaControlloDaControlli(QString::fromLatin1(id)));
    }
};

QByteArray registrato(const char* nome) {
    QFile f(QStringLiteral(BREVOXTEL_PBX_FIXTURES "/") + QLatin1String(nome));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(MonitorProgramma, TheToggleOpensAndClosesTheMonitor) {
    MonitorProgramma p;
    EXPECT_FALSE(p.monitor.visibile());
    EXPECT_TRUE(p.monitor.idTessere().isEmpty());
    p.main.impostaMonitor(true);
    ASSERT_TRUE(p.monitor.visibile());
    EXPECT_TRUE(p.manager.peer.chkMonitor);
    EXPECT_EQ(p.richiestePeer, 1);
    EXPECT_EQ(p.monitor.idTessere(), QStringList({"300", "301", "302", "303", "304"}));
    EXPECT_EQ(p.main.finestraMonitor, p.monitor.finestraCaricata());

    p.main.impostaMonitor(false);
    EXPECT_FALSE(p.monitor.visibile());
    EXPECT_FALSE(p.monitor.finestra().timerAttivo());
    p.main.impostaMonitor(true);
    EXPECT_TRUE(p.monitor.visibile());

    // The close button clears the toggle and unloads the window; the next opening builds it
    // again.
    p.monitor.finestra().findChild<QPushButton*>(QStringLiteral("cmdOper_3"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(p.monitor.finestraCaricata(), nullptr);
    EXPECT_EQ(p.main.finestraMonitor, nullptr);
    EXPECT_FALSE(p.main.findChild<QCheckBox*>(QStringLiteral("chkMonitor"))->isChecked());
    EXPECT_FALSE(p.manager.peer.chkMonitor);
    // Neither a late refresh nor the polling interval brings the closed monitor back.
    p.monitor.DumpMonitor();
    p.monitor.impostaIntervalloAggiornamento(3000);
    EXPECT_EQ(p.monitor.finestraCaricata(), nullptr);
    // F7 opens it again, grid and all.
    p.monitor.tastoF7();
    EXPECT_TRUE(p.monitor.visibile());
    EXPECT_EQ(p.monitor.idTessere().size(), 5);
    EXPECT_TRUE(p.main.findChild<QCheckBox*>(QStringLiteral("chkMonitor"))->isChecked());
}

TEST(MonitorProgramma, PeerListAndCallEventsReachTheTiles) {
    MonitorProgramma p;
    p.main.impostaMonitor(true);
    // The PBX's recorded peer list: 302 registered, 301 not.
    QByteArray peers = registrato("sippeers_loaded.stream");
    ASSERT_FALSE(peers.isEmpty());
    peers.remove(0, peers.indexOf("Response: Success"));
    p.analizza(peers);
    QTest::qWait(250);
    EXPECT_EQ(p.tessera("302").StatoLogin, "LOGGED_IN");
    EXPECT_EQ(p.tessera("302").Stato_Interno, "IDLE");
    EXPECT_TRUE(p.tessera("302").Timbro.startsWith("+DaMonitor:"));

    p.analizza("Event: Newstate\r\nPrivilege: call,all\r\nChannel: SIP/302-0a1b\r\n"
               "State: Ringing\r\nCallerID: 3355551234\r\nCallerIDName: Cliente\r\n"
               "Uniqueid: 1700000001.5\r\n\r\n");
    QTest::qWait(250);
    EXPECT_EQ(p.tessera("302").Stato_Interno, "4");
    p.analizza("Event: Hangup\r\nPrivilege: call,all\r\nChannel: SIP/302-0a1b\r\n"
               "Uniqueid: 1700000001.5\r\nCause: 16\r\n\r\n");
    QTest::qWait(250);
    EXPECT_EQ(p.tessera("302").Stato_Interno, "IDLE");
    // Tiles without a PBX entry stay as built.
    EXPECT_EQ(p.tessera("304").Timbro, "");
}

} // namespace
