#include "shell/AppState.h"
#include "shell/DebugLog.h"
#include "shell/MainSettings.h"
#include "shell/ProfiloBrevox.h"
#include "shell/ProtezioneSegreto.h"
#include "support/Controllo.h"
#include "support/TempProgramFolder.h"
#include "ui/PannelloConfig.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class Profilo : public ::testing::Test {
protected:
    AppState& s() { return tmp.state(); }
    TempProgramFolder tmp;
    ProtezioneSegreto protezione{tmp.root() + "/config/brevoxtel/profile.key"};
    ProfiloBrevox profilo{tmp.state(), protezione};
};

TEST_F(Profilo, ThirteenLinesRoundTripByteForByteWithTheSecretProtected) {
    PannelloManager& p = s().pannello;
    p.wsRemoteHost = "10.0.0.10";
    p.wsRemotePort = 5038;
    p.TxtLogin = "manager";
    p.TxtSecret = "S3gr3to!";
    p.TxtInterno = "SIP/201";
    p.TxtCallerID = "Asterisk x $CALLED";
    p.TxtContext = "from-internal";
    p.TxtCodaOutgoing = "\\\\pbx\\spool\\outgoing";
    s().chkMini = true;
    p.chkPredictive = false;
    s().MnuPrimopiano = true;
    s().mnuVisibilesuAttivita = false;
    s().TxtCoda = "600";
    ASSERT_TRUE(profilo.SalvaProfilo());
    const QByteArray scritto = tmp.read("Brevox.ini");
    const QList<QByteArray> righe = scritto.split('\n');
    ASSERT_EQ(righe.size(), 14);
    EXPECT_EQ(righe[1], " 5038 \r");
    EXPECT_TRUE(righe[3].startsWith("BVX1:"));
    EXPECT_EQ(righe[8], " 1 \r");
    EXPECT_EQ(righe[9], " 0 \r");
    EXPECT_EQ(righe[10], "True\r");
    EXPECT_EQ(righe[11], "False\r");
    EXPECT_FALSE(scritto.contains("S3gr3to")) << "the secret never stands in clear";
    QFile key(protezione.fileChiave());
    EXPECT_EQ(key.permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());

    // Read into a fresh state and written back: the same bytes.
    TempProgramFolder altro;
    altro.write("Brevox.ini", scritto);
    ProtezioneSegreto stessaChiave(protezione.fileChiave());
    ProfiloBrevox letto(altro.state(), stessaChiave);
    ASSERT_TRUE(letto.LeggiProfilo());
    const PannelloManager& q = altro.state().pannello;
    EXPECT_EQ(q.TxtSecret, "S3gr3to!");
    EXPECT_EQ(q.wsRemoteHost, "10.0.0.10");
    EXPECT_EQ(q.TxtInterno, "SIP/201");
    EXPECT_EQ(q.TxtCodaOutgoing, "\\\\pbx\\spool\\outgoing");
    EXPECT_TRUE(altro.state().chkMini);
    EXPECT_EQ(altro.state().TxtCoda, "600");
    ASSERT_TRUE(letto.SalvaProfilo());
    EXPECT_EQ(altro.read("Brevox.ini"), scritto);

    // Another user's key cannot open it: the secret is not applied and the read is incomplete.
    ProtezioneSegreto altraChiave(tmp.root() + "/other.key");
    ASSERT_TRUE(altraChiave.proteggi("x"));
    ProfiloBrevox estraneo(altro.state(), altraChiave);
    altro.state().pannello.TxtSecret.clear();
    EXPECT_FALSE(estraneo.LeggiProfilo());
    EXPECT_TRUE(altro.state().pannello.TxtSecret.isEmpty());
}

// A profile of an earlier version (no server, port 0, no account): the main settings file gives
// what it lacks, and every later save keeps the profile's own lines, never the main settings'
// values nor a port 0.
TEST_F(Profilo, ValuesTheOperatorDidNotGiveAreNeverWritten) {
    tmp.write("Asterisk.ini", "[Asterisk]\r\nserver=10.0.0.9\r\nporta=5039\r\n"
                              "ManagerLogin=adm\r\nManagerSecret=k3y\r\nCoda=\\\\pbx\\out\r\n"
                              "Contesto=interni\r\n");
    const QByteArray vecchio =
        "\r\n 0 \r\n\r\n\r\nSIP/201\r\n201\r\n\r\n\r\n 0 \r\n 0 \r\nFalse\r\nFalse\r\n\r\n";
    tmp.write("Brevox.ini", vecchio);
    PannelloManager& p = s().pannello;
    // The design values the start-up puts in force before the profile.
    p.daImpostazioni(PannelloManager::Server);
    p.daImpostazioni(PannelloManager::Porta);
    ASSERT_TRUE(profilo.LeggiProfilo()) << "a port 0 is none, not a damage";
    EXPECT_EQ(p.wsRemotePort, 5038);
    MainSettings::ScegliPathIni(s());
    MainSettings::ImpostazioniPrincipali(s(), true);
    EXPECT_EQ(p.wsRemoteHost, "10.0.0.9");
    EXPECT_EQ(p.wsRemotePort, 5039);
    EXPECT_EQ(p.TxtLogin, "adm");
    EXPECT_EQ(p.TxtSecret, "k3y");
    EXPECT_EQ(p.TxtContext, "interni");
    EXPECT_EQ(p.TxtCallerID, "201") << "the profile's value stands";
    ASSERT_TRUE(profilo.SalvaProfilo());
    EXPECT_EQ(
        tmp.read("Brevox.ini"),
        QByteArray(
            "\r\n\r\n\r\n\r\nSIP/201\r\n201\r\n\r\n\r\n 0 \r\n 0 \r\nFalse\r\nFalse\r\n\r\n"));

    // What the operator gives is written, the rest stays the profile's.
    PannelloConfig pannello(s(), profilo);
    pannello.VisualizzaConfig();
    EXPECT_EQ(controllo<QLineEdit>(pannello, "TxtServer")->text(), "10.0.0.9");
    EXPECT_EQ(controllo<QLineEdit>(pannello, "TxtPorta")->text(), "5039");
    controllo<QLineEdit>(pannello, "TxtLogin")->setText("mio");
    pannello.Command1_Click(2);
    const QList<QByteArray> righe = tmp.read("Brevox.ini").split('\n');
    EXPECT_EQ(righe.mid(0, 4), (QList<QByteArray>{"\r", "\r", "mio\r", "\r"}));
    EXPECT_EQ(righe[6], "\r");
    EXPECT_EQ(righe[7], "\r") << "the spool folder of the main settings stays out";
    EXPECT_EQ(p.TxtSecret, "k3y");
}

// Profiles written by hand or by another program, in forms other than the one this program
// writes: the settings panel saved without an edit leaves the file byte for byte as it stood;
// a box the operator changes rewrites that line alone.
TEST_F(Profilo, APanelSavedUntouchedLeavesEveryLineAsItStood) {
    tmp.write("Asterisk.ini", "[Asterisk]\r\nserver=10.0.0.9\r\nporta=5039\r\n"
                              "Caller=Centralino\r\nContesto=interni\r\n");
    const QByteArray protetto = protezione.proteggi("k3y")->toLatin1();
    const struct {
        const char* nome;
        QByteArray file;
    } casi[] = {
        {"the program's own form, server and caller id from the main settings",
         "\r\n\r\n\r\n\r\nIAX2/201\r\n\r\n\r\n\r\n 0 \r\n 0 \r\nTrue\r\nFalse\r\n\r\n"},
        {"bare digits, quotes where none are needed, blanks after values, other switch words",
         "10.0.0.5  \r\n5038\r\n\"admin\"\r\n" + protetto +
             "\r\nSIP/201\r\n\"Asterisk x $CALLED\"\r\nfrom-internal\r\n"
             "\\\\pbx\\spool\r\n1\r\n0\r\n#TRUE#\r\n0\r\n600\r\n"},
        {"twelve lines, no queue number",
         "srv\r\n 5039 \r\nmgr\r\n\r\nSIP/202\r\n202\r\ninternal\r\n\r\n 1 \r\n 0 \r\n"
         "False\r\nTrue\r\n"},
        {"a value read in a quoted line break",
         "srv\r\n 5039 \r\nmgr\r\n\r\nSIP/201\r\n\"Ufficio\r\nRossi\"\r\ninternal\r\n\r\n"
         " 0 \r\n 1 \r\nFalse\r\nTrue\r\n600\r\n"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        tmp.write("Brevox.ini", c.file);
        s().pannello = PannelloManager{};
        s().TxtCoda.clear();
        // The design values the start-up puts in force before the profile.
        s().pannello.daImpostazioni(PannelloManager::Server);
        s().pannello.daImpostazioni(PannelloManager::Porta);
        ASSERT_TRUE(profilo.LeggiProfilo());
        MainSettings::ScegliPathIni(s());
        MainSettings::ImpostazioniPrincipali(s(), true);
        PannelloConfig pannello(s(), profilo);
        pannello.VisualizzaConfig();
        QTest::mouseClick(controllo<QPushButton>(pannello, "Command1_2"), Qt::LeftButton);
        EXPECT_EQ(tmp.read("Brevox.ini").toStdString(), c.file.toStdString());

        // The login typed: line 3 alone changes.
        pannello.VisualizzaConfig();
        auto* login = controllo<QLineEdit>(pannello, "TxtLogin");
        login->setFocus();
        login->selectAll();
        QTest::keyClicks(login, QStringLiteral("nuovo"));
        QTest::mouseClick(controllo<QPushButton>(pannello, "Command1_2"), Qt::LeftButton);
        QList<QByteArray> attese = c.file.split('\n');
        const QList<QByteArray> scritte = tmp.read("Brevox.ini").split('\n');
        ASSERT_EQ(scritte.size(), attese.size());
        attese[2] = "nuovo\r";
        EXPECT_EQ(scritte, attese);
    }
}

TEST_F(Profilo, ClearSecretIsReadAndProtectedAtTheNextSave) {
    tmp.write("Brevox.ini", "srv\r\n 5039 \r\nmgr\r\nchiaro\r\n\r\n\r\n\r\n\r\n 0 \r\n 1 \r\n"
                            "False\r\n0\r\n");
    ASSERT_TRUE(profilo.LeggiProfilo()) << "twelve lines are a complete profile";
    EXPECT_EQ(s().pannello.TxtSecret, "chiaro");
    EXPECT_EQ(s().pannello.wsRemotePort, 5039);
    EXPECT_TRUE(s().pannello.chkPredictive);
    EXPECT_FALSE(s().MnuPrimopiano);
    EXPECT_FALSE(s().mnuVisibilesuAttivita);
    EXPECT_TRUE(s().TxtCoda.isEmpty());
    ASSERT_TRUE(profilo.SalvaProfilo());
    EXPECT_FALSE(tmp.read("Brevox.ini").contains("chiaro"));
}

// A secret written in clear by hand is protected in the file as soon as it is read, the other
// values staying as they were, and it never reaches the debug log.
TEST_F(Profilo, ClearSecretIsProtectedAsSoonAsItIsRead) {
    const QByteArray righe[] = {"srv", " 5039 ", "mgr", "chiaro-77", "SIP/201", "",   "",
                                "",    " 0 ",    " 1 ", "False",     "False",   "600"};
    QByteArray file;
    for (const QByteArray& r : righe)
        file += r + "\r\n";
    tmp.write("Brevox.ini", file);
    ASSERT_TRUE(profilo.LeggiProfilo());
    EXPECT_EQ(s().pannello.TxtSecret, "chiaro-77");
    const QList<QByteArray> scritte = tmp.read("Brevox.ini").split('\n');
    ASSERT_EQ(scritte.size(), 14);
    for (int i = 0; i < 13; ++i) {
        if (i == 3)
            EXPECT_TRUE(scritte[i].startsWith("BVX1:")) << scritte[i].constData();
        else
            EXPECT_EQ(scritte[i], righe[i] + "\r") << "line " << i + 1;
    }
    // Read again: the same secret, and no further write is needed.
    ProfiloBrevox letto(s(), protezione);
    s().pannello.TxtSecret.clear();
    ASSERT_TRUE(letto.LeggiProfilo());
    EXPECT_EQ(s().pannello.TxtSecret, "chiaro-77");

    s().debugLog.LivelloDebug = 2;
    s().debugLog.Debugga("Event: Newexten\r\nAppData: chiaro-77\r\n");
    EXPECT_EQ(tmp.read("debug.log"), "Event: Newexten\r\nAppData: ****\r\n\r\n");
}

// A quoted value that runs over a line break is written back quoted: every later value keeps
// its place in the file.
TEST_F(Profilo, QuotedValueWithALineBreakKeepsTheLaterValuesInPlace) {
    tmp.write("Brevox.ini", "srv\r\n 5039 \r\nmgr\r\n\r\nSIP/201\r\n\"Ufficio\r\nRossi\"\r\n"
                            "internal\r\nspool\r\n 0 \r\n 1 \r\nFalse\r\nTrue\r\n600\r\n");
    ASSERT_TRUE(profilo.LeggiProfilo());
    EXPECT_EQ(s().pannello.TxtCallerID, "Ufficio\r\nRossi");
    ASSERT_TRUE(profilo.SalvaProfilo());
    TempProgramFolder altro;
    altro.write("Brevox.ini", tmp.read("Brevox.ini"));
    ProfiloBrevox letto(altro.state(), protezione);
    ASSERT_TRUE(letto.LeggiProfilo());
    const AppState& a = altro.state();
    EXPECT_EQ(a.pannello.TxtCallerID, "Ufficio\r\nRossi");
    EXPECT_EQ(a.pannello.TxtContext, "internal");
    EXPECT_EQ(a.pannello.TxtCodaOutgoing, "spool");
    EXPECT_TRUE(a.pannello.chkPredictive);
    EXPECT_TRUE(a.mnuVisibilesuAttivita);
    EXPECT_EQ(a.TxtCoda, "600");
}

TEST_F(Profilo, SecretThisKeyCannotOpenIsKeptUntilANewOneIsTyped) {
    // Protected with another user's key: this user's key cannot open it.
    ProtezioneSegreto altra{tmp.root() + "/altro/profile.key"};
    const QByteArray protetto = altra.proteggi("segreta")->toLatin1();
    tmp.write("Brevox.ini", "srv\r\n 5039 \r\nmgr\r\n" + protetto +
                                "\r\n\r\n\r\n\r\n\r\n 0 \r\n 1 \r\nFalse\r\nFalse\r\n\r\n");
    profilo.LeggiProfilo();
    EXPECT_TRUE(s().pannello.TxtSecret.isEmpty());
    ASSERT_TRUE(profilo.SalvaProfilo());
    EXPECT_TRUE(tmp.read("Brevox.ini").contains(protetto)) << "the unreadable secret survives";

    s().pannello.TxtSecret = "nuova";
    ASSERT_TRUE(profilo.SalvaProfilo());
    EXPECT_FALSE(tmp.read("Brevox.ini").contains(protetto));
    ASSERT_TRUE(profilo.LeggiProfilo());
    EXPECT_EQ(s().pannello.TxtSecret, "nuova");
}

TEST_F(Profilo, ReadingRulesAndDamagedFiles) {
    // Missing file: always on top on, visible on activity off, result false.
    s().mnuVisibilesuAttivita = true;
    int primoPiano = 0;
    profilo.GestPrimoPiano = [&] {
        ++primoPiano;
        EXPECT_TRUE(profilo.CaricamentoProfilo);
        EXPECT_TRUE(profilo.SalvaProfilo()) << "does nothing while reading";
    };
    EXPECT_FALSE(profilo.LeggiProfilo());
    EXPECT_TRUE(s().MnuPrimopiano);
    EXPECT_FALSE(s().mnuVisibilesuAttivita);
    EXPECT_EQ(primoPiano, 1);
    EXPECT_TRUE(tmp.read("Brevox.ini").isEmpty());

    // Empty values leave their targets; an empty line 11 checks; own channel only when empty;
    // a quoted value keeps its comma.
    s().pannello.wsRemoteHost = "keep";
    s().pannello.TxtInterno = "IAX2/300";
    tmp.write("Brevox.ini", "\r\n\r\n\"a,b\"\r\n\r\nSIP/201\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
    EXPECT_TRUE(profilo.LeggiProfilo());
    EXPECT_EQ(s().pannello.wsRemoteHost, "keep");
    EXPECT_EQ(s().pannello.TxtLogin, "a,b");
    EXPECT_EQ(s().pannello.TxtInterno, "IAX2/300");
    EXPECT_TRUE(s().MnuPrimopiano);

    // Short file or a port that is no number: what could be read is applied, result false.
    tmp.write("Brevox.ini", "nuovo\r\nabc\r\nutente\r\n");
    EXPECT_FALSE(profilo.LeggiProfilo());
    EXPECT_EQ(s().pannello.wsRemoteHost, "nuovo");
    EXPECT_EQ(s().pannello.TxtLogin, "utente");
}

TEST_F(Profilo, SecretStaysOutOfTheDebugLog) {
    s().debugLog.LivelloDebug = 2;
    s().debugLog.Debugga("Action: Login\r\nUsername: mgr\r\nSecret: S3gr3to!\r\n");
    QFile f(s().debugLog.path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("S3gr3to"));
}

TEST_F(Profilo, PanelSaveClosesTheLinkAppliesServerAndPortAndSaves) {
    PannelloConfig pannello(s(), profilo);
    int chiusure = 0;
    pannello.chiudiCollegamento = [&] { ++chiusure; };
    s().pannello.wsRemoteHost = "10.0.0.1";
    s().pannello.wsRemotePort = 5038;
    s().pannello.TxtSecret = "vecchio";
    pannello.VisualizzaConfig();
    EXPECT_TRUE(pannello.isVisible());
    EXPECT_EQ(controllo<QLineEdit>(pannello, "TxtServer")->text(), "10.0.0.1");
    EXPECT_EQ(controllo<QLineEdit>(pannello, "TxtSecret")->echoMode(), QLineEdit::Password);

    // Only the port changes: it is applied and saved all the same.
    controllo<QLineEdit>(pannello, "TxtPorta")->setText("5039");
    controllo<QLineEdit>(pannello, "TxtSecret")->setText("nuovo!");
    pannello.Command1_Click(2);
    EXPECT_EQ(chiusure, 1);
    EXPECT_FALSE(pannello.isVisible());
    EXPECT_EQ(s().pannello.wsRemoteHost, "10.0.0.1");
    EXPECT_EQ(s().pannello.wsRemotePort, 5039);
    EXPECT_EQ(s().pannello.TxtSecret, "nuovo!");
    const QByteArray file = tmp.read("Brevox.ini");
    EXPECT_TRUE(file.contains(" 5039 \r\n"));
    EXPECT_FALSE(file.contains("nuovo!"));

    pannello.VisualizzaConfig();
    controllo<QLineEdit>(pannello, "TxtServer")->setText("10.0.0.2");
    controllo<QLineEdit>(pannello, "TxtPorta")->setText("porta");
    pannello.Command1_Click(2);
    EXPECT_EQ(chiusure, 2);
    EXPECT_EQ(s().pannello.wsRemoteHost, "10.0.0.2");
    EXPECT_EQ(s().pannello.wsRemotePort, 5039) << "a port that is no number is not applied";

    pannello.Command1_Click(0);
    EXPECT_EQ(chiusure, 3);
    pannello.VisualizzaConfig();
    pannello.Command1_Click(3);
    EXPECT_FALSE(pannello.isVisible());
}

} // namespace
