/*
 * Checks how Windows paths become local ones. A drive with a root of its own goes there, other
 * drives and network shares go to folders under the program folder, and a bare file name lands in
 * the program folder itself. A path that is already local and absolute passes unchanged. The
 * fixture builds a small tree for this, while the last test takes the roots from environment
 * variables.
 */
#include "shell/PathMapper.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class PathMapping : public ::testing::Test {
protected:
    QTemporaryDir dir;
    PathMapper mapper;
    void SetUp() override {
        PathMapper::Roots r;
        r.programFolder = dir.path() + "/prog";
        r.drives.insert('Z', dir.path() + "/net");
        mapper = PathMapper(r);
        // The mixed case on disk matters: the tests ask for these names in other cases and expect
        // the spelling found here.
        QDir().mkpath(dir.path() + "/prog/drives/c/Work/PQ71");
        QFile f(dir.path() + "/prog/drives/c/Work/PQ71/Dati.INI");
        f.open(QIODevice::WriteOnly);
    }
};

TEST_F(PathMapping, MapsDrivesUncAndProgramFolder) {
    const QString p = dir.path();
    struct Case {
        const char* windows;
        QString local;
    } cases[] = {
        {"Z:\\work\\pq71\\dati\\pq71.ini", p + "/net/work/pq71/dati/pq71.ini"},
        {"z:/x", p + "/net/x"},
        {"D:\\log\\Call_261217.txt", p + "/prog/drives/d/log/Call_261217.txt"},
        {"\\\\srv\\share\\coda\\q.txt", p + "/prog/unc/srv/share/coda/q.txt"},
        {"Asterisk.ini", p + "/prog/Asterisk.ini"},
        {"C:", p + "/prog/drives/c"},
        {"/etc/hosts", "/etc/hosts"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mapper.map(c.windows), c.local) << c.windows;
}

TEST_F(PathMapping, MatchesExistingComponentsWithoutCase) {
    const QString p = dir.path();
    EXPECT_EQ(mapper.map("c:\\work\\pq71\\dati.ini"), p + "/prog/drives/c/Work/PQ71/Dati.INI");
    // Below a missing component the rest is kept as written.
    EXPECT_EQ(mapper.map("C:\\WORK\\nuovo\\PQ71"), p + "/prog/drives/c/Work/nuovo/PQ71");
}

TEST_F(PathMapping, NeverClimbsAboveTheMappedRoot) {
    const QString p = dir.path();
    // The first ".." removes srv and the others have nothing left to remove, so the path stays
    // under unc.
    EXPECT_EQ(mapper.map("\\\\srv\\..\\..\\..\\etc\\passwd"), p + "/prog/unc/etc/passwd");
    EXPECT_EQ(mapper.map("c:\\..\\x"), p + "/prog/drives/c/x");
}

TEST(PathMapperEnv, ProgramFolderFromEnvironment) {
    qputenv("BREVOXTEL_HOME", "/tmp/bx-home");
    qputenv("BREVOXTEL_DRIVE_Z", "/mnt/pq71");
    qputenv("BREVOXTEL_UNC", "/mnt/unc");
    const PathMapper m = PathMapper::fromEnvironment();
    // The mapper has already read the variables, so they can go before the checks and don't leak
    // into later tests.
    qunsetenv("BREVOXTEL_HOME");
    qunsetenv("BREVOXTEL_DRIVE_Z");
    qunsetenv("BREVOXTEL_UNC");
    EXPECT_EQ(m.programFolder(), "/tmp/bx-home");
    EXPECT_EQ(m.map("z:\\a"), "/mnt/pq71/a");
    EXPECT_EQ(m.map("\\\\s\\h\\f"), "/mnt/unc/s/h/f");
    EXPECT_EQ(m.map("c:\\a"), "/tmp/bx-home/drives/c/a");
}

} // namespace
