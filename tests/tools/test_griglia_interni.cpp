// The extension monitor without its window: the grid, the PBX feed, the database feed and the
// find box.
#include "phone/StatoTelefono.h"
#include "shell/Avvio.h"
#include "shell/DataFolder.h"
#include "shell/MainSettings.h"
#include "support/TempProgramFolder.h"
#include "tools/GrigliaInterni.h"
#include "tools/ImpostazioniMonitor.h"

#include <gtest/gtest.h>

namespace {

// The member order matters: g is built on s, and s refers to the state owned by tmp, so tmp must
// be declared first and s before g. The grid starts without tiles; a test that needs them first
// sets what it wants in s and then calls CaricaGraficaInterni.
struct Griglia : ::testing::Test {
    TempProgramFolder tmp;
    StatoTelefono& s = tmp.state();
    GrigliaInterni g{s};

    QStringList ids() const { return g.idTessere(); }
    const TesseraInterno& t(int i) const { return g.tessera(i); }
};

// Builds a row with the extension, name, login state and line state given. The agent is derived
// from the extension, so 3001 gives A3001, and "AST" and the keepalive stamp are fixed; the
// summary texts expected further down spell these values out. Login time, groups and action stay
// empty unless a test fills them in.
RigaCtMonitor riga(const QString& interno, const QString& descr, const QString& statolog,
                   const QString& linea) {
    RigaCtMonitor r;
    r.Interno = interno;
    r.ID_Agent = QStringLiteral("A") + interno;
    r.Descrizione = descr;
    r.statolog = statolog;
    r.statoLinea = linea;
    r.statoACD = QStringLiteral("AST");
    r.Keepalive = QStringLiteral("02/03/26 09:00");
    return r;
}

TEST_F(Griglia, SizeAndPlacementFollowTheNumberOfExtensions) {
    struct Caso {
        int quanti, perRiga, righe;
    };
    // The counts sit on both sides of each change of row width: 90 still gives 10 tiles a row and
    // 91 gives 15, 150 gives 15 and 151 gives 23. The rows are rounded up, so 35 tiles at 10 a row
    // need 4 rows. A single tile still gets the full ten-column width.
    for (const Caso c : {Caso{30, 10, 3}, Caso{35, 10, 4}, Caso{90, 10, 9}, Caso{91, 15, 7},
                         Caso{150, 15, 10}, Caso{151, 23, 7}, Caso{1, 10, 1}}) {
        // Each count needs its own folder, state and grid, because a grid is built once and a
        // second load on it returns false.
        TempProgramFolder cartella;
        // The count must be in the state before the load; with empty settings text the grid takes
        // it from there.
        cartella.state().QuantiInterni = c.quanti;
        GrigliaInterni gr(cartella.state());
        ASSERT_TRUE(gr.CaricaGraficaInterni({}, 0)) << c.quanti;
        EXPECT_EQ(gr.conta(), c.quanti);
        EXPECT_EQ(gr.perRiga(), c.perRiga) << c.quanti;
        EXPECT_EQ(gr.righe(), c.righe) << c.quanti;
        // The main window width passed is 0, so the grid keeps its natural width. With a wider
        // window it would be stretched to the window instead.
        EXPECT_EQ(gr.larghezza(), (555 + 100) * c.perRiga);
        EXPECT_EQ(gr.altezza(), 240 + (585 + 100) * c.righe);
        // The last tile stands in the last row, at its column.
        const int ultimo = c.quanti - 1;
        // With 35 tiles the last index is 34, which is row 3 and column 4 counted from zero: Top
        // is 240 + 3 * 685 = 2295 and Left is 60 + 4 * 655 = 2680.
        EXPECT_EQ(gr.tessera(ultimo).Top, 240 + (ultimo / c.perRiga) * 685) << c.quanti;
        EXPECT_EQ(gr.tessera(ultimo).Left, 60 + (ultimo % c.perRiga) * 655) << c.quanti;
    }
}

// A new installation: the program folder gets the shipped main settings file, the workstation
// its default extension; the monitor's grid holds that extension's tile.
TEST_F(Griglia, TheShippedSettingsGiveAGridThatHoldsTheDefaultExtension) {
    ASSERT_TRUE(DataFolder::prepara(s));
    MainSettings::ScegliPathIni(s);
    ASSERT_TRUE(s.PathIni.endsWith(QStringLiteral("Asterisk.ini"))) << s.PathIni.toStdString();
    MainSettings::ImpostazioniDiRiserva(s);
    MainSettings::ImpostazioniPrincipali(s, false);
    const QString interno = Avvio::senzaTecnologia(s.pannello.TxtInterno);
    EXPECT_EQ(interno, QStringLiteral("201"));
    ASSERT_TRUE(g.CaricaGraficaInterni({}, 0));
    // Any position will do here: a lookup that finds no tile answers -1, so 0 or more proves the
    // extension is in the grid.
    EXPECT_GE(g.RicavaPuntaControlloDaControlli(interno), 0) << ids().join(u' ').toStdString();
}

TEST_F(Griglia, WithoutTheSettingsFileTilesNumberOnFromTheFirstExtension) {
    ASSERT_TRUE(g.CaricaGraficaInterni({}, 0));
    ASSERT_EQ(g.conta(), 30);
    EXPECT_EQ(ids().first(), "3000");
    EXPECT_EQ(ids().last(), "3029");
    EXPECT_EQ(g.righe(), 3);
    // Built once: a second call adds nothing.
    EXPECT_FALSE(g.CaricaGraficaInterni({}, 0));
    EXPECT_EQ(g.conta(), 30);
    // This lookup compares the whole text, so a leading space or an empty string finds nothing.
    // Trova_Index_da_ID takes a number instead and also answers -1 past the last tile.
    EXPECT_EQ(g.RicavaPuntaControlloDaControlli("3015"), 15);
    EXPECT_EQ(g.RicavaPuntaControlloDaControlli(" 3015"), -1);
    EXPECT_EQ(g.RicavaPuntaControlloDaControlli(""), -1);
    EXPECT_EQ(g.Trova_Index_da_ID(3029), 29);
    EXPECT_EQ(g.Trova_Index_da_ID(3030), -1);
}

TEST_F(Griglia, TheCtiClientsListNamesTheTiles) {
    // Skipped places still count in the numbering. Interno4 is missing and becomes 204, not 203,
    // because "pippo" took the place in between. The 0 in fifth place does not restart the count,
    // so the empty Interno6 becomes 206 and not 1.
    const QByteArray ini = "[Settings]\r\nNumInterni=6\r\nInterno1=201\r\nInterno3=pippo\r\n"
                           "Interno5=0\r\nInterno6=\r\n";
    ASSERT_TRUE(g.CaricaGraficaInterni(ini, 0));
    // NumInterni from the list replaces the count in the state, so the state and the grid agree
    // after the load.
    EXPECT_EQ(s.QuantiInterni, 6);
    // A name is taken as it stands, 0 too; a missing or empty key numbers on from the last
    // numbered tile.
    EXPECT_EQ(ids(), QStringList({"201", "202", "pippo", "204", "0", "206"}));
    EXPECT_EQ(g.RicavaPuntaControlloDaControlli("pippo"), 2);
    EXPECT_EQ(g.Trova_Index_da_ID(204), 3);
}

TEST_F(Griglia, AGridNarrowerThanTheMainWindowIsCentredUnderIt) {
    // Three tiles still make a grid ten columns wide, 6550. The 10000 wide window leaves 3450
    // over, half of it on each side, so the first tile stands at 60 + 1725 = 1785 and the second
    // at 2440.
    s.QuantiInterni = 3;
    ASSERT_TRUE(g.CaricaGraficaInterni({}, 10000));
    EXPECT_EQ(g.larghezza(), 10000);
    EXPECT_EQ(t(0).Left, 60 + (10000 - 6550) / 2);
    EXPECT_EQ(t(1).Left, t(0).Left + 655);
}

TEST_F(Griglia, PbxStatesGiveTheTilesLineState) {
    struct Caso {
        const char* stato;
        const char* numero;
        const char* atteso;
        bool suggerimentoConNumero;
    };
    // The state word is matched without regard to case. A ringing or dialling line becomes "3" or
    // "4" depending on the number, and not by its length alone: 012345 and 100000 both have six
    // digits but give different results.
    const Caso casi[] = {
        {"RINGING", "3355551234", "4", true}, {"Ringing", "201", "3", true},
        {"RING", "012345", "3", true},        {"dial", "100000", "4", true},
        {"Link", "201", "TALKING", true},     {"UP", "", "IN USE", false},
        {"Down", "", "IDLE", false},          {"hangup", "", "IDLE", false},
        {"IDLE", "", "IDLE", false},          {"Busy", "", "prima", false},
    };
    for (const Caso& c : casi) {
        TesseraInterno tile;
        // The tile starts with a text that no state produces, so "Busy" can be seen to leave the
        // line state alone while still setting the tooltip.
        tile.Stato_Interno = "prima";
        // The two numbers differ on purpose: the third argument decides between "3" and "4", while
        // the last one is what the tooltip shows after the arrow.
        GrigliaInterni::EventoNuovoStato(c.stato, tile, c.numero, "0612345");
        EXPECT_EQ(tile.Stato_Interno, c.atteso) << c.stato << " " << c.numero;
        EXPECT_EQ(tile.ToolTipText,
                  c.suggerimentoConNumero ? QString(c.stato) + " ->0612345" : QString(c.stato))
            << c.stato;
    }
}

TEST_F(Griglia, ColourIndexOfAStateText) {
    // The match here is exact, so "idle" falls to the default 5 while "IDLE" gives 1. The raw PBX
    // word "UP" also gives 5: it has to pass through EventoNuovoStato first, which turns it into
    // "IN USE", colour 3.
    const std::pair<const char*, int> casi[] = {
        {"OFF", 0}, {"IDLE", 1}, {"TALKING", 2}, {"1", 2},    {"2", 2}, {"IN USE", 3}, {"5", 6},
        {"6", 6},   {"3", 7},    {"4", 7},       {"idle", 5}, {"", 5},  {"UP", 5}};
    for (const auto& [stato, indice] : casi)
        EXPECT_EQ(GrigliaInterni::RicavaColore(stato), indice) << stato;
}

TEST_F(Griglia, PbxTableFillsTheTilesByExtension) {
    ASSERT_TRUE(g.CaricaGraficaInterni({}, 0));
    // prendiCambiate hands over the changed tiles and empties the list, so this call drops what
    // building the grid left in it.
    g.prendiCambiate();
    // 3007 is talking from an earlier event.
    DatiLinea& c = s.TabellaInterni[2];
    c.Interno = "3007";
    c.StatoTesto = "Link";
    g.DumpMonitor("02/03/26 08:59");
    // The login state is saved before the second pass to show that an entry without state text
    // leaves it as it was.
    const QString login3007 = t(7).StatoLogin;
    c.StatoTesto.clear(); // no state text now: stamp and tooltip only
    c.Numero = "55";
    // The place in the table has no bearing on the tile: slot 0 holds 3005 and fills tile 5, slot
    // 2 holds 3007 and fills tile 7.
    DatiLinea& a = s.TabellaInterni[0];
    a.Interno = "3005";
    a.IndirizzoIP = "10.0.0.5";
    a.StatoTesto = "Ringing";
    a.Numero = "3355551234";
    a.Canale = "SIP/3005-0001";
    DatiLinea& b = s.TabellaInterni[1];
    b.Interno = "3006";
    // This text in place of an address makes the tile LOGGED_OUT, whereas the real address of 3005
    // makes it LOGGED_IN, whatever the line state is.
    b.IndirizzoIP = "(Unspecified)";
    b.StatoTesto = "UP";
    b.NumeroPrecedente = "201";
    DatiLinea& d = s.TabellaInterni[3];
    d.Interno = "9999"; // no tile
    d.StatoTesto = "UP";
    // Tile 7 was written by the first pass, so the list is emptied again; otherwise it would be
    // reported even if the second pass left it alone.
    g.prendiCambiate();

    g.DumpMonitor("02/03/26 09:00");
    EXPECT_EQ(t(5).Stato_Interno, "4");
    EXPECT_EQ(t(5).StatoLogin, "LOGGED_IN");
    EXPECT_EQ(t(5).Timbro, "+DaMonitor:02/03/26 09:00");
    EXPECT_EQ(t(5).ToolTipText, "[3005] 3355551234  |   |  | SIP/3005-0001 | 0 | 0 | 10.0.0.5");
    EXPECT_EQ(t(6).Stato_Interno, "IN USE");
    EXPECT_EQ(t(6).StatoLogin, "LOGGED_OUT");
    EXPECT_EQ(t(7).Stato_Interno, "TALKING");
    EXPECT_EQ(t(7).StatoLogin, login3007);
    EXPECT_EQ(t(7).Timbro, "+DaMonitor:02/03/26 09:00");
    EXPECT_TRUE(t(7).ToolTipText.startsWith("[3007] 55 "));
    // Only the tiles written are repainted.
    QList<int> cambiate = g.prendiCambiate();
    std::sort(cambiate.begin(), cambiate.end());
    EXPECT_EQ(cambiate, QList<int>({5, 6, 7}));
}

TEST_F(Griglia, DatabaseRowsFillTheTilesAndTheOperatorList) {
    ASSERT_TRUE(g.CaricaGraficaInterni({}, 0));
    // The null character and the space after the name must be cut off, or they would show up in
    // the tile, the summary and the operator list.
    RigaCtMonitor r = riga("3001", QString("Rossi") + QChar(0) + " ", "LOGGED_IN", "TALKING");
    r.OraLogin = "08:58:10";
    r.gruppi = " 1,2 ";
    r.statoAction = "ACT";
    const QStringList lista = g.DumpDaDb({
        r,
        riga("3002", "Bianchi", "LOGGED_OUT", "OFF"),
        riga("3003", "Verdi", "", "IDLE"),
        riga("0", "Zero", "LOGGED_IN", "IDLE"),
        riga("abc", "Lettere", "LOGGED_IN", "IDLE"),
        riga("4000", "Senza tessera", "LOGGED_IN", "IDLE"),
    });
    EXPECT_EQ(t(1).Stato_Interno, "TALKING");
    EXPECT_EQ(t(1).Operatore, "Rossi");
    EXPECT_EQ(t(1).IdAgente, "A3001");
    EXPECT_EQ(t(1).Timbro, "(A3001) Rossi (LOGGED_IN) (ACT) (TALKING) (AST) (login alle 08:58:10)"
                           "|1,2 keepalive 02/03/26 09:00");
    EXPECT_EQ(t(1).ToolTipText, t(1).Timbro);
    EXPECT_EQ(t(2).StatoLogin, "LOGGED_OUT");
    EXPECT_EQ(t(2).Timbro, "(A3002) Bianchi (LOGGED_OUT) () (OFF) (AST) keepalive 02/03/26 09:00");
    // Tile 0 stays blank, so the rows with extension "0" and "abc" did not land on the first tile.
    EXPECT_EQ(t(0).Timbro, "");
    // The list takes logged in rows with a usable extension, with or without a tile: 4000 is
    // there, while 3002 and 3003 are left out for their login state.
    EXPECT_EQ(lista, QStringList({"Rossi                          | 3001",
                                  "Senza tessera                  | 4000"}));
    RigaCtMonitor senzaKeepalive = riga("3004", "Neri", "LOGGED_IN", "IDLE");
    senzaKeepalive.Keepalive.clear();
    EXPECT_TRUE(GrigliaInterni::RiepilogoRiga(senzaKeepalive).endsWith("(AST) keepalive "));
}

TEST_F(Griglia, ATileFromThePbxKeepsItsLineStateForOneDatabasePass) {
    ASSERT_TRUE(g.CaricaGraficaInterni({}, 0));
    s.TabellaInterni[0].Interno = "3001";
    s.TabellaInterni[0].StatoTesto = "Link";
    g.DumpMonitor("ora");
    ASSERT_EQ(t(1).Stato_Interno, "TALKING");
    const RigaCtMonitor r = riga("3001", "Rossi", "LOGGED_IN", "IDLE");
    // The first database pass replaces the PBX stamp but leaves the line state. The second finds
    // no PBX stamp on the tile and writes the row's IDLE.
    g.DumpDaDb({r});
    EXPECT_EQ(t(1).Stato_Interno, "TALKING");
    EXPECT_FALSE(t(1).Timbro.contains("+DaMonitor:"));
    g.DumpDaDb({r});
    EXPECT_EQ(t(1).Stato_Interno, "IDLE");
}

TEST_F(Griglia, EveryStateWrittenIsToldWithItsColourOperatorAndTooltip) {
    ASSERT_TRUE(g.CaricaGraficaInterni({}, 0));
    struct Stato {
        std::int64_t interno;
        int colore;
        QString nome, tip;
    };
    QList<Stato> detti;
    // The callback refers to the local list, so g must not be fed again once this test body has
    // ended.
    g.statoInterno = [&](std::int64_t x, int k, const QString& nome, const QString& tip) {
        detti.append({x, k, nome, tip});
    };
    s.TabellaInterni[0].Interno = "3001";
    s.TabellaInterni[0].StatoTesto = "Link";
    s.TabellaInterni[1].Interno = "9999"; // no tile: the PBX feed writes no tile, tells nothing
    s.TabellaInterni[1].StatoTesto = "UP";
    g.DumpMonitor("ora");
    ASSERT_EQ(detti.size(), 1);
    EXPECT_EQ(detti[0].interno, 3001);
    EXPECT_EQ(detti[0].colore, 2);
    EXPECT_EQ(detti[0].tip, t(1).ToolTipText);

    // The database feed tells the row's own line state, also for a row without a tile (and a
    // tile that keeps the PBX's state for this pass); a row without an extension is skipped.
    detti.clear();
    const RigaCtMonitor r = riga("3001", QString("Rossi") + QChar(0), "LOGGED_IN", "IDLE");
    g.DumpDaDb({r, riga("4000", "Senza tessera", "LOGGED_IN", "IN USE"),
                riga("0", "Zero", "LOGGED_IN", "IDLE")});
    ASSERT_EQ(detti.size(), 2);
    EXPECT_EQ(t(1).Stato_Interno, "TALKING");
    EXPECT_EQ(detti[0].interno, 3001);
    // The row says IDLE, colour 1, even though the tile still shows TALKING, colour 2.
    EXPECT_EQ(detti[0].colore, 1);
    EXPECT_EQ(detti[0].nome, "Rossi");
    EXPECT_EQ(detti[0].tip, GrigliaInterni::RiepilogoRiga(r));
    EXPECT_EQ(detti[1].interno, 4000);
    EXPECT_EQ(detti[1].colore, 3);
    EXPECT_EQ(detti[1].nome, "Senza tessera");
}

TEST_F(Griglia, SiteSettingsOffsetTheTilesAndLimitTheRows) {
    tmp.write("site.ini", "[Monitor]\r\nTileOffset19000=101\r\nExtensionRange192=1001-9999\r\n"
                          "SlowDay=15/02\r\nSlowIntervalMs=30000\r\n");
    const QString sito = tmp.map("site.ini");
    // The second argument picks the numbered keys. With 0 neither the offset nor the range
    // applies, so 50 is admitted although it lies outside 1001-9999; the slow day and interval
    // hold regardless.
    const ImpostazioniMonitor nessuna = ImpostazioniMonitor::carica(sito, 0);
    EXPECT_FALSE(nessuna.scostamentoTessere);
    EXPECT_TRUE(nessuna.internoAmmesso(50));
    EXPECT_TRUE(nessuna.giornoRallentato(15, 2));
    EXPECT_FALSE(nessuna.giornoRallentato(16, 2));
    EXPECT_EQ(nessuna.intervalloLentoMs, 30000);
    EXPECT_FALSE(ImpostazioniMonitor::carica(tmp.map("nessuno.ini"), 0).giornoRallentato(15, 2));

    s.QuantiInterni = 5;
    ASSERT_TRUE(g.CaricaGraficaInterni({}, 0));
    // Settings are consulted at lookup time, so they may change after the tiles are built. With
    // the offset the index is the extension less 101, valid from 101 to 105 for five tiles,
    // whatever names the tiles bear.
    g.impostazioni = ImpostazioniMonitor::carica(sito, 19000);
    EXPECT_EQ(g.Trova_Index_da_ID(101), 0);
    EXPECT_EQ(g.Trova_Index_da_ID(105), 4);
    EXPECT_EQ(g.Trova_Index_da_ID(100), -1);
    EXPECT_EQ(g.Trova_Index_da_ID(106), -1);

    // Both ends of the range are admitted: 1001 and 9999 are listed, 1000 and 10000 are dropped.
    g.impostazioni = ImpostazioniMonitor::carica(sito, 192);
    const QStringList lista = g.DumpDaDb(
        {riga("1000", "Fuori", "LOGGED_IN", "IDLE"), riga("1001", "Dentro", "LOGGED_IN", "IDLE"),
         riga("9999", "Dentro", "LOGGED_IN", "IDLE"), riga("10000", "Fuori", "LOGGED_IN", "IDLE")});
    EXPECT_EQ(lista.size(), 2);
}

TEST_F(Griglia, FindBoxHighlightsLoggedInOperatorsByName) {
    s.QuantiInterni = 5;
    ASSERT_TRUE(g.CaricaGraficaInterni({}, 0));
    g.DumpDaDb({riga("3000", "Mario Rossi", "LOGGED_IN", "IDLE"),
                riga("3001", "Anna ROSSINI", "LOGGED_IN", "IDLE"),
                riga("3002", "Carlo Rossetti", "LOGGED_OUT", "IDLE"),
                riga("3003", "Luca Bianchi", "LOGGED_IN", "IDLE")});
    g.prendiCambiate();

    // A search needs at least three letters. It ignores case and skips operators who are logged
    // out, which is why Rossetti does not count below.
    EXPECT_EQ(g.TxtFind_Change("ro").azione, GrigliaInterni::Ricerca::Azione::Nessuna);
    GrigliaInterni::Ricerca r = g.TxtFind_Change("rOs");
    EXPECT_EQ(r.etichetta, "Trovati 2");
    EXPECT_FALSE(r.abilita);
    EXPECT_TRUE(t(0).Evidenzia);
    EXPECT_TRUE(t(1).Evidenzia);
    EXPECT_FALSE(t(2).Evidenzia);

    r = g.TxtFind_Change("bianc");
    EXPECT_EQ(r.etichetta, "Trovato bianc Int.3003");
    EXPECT_TRUE(r.abilita);
    EXPECT_EQ(r.trovato, 3003);
    EXPECT_FALSE(t(0).Evidenzia);
    EXPECT_TRUE(t(3).Evidenzia);
    // The list covers both searches since it was last emptied: tiles 0 and 1 gained and then lost
    // their highlight but appear once each, and tile 3 gained one.
    QList<int> cambiate = g.prendiCambiate();
    std::sort(cambiate.begin(), cambiate.end());
    EXPECT_EQ(cambiate, QList<int>({0, 1, 3}));

    // Two letters keep the earlier highlights.
    g.TxtFind_Change("xy");
    EXPECT_TRUE(t(3).Evidenzia);
    r = g.TxtFind_Change("Azz. DB 4 rek");
    EXPECT_EQ(r.etichetta, "NON trovato Azz. DB 4 rek");
    EXPECT_FALSE(t(3).Evidenzia);
    EXPECT_EQ(g.TxtFind_Change("").etichetta, "ricerca op.");
    // The reset word counts in any mix of case, but has to be typed as this one word; the similar
    // text above was searched as a name.
    for (const char* parola : {"azzeradb", "AzzeraDB", "AZZERADB"})
        EXPECT_EQ(g.TxtFind_Change(parola).azione, GrigliaInterni::Ricerca::Azione::Azzera);
}

TEST_F(Griglia, ResetAndListPicks) {
    s.QuantiInterni = 2;
    ASSERT_TRUE(g.CaricaGraficaInterni({}, 0));
    g.DumpDaDb({riga("3000", "Mario Rossi", "LOGGED_IN", "TALKING")});
    g.AzzeraTessere();
    // A reset tile goes back to IDLE and LOGGED_OUT rather than to empty texts, so it keeps a
    // state with a colour of its own.
    EXPECT_EQ(t(0).Stato_Interno, "IDLE");
    EXPECT_EQ(t(0).StatoLogin, "LOGGED_OUT");
    EXPECT_EQ(t(0).IdAgente, "");
    EXPECT_EQ(t(0).Timbro, "");
    EXPECT_EQ(t(0).ToolTipText, "");

    // The extension is read from after the bar, whatever the padding before it; a line without a
    // bar gives no result even if it ends in a number.
    EXPECT_EQ(GrigliaInterni::PrendiDaLista("Mario Rossi                    | 3000"), 3000);
    EXPECT_EQ(GrigliaInterni::PrendiDaLista("Mario | 40000"), 40000);
    EXPECT_FALSE(GrigliaInterni::PrendiDaLista("Mario Rossi 3000"));

    // The control name is matched in any case. For imgTasti the tag decides: a line key or the
    // transfer toggle counts, the mute toggle does not.
    for (const auto& [nome, tag, atteso] :
         {std::tuple{"dispNum", "", true}, std::tuple{"DISPNUM", "", true},
          std::tuple{"imgTasti", "line3", true}, std::tuple{"imgTasti", "tog_XFER", true},
          std::tuple{"imgTasti", "tog_mute", false}, std::tuple{"user_Monitor", "", false}})
        EXPECT_EQ(GrigliaInterni::rilascioDiChiamata(nome, tag), atteso) << nome << tag;
}

} // namespace
