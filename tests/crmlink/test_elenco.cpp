// The operator directory over CT_Monitor: on SQLite and, in the test command's second run,
// through ODBC on PostgreSQL.
#include "AzioniFinte.h"
#include "crmlink/ElencoOperatori.h"
#include "crmlink/Pq71Uscita.h"
#include "support/TempProgramFolder.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// Stands in for the directory window. Calls that show something are kept as text in call order, so
// a test can compare the whole list and catch an extra or missing one. The listing goes to its own
// field and leaves no event.
class VistaElencoFinta : public VistaElenco {
public:
    QStringList eventi;
    QString elenco;
    // The MessPhone texts expected below end in this same number, so change them together.
    int labels = 2;
    void MessPhone(const QString& c, int l) override {
        eventi << QStringLiteral("MessPhone(%1,%2)").arg(c).arg(l);
    }
    int NumLabelAggiuntive() const override { return labels; }
    void dispMex(const QString& t) override { eventi << QStringLiteral("dispMex(%1)").arg(t); }
    void MostraElenco(const QString& e) override { elenco = e; }
    void Avviso(const QString& t) override { eventi << QStringLiteral("Avviso(%1)").arg(t); }
};

// Keeps the trace lines for the tests to search and drops the bytes meant for PQ71.
struct TracciaFinta : Pq71Uscita {
    QStringList righe;
    void inviaAPq71(const QByteArray&) override {}
    void minimess(const QString& s) override { righe << s; }
};

class DbElencoOperatori : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(db.ok()) << db.errore().toStdString();
        db.configura(tmp);
        tmp.state().UtenteAttuale = QStringLiteral("A12");
        tmp.state().InternoLocale = QStringLiteral("204");
        // The quotes around the names matter on PostgreSQL, which folds unquoted names to lower
        // case.
        const QString ins = R"(INSERT INTO "CT_Monitor" ("Interno", "ID_Agent", "Descrizione",
                               "statolog", "statoLinea", "statoACD") VALUES (?, ?, ?, ?, ?, ?))";
        // The ID and the name are longer than their columns, so this row also shows where the
        // listing and the recipient list cut them.
        ASSERT_TRUE(db.exec(
            ins, {"201", "A12345", "Rossi Mario Giuseppe Antonio", "LOGGED_IN", "IDLE", "AST"}));
        ASSERT_TRUE(db.exec(ins, {"202", "B7", "Rossini Anna", "LOGGED_OUT", "OFF", "AST"}));
        ASSERT_TRUE(db.exec(ins, {"203", "C1", "Bianchi Luca", "LOGGED_IN", "TALKING", "AST"}));
        // An empty extension with a NULL description: the row that a bare "canc" deletes, and the
        // blank entry in both lists.
        ASSERT_TRUE(db.exec(ins, {"", "D1", QVariant(), "LOGGED_IN", "IDLE", "AST"}));
    }

    // Sorted by extension so that tests can use fixed positions: the empty extension comes first,
    // then 201.
    QList<QVariantList> righe() const {
        return db.righe(R"(SELECT "Interno", "statoACD", "statoLinea" FROM "CT_Monitor"
                           ORDER BY "Interno")");
    }

    // Declaration order is construction order: the database needs the folder, and the directory
    // takes all the others, so it stays last. It is built before SetUp fills the state.
    TempProgramFolder tmp;
    TestDatabase db{tmp.root()};
    TracciaFinta traccia;
    ConfermeFinte conferme;
    VistaElencoFinta vista;
    ElencoOperatori elenco{tmp.state(), traccia, &conferme, &vista};
};

TEST_F(DbElencoOperatori, NameSearch) {
    struct Caso {
        QString testo;
        QString risultato;
        QString messaggio;
    };
    // A single match gives extension and states, with [L] after a logged-in operator. A leading
    // "+" narrows the search: "+Rossi" finds 201 but not Rossini, and "+ Rossin " finds nobody
    // although "Rossin" finds 202.
    const QList<Caso> casi = {
        {"Bianchi", "203 LOGGED_IN TALKING[L] ", "dispMex(Bianchi)"},
        {"Rossin", "202 LOGGED_OUT OFF", "dispMex(Rossin)"},
        {"+ Rossin ", "", "dispMex(NON trovato : Rossin)"},
        {"+Rossi", "201 LOGGED_IN IDLE[L] ", "dispMex(Rossi)"},
        {"Nessuno", "", "dispMex(NON trovato : Nessuno)"},
        // Capitals: a name search, not the "list" word.
        {"LIST", "", "dispMex(NON trovato : LIST)"},
    };
    for (const Caso& c : casi) {
        vista.eventi.clear();
        EXPECT_EQ(elenco.CercaOperatore(c.testo), c.risultato) << c.testo.toStdString();
        EXPECT_EQ(vista.eventi, QStringList({c.messaggio})) << c.testo.toStdString();
    }
    vista.eventi.clear();
    const QString r = elenco.CercaOperatore(QStringLiteral("Ross"));
    // Several matches give only their extensions, in whichever order the database returns them.
    EXPECT_TRUE(r == "Int: 201 202 " || r == "Int: 202 201 ") << r.toStdString();
    EXPECT_EQ(vista.eventi, QStringList({"dispMex(Trovati : 2)"}));
    // A quote or a pattern in the text is only a value.
    EXPECT_EQ(elenco.CercaOperatore(QStringLiteral("x' OR '1'='1")), QString());
    EXPECT_EQ(righe().size(), 4);
}

TEST_F(DbElencoOperatori, ListingOfTheWholeTable) {
    // Letters after "lista" do not stop it being the list word. The text goes to the view, so the
    // returned string is empty.
    EXPECT_EQ(elenco.CercaOperatore(QStringLiteral("listaaa")), QString());
    const QStringList l = vista.elenco.split(QStringLiteral("\r\n"));
    // The title, the four rows and whatever follows the last CR LF.
    ASSERT_EQ(l.size(), 6) << vista.elenco.toStdString();
    EXPECT_TRUE(l.at(0).contains(QStringLiteral(" LOGGATI (a 10 minuti fa') ")));
    // The ID is cut to 4 characters and the name to 20: A12345 becomes A123 and "Antonio" is lost.
    EXPECT_TRUE(vista.elenco.contains(QStringLiteral(
        "ID=A123 INT=201  Rossi Mario Giuseppe SL=LOGGED_IN   SL=IDLE        SA=     "
        "SACD=AST  Li= Lo= KeepAlive=\r\n")))
        << vista.elenco.toStdString();
    EXPECT_TRUE(vista.elenco.contains(QStringLiteral("ID=D1   INT=                          SL=")));
}

TEST_F(DbElencoOperatori, ChangesNeedTheSettingAndAConfirmation) {
    // Not granted: nothing is asked and nothing changes.
    elenco.CercaOperatore(QStringLiteral("canc*"));
    EXPECT_TRUE(conferme.domande.empty());
    EXPECT_EQ(righe().size(), 4);
    EXPECT_EQ(vista.eventi, QStringList({"MessPhone(canc non abilitato,2)"}));

    tmp.state().sito.messagingAllowDirectoryChanges = true;
    vista.eventi.clear();
    // Refused by the operator: nothing changes.
    elenco.CercaOperatore(QStringLiteral("slogga*"));
    ASSERT_EQ(conferme.domande.size(), 1u);
    // The change waits for this callback; the command itself has already returned.
    conferme.domande.back().risposta(false);
    EXPECT_EQ(righe().at(1).at(1).toString(), QStringLiteral("AST"));

    struct Caso {
        QString comando;
        QString messaggio;
    };
    // The cases run in order on one table. " 201" with its blank matches no row, so the first
    // fails; each later one reports K= 1 for the single row it changes.
    const QList<Caso> casi = {
        // A blank after the word stays part of the extension.
        {"slogga 201", "MessPhone(Slog  201 fallito,2)"},
        {"slogga201", "MessPhone(Slog 201 K= 1,2)"},
        // "canc" alone deletes the rows whose extension is empty.
        {"canc", "MessPhone(canc  K= 1,2)"},
        {"canc202", "MessPhone(canc 202 K= 1,2)"},
    };
    for (const Caso& c : casi) {
        vista.eventi.clear();
        // Emptied each time, so the count of one and back() refer to this command's question.
        conferme.domande.clear();
        EXPECT_EQ(elenco.CercaOperatore(c.comando), QString());
        ASSERT_EQ(conferme.domande.size(), 1u);
        conferme.domande.back().risposta(true);
        EXPECT_EQ(vista.eventi, QStringList({c.messaggio})) << c.comando.toStdString();
    }
    const QList<QVariantList> r = righe();
    // 201 and 203 are left. Logging off set both states of 201 to OFF and did not touch 203.
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r.at(0).at(0).toString(), QStringLiteral("201"));
    EXPECT_EQ(r.at(0).at(1).toString(), QStringLiteral("OFF"));
    EXPECT_EQ(r.at(0).at(2).toString(), QStringLiteral("OFF"));
    EXPECT_EQ(r.at(1).at(1).toString(), QStringLiteral("AST"));
    EXPECT_TRUE(
        traccia.righe.contains(QStringLiteral("CT_Monitor: canc 202 da A12 (204): 1 righe")));
}

TEST_F(DbElencoOperatori, RecipientListOfLoggedInOperators) {
    QList<ElencoOperatori::Voce> voci;
    ASSERT_TRUE(elenco.InterniDisponibili(voci));
    // 202 is logged out and left out; 203 is listed even while talking.
    ASSERT_EQ(voci.size(), 3);
    QStringList testi;
    for (const auto& v : voci)
        testi << v.testo;
    EXPECT_TRUE(testi.contains(QStringLiteral("              |")));
    EXPECT_TRUE(testi.contains(QStringLiteral("Bianchi Luca  |203")));
    // The name is cut or padded to 14 characters before the bar.
    EXPECT_TRUE(testi.contains(QStringLiteral("Rossi Mario Gi|201")));
    // For the blank entry toInt gives 0, so its extension must be 0.
    for (const auto& v : voci)
        EXPECT_EQ(v.interno, v.testo.section(QLatin1Char('|'), 1).toInt());
}

TEST(ElencoOperatori, RecipientTests) {
    struct Caso {
        const char* testo;
        bool interno;
        bool ricerca;
    };
    // The accepted extensions run from 100 to 3098 at the edges tried, and text after the number
    // does not matter. Three letters are too few for a search, four are enough.
    for (const Caso& c :
         {Caso{"204", true, false}, Caso{"100", true, false}, Caso{"99", false, false},
          Caso{"3098", true, false}, Caso{"3099", false, false}, Caso{"204 LOGGED_IN", true, false},
          Caso{"*", false, false}, Caso{"Ros", false, false}, Caso{"Ross", false, true}}) {
        EXPECT_EQ(ElencoOperatori::TestInterno(QString::fromLatin1(c.testo)), c.interno) << c.testo;
        EXPECT_EQ(ElencoOperatori::TestRicerca(QString::fromLatin1(c.testo)), c.ricerca) << c.testo;
    }
}

TEST(ElencoOperatori, WithoutADatabase) {
    TempProgramFolder tmp;
    TracciaFinta traccia;
    VistaElencoFinta vista;
    ElencoOperatori elenco{tmp.state(), traccia, nullptr, &vista};
    EXPECT_EQ(elenco.CercaOperatore(QStringLiteral("Rossi")), QString());
    EXPECT_EQ(elenco.CercaOperatore(QStringLiteral("list")), QString());
    // The two calls above leave one warning between them, not two.
    EXPECT_EQ(vista.eventi, QStringList({"Avviso(DB non collegato )"}));
    // Filled beforehand to show that a failed call leaves the caller's list as it was.
    QList<ElencoOperatori::Voce> voci{{"x", 1}};
    EXPECT_FALSE(elenco.InterniDisponibili(voci));
    EXPECT_EQ(voci.size(), 1);
}

} // namespace
