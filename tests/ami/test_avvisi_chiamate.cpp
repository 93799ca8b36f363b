/*
 * Plays softphone calls on a scripted voice engine and checks the datagrams that reach PQ71's
 * socket. Engine events go to gestore, which moves the lines; these report through AvvisoPqLinee
 * to AvvisaPQ, which sends them by UDP. The fixture's members refer to those declared above them,
 * so their order matters, and SetUp must attach gestore to the engine before a test emits an
 * event.
 */
#include "ami/AvvisaPQ.h"
#include "ami/CtMonitor.h"
#include "support/LineeFinte.h"
#include "support/ManualClock.h"
#include "support/Pq71Listener.h"
#include "support/ScriptedVoiceEngine.h"
#include "support/TempProgramFolder.h"
#include "support/UscitaUdpProva.h"
#include "voice/GestoreStatoChiamata.h"

#include <gtest/gtest.h>

namespace {

// Whole softphone calls on the scripted engine, with the real status notice: PQ71's socket
// receives exactly these datagrams.
class ChiamateAvvisi : public ::testing::Test {
protected:
    TempProgramFolder cartella;
    StatoTelefono& s = cartella.state();
    Pq71Listener pq71{QHostAddress::LocalHost};
    UscitaUdpProva uscita{pq71.port()};
    CtMonitor monitor{s};
    AvvisaPQ avvisa{s, uscita, monitor};
    AvvisoPqLinee avviso{avvisa};
    FinestraFinta finestra;
    ServiziFinti servizi{s};
    PresenzaFinta presenza;
    Pq71Finto altri;
    LineeSoftphone linee{s, CollegamentiLinee{&avviso, &finestra, &servizi, &presenza, &altri}};
    ScriptedVoiceEngine motore{s.clock};
    ServiziStatoFinti progresso;
    GestoreStatoChiamata gestore{s, linee, GestoreStatoChiamata::Motore::Controllo,
                                 CollegamentiStatoChiamata{&progresso, &finestra, &altri}};

    void SetUp() override {
        s.UsaTelefonoInterno = true;
        s.SenzaDB = true; // the row is another test's business
        QStringList tag;
        for (int i = 0; i < 17; ++i)
            tag.append(QStringLiteral("cmd_%1").arg(i));
        for (int n = 1; n <= 6; ++n)
            tag.append(QStringLiteral("line_%1").arg(n));
        // The counts must match the list built above: 17 command tags and 6 line tags, 23 in all.
        linee.tasti().impostaTasti(tag, 17, 6, 23);
        gestore.segui(motore);
    }

    QList<QByteArray> attesi(std::initializer_list<const char*> righe) {
        QList<QByteArray> out;
        for (const char* r : righe)
            out.append(QByteArray(r) + "\r\n");
        return out;
    }
};

TEST_F(ChiamateAvvisi, OutgoingAnsweredSendsRingBackConnectedIdle) {
    s.Linee[1].Numero = "0612345";
    motore.call("0612345");
    motore.emitCallState(0, 14, "0612345", "Rossi");
    cartella.clock().advanceMs(3000);
    motore.emitCallState(0, 22, "0612345", "Rossi");
    cartella.clock().advanceMs(30000);
    motore.emitCallState(0, 0);
    // One datagram per event: state 14 gives 32, state 22 gives 256 and state 0 gives 1.
    EXPECT_EQ(pq71.attendi(3),
              attesi({"STAT:32|ring-back ", "STAT:256|connesso", "STAT:1|in attesa"}));
    EXPECT_EQ(uscita.traccia.first(), "-->STAT:32|ring-back ");
}

TEST_F(ChiamateAvvisi, IncomingMissedSendsOfferingThenIdle) {
    motore.emitCallState(0, 10, "0612345", "Rossi");
    cartella.clock().advanceMs(20000);
    motore.emitCallState(0, 0);
    EXPECT_EQ(pq71.attendi(2), attesi({"STAT:2|offerta chiamata", "STAT:1|in attesa"}));
    ASSERT_EQ(servizi.log.size(), 1);
    // The call went from state 10 straight to 0 without being connected, so its single log line
    // says it was not answered.
    EXPECT_EQ(servizi.log[0].dati.Esito, "non risposto");
}

} // namespace
