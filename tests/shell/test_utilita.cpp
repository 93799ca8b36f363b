/*
 * Pins down the exact results of small text, number and date helpers, then the behaviour of a
 * debug log that masks passwords. The helper tests run tables of inputs through pure calls. The
 * log tests work in a temporary program folder: they set the level, write through the log and read
 * debug.log back as bytes, so line ends count too. Masking is checked both directly on strings and
 * through the file, where the secrets held in the program state also take part.
 */
#include "crmlink/LineState.h"
#include "shell/Conv.h"
#include "shell/DebugLog.h"
#include "shell/Utilita.h"
#include "support/ManualClock.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>

namespace {

// The codes are compared whole, not bit by bit: 256 is "connesso", but 257 and 3 give the
// unknown-value text. The mode adds a suffix only to 256 here, and modes 3 and 32 add none.
// Trailing spaces, as in "dial-tone ", are part of the expected text.
TEST(GetLineStateString, Table) {
    struct Case {
        int code;
        int mode;
        const char* text;
    } cases[] = {
        {-1, 0, "LOGOUT"},
        {1, 1, "in attesa"},
        {2, 0, "offerta chiamata"},
        {4, 0, "offerta/accettata"},
        {8, 0, "dial-tone "},
        {16, 0, "chiamando"},
        {32, 0, "ring-back "},
        {64, 0, "occupato"},
        {128, 0, "network error"},
        {256, 0, "connesso"},
        {256, 1, "connesso ACTIVE"},
        {256, 2, "connesso INACTIVE "},
        {256, 3, "connesso"},
        {256, 4, "connesso ACTIVEHELD"},
        {256, 8, "connesso INACTIVEHELD"},
        {256, 16, "connesso CONFIRMED"},
        {256, 32, "connesso"},
        {512, 0, "procedendo"},
        {1024, 0, "on hold"},
        {2048, 0, "connesso alla conferenza"},
        {4096, 0, "connettendo alla conferenza"},
        {8192, 0, "transferimento "},
        {16384, 0, "disconnesso"},
        {32768, 0, "stato sconosciuto"},
        {0, 0, "Valore sconosciuto a GetLineStateString()"},
        {-2, 0, "Valore sconosciuto a GetLineStateString()"},
        {3, 0, "Valore sconosciuto a GetLineStateString()"},
        {257, 1, "Valore sconosciuto a GetLineStateString()"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetLineStateString(c.code, c.mode), QString::fromLatin1(c.text)) << c.code;
}

// A null inside the text becomes a space and the ends are then trimmed: " a", null, "b " gives "a
// b". The argument itself is changed as well as returned, hence the two checks on each row.
TEST(Utilita, TogliNullCleansInPlace) {
    struct Case {
        QString in;
        const char* out;
    } cases[] = {
        {QString("12") + QChar(0) + QChar(0) + "  ", "12"},
        {QChar(0) + QString("5"), "5"},
        {"", ""},
        {QString(" a") + QChar(0) + "b ", "a b"},
    };
    for (Case& c : cases) {
        QString arg = c.in;
        EXPECT_EQ(TogliNull(arg), c.out);
        EXPECT_EQ(arg, c.out);
    }
}

// The result has exactly the requested width: 3 characters in 5 gain two trailing spaces, 6 in 4
// lose the last two, and width 0 leaves nothing.
TEST(Utilita, RiempiSpaziPadsAndCuts) {
    EXPECT_EQ(RiempiSpazi("abc", 5), "abc  ");
    EXPECT_EQ(RiempiSpazi("abcdef", 4), "abcd");
    EXPECT_EQ(RiempiSpazi("abc", 0), "");
}

// Only the day decides: one minute before midnight still counts, midnight of the next day does
// not.
TEST(Utilita, DataDiProvaOnlyOnTheTestDay) {
    ManualClock clock(QDateTime(QDate(2007, 11, 27), QTime(23, 59)));
    EXPECT_TRUE(DataDiProva(clock));
    clock.set(QDateTime(QDate(2007, 11, 28), QTime(0, 0)));
    EXPECT_FALSE(DataDiProva(clock));
}

// Reads the longest leading number and gives 0 when there is none. Blanks between digits are
// skipped, so "1 2 3" is 123; a comma ends the number, so "12,5" is 12; an exponent without digits
// is dropped, so "1e" is 1.
TEST(Conv, NumericValueOfText) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"42", 42},    {"  42abc", 42}, {"-3.5", -3.5}, {"1 2 3", 123},
                 {"abc", 0},    {"", 0},         {".5", 0.5},    {"1e3", 1000},
                 {"0201", 201}, {"+7", 7},       {"12,5", 12},   {"1e", 1}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Conv::numericValue(c.text), c.value) << c.text;
}

TEST(Conv, RoundingAndConversions) {
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    EXPECT_EQ(Conv::roundToLong(2.5), 2);
    EXPECT_EQ(Conv::roundToLong(3.5), 4);
    EXPECT_EQ(Conv::roundToLong(-2.5), -2);
    // 3e10 is beyond the 32-bit range, so there is no value rather than a wrapped one.
    EXPECT_FALSE(Conv::roundToLong(3e10).has_value());
    // A setting that is not a number reads as 0, whereas toLong below reports the absence of a
    // value and refuses trailing text such as "50x".
    EXPECT_EQ(Conv::numberSetting("40"), 40);
    EXPECT_EQ(Conv::numberSetting("lettere"), 0);
    EXPECT_EQ(Conv::toLong(" 5038 "), 5038);
    EXPECT_FALSE(Conv::toLong("50x").has_value());
    EXPECT_FALSE(Conv::toLong("").has_value());
    EXPECT_EQ(Conv::toBoolean("true"), true);
    EXPECT_EQ(Conv::toBoolean("False"), false);
    EXPECT_EQ(Conv::toBoolean("-1"), true);
    EXPECT_EQ(Conv::toBoolean("0"), false);
    EXPECT_FALSE(Conv::toBoolean("si").has_value());
    EXPECT_FALSE(Conv::toBoolean("").has_value());
}

TEST(DebugLog, WritesOnlyFromLevelTwoWithSecretsMasked) {
    TempProgramFolder tmp;
    DebugLog& log = tmp.state().debugLog;
    ASSERT_EQ(log.LivelloDebug, 1);
    // Old content is put there first, so that an untouched file can be told from one that was
    // emptied or never written.
    tmp.write("debug.log", "old\r\n");
    log.Debugga("ignored");
    log.AzzeraFileLog();
    EXPECT_EQ(tmp.read("debug.log"), QByteArray("old\r\n"));

    // From here both calls take effect: AzzeraFileLog empties the file, and each Debugga adds its
    // own line end. A message that already ends in two therefore shows three in the expected
    // bytes.
    log.LivelloDebug = 2;
    log.AzzeraFileLog();
    EXPECT_EQ(tmp.read("debug.log"), QByteArray());
    log.Debugga("Action: Sippeers\r\n\r\n");
    log.Debugga("Action: Login\r\nUsername: admin\r\nSecret: s3cr3t\r\n\r\n");
    log.Debugga("Provider=SQLOLEDB;User ID=sa;Password=pq;Initial Catalog=x");
    EXPECT_EQ(tmp.read("debug.log"),
              QByteArray("Action: Sippeers\r\n\r\n\r\n"
                         "Action: Login\r\nUsername: admin\r\nSecret: ****\r\n\r\n\r\n"
                         "Provider=SQLOLEDB;User ID=sa;Password=****;Initial Catalog=x\r\n"));
}

// A braced value runs to its closing brace, semicolons included, and a doubled "}}" does not close
// it. "Secret" in the caller's name is a value, not a key, so that text stays unchanged.
TEST(DebugLog, MasksEveryFormOfSecret) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"secret:abc", "secret:****"},
        {"Driver={FreeTDS};PWD={a;b};UID=x", "Driver={FreeTDS};PWD=****;UID=x"},
        {"Driver={FreeTDS};PWD={ab}}cd};UID=x", "Driver={FreeTDS};PWD=****;UID=x"},
        {"Password=\"a;b\";X=1", "Password=****;X=1"},
        {"Event: Newstate\r\nCallerIDName: Secret agent",
         "Event: Newstate\r\nCallerIDName: Secret agent"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DebugLog::mascheraSegreti(c.in), c.out) << c.in;
}

// A "Pwd=" inside another entry's quoted value, or inside quoted running text, never makes the
// masking skip the real password.
TEST(DebugLog, QuotedPasswordKeysElsewhereDoNotMisleadTheMasking) {
    // Doubled quotes stay inside the value, so 'x''y' is masked as one. A quote that is never
    // closed masks up to the line end, and the next line survives. MyPwd is a different key from
    // Pwd and keeps its value.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Driver={X};App=\"Pwd=\";Pwd=\"se;cret\";Uid=u", "Driver={X};App=\"Pwd=\";Pwd=****;Uid=u"},
        {"Descr='x Pwd=';Password=abc", "Descr='x Pwd=';Password=****"},
        {"App={Pwd=};Pwd={a}}b}", "App={Pwd=};Pwd=****"},
        {"Password = 'x''y' ; X=1", "Password = **** ; X=1"},
        // The '=' stands inside quoted text that is no entry: the rest of the line goes.
        {"CallerIDName: \"Pwd=\";Pwd=\"se;cret\"\r\nUniqueid: 1.1",
         "CallerIDName: \"Pwd=****\r\nUniqueid: 1.1"},
        {"Pwd=\"never closed;Uid=x\r\nNext: y", "Pwd=****\r\nNext: y"},
        {"Note=\"a=b\" Pwd=zz", "Note=\"a=b\" Pwd=****"},
        {"MyPwd=visible;Pwd=hidden", "MyPwd=visible;Pwd=****"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DebugLog::mascheraSegreti(c.in), c.out) << c.in;

    // Passwords come back without their quoting, as they would appear elsewhere in a log: {a}}b}
    // yields a}b.
    EXPECT_EQ(DebugLog::passwordDi("Driver={X};App=\"Pwd=\";Pwd=\"se;cret\";Uid=u"),
              QStringList{"se;cret"});
    EXPECT_EQ(DebugLog::passwordDi("Provider=SQLOLEDB;Password={a}}b};User ID=sa"),
              QStringList{"a}b"});
    EXPECT_EQ(DebugLog::passwordDi("Provider=SQLite;Data Source=x.db"), QStringList());
}

// The secrets in use are masked wherever they stand, whatever the form around them.
TEST(DebugLog, KnownSecretsAreMaskedAnywhere) {
    // The two-letter secret "ab" and the empty one are passed over, so ordinary text is not
    // shredded by chance matches.
    EXPECT_EQ(DebugLog::mascheraSegreti("Variable: x=topsecret|ab", {"topsecret", "ab", ""}),
              "Variable: x=****|ab");

    TempProgramFolder tmp;
    AppState& s = tmp.state();
    s.debugLog.LivelloDebug = 2;
    // Neither secret is passed to Debugga: one is a field of the state, the other is the braced
    // password of the connection string, sought in its bare form db;pass.
    s.pannello.TxtSecret = "mgr-Secret9";
    s.Pq71Connstring = "Driver={PostgreSQL Unicode};Server=db;Uid=u;Pwd={db;pass}";
    s.debugLog.Debugga("CallerIDName: mgr-Secret9 \"Pwd=\";x=\"db;pass\"");
    const QByteArray log = tmp.read("debug.log");
    EXPECT_FALSE(log.contains("mgr-Secret9")) << log.constData();
    EXPECT_FALSE(log.contains("db;pass")) << log.constData();
    EXPECT_TRUE(log.startsWith("CallerIDName: **** ")) << log.constData();
}

} // namespace
