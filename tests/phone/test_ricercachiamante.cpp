// Caller lookup, case description, automatic routes and the caller-ID cache. Suites named Db*
// run on SQLite and, in the test script, through ODBC against PostgreSQL.
#include "phone/RicercaChiamante.h"
#include "phone/RotteAutomatiche.h"
#include "support/LineeFinte.h"
#include "support/ManualClock.h"
#include "support/TempProgramFolder.h"
#include "support/TestDatabase.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

TEST(RotteAutomatiche, PairsInFileOrderOnlyWhenBothFieldsAreThere) {
    RotteAutomatiche r;
    EXPECT_EQ(r.carica("AG1,301\r\n ag1 , 309 \r\nAG1,302\r\n\"C,D\",303\r\nXX,\r\n,304\r\nZZ"), 0);
    ASSERT_EQ(r.NumRotte(), 4);
    EXPECT_EQ(r.destinazione("AG1"), "301"); // the first of two routes for one type
    EXPECT_EQ(r.destinazione("ag1"), "309"); // letter case counts
    EXPECT_EQ(r.destinazione("C,D"), "303");
    EXPECT_EQ(r.destinazione("XX"), ""); // "XX," is skipped
    EXPECT_EQ(r.destinazione("ZZ"), ""); // a type alone at the end too

    QByteArray molte;
    for (int i = 1; i <= 101; ++i)
        molte += "T" + QByteArray::number(i) + "," + QByteArray::number(i) + "\r\n";
    EXPECT_EQ(r.carica(molte), 2);
    EXPECT_EQ(r.NumRotte(), 99);
    EXPECT_EQ(r.destinazione("T99"), "99");
    EXPECT_EQ(r.destinazione("T100"), "");

    TempProgramFolder tmp;
    EXPECT_EQ(r.LeggiRispAuto(tmp.map("RotteAutomatiche.ini")), 0);
    EXPECT_EQ(r.NumRotte(), 0); // missing file: no routes
}

TEST(RicercaChiamante, ClidTextKeyAfterTheLastKMarker) {
    struct Case {
        const char* testo;
        const char* numero;
        const char* nome;
        int k;
    } cases[] = {
        {"0612345-[AG1] ACME-K=77", "0612345", "[AG1] ACME", 77},
        {"0612345-[AG1] Rossi-Bianchi S-K=S.r.l.-K=5001", "0612345",
         "[AG1] Rossi-Bianchi S-K=S.r.l.", 5001},
        {"0612345-ACME", "0612345", "ACME", 0},
        {"0612345-K=12", "0612345", "", 12},
        {"0612345", "0612345", "", 0},
        {"0612345-Rossi\r\nFAKE\x01-K=9", "0612345", "Rossi  FAKE ", 9},
    };
    for (const Case& c : cases) {
        const auto d = RicercaChiamante::SmistaTestoClid(QString::fromLatin1(c.testo));
        EXPECT_EQ(d.numero, c.numero) << c.testo;
        EXPECT_EQ(d.nome, c.nome) << c.testo;
        EXPECT_EQ(d.k, c.k) << c.testo;
    }
}

// The operator message names a caller to look for only with at least seven fields, a text of
// number, name and key, a number above 1 and a whole-number key.
TEST(RicercaChiamante, ClidMessageNamesACallerOnlyWhenWhole) {
    struct Case {
        const char* riga;
        bool chiamante;
        const char* numero;
        int k;
    } cases[] = {
        {"*|201|Mario|0612345-[AG1] ACME-K=42||7||", true, "0612345", 42},
        {"*|201|Mario|0612345-[AG1] ACME-K=42||7|", true, "0612345", 42}, // seven fields
        {"*|201|Mario|2-X-K=5||7||", true, "2", 5},
        {"*|201|Mario|0612-X-K=1|", false, "", 0},             // six fields
        {"*|201|Mario|0612345-ACME||7||", false, "", 0},       // no key
        {"*|201|Mario|0612345-K=42||7||", false, "", 0},       // two pieces
        {"*|201|Mario|0612345||7||", false, "", 0},            // one piece
        {"*|201|Mario|1-X-K=5||7||", false, "", 0},            // number 1
        {"*|201|Mario|0-X-K=5||7||", false, "", 0},            // number 0
        {"*|201|Mario|ABC-X-K=5||7||", false, "", 0},          // no number
        {"*|201|Mario|0612345-X-K=S.r.l.||7||", false, "", 0}, // key not a number
        {"*|201|Mario|0612345-X-Y||7||", false, "", 0},        // third piece no key
    };
    for (const Case& c : cases) {
        const auto d = RicercaChiamante::SmistaClid(QString::fromLatin1(c.riga).split('|'));
        ASSERT_EQ(d.has_value(), c.chiamante) << c.riga;
        if (!d)
            continue;
        EXPECT_EQ(d->numero, c.numero) << c.riga;
        EXPECT_EQ(d->k, c.k) << c.riga;
    }
}

TEST(RicercaChiamante, CacheIsARingOfNinetyNineNeverUpdated) {
    TempProgramFolder tmp;
    RotteAutomatiche rotte;
    Pq71Finto pq71;
    RicercaChiamante r(tmp.state(), rotte, {nullptr, &pq71, nullptr, {}});
    QString nome;
    std::int32_t k = -1;
    EXPECT_FALSE(r.CercaInCache("061234", nome, k));

    r.AddCacheZazevi("0612340000", "Primo", 5001);
    r.AddCacheZazevi("612340000", "Altro", 6000); // same number by value: kept as first given
    EXPECT_TRUE(r.CercaInCache(" 00612340000", nome, k));
    EXPECT_EQ(nome, "Primo");
    EXPECT_EQ(k, 5001);
    EXPECT_EQ(r.IndiceCache(), 1);
    EXPECT_EQ(pq71.traccia, QStringList{"Carico in cache 1 0612340000 Primo 5001"});

    for (int i = 2; i <= 99; ++i)
        r.AddCacheZazevi(QString::number(70000 + i), "N", i);
    EXPECT_EQ(r.IndiceCache(), 99);
    r.AddCacheZazevi("80000", "Centesimo", 100); // overwrites slot 1
    EXPECT_EQ(r.IndiceCache(), 1);
    EXPECT_FALSE(r.CercaInCache("0612340000", nome, k));
    EXPECT_TRUE(r.CercaInCache("80000", nome, k));
    EXPECT_EQ(nome, "Centesimo");
    EXPECT_TRUE(r.CercaInCache("70099", nome, k));
    EXPECT_EQ(k, 99);
}

// A station's caller identification: while the number is the caller of a call ringing or
// connected on one of the phone's lines it is that call's (and cached for the next call);
// otherwise it waits in the cache for the caller's call for two minutes and then lapses. The
// current line is completed only when it is the one ringing.
TEST(RicercaChiamante, ClidIsTheRingingCallersOrWaitsTwoMinutesForItsCall) {
    namespace S = StatoLineaSoftphone;
    struct Case {
        const char* nome;
        std::int32_t stato; // of line 2, whose number is the one named
        const char* direzione;
        const char* numero; // named by the identification
        bool preso;
        bool attende; // not calling here: kept for a while only
    } cases[] = {
        {"no call from it", S::Libera, "", "0612345678", true, true},
        {"an outgoing call to it", S::ConnessaUscente, "Tx", "0612345678", true, true},
        {"ringing", S::InArrivo, "Rx", "0612345678", true, false},
        {"connected, as written elsewhere", S::ConnessaEntrante, "Rx", "612345678", true, false},
        {"held, incoming", S::InAttesa, "Rx", "0612345678", true, false},
        {"held, outgoing", S::InAttesa, "Tx", "0612345678", true, true},
        {"ringing, another number", S::InArrivo, "Rx", "0699887766", true, true},
        {"not a number", S::InArrivo, "Rx", "ABC", false, false},
        {"an extension, not calling", S::Libera, "", "205", false, false},
    };
    for (const Case& c : cases) {
        TempProgramFolder tmp;
        StatoTelefono& s = tmp.state();
        s.SenzaDB = true;
        RotteAutomatiche rotte;
        FinestraFinta finestra;
        RicercaChiamante r(s, rotte, {&finestra, nullptr, nullptr, [] { return true; }});
        s.LineaCorrente = 1;
        s.Linee[2].Stato = c.stato;
        s.Linee[2].Direzione = QString::fromLatin1(c.direzione);
        s.Linee[2].Numero = "0612345678";
        s.Linee[2].IDPratica = 33;
        EXPECT_EQ(r.VediSeZazeviStaChiamando(QString::fromLatin1(c.numero), "[AG1] X", 5001),
                  c.preso)
            << c.nome;
        // Line 2 is not the current line: it keeps its case and name.
        EXPECT_EQ(s.Linee[2].IDPratica, 33) << c.nome;
        EXPECT_EQ(s.Linee[2].Nome, "") << c.nome;
        QString nome;
        std::int32_t k = 0;
        EXPECT_EQ(r.CercaInCache(QString::fromLatin1(c.numero), nome, k), c.preso) << c.nome;
        EXPECT_EQ(k, c.preso ? 5001 : 0) << c.nome;
        EXPECT_EQ(r.IndiceCache(), c.preso ? 1 : 0) << c.nome;
        tmp.clock().advanceMs(RicercaChiamante::AttesaClidMs - 1000);
        EXPECT_EQ(r.CercaInCache(QString::fromLatin1(c.numero), nome, k), c.preso) << c.nome;
        tmp.clock().advanceMs(2000);
        EXPECT_EQ(r.CercaInCache(QString::fromLatin1(c.numero), nome, k), c.preso && !c.attende)
            << c.nome;
    }
}

class PopupFinto : public PopupEntranti {
public:
    bool aggiornaChiamante(double numero, const QString& Nome, std::int32_t k) override {
        chiamate << QStringLiteral("%1 %2 %3").arg(numero, 0, 'f', 0).arg(Nome).arg(k);
        return aperto;
    }
    bool aperto = true;
    QStringList chiamate;
};

class DbRicercaChiamante : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(db.ok()) << db.errore().toStdString();
        db.configura(tmp);
        const QString ins =
            "INSERT INTO \"tabella pratiche\" (\"contatore\", \"ragione sociale\", \"tipo "
            "mandato\", "
            "\"posizione\", \"Data Affido\", \"tipo intervento\", \"user_t3\", \"Telefono1\", "
            "\"Telefono2\", \"Tel recapito\", \"Tel_Garante\") VALUES (?,?,?,?,?,?,?,?,?,?,?)";
        const QVariant nul;
        ASSERT_TRUE(db.exec(ins, {5001, "ACME-Due S.p.A.", "AG1", "POS77",
                                  QDateTime(QDate(2025, 11, 15), QTime(0, 0)), "cc", "USR3",
                                  "0612345678", nul, nul, nul}));
        ASSERT_TRUE(
            db.exec(ins, {5002, "Vuoto", "  ", "P2", nul, nul, nul, nul, nul, "0698765432", nul}));
        ASSERT_TRUE(
            db.exec(ins, {5003, "Beta", "cd9", "P3", nul, "XX", nul, nul, "0611111111", nul, nul}));
        ASSERT_TRUE(
            db.exec(ins, {5004, "Gamma", "ZZ", "P4", nul, nul, nul, nul, nul, nul, "0622222222"}));
        rotte.carica("AG1,301\r\nag1,309\r\nAG1,302\r\nCD9,303\r\ncd9,304\r\n");
    }

    TempProgramFolder tmp;
    TestDatabase db{tmp.root()};
    RotteAutomatiche rotte;
    FinestraFinta finestra;
    Pq71Finto pq71;
    PopupFinto popup;
    bool modoPq71 = true;
    RicercaChiamante r{tmp.state(), rotte, {&finestra, &pq71, &popup, [this] { return modoPq71; }}};
};

TEST_F(DbRicercaChiamante, DestinationAndDescriptionByNumberOrKey) {
    struct Case {
        const char* numero;
        int k;
        const char* destinazione;
        const char* cliente;
    } cases[] = {
        {"0612345678", 0, "301", "[AG1] ACME-Due S.p.A.-K=5001"},
        {"0611111111", 0, "304", "[cd9] Beta-K=5003"},
        {"0612345678", 5004, "", "[ZZ] Gamma-K=5004"}, // by key; no route for ZZ
        {"0698765432", 0, "", ""},                     // blank mandate type
        {"0600000000", 0, "", ""},                     // no case
        {"0612345678' OR '1'='1", 0, "", ""},          // the number is only a value
        {"999", 0, "", ""},                            // looked up, not found
    };
    for (const Case& c : cases) {
        QString cliente = "prima";
        EXPECT_EQ(r.TrovaDestinazione(c.numero, cliente, c.k), c.destinazione) << c.numero;
        EXPECT_EQ(cliente, c.cliente) << c.numero;
    }
    EXPECT_TRUE(finestra.messaggi.contains("0|Ricerca telefono  999"));

    // Below 999 (or no number) is never looked up.
    finestra.messaggi.clear();
    for (const char* n : {"998", "0", "abc"}) {
        QString cliente = "prima";
        EXPECT_EQ(r.TrovaDestinazione(n, cliente, 0), "");
        EXPECT_EQ(cliente, "prima");
    }
    EXPECT_TRUE(finestra.messaggi.isEmpty());
}

TEST_F(DbRicercaChiamante, SiteTemplateBindsTheNumberAndAForeignPlaceholderIsRefused) {
    StatoTelefono& s = tmp.state();
    s.SqlCercaTelefoni = "\"Tel_Garante\" = @callerid OR \"Telefono2\" = @CallerID";
    QString cliente;
    EXPECT_EQ(r.TrovaDestinazione("0622222222", cliente, 0), "");
    EXPECT_EQ(cliente, "[ZZ] Gamma-K=5004");
    EXPECT_EQ(r.TrovaDestinazione("0612345678", cliente, 0), ""); // Telefono1 not in template
    EXPECT_EQ(cliente, "");

    s.SqlCercaTelefoni = "\"Tel_Garante\" = @CALLERID";
    EXPECT_EQ(r.TrovaDestinazione("0612345678", cliente, 0), "301"); // built-in condition
    EXPECT_EQ(finestra.traccia, QStringList{"Stringa SqlCercaTelefoni ERRATA"});
    EXPECT_TRUE(s.SqlCercaTelefoni.isEmpty());
}

TEST_F(DbRicercaChiamante, CaseOfTheCurrentCall) {
    StatoTelefono& s = tmp.state();
    struct Case {
        int id;
        const char* direzione;
        const char* descrizione;
    } cases[] = {
        {5001, "", "OUT_USR3_CA_112025_POS77_ACME-Due S.p.A."},
        {5003, "IN", "IN__CO__P3_Beta"},
        {5004, "", "P4"},
        {4242, "", ""},
        {0, "", ""},
    };
    for (const Case& c : cases) {
        s.LineaCorrente = 0;
        r.SettaIDPratica(c.id, c.direzione);
        EXPECT_EQ(r.DescrizionePratica(), c.descrizione) << c.id;
        EXPECT_EQ(s.LineaCorrente, 1);
        EXPECT_EQ(s.Linee[1].IDPratica, c.id);
    }
    EXPECT_EQ(pq71.traccia.first(), "SettaIDPratica p=5001 M=");
}

TEST_F(DbRicercaChiamante, ClidForTheRingingCallerGivesItsCase) {
    StatoTelefono& s = tmp.state();
    s.LineaCorrente = 1;
    s.Linee[1].Stato = StatoLineaSoftphone::InArrivo;
    s.Linee[1].Numero = "612345678";
    const auto d = RicercaChiamante::SmistaTestoClid("0612345678-[AG1] ACME-Due S.p.A.-K=5001");
    r.VediSeZazeviStaChiamando(d.numero, d.nome, d.k);
    EXPECT_EQ(s.Linee[1].Nome, "[AG1] ACME-Due S.p.A.");
    EXPECT_EQ(s.Linee[1].IDPratica, 5001);
    EXPECT_EQ(r.DescrizionePratica(), "IN_USR3_CA_112025_POS77_ACME-Due S.p.A.");
    EXPECT_EQ(popup.chiamate, QStringList{"612345678 [AG1] ACME-Due S.p.A. 5001"});
    EXPECT_EQ(pq71.datagrammi, QList<QByteArray>{"INBO:K=5001\r\n"});
    EXPECT_TRUE(finestra.messaggi.contains("0|K=5001"));
    QString nome;
    std::int32_t k = 0;
    EXPECT_TRUE(r.CercaInCache("0612345678", nome, k));
    EXPECT_EQ(k, 5001);

    // Outside the PQ71 run modes, or with no single matching pop-up, no notice.
    modoPq71 = false;
    r.VediSeZazeviStaChiamando(d.numero, d.nome, d.k);
    modoPq71 = true;
    popup.aperto = false;
    r.VediSeZazeviStaChiamando(d.numero, d.nome, d.k);
    EXPECT_EQ(pq71.datagrammi.size(), 1);
}

} // namespace
