// The operator login. Suites named Db* run twice in CI: on SQLite and through ODBC against
// PostgreSQL.
#include "shell/AppState.h"
#include "shell/DatabasePq71.h"
#include "shell/DialoghiUtente.h"
#include "shell/IniFile.h"
#include "shell/LoginPq71.h"
#include "shell/PasswordSalata.h"
#include "support/Controllo.h"
#include "support/ManualClock.h"
#include "support/TempProgramFolder.h"
#include "support/TestDatabase.h"
#include "ui/frm_Login.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Records message boxes instead of showing them, so a test neither blocks nor misses one. A title
// is put in front as "title: text". An input box answers as if it had been cancelled.
struct DialoghiProva : DialoghiUtente {
    QStringList messaggi;
    void msgBox(const QString& testo, const QString& titolo) override {
        messaggi << (titolo.isEmpty() ? testo : titolo + ": " + testo);
    }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
};

// login takes the state of tmp and the dialogs in its constructor, so both are declared, and
// therefore built, before it. Two operators are stored, one with an apostrophe in the code.
class DbLogin : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(db.ok()) << db.errore().toStdString();
        db.configura(tmp);
        ASSERT_TRUE(db.exec(
            R"(INSERT INTO "Esattori" ("COD_AGENT", "C_N_AGENT", "pw") VALUES (?, ?, ?), (?, ?, ?))",
            {"A12", "Operatore Uno", "segreta", "B'7", "Operatore Due", "x"}));
        // Counts the calls, so that a test can show the hook runs for a login but not for a mere
        // password check.
        login.dopoLogin = [this] { ++dopoLogin; };
    }
    AppState& s() { return tmp.state(); }
    // Does what the window does: fills the three fields, then presses OK. visibile is set again on
    // each call, so its value afterwards shows whether this click closed the window.
    LoginPq71::Esito prova(const QString& utente, const QString& pw, const QString& interno) {
        login.txtUserName = utente;
        login.txtPassword = pw;
        login.TxtInterno = interno;
        login.visibile = true;
        return login.cmdOK_Click();
    }

    TempProgramFolder tmp;
    TestDatabase db{tmp.root()};
    DialoghiProva dialoghi;
    LoginPq71 login{tmp.state(), dialoghi};
    int dopoLogin = 0;
};

TEST_F(DbLogin, RightCodeAndPasswordLogTheOperatorIn) {
    tmp.clock().set(QDateTime(QDate(2026, 3, 2), QTime(10, 0, 30)));
    // The extension is taken as a number: "0201" loses its leading zero and is stored as 201.
    EXPECT_EQ(prova("A12", "seg're;ta", "0201"), LoginPq71::Esito::Riuscito);
    EXPECT_EQ(login.txtPassword, "segreta") << "' and ; are dropped from the password";
    EXPECT_TRUE(login.LoginSucceeded);
    EXPECT_FALSE(login.visibile);
    EXPECT_TRUE(login.pulsantiAbilitati) << "the next inactivity lock reuses the window";
    EXPECT_EQ(s().UtenteAttuale, "A12");
    EXPECT_EQ(s().DescrizioneUtente, "Operatore Uno");
    EXPECT_EQ(s().IdTileInterno, "201");
    EXPECT_EQ(s().InternoLocale, "201");
    EXPECT_EQ(s().pannello.TxtInterno, "IAX2/201");
    // The activity time is in seconds since midnight: 10:00:30 is 10 * 3600 + 30 = 36030.
    EXPECT_DOUBLE_EQ(s().UltimaAttivita, 36030.0);
    EXPECT_FALSE(s().SenzaDB);
    EXPECT_EQ(dopoLogin, 1);
    EXPECT_TRUE(dialoghi.messaggi.isEmpty());

    // The channel prefix depends on the site: IAX2 in the login above, SIP at site 190.
    s().IDLumicarta = 190;
    EXPECT_EQ(prova("A12", "segreta", "202"), LoginPq71::Esito::Riuscito);
    EXPECT_EQ(s().pannello.TxtInterno, "SIP/202");
}

// An unknown code and a wrong password give the same result and the same message, so the operator
// does not learn which of the two was wrong.
TEST_F(DbLogin, WrongPasswordOrQuotedCodeFailsAndKeepsTheWindowOpen) {
    // If the code were pasted into the SQL text, the second one would widen the condition and the
    // third would break the statement.
    for (const char* utente : {"A12", "A12' OR '1'='1", "B'7"}) {
        dialoghi.messaggi.clear();
        EXPECT_EQ(prova(utente, "sbagliata", "201"), LoginPq71::Esito::PasswordErrata) << utente;
        EXPECT_EQ(dialoghi.messaggi, QStringList({"Accesso: Password non valida. Riprovare."}));
        EXPECT_TRUE(login.visibile);
        EXPECT_TRUE(login.pulsantiAbilitati);
        EXPECT_EQ(login.fuoco, LoginPq71::Fuoco::Password);
    }
    EXPECT_EQ(prova("B'7", "x", "201"), LoginPq71::Esito::Riuscito) << "a quote is just data";
    EXPECT_EQ(s().DescrizioneUtente, "Operatore Due");
}

TEST_F(DbLogin, EmptyOrNonNumericExtensionIsRefused) {
    // A leading number is not enough ("12abc"), nor is a number in exponent form ("1e30"); zero
    // and negative values are refused as well.
    for (const char* interno : {"", "abc", "0", "x201", "12abc", "1e30", "-5"}) {
        dialoghi.messaggi.clear();
        EXPECT_EQ(prova("A12", "segreta", interno), LoginPq71::Esito::InternoMancante) << interno;
        EXPECT_EQ(dialoghi.messaggi, QStringList({"Inserire numero interno"}));
        EXPECT_EQ(login.fuoco, LoginPq71::Fuoco::Interno);
        EXPECT_FALSE(login.LoginSucceeded);
    }
    // None of the refusals above may leave an extension in the shared state.
    EXPECT_TRUE(s().IdTileInterno.isEmpty());
}

// Two failures with different ends: a failed query leaves the window open for another try, while a
// missing connection closes it.
TEST_F(DbLogin, NoConnectionOrBrokenTableNeverLogsIn) {
    ASSERT_TRUE(db.exec(R"(DROP TABLE "Esattori")"));
    EXPECT_EQ(prova("A12", "segreta", "201"), LoginPq71::Esito::ErroreDb);
    EXPECT_FALSE(login.LoginSucceeded);
    EXPECT_TRUE(login.visibile) << "the window stays usable";
    EXPECT_TRUE(login.pulsantiAbilitati);

    IniFile::write(s().PathIni, "datiserver", "connstring", "");
    // An open connection is used again without reading the settings, so it must be closed before
    // the removed string can have an effect.
    s().ConnPq71->chiudi();
    dialoghi.messaggi.clear();
    EXPECT_EQ(prova("A12", "segreta", "201"), LoginPq71::Esito::ConnessioneImpossibile);
    EXPECT_EQ(dialoghi.messaggi, QStringList({"Connessione al DB non possibile"}));
    EXPECT_FALSE(login.visibile);
    EXPECT_TRUE(login.pulsantiAbilitati);
}

// A login without database needs both the code in UtenteSenzaDB and a password that matches
// UtenteSenzaDBHash. If either fails, the code is looked up in Esattori like any other, where Z9
// does not exist.
TEST_F(DbLogin, UserWithoutDatabaseNeedsThePasswordOfTheSettings) {
    IniFile::write(s().PathIni, "datiserver", "UtenteSenzaDB", "Z9");
    // A marker: the login without database cannot look up a name and must leave this text as it
    // is.
    s().DescrizioneUtente = "prima";
    // Without a hash in the settings, or with a wrong password, the code is an ordinary one.
    EXPECT_EQ(prova("Z9", "qualunque", "201"), LoginPq71::Esito::PasswordErrata);
    // The settings hold the salted hash and not the password; the second argument is the number of
    // rounds.
    IniFile::write(s().PathIni, "datiserver", "UtenteSenzaDBHash",
                   PasswordSalata::crea("emergenza", 1000));
    EXPECT_EQ(prova("Z9", "qualunque", "201"), LoginPq71::Esito::PasswordErrata);
    EXPECT_EQ(prova("z9", "emergenza", "201"), LoginPq71::Esito::PasswordErrata)
        << "the code matches exactly";
    EXPECT_FALSE(s().SenzaDB);

    // Closed here so that the check after the login can tell whether it opened the connection
    // again.
    s().ConnPq71->chiudi();
    EXPECT_EQ(prova("Z9", "emergenza", "201"), LoginPq71::Esito::Riuscito);
    EXPECT_TRUE(s().SenzaDB);
    EXPECT_FALSE(s().ConnPq71->aperta()) << "no database is opened";
    EXPECT_EQ(s().DescrizioneUtente, "prima");
    EXPECT_EQ(s().UtenteAttuale, "Z9");

    // It never authorises a manual call: the database is needed for that.
    login.FlagSoloPerPassword = true;
    EXPECT_EQ(prova("Z9", "emergenza", "201"), LoginPq71::Esito::ConnessioneImpossibile);
    EXPECT_FALSE(s().ChiamataManualeAutorizzata);
    // The refused request stays pending, so the next attempt is still a password check and not a
    // full login.
    EXPECT_TRUE(login.FlagSoloPerPassword);
}

// FlagSoloPerPassword turns the same window into a password check. It survives a wrong password
// and Cancel, and is cleared when the password is accepted.
TEST_F(DbLogin, PasswordOnlyModeAuthorisesOneManualCall) {
    EXPECT_EQ(prova("A12", "segreta", "201"), LoginPq71::Esito::Riuscito);
    login.FlagSoloPerPassword = true;
    // Form_Load chooses the caption from the flag, so the flag has to be set first.
    login.Form_Load();
    EXPECT_EQ(login.lblcaption, "Password x Chiamata Manuale");
    EXPECT_EQ(prova("A12", "no", "999"), LoginPq71::Esito::PasswordErrata);
    EXPECT_TRUE(login.FlagSoloPerPassword);
    // The extension 999 is ignored in this mode; 201 from the real login remains.
    EXPECT_EQ(prova("A12", "segreta", "999"), LoginPq71::Esito::ChiamataAutorizzata);
    EXPECT_FALSE(login.FlagSoloPerPassword);
    EXPECT_TRUE(s().ChiamataManualeAutorizzata);
    EXPECT_EQ(s().InternoLocale, "201") << "identity and extension stay";
    // Still 1 from the first login: authorising a call does not run the hook.
    EXPECT_EQ(dopoLogin, 1);

    login.FlagSoloPerPassword = true;
    login.cmdCancel_Click();
    EXPECT_FALSE(login.LoginSucceeded);
    EXPECT_TRUE(login.FlagSoloPerPassword);
}

// The site is worked out during a login, from text found in the connection string, and only while
// IDLumicarta is still 0.
TEST_F(DbLogin, SiteDetectionFromTheConnectionString) {
    struct Caso {
        const char* p3004;
        const char* p192;
        std::int32_t prima;
        std::int32_t dopo;
    };
    const QString cs = db.connstring();
    // Six characters from the middle of the string, so a match shows that the text is looked for
    // inside it and not just at its start.
    const QString pezzo = cs.mid(cs.size() / 2, 6);
    // "@" is replaced by that piece. When both texts match, 3004 wins over 192. A site already
    // set, such as 224, is kept even if the text matches, and texts that do not occur leave it at
    // 0.
    const Caso casi[] = {{"@", "", 0, 3004}, {"", "@", 0, 192},   {"@", "@", 0, 3004},
                         {"", "", 0, 0},     {"@", "", 224, 224}, {"10.99.", "10.98.", 0, 0}};
    for (const Caso& c : casi) {
        login.prefissoSito3004 = QString::fromUtf8(c.p3004).replace("@", pezzo);
        login.prefissoSito192 = QString::fromUtf8(c.p192).replace("@", pezzo);
        s().IDLumicarta = c.prima;
        login.LeggiInterno(); // reads the connection string
        ASSERT_EQ(prova("A12", "segreta", "201"), LoginPq71::Esito::Riuscito);
        EXPECT_EQ(s().IDLumicarta, c.dopo) << c.p3004 << " " << c.p192;
    }
    // The fixed test day counts as the first site.
    tmp.clock().set(QDateTime(QDate(2007, 11, 27), QTime(9, 0)));
    // With this text cleared and the site back at 0, the date alone can give 3004.
    login.prefissoSito3004.clear();
    s().IDLumicarta = 0;
    ASSERT_EQ(prova("A12", "segreta", "201"), LoginPq71::Esito::Riuscito);
    EXPECT_EQ(s().IDLumicarta, 3004);
}

// Needs no database: it follows the extension through its sources, each overriding the one before.
// The default is 201, LocalPhone gives 305, and the first line of profilo.ini gives 412.
TEST(Login, ExtensionAndTooltipsFromTheProfiles) {
    TempProgramFolder tmp;
    AppState& s = tmp.state();
    s.PathIni = tmp.map("Asterisk.ini");
    IniFile::write(s.PathIni, "datiserver", "connstring",
                   "Provider=SQLOLEDB;Data Source=db;User ID=sa;Pwd=segreto;X=1");
    DialoghiProva dialoghi;
    LoginPq71 login(s, dialoghi);

    login.Form_Load();
    EXPECT_EQ(login.TxtInterno, "201") << "the CTI client's default";
    EXPECT_EQ(login.lblInternoToolTip, "");
    EXPECT_EQ(login.lblcaption, "Accesso a PQ ");
    EXPECT_EQ(login.lblcaptionToolTip, "Provider=SQLOLEDB;Data Source=db;User ID=sa;");

    tmp.write("C:\\work\\pq71ado\\local_vortiq.ini", "[Settings]\r\nLocalPhone=305\r\n");
    login.LeggiInterno();
    EXPECT_EQ(login.TxtInterno, "305");

    // The first line is blank, so 305 stays. The file has no fourth line, which is where the
    // tooltip comes from.
    tmp.write("profilo.ini", "\r\nsegreta\r\n");
    login.LeggiInterno();
    EXPECT_EQ(login.TxtInterno, "305");
    EXPECT_EQ(login.lblInternoToolTip, "") << "the password of a short file is never shown";

    // One value per line: a comma moves nothing.
    tmp.write("profilo.ini", "412\r\npw,1\r\n\r\niax.example\r\n212\r\n");
    login.LeggiInterno();
    EXPECT_EQ(login.TxtInterno, "412");
    EXPECT_EQ(login.lblInternoToolTip, "iax.example");
}

// Drives the real window on top of the same login object. The second round shows that an accepted
// login leaves nothing disabled or filled in.
TEST_F(DbLogin, WindowRunsTheCheckAndIsUsableAgainAfterALogin) {
    frm_Login finestra(login);
    for (int volta = 0; volta < 2; ++volta) {
        finestra.carica();
        // In the second round this proves that carica has cleared the name typed in the first.
        EXPECT_TRUE(controllo<QLineEdit>(finestra, "txtUserName")->text().isEmpty());
        controllo<QLineEdit>(finestra, "txtUserName")->setText("A12");
        controllo<QLineEdit>(finestra, "txtPassword")->setText("segreta");
        controllo<QLineEdit>(finestra, "TxtInterno")->setText("201");
        EXPECT_TRUE(controllo<QPushButton>(finestra, "cmdOK")->isEnabled());
        EXPECT_EQ(controllo<QLineEdit>(finestra, "txtPassword")->echoMode(), QLineEdit::Password);
        // Return in the password field has to act as OK; the button itself is not clicked here.
        QTest::keyClick(controllo<QLineEdit>(finestra, "txtPassword"), Qt::Key_Return);
        EXPECT_EQ(finestra.result(), QDialog::Accepted) << volta;
        EXPECT_TRUE(controllo<QPushButton>(finestra, "cmdOK")->isEnabled()) << volta;
        EXPECT_TRUE(controllo<QPushButton>(finestra, "cmdCancel")->isEnabled()) << volta;
    }
    // LoginSucceeded is still true from the last round, so Cancel has to reset it.
    controllo<QPushButton>(finestra, "cmdCancel")->click();
    EXPECT_FALSE(login.LoginSucceeded);
    EXPECT_EQ(finestra.result(), QDialog::Rejected);
}

} // namespace

namespace {
TEST(PasswordSalata, MatchesTheHashOfTheReadmeCommand) {
    // Made by the README's python command with a fixed salt and 1000 rounds.
    const QString hash = "pbkdf2-sha256$1000$000102030405060708090a0b0c0d0e0f$"
                         "09543c1ae9116fe15057aa6c9dd0f142b306522ef784b87c3994b01e72ca4e85";
    // The stored text holds the scheme, rounds, salt and hash separated by "$", so verifica needs
    // nothing but this text and the password.
    EXPECT_TRUE(PasswordSalata::verifica(hash, "emergenza"));
    EXPECT_FALSE(PasswordSalata::verifica(hash, "Emergenza"));
    // A missing hash must match no password, not even an empty one.
    EXPECT_FALSE(PasswordSalata::verifica("", ""));
    // "zz" is not hexadecimal: a malformed entry counts as a mismatch.
    EXPECT_FALSE(PasswordSalata::verifica("pbkdf2-sha256$1000$zz$00", "emergenza"));
    // crea is given no salt, so its result is checked through verifica and not against a fixed
    // text.
    EXPECT_TRUE(PasswordSalata::verifica(PasswordSalata::crea("x", 1000), "x"));
}
} // namespace
