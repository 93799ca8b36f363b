// The extension table fed from channel names and call events, the coalesced monitor refresh,
// and the line table's controls and dump.
#include "BancoAmi.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

TEST(ElencoPeer, TrovaInternoDaChannel) {
    BancoAmi b;
    auto& tab = b.st.TabellaInterni;
    tab[3].Interno = QStringLiteral("201");
    tab[7].Canale = QStringLiteral("SIP/201-0a1b");
    tab[9].Interno = QStringLiteral("operatore");
    b.monitor.tessere = QStringList{"100", "101", "102", "103", "104", "305"};
    struct Caso {
        const char* canale;
        int atteso;
        const char* nudo;
    } casi[] = {
        {"SIP/201-0a1b", 3, "201"}, // the lowest index where either test holds
        {"IAX2/201", 3, "201"},
        {"SIP/305-ffff", 5, "305"}, // known only to the monitor: its tile position
        {"Zap/1-1", -1, "Zap/1-1"},
        {"SIP/0612345678-1", -1, "SIP/0612345678-1"}, // outside numbers never enter
        {"SIP/operatore-verso-esterno-1", -1, "SIP/operatore-verso-esterno-1"},
        {"SIP/operatore-9", 9, "operatore"},
        {"SIP/-", -1, "SIP/-"}, // an empty name takes no empty entry
    };
    for (const Caso& c : casi) {
        QString ch = QString::fromLatin1(c.canale);
        EXPECT_EQ(b.peer.TrovaInternoDaChannel(ch), c.atteso) << c.canale;
        EXPECT_EQ(ch, QString::fromLatin1(c.nudo)) << c.canale;
    }
    b.monitor.mostrato = false;
    QString ch = QStringLiteral("SIP/305-ffff");
    EXPECT_EQ(b.peer.TrovaInternoDaChannel(ch), -1);
}

TEST(ElencoPeer, EventiDiChiamataRiempionoLaTabella) {
    BancoAmi b;
    b.monitor.tessere = QStringList{"300", "301"};
    auto& e = b.st.TabellaInterni[1];
    const auto evento = [&](const char* stato, const char* numero, const char* nome) {
        b.peer.AggiornaTabellaInterni(ElencoPeer::CampiEvento{QByteArrayView("SIP/301-1"),
                                                              {},
                                                              {},
                                                              {},
                                                              QByteArrayView(stato),
                                                              QByteArrayView(numero),
                                                              QByteArrayView(nome)});
    };
    evento("Ringing", "0612345678", "Rossi");
    evento("Up", "0698765432", "Bianchi");
    evento("", "0655555555", "Verdi");
    EXPECT_EQ(e.Interno, "301");
    EXPECT_EQ(e.Canale, "SIP/301-1");
    EXPECT_EQ(e.StatoTesto, "Up");
    EXPECT_EQ(e.Numero, "0612345678");
    EXPECT_EQ(e.NumeroPrecedente, "0655555555");
    EXPECT_EQ(e.Nome, "Rossi");
    EXPECT_EQ(e.NomePrecedente, "Verdi");
    // With the monitor check box clear, peer data are ignored and nothing is repainted.
    b.peer.RegistraPeerEntry("Event: PeerEntry\r\nObjectName: 300\r\nIPaddress: 10.0.0.5\r\n");
    EXPECT_TRUE(b.st.TabellaInterni[0].Interno.isEmpty());
    QTest::qWait(150);
    EXPECT_EQ(b.monitor.dump, 0);
    b.peer.chkMonitor = true;
    b.peer.RegistraPeerEntry("Event: PeerEntry\r\nObjectName: 300\r\nIPaddress: 10.0.0.5\r\n");
    EXPECT_EQ(b.st.TabellaInterni[0].StatoTesto, "IDLE");
    // A call state is not overwritten by a later peer list.
    EXPECT_EQ(e.StatoTesto, "Up");
}

TEST(RinfrescoMonitor, AlPiuDieciRidisegniAlSecondo) {
    MonitorFinto monitor;
    RinfrescoMonitor r(&monitor);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 500) {
        for (int i = 0; i < 200; ++i)
            r.richiedi();
        QTest::qWait(1);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !r.inAttesa(); }, 500));
    // 500 ms of continuous requests: one repaint at once, then one per 100 ms, and the last
    // request is still served.
    EXPECT_GE(monitor.dump, 2);
    EXPECT_LE(monitor.dump, 7);
}

TEST(TabellaLineeAmi, TastiPromptEDump) {
    TabellaLineeAmi l;
    QStringList interni;
    QObject::connect(&l, &TabellaLineeAmi::statoInterno, [&](const QString& s) { interni << s; });
    EXPECT_EQ(TabellaLineeAmi::testoInserisciNumero(2), "Inserisci numero [Linea #3]");
    auto t = l.SettaTasti(false, 0);
    EXPECT_TRUE(t.dialAbilitato);
    EXPECT_FALSE(t.hangupAbilitato);
    EXPECT_EQ(t.statoLogin, "LOGGED_OUT");
    // An originate sent, no answer yet: still no hang-up, no prompt.
    l[1].ActionID = QStringLiteral("brevox-1");
    EXPECT_FALSE(l.senzaChiamata(1));
    EXPECT_FALSE(l.SettaTasti(true, 1).hangupAbilitato);
    l[1].UniqueID = QStringLiteral("1.1");
    t = l.SettaTasti(true, 1);
    EXPECT_FALSE(t.dialAbilitato);
    EXPECT_TRUE(t.hangupAbilitato);
    EXPECT_EQ(t.statoLogin, "LOGGED_IN");
    l.AzzeraStatolineaCorrente(1);
    EXPECT_TRUE(l.senzaChiamata(1));
    EXPECT_EQ(interni, QStringList{"IDLE"});
    const QStringList dump = l.DebugStatoLinea(0, "09:00:00");
    ASSERT_EQ(dump.size(), 21);
    EXPECT_EQ(dump[2], "Tipo             0 Idle");
    EXPECT_EQ(dump[20], "Suo_CallerID_or. ");
    EXPECT_EQ(l.TrovaLineaDaActionID(""), -1); // a reply without an id belongs to no line
    EXPECT_EQ(l.TrovaLineaDaUniqueID(""), -1);
}
