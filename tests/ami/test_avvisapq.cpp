/*
 * Checks the status notices that AvvisaPQ sends to PQ71 as "STAT:code|text" datagrams, received on
 * a local UDP socket or noted by a recording output. A call with a nonzero code sends that code,
 * while a call with 0 derives it from the current line's entry in TabellaInterni. The tests also
 * fix what happens around the send: the recording toggle before it, the CT_Monitor row, and the
 * back-off after a failed connect. In the socket tests the listener is built first, because the
 * sender needs its port.
 */
#include "ami/AvvisaPQ.h"
#include "ami/CtMonitor.h"
#include "crmlink/AvvisoStato.h"
#include "phone/StatoTelefono.h"
#include "shell/DatabasePq71.h"
#include "shell/IniFile.h"
#include "support/Pq71Listener.h"
#include "support/TempProgramFolder.h"
#include "support/TestDatabase.h"
#include "support/UscitaUdpProva.h"

#include <gtest/gtest.h>

namespace {

// Every code of the line-state table arrives at PQ71's socket as one datagram with these
// exact bytes, trailing blanks included.
TEST(AvvisaPQ, EachCodeArrivesWithItsExactBytes) {
    TempProgramFolder tmp;
    Pq71Listener pq71{QHostAddress::LocalHost};
    UscitaUdpProva uscita(pq71.port());
    CtMonitor monitor(tmp.state());
    AvvisaPQ avvisa(tmp.state(), uscita, monitor);
    // The table holds -1 and the powers of two from 1 to 32768. 77 is neither (64+8+4+1), so it
    // must give the fallback text and not a mix of the names of its bits.
    const std::pair<std::int32_t, QByteArray> casi[] = {
        {-1, "STAT:-1|LOGOUT\r\n"},
        {1, "STAT:1|in attesa\r\n"},
        {2, "STAT:2|offerta chiamata\r\n"},
        {4, "STAT:4|offerta/accettata\r\n"},
        {8, "STAT:8|dial-tone \r\n"},
        {16, "STAT:16|chiamando\r\n"},
        {32, "STAT:32|ring-back \r\n"},
        {64, "STAT:64|occupato\r\n"},
        {128, "STAT:128|network error\r\n"},
        {256, "STAT:256|connesso\r\n"},
        {512, "STAT:512|procedendo\r\n"},
        {1024, "STAT:1024|on hold\r\n"},
        {2048, "STAT:2048|connesso alla conferenza\r\n"},
        {4096, "STAT:4096|connettendo alla conferenza\r\n"},
        {8192, "STAT:8192|transferimento \r\n"},
        {16384, "STAT:16384|disconnesso\r\n"},
        {32768, "STAT:32768|stato sconosciuto\r\n"},
        {77, "STAT:77|Valore sconosciuto a GetLineStateString()\r\n"},
    };
    for (const auto& c : casi)
        avvisa(c.first);
    const auto ricevuti = pq71.attendi(std::size(casi));
    // Asserted, not just expected, because the loop below indexes ricevuti up to the table's
    // length.
    ASSERT_EQ(ricevuti.size(), static_cast<qsizetype>(std::size(casi)));
    for (std::size_t i = 0; i < std::size(casi); ++i) {
        EXPECT_EQ(ricevuti[i], casi[i].second);
        // The trace keeps the text without its line end, so chopped(2) drops the CR and LF: code 1
        // is traced as "-->STAT:1|in attesa".
        EXPECT_EQ(uscita.traccia[i], "-->" + QString::fromLatin1(casi[i].second.chopped(2)));
    }
}

// Records the order of the record toggle and the datagram.
struct UscitaOrdinata : Pq71Uscita {
    // Borrowed and without a default: the test must set it before the first send and keep the list
    // alive. The TogRecord callback writes to the same list, which is what makes the order of the
    // two visible.
    QStringList* eventi;
    QList<QByteArray> inviati;
    void inviaAPq71(const QByteArray& d) override {
        inviati << d;
        *eventi << "send";
    }
    void minimess(const QString&) override {}
};

TEST(AvvisaPQ, DerivesTheCodeFromTheCurrentLine) {
    struct Caso {
        std::int32_t stato;
        std::int32_t icona;
        std::int32_t code;
        bool registra;
    };
    // Code 256 alone does not start the recording: states 2, 4 and 5 give 256 with the toggle,
    // state 0 with icon 1 gives 256 without it. The pairs that give code 0 must still produce one
    // datagram.
    const Caso casi[] = {
        {0, 0, 1, false},  {1, 3, 32, false}, {2, 0, 256, true},  {4, 1, 256, true},
        {5, 2, 256, true}, {3, 3, 2, false},  {0, 1, 256, false}, {7, 2, 1024, false},
        {6, 4, 0, false},  {0, 3, 0, false},  {6, 9, 0, false},
    };
    for (const Caso& c : casi) {
        // Built anew for each case, so no recording or line state is carried from one row to the
        // next.
        TempProgramFolder tmp;
        StatoTelefono& s = tmp.state();
        s.UsaTelefonoInterno = true;
        s.LineaCorrente = 3;
        s.AutoRecord = true;
        s.TabellaInterni[3].Stato = c.stato;
        s.TabellaInterni[3].Icona = c.icona;
        QStringList eventi;
        UscitaOrdinata uscita;
        uscita.eventi = &eventi;
        CtMonitor monitor(s);
        AvvisaPQ avvisa(s, uscita, monitor);
        avvisa.TogRecord = [&] { eventi << "rec"; };
        avvisa(0);
        ASSERT_EQ(uscita.inviati.size(), 1);
        // The expected text comes from testoAvviso, so this checks which code was chosen; the
        // literal bytes are checked by the test above.
        EXPECT_EQ(uscita.inviati[0], AvvisoStato::testoAvviso(c.code) + "\r\n")
            << c.stato << "/" << c.icona;
        // The toggle must come before the datagram, so a list of "send", "rec" would fail too.
        EXPECT_EQ(eventi, c.registra ? QStringList({"rec", "send"}) : QStringList({"send"}))
            << c.stato << "/" << c.icona;
        // An explicit code never toggles the recording.
        eventi.clear();
        avvisa(256);
        EXPECT_EQ(eventi, QStringList({"send"}));
    }
}

TEST(AvvisaPQ, ManagerModeReadsTheAmiLineAndNeverMovesEitherLine) {
    TempProgramFolder tmp;
    StatoTelefono& s = tmp.state();
    s.LineaCorrente = 5;
    s.LineaCorrenteAmi = 2;
    // The two lines hold different states, so STAT:2 shows that entry 2, named by
    // LineaCorrenteAmi, was read and not entry 5.
    s.TabellaInterni[2].Stato = 3;
    s.TabellaInterni[5].Stato = 1;
    QStringList eventi;
    UscitaOrdinata uscita;
    uscita.eventi = &eventi;
    CtMonitor monitor(s);
    AvvisaPQ avvisa(s, uscita, monitor);
    avvisa(0);
    ASSERT_EQ(uscita.inviati.size(), 1);
    EXPECT_EQ(uscita.inviati[0], "STAT:2|offerta chiamata\r\n");
    // From here the code comes from LineaCorrente, although LineaCorrenteAmi still points at the
    // offered call in entry 2.
    s.UsaTelefonoInterno = true;
    s.LineaCorrente = 0; // no current line: entry 0, free
    avvisa(0);
    EXPECT_EQ(uscita.inviati[1], "STAT:1|in attesa\r\n");
    s.LineaCorrente = 250; // outside the table: a free line, no crash
    avvisa(0);
    EXPECT_EQ(uscita.inviati[2], "STAT:1|in attesa\r\n");
    EXPECT_EQ(s.LineaCorrenteAmi, 2);
}

TEST(AvvisaPQ, DatagramLeavesFirstWhenTheDatabaseIsDownOrAbsent) {
    TempProgramFolder tmp;
    StatoTelefono& s = tmp.state();
    s.PathIni = tmp.map("Asterisk.ini");
    IniFile::write(s.PathIni, "datiserver", "connstring", "Provider=SQLOLEDB;Initial Catalog=x");
    s.IdTileInterno = "201";
    Pq71Listener pq71{QHostAddress::LocalHost};
    UscitaUdpProva uscita(pq71.port());
    CtMonitor monitor(s);
    AvvisaPQ avvisa(s, uscita, monitor);
    avvisa(16);
    avvisa(32);
    EXPECT_EQ(pq71.attendi(2).size(), 2);
    // Two notices were sent but only one connect was tried: the second falls within the back-off
    // and its datagram still leaves.
    EXPECT_EQ(s.ConnPq71->tentativi(), 1) << "the failed connect backs off";

    s.SenzaDB = true;
    avvisa(256);
    EXPECT_EQ(pq71.attendi(3).size(), 3);
    // With SenzaDB set the notice goes out as usual and the count of attempts stays at 1.
    EXPECT_EQ(s.ConnPq71->tentativi(), 1);
}

TEST(DbAvvisaPQ, FirstNoticeOpensTheConnectionAndWritesTheRow) {
    TempProgramFolder tmp;
    TestDatabase db(tmp.root());
    ASSERT_TRUE(db.ok()) << db.errore().toStdString();
    db.configura(tmp);
    StatoTelefono& s = tmp.state();
    s.UtenteAttuale = "A12";
    s.IdTileInterno = "201";
    Pq71Listener pq71{QHostAddress::LocalHost};
    UscitaUdpProva uscita(pq71.port());
    CtMonitor monitor(s);
    AvvisaPQ avvisa(s, uscita, monitor);
    avvisa(0);
    avvisa(-1);
    EXPECT_EQ(pq71.attendi(2), QList<QByteArray>({"STAT:1|in attesa\r\n", "STAT:-1|LOGOUT\r\n"}));
    EXPECT_TRUE(s.ConnPq71->aperta());
    const auto r = db.righe(R"(SELECT "Interno", "statoLinea", "statoACD" FROM "CT_Monitor")");
    // Two notices leave a single row for extension 201, and its values are those of the later one,
    // the logout.
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0], QVariantList({"201", "OFF", "OFF"}));
}

TEST(AvvisaPQ, AutomaticRecordingStartsOncePerCall) {
    TempProgramFolder tmp;
    StatoTelefono& s = tmp.state();
    s.UsaTelefonoInterno = true;
    s.AutoRecord = true;
    s.LineaCorrente = 2;
    s.TabellaInterni[2].Stato = 4;
    // The start time is what tells one call from the next here, since the line and its state stay
    // the same for the whole test.
    s.Linee[2].InizioMs = 1000;
    QStringList eventi;
    UscitaOrdinata uscita;
    uscita.eventi = &eventi;
    CtMonitor monitor(s);
    AvvisaPQ avvisa(s, uscita, monitor);
    avvisa.TogRecord = [&] { eventi << "rec"; };
    // The same connected call reported three times: the toggle runs once.
    avvisa(0);
    avvisa(0);
    avvisa(0);
    EXPECT_EQ(eventi.count("rec"), 1);
    EXPECT_EQ(uscita.inviati.size(), 3);
    // The next call on the same line records again.
    s.Linee[2].InizioMs = 90000;
    // Only InizioMs has changed, from 1000 to 90000, and that is enough for the toggle to run a
    // second time.
    avvisa(0);
    EXPECT_EQ(eventi.count("rec"), 2);
}

} // namespace
