// profilo.ini: fourteen values by position, the password protected with the profile key.
#include "phone/StatoTelefono.h"
#include "shell/ProtezioneSegreto.h"
#include "support/TempProgramFolder.h"
#include "voice/ProfiloIax.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

class Profilo : public ::testing::Test {
protected:
    TempProgramFolder cartella;
    StatoTelefono& s = cartella.state();
    ProtezioneSegreto prot{cartella.root() + QStringLiteral("/profile.key")};
    ProfiloIax profilo{s, prot};

    static QByteArray righe(const QList<QByteArray>& valori) {
        QByteArray out;
        for (const QByteArray& v : valori)
            out += v + "\r\n";
        return out;
    }
    static QList<QByteArray> completo(const QByteArray& password) {
        return {"201", password, "",      "10.0.0.5", "0699", "Ufficio", "GSM",
                "Mic", "Casse",  "Casse", "c:\\out",  "600",  "0",       "3"};
    }
};

TEST_F(Profilo, FilesOfFourteenTenAndNineLines) {
    struct Caso {
        const char* nome;
        int righe;
        bool letto;
        QString prefisso;
    };
    const QList<Caso> casi = {
        {"14 lines", 14, true, "0"}, {"10 lines", 10, true, "9"}, {"9 lines", 9, false, "9"}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        profilo.campi = {};
        // Defaults put in the form survive missing values.
        profilo.campi.TxtPrefisso = "9";
        profilo.campi.cmb_ring_dev = "predefinito";
        s.PrefissoFissi.clear();
        cartella.write("profilo.ini", righe(completo("segreta").mid(0, c.righe)));
        EXPECT_EQ(profilo.LeggiProfilo(), c.letto);
        EXPECT_EQ(profilo.campi.txt_userid, "201");
        EXPECT_EQ(profilo.campi.txt_password, "segreta");
        EXPECT_EQ(profilo.campi.txt_hostname, "10.0.0.5");
        EXPECT_EQ(profilo.campi.cmb_output_dev, "Casse");
        EXPECT_EQ(profilo.campi.cmb_ring_dev, c.righe >= 10 ? "Casse" : "predefinito");
        EXPECT_EQ(profilo.campi.TxtPrefisso, c.prefisso);
        EXPECT_EQ(s.PrefissoFissi, c.prefisso);
    }
}

TEST_F(Profilo, ClearPasswordIsReadAndProtectedAtTheNextSave) {
    cartella.write("profilo.ini", righe(completo("segreta")));
    ASSERT_TRUE(profilo.LeggiProfilo());
    ASSERT_TRUE(profilo.SalvaProfilo());
    const QByteArray salvato = cartella.read("profilo.ini");
    EXPECT_FALSE(salvato.contains("segreta"));
    const QList<QByteArray> r = salvato.split('\n');
    ASSERT_EQ(r.size(), 15);
    EXPECT_TRUE(r[1].startsWith("BVX1:"));
    EXPECT_EQ(r[2], "\r");
    EXPECT_EQ(r[13], "3\r");

    // Read back: the same fourteen values.
    ProfiloIax altro(s, prot);
    ASSERT_TRUE(altro.LeggiProfilo());
    EXPECT_EQ(altro.campi.txt_password, "segreta");
    EXPECT_EQ(altro.campi.TxtCodaOutgoing, "c:\\out");
    EXPECT_EQ(altro.campi.TxtPrefissoCellulari, "3");
    EXPECT_EQ(altro.campi.txt_myname, "Ufficio");
}

TEST_F(Profilo, PasswordOfAnotherKeyIsKeptNotLost) {
    ProtezioneSegreto altraChiave(cartella.root() + QStringLiteral("/other.key"));
    const QString protetta = *altraChiave.proteggi("segreta");
    cartella.write("profilo.ini", righe(completo(protetta.toLatin1())));
    profilo.campi.txt_password.clear();
    EXPECT_TRUE(profilo.LeggiProfilo());
    EXPECT_TRUE(profilo.campi.txt_password.isEmpty());
    ASSERT_TRUE(profilo.SalvaProfilo());
    EXPECT_TRUE(cartella.read("profilo.ini").contains(protetta.toLatin1()));
}

TEST_F(Profilo, MissingFileLeavesTheFormAndFailedSaveKeepsTheFile) {
    profilo.campi.txt_userid = "rurod";
    EXPECT_FALSE(profilo.LeggiProfilo());
    EXPECT_EQ(profilo.campi.txt_userid, "rurod");
    // A value with a comma reads back whole.
    profilo.campi.txt_myname = "Rossi, Mario";
    ASSERT_TRUE(profilo.SalvaProfilo());
    ProfiloIax altro(s, prot);
    altro.LeggiProfilo();
    EXPECT_EQ(altro.campi.txt_myname, "Rossi, Mario");
    // No key can be made: nothing is written, the password never in clear.
    ProtezioneSegreto senzaChiave(cartella.root()); // a folder: no key file there
    ProfiloIax bloccato(s, senzaChiave);
    bloccato.campi.txt_password = "nuova";
    const QByteArray prima = cartella.read("profilo.ini");
    EXPECT_FALSE(bloccato.SalvaProfilo());
    EXPECT_EQ(cartella.read("profilo.ini"), prima);
}

// Each line is one value, whatever it holds: a caller name with a comma moves nothing, and
// the lines that old files hold without a comma read as they always did.
TEST_F(Profilo, EachLineIsOneValue) {
    struct Caso {
        const char* nome;
        QByteArray riga6; // the caller name's line as the file holds it
        QString letto;    // what the form gets
    };
    const QList<Caso> casi = {
        {"comma", "Rossi, Mario", "Rossi, Mario"},
        {"several commas", "a,b,,c,", "a,b,,c,"},
        {"blanks around", "  Ufficio 2  ", "Ufficio 2"},
        {"quoted by an earlier version", "\"Rossi, Mario\"", "Rossi, Mario"},
        {"quoted without comma", "\"Ufficio\"", "Ufficio"},
        {"a quote inside", "Bar \"Sport\"", "Bar \"Sport\""},
        {"an opening quote only", "\"Ufficio", "\"Ufficio"},
        {"a semicolon and a backslash", "uff;1\\b", "uff;1\\b"},
        {"Windows-1252", "Citt\xe0", QStringLiteral("Citt\u00e0")},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        QList<QByteArray> v = completo("segreta");
        v[5] = c.riga6;
        cartella.write("profilo.ini", righe(v));
        profilo.campi = {};
        ASSERT_TRUE(profilo.LeggiProfilo());
        EXPECT_EQ(profilo.campi.txt_myname, c.letto);
        // Every later value stays in its place, the prefixes too.
        EXPECT_EQ(profilo.campi.ComboCodec, "GSM");
        EXPECT_EQ(profilo.campi.cmb_ring_dev, "Casse");
        EXPECT_EQ(profilo.campi.TxtPrefisso, "0");
        EXPECT_EQ(profilo.campi.TxtPrefissoCellulari, "3");
        EXPECT_EQ(s.PrefissoCellulari, "3");
    }
    // A file with LF only, and one whose last line has no line end.
    cartella.write("profilo.ini", "201\nsegreta\n\nhost\n5\nRossi, M\nGSM\na\nb\nc\nd\ne\n7\n8");
    profilo.campi = {};
    ASSERT_TRUE(profilo.LeggiProfilo());
    EXPECT_EQ(profilo.campi.txt_myname, "Rossi, M");
    EXPECT_EQ(profilo.campi.TxtPrefissoCellulari, "8");
}

// What is saved reads back the same, whatever a value holds (line breaks become blanks).
TEST_F(Profilo, SavedValuesReadBackUnchanged) {
    const QStringList valori = {"Rossi, Mario", "  blanks  ", "\"quoted\"", "a \"b\" c",
                                "\"",           "x,\"y",      "Citt\u00e0", ""};
    for (const QString& v : valori) {
        SCOPED_TRACE(v.toStdString());
        profilo.campi = {};
        profilo.campi.txt_userid = "201";
        profilo.campi.txt_password = "segreta";
        profilo.campi.txt_myname = v;
        profilo.campi.cmb_input_dev = v;
        profilo.campi.TxtPrefissoCellulari = "3";
        ASSERT_TRUE(profilo.SalvaProfilo());
        EXPECT_EQ(cartella.read("profilo.ini").count('\n'), 14);
        ProfiloIax altro(s, prot);
        altro.campi.txt_myname = "prima";
        ASSERT_TRUE(altro.LeggiProfilo());
        // An empty value leaves the field as it was.
        EXPECT_EQ(altro.campi.txt_myname, v.isEmpty() ? QStringLiteral("prima") : v);
        EXPECT_EQ(altro.campi.cmb_input_dev, v);
        EXPECT_EQ(altro.campi.txt_password, "segreta");
        EXPECT_EQ(altro.campi.TxtPrefissoCellulari, "3");
    }
    profilo.campi.txt_myname = "due\r\nrighe";
    ASSERT_TRUE(profilo.SalvaProfilo());
    ProfiloIax altro(s, prot);
    ASSERT_TRUE(altro.LeggiProfilo());
    EXPECT_EQ(altro.campi.txt_myname, "due  righe");
    EXPECT_EQ(altro.campi.TxtPrefissoCellulari, "3");
}

} // namespace
