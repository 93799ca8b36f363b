/*
 * Prepares a fresh program folder, checks the database file and the default settings that appear
 * in it, then changes one setting and prepares again to see that it is kept.
 */
#include "shell/DataFolder.h"
#include "shell/IniFile.h"
#include "shell/MainSettings.h"
#include "support/TempProgramFolder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(DataFolder, FirstRunCreatesDefaultsAndLaterRunsKeepThem) {
    TempProgramFolder tmp;
    AppState& s = tmp.state();
    ASSERT_TRUE(DataFolder::prepara(s));
    EXPECT_TRUE(QFile::exists(tmp.map("brevoxtel.db")));
    const QByteArray ini = tmp.read("Asterisk.ini");
    EXPECT_TRUE(ini.startsWith("[Asterisk]\r\n"));

    // This sets s.PathIni, which the reads and writes below use, so it has to come before them.
    MainSettings::ScegliPathIni(s);
    EXPECT_EQ(s.PathIni, tmp.map("Asterisk.ini"));
    MainSettings::ImpostazioniPrincipali(s, false);
    EXPECT_FALSE(s.UsaTelefonoInterno);
    EXPECT_FALSE(s.ConnettiMonitorAsterisk);
    EXPECT_FALSE(LeggiIni(s.PathIni, "datiserver", "connstring", "").isEmpty());

    // An operator's own settings survive the next start.
    ScriviIni(s.PathIni, "Asterisk", "server", "10.0.0.9");
    ASSERT_TRUE(DataFolder::prepara(s));
    EXPECT_EQ(LeggiIni(s.PathIni, "Asterisk", "server", ""), "10.0.0.9");
}

} // namespace
