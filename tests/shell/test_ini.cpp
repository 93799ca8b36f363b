/*
 * Tests INI reading and writing at two levels, and the Windows-1252 conversion of the values. The
 * table tests call readFrom and writeTo on bytes in memory, so each rule is checked without a
 * disk. The later tests go through real files in a temporary folder, where creation, deletion and
 * the lock file next to the INI file come into play. The last test checks Cp1252 alone, over the
 * full byte range.
 */
#include "shell/Cp1252.h"
#include "shell/IniFile.h"
#include "support/TempProgramFolder.h"

#include <QFile>
#include <QLockFile>
#include <gtest/gtest.h>

namespace {

// The file is kept as raw bytes because line ends and the encoding are part of what is tested;
// expected is UTF-8.
struct ReadCase {
    const char* name;
    QByteArray file;
    const char* section;
    const char* key;
    const char* expected;
};

// GoogleTest finds this overload by argument type and prints the case name instead of a dump of
// the struct's bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class IniRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, ReturnsWindowsProfileValue) {
    const ReadCase& c = GetParam();
    // "DEF" is the fallback value, so a key that is missing can be told from one that is present
    // but empty.
    EXPECT_EQ(IniFile::readFrom(c.file, QString::fromLatin1(c.section), QString::fromLatin1(c.key),
                                QStringLiteral("DEF")),
              QString::fromUtf8(c.expected))
        << c.name;
}

const QByteArray kMain = "[Asterisk]\r\n"
                         "server = 10.0.0.5 \r\n"
                         "Vuoto=\r\n"
                         "; commento=no\r\n"
                         "Quoted=\"  a;b  \"\r\n"
                         "Server=second\r\n"
                         "[datiserver]\r\n"
                         "connstring=Provider=SQLOLEDB;Data Source=srv;Password=x;\r\n"
                         "[ASTERISK]\r\n"
                         "Late=1\r\n";

// Test names may hold only letters, digits and underscores, so the suffix is built from the row
// index and not from the sentence in name. A row inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Table, IniRead,
    ::testing::Values(
        ReadCase{"blanks trimmed, names without case", kMain, "asterisk", "SERVER", "10.0.0.5"},
        ReadCase{"first key wins", kMain, "Asterisk", "server", "10.0.0.5"},
        ReadCase{"empty value is not the default", kMain, "Asterisk", "Vuoto", ""},
        ReadCase{"comment line is no key", kMain, "Asterisk", "; commento", "DEF"},
        ReadCase{"quotes stripped, inner text kept", kMain, "Asterisk", "Quoted", "  a;b  "},
        ReadCase{"semicolon inside a value is text", kMain, "datiserver", "connstring",
                 "Provider=SQLOLEDB;Data Source=srv;Password=x;"},
        ReadCase{"only the first matching section counts", kMain, "Asterisk", "Late", "DEF"},
        ReadCase{"missing section", kMain, "Tapi", "Interni", "DEF"},
        ReadCase{"missing key", kMain, "datiserver", "nothing", "DEF"},
        ReadCase{"key before any section is ignored", "a=1\n[s]\nb=2\n", "s", "a", "DEF"},
        ReadCase{"bare LF lines", "[s]\nk=v\n", "s", "k", "v"},
        ReadCase{"last line without line end", "[s]\r\nk=v", "s", "k", "v"},
        ReadCase{"blanks inside the section header", "[ s ]\r\nk=v\r\n", "s", "k", "v"},
        ReadCase{"windows-1252 value", "[s]\r\nk=citt\xe0 \x80\r\n", "s", "k", "città €"},
        ReadCase{"equals sign inside the value", "[s]\r\nk==a=b\r\n", "s", "k", "=a=b"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// before and after are whole files, so a change to any byte outside the key line fails the case.
struct WriteCase {
    const char* name;
    QByteArray before;
    const char* section;
    const char* key;
    const char* value;
    QByteArray after;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

class IniWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(IniWrite, ChangesOnlyTheKeyLine) {
    const WriteCase& c = GetParam();
    EXPECT_EQ(IniFile::writeTo(c.before, QString::fromLatin1(c.section), QString::fromLatin1(c.key),
                               QString::fromUtf8(c.value)),
              c.after)
        << c.name;
}

// In the first row "  Versione = 1 " is matched by VERSIONE and becomes "Versione=2": the stored
// spelling stays, the blanks around it go. In the line break row each CR and LF turns into one
// blank, so "a\r\n[evil]" is written as "a", two blanks and "[evil]" on the same line.
INSTANTIATE_TEST_SUITE_P(
    Table, IniWrite,
    ::testing::Values(
        WriteCase{"replace keeps the stored key name and everything else",
                  "; top\r\n[Asterisk]\r\n  Versione = 1 \r\n; note\r\n[x]\r\n", "asterisk",
                  "VERSIONE", "2", "; top\r\n[Asterisk]\r\nVersione=2\r\n; note\r\n[x]\r\n"},
        WriteCase{"new key goes after the last line of the section, before blank lines",
                  "[a]\r\nk=1\r\n\r\n[b]\r\nz=9\r\n", "a", "n", "2",
                  "[a]\r\nk=1\r\nn=2\r\n\r\n[b]\r\nz=9\r\n"},
        WriteCase{"new section appended with the file's line ends", "[a]\nk=1\n", "b", "n", "2",
                  "[a]\nk=1\n[b]\nn=2\n"},
        WriteCase{"missing final line end is completed", "[a]\r\nk=1", "a", "n", "2",
                  "[a]\r\nk=1\r\nn=2\r\n"},
        WriteCase{"empty value deletes the key line", "[a]\r\nk=1\r\nm=2\r\n", "A", "K", "",
                  "[a]\r\nm=2\r\n"},
        WriteCase{"deleting a missing key changes nothing", "[a]\r\nm=2\r\n", "a", "k", "",
                  "[a]\r\nm=2\r\n"},
        WriteCase{"mixed line ends survive", "[a]\nk=1\r\nx=3\n", "a", "k", "5",
                  "[a]\nk=5\r\nx=3\n"},
        WriteCase{"empty file", "", "s", "k", "v", "[s]\r\nk=v\r\n"},
        WriteCase{"value written in windows-1252", "", "s", "k", "€ è", "[s]\r\nk=\x80 \xe8\r\n"},
        WriteCase{"a line break in a value cannot add a line", "[s]\r\n", "s", "k",
                  "a\r\n[evil]\r\nx=1", "[s]\r\nk=a  [evil]  x=1\r\n"},
        WriteCase{"only the first of duplicate sections is written", "[s]\r\nk=1\r\n[s]\r\nk=2\r\n",
                  "s", "k", "9", "[s]\r\nk=9\r\n[s]\r\nk=2\r\n"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(IniFile, LongValuesAreReadWhole) {
    // The lengths lie on both sides of 256 and 512, where a fixed buffer would cut the value
    // short.
    for (int len : {254, 255, 256, 511, 512, 4000}) {
        const QByteArray v(len, 'x');
        EXPECT_EQ(IniFile::readFrom("[s]\r\nk=" + v + "\r\n", "s", "k", "d").size(), len);
    }
}

// Follows one key through its life: absent, created along with the file, found in other letter
// case, deleted.
TEST(IniFile, FileRoundTripCreatesReplacesAndDeletes) {
    TempProgramFolder tmp;
    const QString path = tmp.map("Prova.ini");
    EXPECT_EQ(LeggiIni(path, "s", "k", "def"), "def"); // missing file

    ScriviIni(path, "s", "k", "uno");
    EXPECT_EQ(tmp.read("Prova.ini"), QByteArray("[s]\r\nk=uno\r\n"));
    EXPECT_EQ(LeggiIni(path, "S", "K", "def"), "uno");

    ScriviIni(path, "s", "k", "");
    EXPECT_EQ(LeggiIni(path, "s", "k", "def"), "def");
    // Deleting the last key leaves its section header in place.
    EXPECT_EQ(tmp.read("Prova.ini"), QByteArray("[s]\r\n"));
    // The lock file must not stay behind once a write is done.
    EXPECT_FALSE(QFile::exists(path + ".lock"));
}

// A failed write is reported as false and has no partial effect, whether the folder is missing or
// the lock is taken.
TEST(IniFile, FailedWriteLeavesTheFileAlone) {
    TempProgramFolder tmp;
    // A folder that does not exist: nothing is created, failure is reported.
    EXPECT_FALSE(IniFile::write(tmp.map("manca/Prova.ini"), "s", "k", "1"));
    EXPECT_FALSE(QFile::exists(tmp.map("manca/Prova.ini")));

    // Another station holds the file: the write gives up and the file keeps its bytes.
    const QString path = tmp.write("Prova.ini", "[s]\r\nk=1\r\n");
    // This is the lock file name the writer itself uses, so holding it stands in for another
    // program in the middle of a write.
    QLockFile held(path + ".lock");
    ASSERT_TRUE(held.tryLock(0));
    EXPECT_FALSE(IniFile::write(path, "s", "k", "2"));
    EXPECT_EQ(tmp.read("Prova.ini"), QByteArray("[s]\r\nk=1\r\n"));
    // The same write succeeds once the lock is free, which proves that the lock was the only
    // obstacle.
    held.unlock();
    EXPECT_TRUE(IniFile::write(path, "s", "k", "2"));
    EXPECT_EQ(tmp.read("Prova.ini"), QByteArray("[s]\r\nk=2\r\n"));
}

// Lines put on top of a file: a missing file is created, a long one follows byte for byte, and
// while another writer holds the lock nothing changes.
TEST(IniFile, PrependKeepsTheOldBytesAndTheLock) {
    TempProgramFolder tmp;
    const QString path = tmp.map("chiamate.txt");
    EXPECT_EQ(IniFile::prependi(path, "uno\r\n"), IniFile::Esito::Fatto);
    EXPECT_EQ(tmp.read("chiamate.txt"), QByteArray("uno\r\n"));

    // 20000 lines make 228890 bytes, enough to show a copy that stops after a first block.
    QByteArray lungo;
    for (int i = 0; i < 20000; ++i)
        lungo += "riga " + QByteArray::number(i) + "\r\n";
    tmp.write("chiamate.txt", lungo);
    EXPECT_EQ(IniFile::prependi(path, "nuova\r\n"), IniFile::Esito::Fatto);
    EXPECT_EQ(tmp.read("chiamate.txt"), "nuova\r\n" + lungo);

    QLockFile held(path + ".lock");
    ASSERT_TRUE(held.tryLock(0));
    // Occupato lets the caller tell a held lock from a finished write.
    EXPECT_EQ(IniFile::prependi(path, "altra\r\n", 0), IniFile::Esito::Occupato);
    EXPECT_EQ(tmp.read("chiamate.txt"), "nuova\r\n" + lungo);
}

// Bytes to which Windows-1252 assigns no character, such as 0x81, must survive too; otherwise
// rewriting one key could alter text elsewhere in the file.
TEST(Cp1252, EveryByteRoundTrips) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    EXPECT_EQ(Cp1252::encode(Cp1252::decode(all)), all);
    EXPECT_EQ(Cp1252::decode("\x80\x8a\x9f\xe0"), QString::fromUtf8("€ŠŸà"));
    // The omega has no Windows-1252 code and becomes a question mark, while the euro sign maps to
    // 0x80.
    EXPECT_EQ(Cp1252::encode(QString::fromUtf8("Ω€")), QByteArray("?\x80"));
}

} // namespace
