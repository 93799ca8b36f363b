#include "support/LineeFinte.h"
#include "support/ManualClock.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>

namespace {

class StatoLinea : public ::testing::Test {
protected:
    TempProgramFolder cartella;
    StatoTelefono& s = cartella.state();
    BancoLinee b{s};
};

// The state switch: the stored state and picture, the line key's tooltip, the hang-up key,
// the call key's tooltip, the TabellaInterni mirror and the notice it derives.
TEST_F(StatoLinea, SwitchTable) {
    struct Case {
        std::int32_t linea; // 0-based
        std::int32_t prima; // state before
        std::int32_t tipo;
        std::int32_t stato; // state after
        std::int32_t icona; // picture code after
        const char* tooltip;
        bool hangup; // hang-up key switched on
        const char* tasto13;
        std::int32_t codice; // "STAT:" code of the notice
    } cases[] = {
        {0, 0, 1, 1, 0, "Linea 1: Chiamata in uscita per 0612 Rossi", true, "", 32},
        {1, 1, 2, 2, 0, "Linea 2: Connesso in uscita0612 Rossi", false, "", 256},
        {2, 0, 3, 3, 3, "Linea 3: Chiamata in ingresso da 0612 Rossi", true, "Rispondi", 2},
        {3, 3, 4, 4, 0, "Linea 4: Connesso in entrata0612 Rossi", false, "", 256},
        // A request for 5 never stores 5: outgoing becomes 2, anything else 4.
        {1, 1, 5, 2, 0, "Linea 2: Connesso  in uscita0612 Rossi", false, "", 256},
        {1, 3, 5, 4, 0, "Linea 2: Connesso  in entrata0612 Rossi", false, "", 256},
        {1, 6, 5, 4, 0, "Linea 2: Connesso  in entrata0612 Rossi", false, "", 256},
        {1, 0, 5, 4, 0, "Linea 2: Connesso  in entrata0612 Rossi", false, "", 256},
        // 6 and 7 store the code and touch nothing else, but still notify.
        {4, 2, 6, 6, 0, "Linea 5:", false, "", 1},
        {5, 2, 7, 7, 0, "Linea 6:", false, "", 1},
        {0, 2, 0, 0, 0, "Linea 1:", false, "", 1},
    };
    for (const Case& c : cases) {
        BancoLinee banco{s};
        banco.skinSeiLinee();
        s.Linee = {};
        s.TabellaInterni = {};
        DatiLinea& L = s.Linee[c.linea + 1];
        L.Stato = c.prima;
        L.Numero = "0612";
        L.Nome = "Rossi";
        L.Connesso = 1;
        L.StatoIax = 22;

        banco.linee.SettaStato(c.linea, c.tipo);

        SCOPED_TRACE(testing::Message() << "line " << c.linea << " tipo " << c.tipo);
        const std::int32_t n = c.linea + 1;
        EXPECT_EQ(s.LineaCorrente, n);
        EXPECT_EQ(L.Stato, c.stato);
        EXPECT_EQ(L.Icona, c.icona);
        EXPECT_EQ(banco.linee.tasti().tooltip(16 + n), QString::fromUtf8(c.tooltip));
        EXPECT_EQ(banco.finestra.eventi.contains("AbilitaIconaHangUp"), c.hangup);
        EXPECT_EQ(banco.linee.tasti().tooltip(13), QString::fromUtf8(c.tasto13));
        const DatiLinea& e = s.TabellaInterni[n];
        EXPECT_EQ(e.Stato, c.stato);
        EXPECT_EQ(e.Icona, c.icona);
        EXPECT_EQ(e.Connesso, 1);
        EXPECT_EQ(e.StatoIax, 22);
        ASSERT_EQ(banco.avviso.avvisi.size(), 1);
        EXPECT_EQ(banco.avviso.avvisi[0].forza, 0);
        EXPECT_EQ(banco.avviso.avvisi[0].linea, n);
        EXPECT_EQ(banco.avviso.avvisi[0].codice, c.codice);
    }
}

TEST_F(StatoLinea, MirrorCopiesFiveFieldsAndKeepsTheManagerLinkOnes) {
    DatiLinea& e = s.TabellaInterni[2];
    e.Canale = "SIP/201-0001";
    e.Interno = "201";
    e.StatoTesto = "RINGING";
    e.Numero = "999";
    s.Linee[2].StatoIax = 18;
    s.Linee[2].Connesso = 1;

    b.linee.SettaStato(1, 4);

    EXPECT_EQ(e.Stato, 4);
    EXPECT_EQ(e.Connesso, 1);
    EXPECT_EQ(e.StatoIax, 18);
    EXPECT_EQ(e.Icona, 0);
    EXPECT_EQ(e.StatoTesto, "");
    EXPECT_EQ(e.Canale, "SIP/201-0001");
    EXPECT_EQ(e.Interno, "201");
    EXPECT_EQ(e.Numero, "999");
    // Entry 0 and entries beyond 6 are never written by the softphone.
    EXPECT_EQ(s.TabellaInterni[0].Stato, 0);
}

TEST_F(StatoLinea, EveryCallNotifiesAlsoWithoutChangeOrKey) {
    // No skin at all: no key for any line, yet the state is stored, copied and notified.
    b.linee.SettaStato(0, 3);
    b.linee.SettaStato(0, 3);
    EXPECT_EQ(s.Linee[1].Stato, 3);
    EXPECT_EQ(s.TabellaInterni[1].Stato, 3);
    EXPECT_EQ(b.avviso.codici(), (QVector<std::int32_t>{2, 2}));
    EXPECT_EQ(b.linee.tasti().tooltip(0), "");
}

TEST_F(StatoLinea, LineArgument) {
    std::int32_t linea = -3;
    b.linee.SettaStato(linea, 1);
    EXPECT_EQ(linea, 0);
    EXPECT_EQ(s.LineaCorrente, 1);
    EXPECT_EQ(s.Linee[1].Stato, 1);

    // A line above the table is refused: nothing is touched, LineaCorrente stays.
    std::int32_t fuori = 6;
    b.linee.SettaStato(fuori, 2);
    b.linee.LineaLibera(fuori, "x");
    EXPECT_EQ(s.LineaCorrente, 1);
    EXPECT_EQ(b.avviso.avvisi.size(), 1);
    EXPECT_TRUE(b.servizi.log.isEmpty());
    EXPECT_EQ(b.finestra.traccia.size(), 2);
    EXPECT_FALSE(b.linee.SonoConnesso(fuori));
}

TEST_F(StatoLinea, SonoConnesso) {
    struct Case {
        std::int32_t stato;
        std::int32_t iax;
        bool connesso;
    } cases[] = {
        {2, 0, true},  {4, 0, true},   {5, 0, true},   {0, 0, false},
        {1, 6, false}, {1, 14, false}, {3, 10, false}, // ringing incoming: active but not complete
        {7, 2, false},                                 // held, engine reports it active only
        {7, 18, true}, // held, engine still reports it active and complete
        {0, 50, true}, {0, 22, true},  {6, 0, false},
    };
    for (const Case& c : cases) {
        s.Linee[3].Stato = c.stato;
        s.Linee[3].StatoIax = c.iax;
        s.LineaCorrente = 5;
        EXPECT_EQ(b.linee.SonoConnesso(2), c.connesso) << c.stato << " " << c.iax;
        EXPECT_EQ(s.LineaCorrente, 5);
    }
}

TEST_F(StatoLinea, SettaStatoIaxRecordsFlagsOnly) {
    b.skinSeiLinee(3);
    s.Linee[2].Stato = 3;
    b.linee.SettaStatoIAX(1, 10);
    b.linee.SettaStatoIAX(1, 0);
    EXPECT_EQ(s.Linee[2].StatoIax, 0);
    EXPECT_EQ(s.Linee[2].Stato, 3);
    EXPECT_EQ(b.linee.UltimoStatoIax(), 0);
    EXPECT_EQ(b.finestra.messaggi,
              (QStringList{"3|NUOVO STATO iax[10] st(3)", "3|NUOVO STATO iax[0] st(3)"}));
    EXPECT_EQ(b.finestra.traccia, (QStringList{"Nuovo Stato IAX 10", "Nuovo Stato IAX 0"}));
    EXPECT_TRUE(b.avviso.avvisi.isEmpty());
    EXPECT_EQ(s.TabellaInterni[2].StatoIax, 0);
}

// Key pictures: which picture each line key shows for its line's picture code.
TEST_F(StatoLinea, KeyPictures) {
    b.skinSeiLinee();
    using O = ImmagineTasto::Origine;
    struct Case {
        std::int32_t linea; // 1 to 6
        std::int32_t icona;
        ImmagineTasto attesa;
    } cases[] = {
        {1, 1, {O::Varie, 0}},  {1, 2, {O::Varie, 3}}, {3, 3, {O::Varie, 30}},
        {6, 4, {O::Varie, 69}}, {4, 0, {O::Base, 20}},
    };
    for (const Case& c : cases) {
        s.LineaCorrente = c.linea;
        s.Linee[c.linea].Icona = c.icona;
        b.linee.SettaIconaLineaCorrente();
        EXPECT_EQ(b.linee.tasti().immagine(16 + c.linea), c.attesa) << c.linea;
    }
    // An unknown code leaves the picture as it was.
    s.LineaCorrente = 3;
    s.Linee[3].Icona = 9;
    b.linee.SettaIconaLineaCorrente();
    EXPECT_EQ(b.linee.tasti().immagine(19), (ImmagineTasto{O::Varie, 30}));
    // LineaCorrente 0: no key is "line_0", nothing changes.
    s.LineaCorrente = 0;
    EXPECT_EQ(b.linee.PosizioneLineaCorrente(), 0);
}

TEST_F(StatoLinea, KeyLookupFollowsTheSkin) {
    // Two line keys only, and the second lies beyond the base pictures.
    b.linee.tasti().impostaTasti({"a", "b", "line_1", "line_2"}, 2, 2, 3);
    s.LineaCorrente = 1;
    EXPECT_EQ(b.linee.PosizioneLineaCorrente(), 2);
    s.LineaCorrente = 2;
    EXPECT_EQ(b.linee.PosizioneLineaCorrente(), 0);
    // A line without key still changes state, and no picture is given to any key.
    b.linee.SettaStato(4, 3);
    EXPECT_EQ(s.Linee[5].Stato, 3);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(b.linee.tasti().immagine(k).origine, ImmagineTasto::Origine::Base);
    EXPECT_EQ(TastiTelefono::CercaPosizioneInArray(2, 4, 2), 12 + 9 + 2);
}

} // namespace
