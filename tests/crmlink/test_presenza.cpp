/*
 * Checks the datagrams an operator's presence sends and the state it leaves behind. A fixture
 * points the PQ71 port and the broadcast port at one loopback socket and replaces address and host
 * name with fixed answers, so whole lines can be compared. Each test sets the user's fields in the
 * shared AppState, calls invia, then drains the socket with ricevuti. One test runs a table of
 * cases; the other makes repeated calls on a single station.
 */
#include "AzioniFinte.h"
#include "crmlink/CollegamentoComandi.h"
#include "crmlink/PresenzaOperatore.h"
#include "shell/VersioneProgramma.h"
#include "support/TempProgramFolder.h"

#include <QElapsedTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace {

// One station's command link whose notices to PQ71 and broadcasts both reach one listener, so
// the order in which they leave is the order in which they arrive.
struct Postazione {
    // Members are destroyed in reverse order: presenza goes before the link it refers to, and the
    // link before the actions and state it was given.
    TempProgramFolder tmp;
    AzioniFinte azioni;
    QUdpSocket filo;
    std::unique_ptr<CollegamentoComandi> link;
    std::unique_ptr<PresenzaOperatore> presenza;

    Postazione() {
        // Port 0 lets the system pick a free port, so the bind must come before localPort() is
        // read below.
        filo.bind(QHostAddress::LocalHost, 0);
        AppState& s = tmp.state();
        s.PortaPq71 = filo.localPort();
        s.PortaComandi = filo.localPort();
        s.BroadcastUDP = QStringLiteral("127.0.0.1");
        link = std::make_unique<CollegamentoComandi>(s, &azioni, nullptr);
        presenza = std::make_unique<PresenzaOperatore>(s, *link);
        presenza->indirizzo = [] { return QStringLiteral("10.1.2.3"); };
        presenza->nomeHost = [] { return QStringLiteral("PC-07"); };
    }

    // The datagrams that arrived, waiting up to `ms` for `quanti`.
    QList<QByteArray> ricevuti(int quanti, int ms = 2000) {
        QList<QByteArray> out;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            // Everything pending is drained before the count is checked, so the list can exceed
            // `quanti` and a surplus datagram already waiting fails the comparison. On timeout the
            // list is simply shorter.
            while (filo.hasPendingDatagrams()) {
                QByteArray d(static_cast<int>(filo.pendingDatagramSize()), '\0');
                filo.readDatagram(d.data(), d.size());
                out << d;
            }
            if (out.size() >= quanti)
                break;
            filo.waitForReadyRead(20);
        }
        return out;
    }
};

} // namespace

// The presence line as it leaves, byte for byte, with what it tells PQ71 first and what it
// keeps for the rest of the run.
TEST(PresenzaOperatore, LineIdentityAndExtensionAsTheyLeave) {
    const QByteArray v = VersioneProgramma::testo().toLatin1();
    // `filo` holds the expected datagrams in sending order, the `Dopo` fields the state
    // afterwards. In the second case "20\r\n4" is sent and kept as 204, while the description
    // keeps its line breaks in the state.
    struct Caso {
        const char* nome;
        QString utente, descrizione, interno, utenteIax, tile, azione;
        QList<QByteArray> filo;
        QString descrizioneDopo, internoDopo;
    } casi[] = {
        {"no name, no extension: the workstation's address and host, the IAX user",
         "C56",
         "",
         "",
         "203",
         "201",
         "login",
         {"WHOI:IP=10.1.2.3 PC=PC-07\r\n",
          "MESS:vers|203|C56 IP=10.1.2.3 PC=PC-07|login|09:00:00|" + v + "|*|||\r\n"},
         "IP=10.1.2.3 PC=PC-07",
         "203"},
        {"a name and an extension: nothing to PQ71; line breaks are left out, not blanked",
         "A12",
         "Mario\r\nRossi",
         "20\r\n4",
         "203",
         "201",
         "",
         {"MESS:vers|204|A12 MarioRossi|????|09:00:00|" + v + "|*|||\r\n"},
         "Mario\r\nRossi",
         "204"},
        {"no extension and no IAX user: the extension given at start-up, nothing kept",
         "A12",
         "Mario",
         "",
         "",
         "201",
         "Free",
         {"MESS:vers|201|A12 Mario|Free|09:00:00|" + v + "|*|||\r\n"},
         "Mario",
         ""},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // A fresh station per case, because the workstation name is told only once per run.
        Postazione p;
        AppState& s = p.tmp.state();
        s.UtenteAttuale = c.utente;
        s.DescrizioneUtente = c.descrizione;
        s.InternoLocale = c.interno;
        s.IdTileInterno = c.tile;
        const QString iax = c.utenteIax;
        p.presenza->utenteIax = [iax] { return iax; };
        p.presenza->invia(c.azione);
        EXPECT_EQ(p.ricevuti(static_cast<int>(c.filo.size())), c.filo);
        EXPECT_EQ(s.DescrizioneUtente, c.descrizioneDopo);
        EXPECT_EQ(s.InternoLocale, c.internoDopo);
        EXPECT_TRUE(p.link->traccia().testo().contains(
            QStringLiteral("--> ") + QString::fromLatin1(c.filo.last().chopped(2)) +
            QStringLiteral("\r\n")))
            << p.link->traccia().testo().toStdString();
    }
}

TEST(PresenzaOperatore, TheWorkstationNameIsToldToPq71Once) {
    Postazione p;
    AppState& s = p.tmp.state();
    s.UtenteAttuale = QStringLiteral("C56");
    s.InternoLocale = QStringLiteral("203");
    p.presenza->invia(QStringLiteral("login"));
    p.presenza->invia(QStringLiteral("Free"));
    // Two calls give three datagrams, one WHOI and two MESS; a repeated WHOI would take index 2.
    const QList<QByteArray> filo = p.ricevuti(3);
    ASSERT_EQ(filo.size(), 3);
    EXPECT_EQ(filo.at(0), "WHOI:IP=10.1.2.3 PC=PC-07\r\n");
    EXPECT_TRUE(filo.at(1).startsWith("MESS:vers|203|C56 IP=10.1.2.3 PC=PC-07|login|"));
    EXPECT_TRUE(filo.at(2).startsWith("MESS:vers|203|C56 IP=10.1.2.3 PC=PC-07|Free|"));
    // Nothing more may arrive within 100 ms, which rules out a late fourth datagram.
    EXPECT_TRUE(p.ricevuti(1, 100).isEmpty());
    // The identity word of the phone: one line to PQ71 whatever the name holds.
    p.presenza->FattiDireChiSono(QStringLiteral("Anna\r\nDIAL:123"));
    EXPECT_EQ(p.ricevuti(1), QList<QByteArray>{"WHOI:AnnaDIAL:123\r\n"});
}
