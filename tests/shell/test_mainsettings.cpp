/*
 * Checks how the main settings file is chosen and read into the application state, and how the
 * site file is parsed. Each test, or each row of a table, works in its own temporary program
 * folder, so files and state from one can't reach the next. For the main settings the order of
 * calls matters: ScegliPathIni first stores the chosen path in the state, and the calls after it
 * look there for their values. Fields set in the state's sito beforehand steer the site-specific
 * results. The site tests skip all this and hand a path straight to SiteSettings::load.
 */
#include "shell/AppState.h"
#include "shell/MainSettings.h"
#include "support/TempProgramFolder.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

const char* kNet = "Z:\\work\\pq71\\dati\\pq71.ini";
const char* kLocal = "c:\\work\\pq71\\dati\\pq71.ini";

TEST(MainSettings, PathIniPrefersNetworkThenLocalThenProgramFolder) {
    {
        TempProgramFolder tmp;
        tmp.write(kNet, "[Asterisk]\r\n");
        tmp.write(kLocal, "[Asterisk]\r\n");
        MainSettings::ScegliPathIni(tmp.state());
        EXPECT_EQ(tmp.state().PathIni, tmp.map(kNet));
    }
    {
        TempProgramFolder tmp;
        tmp.write("Z:\\work\\pq71\\dati\\altro.ini", ""); // drive there, file missing
        // The local file is found here under a name in capitals, where kLocal has small letters.
        // The existence check below confirms that the stored path leads to the real file.
        tmp.write("C:\\WORK\\PQ71\\DATI\\PQ71.INI", "[Asterisk]\r\n");
        MainSettings::ScegliPathIni(tmp.state());
        EXPECT_EQ(tmp.state().PathIni, tmp.map("C:\\WORK\\PQ71\\DATI\\PQ71.INI"));
        EXPECT_TRUE(QFileInfo::exists(tmp.state().PathIni));
    }
    {
        TempProgramFolder tmp;
        // With neither file present the path is still set, to a program folder file that doesn't
        // exist. A filled PathIni is therefore no proof that there is a file to read.
        MainSettings::ScegliPathIni(tmp.state());
        EXPECT_EQ(tmp.state().PathIni, tmp.map("Asterisk.ini"));
        EXPECT_FALSE(QFileInfo::exists(tmp.state().PathIni));
    }
}

TEST(MainSettings, MissingFileKeepsInitialValues) {
    TempProgramFolder tmp;
    AppState& s = tmp.state();
    MainSettings::ScegliPathIni(s);
    // These fields keep their starting values, 30 and 3000 among them. InternoPARK stays empty,
    // whereas a file that exists but lacks the key gives "70", as the next test shows: defaults
    // for missing keys need a file.
    MainSettings::ImpostazioniPrincipali(s, false);
    EXPECT_FALSE(s.UsaTelefonoInterno);
    EXPECT_FALSE(s.ConnettiMonitorAsterisk);
    EXPECT_EQ(s.TimerDB, 0);
    EXPECT_EQ(s.QuantiInterni, 30);
    EXPECT_EQ(s.PrimoInterno, 3000);
    EXPECT_TRUE(s.InternoPARK.isEmpty());
    EXPECT_TRUE(s.BroadcastUDP.isEmpty());
}

TEST(MainSettings, ReadsEveryKeyWithItsRule) {
    TempProgramFolder tmp;
    // The keys mix the inputs that the reading rules tell apart: missing, empty, not a number,
    // fractional, and given in two sections. Empty has no single meaning: for Interni it moves the
    // search on to [Tapi], for UsaTelefonoInterno it counts as true.
    tmp.write(kNet, "[Asterisk]\r\n"
                    "server=10.1.1.1\r\n"
                    "porta=5039\r\n"
                    "Caller=Centro\r\n"
                    "Coda=\\\\pbx\\spool\\outgoing\r\n"
                    "Contesto=interni\r\n"
                    "ManagerLogin=mgr\r\n"
                    "ManagerSecret=pw\r\n"
                    "MaskEventUser=on\r\n"
                    "PrefissoCellulari=0\r\n"
                    "AggiungiSemprePrefisso=true\r\n"
                    "Interni=\r\n"
                    "PrimoInterno=abc\r\n"
                    "UsaTelefonoInterno=\r\n"
                    "SuonaDTMF=0\r\n"
                    "TimerDB=2500.5\r\n"
                    "[datiserver]\r\n"
                    "SqlCercaTelefoni=select 1\r\n"
                    "[Tapi]\r\n"
                    "Interni=40\r\n"
                    "PrimoInterno=200\r\n");
    AppState& s = tmp.state();
    // Has to be set before the read: the file names no broadcast address, so BroadcastUDP is
    // filled from here.
    s.sito.broadcastAddress = "10.1.255.255";
    MainSettings::ScegliPathIni(s);
    // With false the file's server, port and login go into the panel. With true the panel's own
    // values would stand, as the spool folder test shows.
    MainSettings::ImpostazioniPrincipali(s, false);

    EXPECT_EQ(s.pannello.wsRemoteHost, "10.1.1.1");
    EXPECT_EQ(s.pannello.wsRemotePort, 5039);
    EXPECT_EQ(s.pannello.TxtCallerID, "Centro");
    EXPECT_EQ(s.pannello.TxtCodaOutgoing, "\\\\pbx\\spool\\outgoing");
    EXPECT_EQ(s.pannello.TxtContext, "interni");
    EXPECT_EQ(s.pannello.TxtLogin, "mgr");
    EXPECT_EQ(s.pannello.TxtSecret, "pw");
    EXPECT_EQ(s.MaskEventUser, "on");
    EXPECT_EQ(s.SqlCercaTelefoni, "select 1");
    EXPECT_EQ(s.PrefissoCellulari, "0");
    EXPECT_FALSE(s.AggiungiSemprePrefisso); // only "1" is true
    EXPECT_EQ(s.QuantiInterni, 40);         // empty in Asterisk, taken from Tapi
    EXPECT_EQ(s.PrimoInterno, 0);           // letters give 0, Tapi not consulted
    EXPECT_TRUE(s.UsaTelefonoInterno);      // present but empty: true
    EXPECT_FALSE(s.FlagSuonaDTMF);
    EXPECT_FALSE(s.ConnettiMonitorAsterisk); // missing: default "0"
    // 2500.5 lies midway between 2500 and 2501, and the even neighbour is taken; rounding halves
    // up would give 2501.
    EXPECT_EQ(s.TimerDB, 2500);              // halves to even
    EXPECT_EQ(s.InternoPARK, "70");
    EXPECT_EQ(s.BroadcastUDP, "10.1.255.255");
    // The panel's text fields follow the values just read: port 5039 becomes the text "5039", and
    // "40" is the count found in [Tapi].
    EXPECT_EQ(s.pannello.TxtServer, "10.1.1.1");
    EXPECT_EQ(s.pannello.TxtPorta, "5039");
    EXPECT_EQ(s.pannello.TxtQuantiInterni, "40");
}

TEST(MainSettings, BadPortLeavesThePortAlone) {
    TempProgramFolder tmp;
    // "cinque" is no number, so the starting port 5038 survives. PrimoInterno behaves differently:
    // there letters overwrite the old value with 0.
    tmp.write("Asterisk.ini", "[Asterisk]\r\nporta=cinque\r\n");
    AppState& s = tmp.state();
    MainSettings::ScegliPathIni(s);
    MainSettings::ImpostazioniPrincipali(s, false);
    EXPECT_EQ(s.pannello.wsRemotePort, 5038);
}

TEST(MainSettings, ProfileSpoolFolderAgainstTheMainSettings) {
    // The spool folder can change even when the profile's values are in force. A Coda with text
    // replaces the profile's folder, unless that folder contains the protected host fragment:
    // \\old\spool becomes \\new\spool, while \\pbx.sede.lan\spool stays.
    struct Case {
        const char* profile;
        const char* iniLine; // nullptr: key missing
        const char* expected;
    } cases[] = {
        {"\\\\old\\spool", "Coda=\\\\new\\spool", "\\\\new\\spool"},
        // A main settings file that names no folder leaves the profile's in force.
        {"\\\\old\\spool", nullptr, "\\\\old\\spool"},
        {"\\\\old\\spool", "Coda=", "\\\\old\\spool"},
        {"\\\\pbx.sede.lan\\spool", "Coda=\\\\new\\spool", "\\\\pbx.sede.lan\\spool"},
        {"\\\\pbx.sede.lan\\spool", nullptr, "\\\\pbx.sede.lan\\spool"},
    };
    for (const Case& c : cases) {
        TempProgramFolder tmp;
        QByteArray ini = "[Asterisk]\r\nserver=ignored\r\n";
        // A null line leaves the key out altogether, which is a different input from "Coda=" with
        // nothing after it; both must keep the profile's folder.
        if (c.iniLine)
            ini += QByteArray(c.iniLine) + "\r\n";
        tmp.write(kNet, ini);
        AppState& s = tmp.state();
        s.sito.protectedHostFragment = "sede.lan\\";
        s.pannello.TxtCodaOutgoing = c.profile;
        s.pannello.wsRemoteHost = "from-profile";
        MainSettings::ScegliPathIni(s);
        MainSettings::ImpostazioniPrincipali(s, true);
        EXPECT_EQ(s.pannello.TxtCodaOutgoing, c.expected) << c.profile;
        EXPECT_EQ(s.pannello.wsRemoteHost, "from-profile"); // the profile's values stand
    }
}

TEST(MainSettings, FallbackBlockWithAndWithoutSite190) {
    {
        TempProgramFolder tmp;
        AppState& s = tmp.state();
        MainSettings::ScegliPathIni(s);
        // With no site code and no file on disk, the fallback still supplies an extension, the
        // bare "201", but no server.
        MainSettings::ImpostazioniDiRiserva(s);
        EXPECT_EQ(s.pannello.TxtInterno, "201");
        EXPECT_TRUE(s.pannello.wsRemoteHost.isEmpty());
    }
    {
        TempProgramFolder tmp;
        tmp.write("c:\\work\\pq71ado\\local_vortiq.ini", "[Settings]\r\nLocalPhone=3005\r\n");
        tmp.write(kNet, "[Asterisk]\r\nManagerLogin=ops\r\nManagerSecret=k\r\n");
        AppState& s = tmp.state();
        // Code 190 brings in the site's own values: address and spool share come from sito, and
        // LocalPhone 3005 becomes the channel "SIP/3005". Login and secret still come from the
        // main settings file, so its path must be chosen first.
        s.IDLumicarta = 190;
        s.sito.site190PbxAddress = "10.190.0.1";
        s.sito.site190SpoolShare = "\\\\pbx190\\outgoing";
        MainSettings::ScegliPathIni(s);
        MainSettings::ImpostazioniDiRiserva(s);
        EXPECT_EQ(s.pannello.TxtInterno, "SIP/3005");
        EXPECT_EQ(s.pannello.wsRemoteHost, "10.190.0.1");
        EXPECT_EQ(s.pannello.TxtCodaOutgoing, "\\\\pbx190\\outgoing");
        EXPECT_EQ(s.pannello.TxtLogin, "ops");
        EXPECT_EQ(s.pannello.TxtSecret, "k");
    }
}

TEST(MainSettings, SiteRowsApplyInOrderAfterThePanel) {
    TempProgramFolder tmp;
    tmp.write(kNet, "[Asterisk]\r\nserver=10.9.9.9\r\nUsaTelefonoInterno=1\r\n");
    AppState& s = tmp.state();
    s.sito.managedPbxAddresses = {"10.9.9.8", "10.9.9.9"};
    s.sito.site192ManagerAccount = "acct192";
    s.sito.site192SpoolShare = "\\\\pbx192\\out";
    MainSettings::ScegliPathIni(s);
    MainSettings::ImpostazioniPrincipali(s, false);
    EXPECT_FALSE(s.UsaTelefonoInterno);
    EXPECT_TRUE(s.ConnettiMonitorAsterisk);
    EXPECT_EQ(s.PrimoInterno, 100);
    EXPECT_EQ(s.QuantiInterni, 20);
    EXPECT_EQ(s.pannello.TxtPrimoInterno, "3000"); // the panel shows the values from before

    // The server still matches the list, so both rows apply in this second run: the first gives
    // 100 and 20, then the row for 192 overwrites them with 2000 and 75. Swapping the rows would
    // leave 100 and 20.
    s.IDLumicarta = 192;
    MainSettings::ImpostazioniPrincipali(s, false);
    EXPECT_TRUE(s.UsaTelefonoInterno); // the later row wins
    EXPECT_FALSE(s.ConnettiMonitorAsterisk);
    EXPECT_EQ(s.PrimoInterno, 2000);
    EXPECT_EQ(s.QuantiInterni, 75);
    EXPECT_EQ(s.pannello.TxtLogin, "acct192");
    EXPECT_EQ(s.pannello.TxtSecret, "acct192");
    EXPECT_EQ(s.pannello.TxtCodaOutgoing, "\\\\pbx192\\out");
    EXPECT_FALSE(s.pannello.chkPredictiveVisibile);
    EXPECT_TRUE(s.pannello.cmdTelefonoInternoVisibile);
}

TEST(MainSettings, VoiceEngineFlags) {
    // A missing key and an unusable value differ: without the key UsaActiveX becomes true, while
    // "forse" leaves the state's earlier false. Switch words are accepted in either case, and -1
    // counts as true.
    struct Case {
        const char* ini;
        bool activeX;
        bool dll;
    } cases[] = {
        {"", true, false},
        {"UsaActiveX=0\r\nUsaDLL=-1\r\n", false, true},
        {"UsaActiveX=False\r\nUsaDLL=TRUE\r\n", false, true},
        {"UsaActiveX=forse\r\nUsaDLL=\r\n", false, false}, // unconvertible: left as they were
    };
    for (const Case& c : cases) {
        TempProgramFolder tmp;
        tmp.write("Asterisk.ini", QByteArray("[Asterisk]\r\n") + c.ini);
        AppState& s = tmp.state();
        MainSettings::ScegliPathIni(s);
        MainSettings::LeggiMotoreVoce(s);
        EXPECT_EQ(s.UsaActiveX, c.activeX) << c.ini;
        EXPECT_EQ(s.UsaDLL, c.dll) << c.ini;
    }
}

TEST(SiteSettings, SiteCodeFromAddressPrefixes) {
    TempProgramFolder tmp;
    const QString path = tmp.write("site.ini", "[SiteCodes]\r\n"
                                               "Site190=10.190.1.,10.190.2.\r\n"
                                               "Site224=10.224.0.1\r\n"
                                               "Site192=192.16\r\n");
    const SiteSettings site = SiteSettings::load(path);
    EXPECT_EQ(site.siteCodeForAddress("10.190.2.15"), 190);
    EXPECT_EQ(site.siteCodeForAddress("10.224.0.15"), 224);
    EXPECT_EQ(site.siteCodeForAddress("192.168.5.5"), 192);
    EXPECT_EQ(site.siteCodeForAddress("172.16.0.1"), 0);
    // This address would match Site190 above; without a file there are no prefixes, and 0 means no
    // site.
    EXPECT_EQ(SiteSettings::load(tmp.map("missing.ini")).siteCodeForAddress("10.190.1.1"), 0);
}

TEST(SiteSettings, BroadcastPorts) {
    TempProgramFolder tmp;
    // Entries are trimmed and kept in order. Dropped are x as no number, 0, 70000 as beyond the
    // 16-bit limit of 65535, and the second 40001.
    const QString path = tmp.write("site.ini", "[Network]\r\nBroadcast=127.0.0.1\r\n"
                                               "BroadcastPorts=40001, 40002,x,0,70000,40001\r\n");
    const SiteSettings site = SiteSettings::load(path);
    EXPECT_EQ(site.broadcastAddress, "127.0.0.1");
    EXPECT_EQ(site.broadcastPorts, (QList<quint16>{40001, 40002}));
    EXPECT_TRUE(SiteSettings::load(tmp.map("missing.ini")).broadcastPorts.isEmpty());
}

// The PBX's parking slots: a range of two whole numbers, the PBX's 701-720 otherwise.
TEST(SiteSettings, ParkSlots) {
    // Blanks around the numbers are allowed. A lone number, a start of 0, letters or an empty
    // value reject the range as a whole: "0-10" gives 701 and 720, and its 10 isn't kept.
    struct Caso {
        const char* valore;
        std::int32_t primo;
        std::int32_t ultimo;
    } casi[] = {
        {"71-78", 71, 78},  {" 801 - 850 ", 801, 850}, {"750", 701, 720}, {"720-701", 701, 720},
        {"0-10", 701, 720}, {"a-b", 701, 720},         {"", 701, 720},
    };
    for (const Caso& c : casi) {
        TempProgramFolder tmp;
        const SiteSettings site = SiteSettings::load(
            tmp.write("site.ini", QByteArray("[Messaging]\r\nParkSlots=") + c.valore + "\r\n"));
        EXPECT_EQ(site.parkSlotFirst, c.primo) << c.valore;
        EXPECT_EQ(site.parkSlotLast, c.ultimo) << c.valore;
    }
}

} // namespace
