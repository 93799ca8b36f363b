/*
 * Pins the text format of command lines in both directions and the upkeep of the command trace.
 * Received text is first cut into lines by righe, then leggi splits one line into word, claimed
 * origin, argument and fields. Built lines go the other way, and several tests feed them back
 * through righe and leggi to show that free text cannot break the layout. The trace tests run on a
 * ManualClock, so the time stamps in the expected text are fixed.
 */
#include "crmlink/ComandoUdp.h"
#include "crmlink/TracciaComandi.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

namespace {

// One input line and the parts leggi must find in it. The field count refers to the argument split
// at "|", so an empty argument still counts as 1 and trailing empty fields are included.
struct CasoRiga {
    const char* riga;
    const char* parola;
    const char* resto; // the line once the origin suffix is removed
    const char* origine;
    bool conOrigine;
    const char* argomento;
    int campi;
};

TEST(ComandoUdp, ReadsWordSuffixAndFields) {
    // The origin suffix is found in either letter case, and blanks before it go with it. The cut
    // is at the first "|IP=": in the HANG: case a second one stays inside the origin text. Blanks
    // around an argument are trimmed there but kept in riga, as the padded DIAL: case shows.
    const CasoRiga casi[] = {
        {"SHOW:", "SHOW:", "SHOW:", "", false, "", 1},
        {"show:", "show:", "show:", "", false, "", 1},
        {"SHOW", "SHOW", "SHOW", "", false, "", 1},
        {"DIAL:  0612345|CAMP|77  ", "DIAL:", "DIAL:  0612345|CAMP|77  ", "", false,
         "0612345|CAMP|77", 3},
        {"DIAL:0612345 |IP=10.1.2.3", "DIAL:", "DIAL:0612345", "10.1.2.3", true, "0612345", 1},
        {"DIAL:0612345|ip= 10.1.2.3 ", "DIAL:", "DIAL:0612345", "10.1.2.3", true, "0612345", 1},
        {"HANG:|IP=127.0.0.1|IP=9.9.9.9", "HANG:", "HANG:", "127.0.0.1|IP=9.9.9.9", true, "", 1},
        // On a message the suffix is text of the last field.
        {"MESS:*|204|Mario|ciao|*|1||x|IP=1.2.3.4",
         "MESS:", "MESS:*|204|Mario|ciao|*|1||x|IP=1.2.3.4", "", false,
         "*|204|Mario|ciao|*|1||x|IP=1.2.3.4", 9},
        // An operator without a name is "IP=<address> PC=<host>" in the name field of the
        // instances' lines: never an origin.
        {"CLID:*|203|IP=10.1.2.3 PC=PC-07|0612-[AG1] ACME-K=1||7||",
         "CLID:", "CLID:*|203|IP=10.1.2.3 PC=PC-07|0612-[AG1] ACME-K=1||7||", "", false,
         "*|203|IP=10.1.2.3 PC=PC-07|0612-[AG1] ACME-K=1||7||", 8},
        {"ACKM:77|203|IP=10.1.2.3 PC=PC-07", "ACKM:", "ACKM:77|203|IP=10.1.2.3 PC=PC-07", "", false,
         "77|203|IP=10.1.2.3 PC=PC-07", 3},
        {"NACK:77|203|ip=10.1.2.3 PC=", "NACK:", "NACK:77|203|ip=10.1.2.3 PC=", "", false,
         "77|203|ip=10.1.2.3 PC=", 3},
        {"USER:|", "USER:", "USER:|", "", false, "|", 2},
    };
    for (const CasoRiga& k : casi) {
        SCOPED_TRACE(k.riga);
        const ComandoUdp c = ComandoUdp::leggi(QString::fromLatin1(k.riga));
        EXPECT_EQ(c.parola, QString::fromLatin1(k.parola));
        EXPECT_EQ(c.riga, QString::fromLatin1(k.resto));
        // Checked apart from the text, since an empty origin alone would not tell whether a suffix
        // was found.
        EXPECT_EQ(c.haOrigineDichiarata, k.conOrigine);
        EXPECT_EQ(c.origineDichiarata, QString::fromLatin1(k.origine));
        EXPECT_EQ(c.argomento, QString::fromLatin1(k.argomento));
        EXPECT_EQ(c.campi.size(), k.campi);
    }
}

TEST(ComandoUdp, CutsDatagramIntoLinesAtCrLf) {
    EXPECT_EQ(ComandoUdp::righe(QStringLiteral("SHOW:")), QStringList{QStringLiteral("SHOW:")});
    EXPECT_EQ(ComandoUdp::righe(QStringLiteral("HANG:\r\nSHOW:\r\n")),
              (QStringList{QStringLiteral("HANG:"), QStringLiteral("SHOW:")}));
    EXPECT_EQ(ComandoUdp::righe(QStringLiteral("SHOW:\r\n\r\nHANG:")),
              (QStringList{QStringLiteral("SHOW:"), QStringLiteral("HANG:")}));
    // A lone LF or CR does not end a line.
    EXPECT_EQ(ComandoUdp::righe(QStringLiteral("USER:a\nb")).size(), 1);
    // Terminators alone give an empty list, not a list holding one empty line.
    EXPECT_TRUE(ComandoUdp::righe(QStringLiteral("\r\n\r\n")).isEmpty());
}

TEST(ComandoUdp, MessageLayoutAndCleanedFields) {
    EXPECT_EQ(ComandoUdp::MsgBroadcast(QStringLiteral("PING:"), QStringLiteral("*"),
                                       QStringLiteral("204"), QStringLiteral("Supervisor"),
                                       QStringLiteral("Sei vivo?"), QStringLiteral("*"), {}, {},
                                       {}),
              QStringLiteral("PING:*|204|Supervisor|Sei vivo?|*|||"));
    // Empty values keep their place: eight values always give seven separators, so a reader can
    // address fields by index.
    EXPECT_EQ(ComandoUdp::MsgBroadcast(QStringLiteral("MESS:"), {}, QStringLiteral("204"), {}, {},
                                       {}, {}, {}, {}),
              QStringLiteral("MESS:|204||||||"));
    // A "|" or a line break in a value can neither shift nor split the fields.
    const QString m = ComandoUdp::MsgBroadcast(
        QStringLiteral("MESS:"), QStringLiteral("*"), QStringLiteral("204"),
        QStringLiteral("Rossi|Mario"), QStringLiteral("riga1\r\nHALT:|x"), QStringLiteral("*"),
        QStringLiteral("12"), QStringLiteral("333\n"), QStringLiteral("a|b"));
    EXPECT_EQ(ComandoUdp::righe(m).size(), 1);
    const ComandoUdp c = ComandoUdp::leggi(m);
    // Must hold before the indexed reads below, which need a list long enough.
    ASSERT_EQ(c.campi.size(), 8);
    EXPECT_EQ(c.campi.at(2), QStringLiteral("Rossi\u00A6Mario"));
    // CR and LF become one blank apiece, hence two blanks here, while "|" turns into a broken bar.
    EXPECT_EQ(c.campi.at(3), QStringLiteral("riga1  HALT:\u00A6x"));
    EXPECT_EQ(c.campi.at(5), QStringLiteral("12"));
    // A NUL, which ends a string for some readers, and the other control characters go.
    EXPECT_EQ(ComandoUdp::MsgBroadcast(
                  QStringLiteral("CLID:"), QStringLiteral("*"), QStringLiteral("204"),
                  QStringLiteral("Anna") + QChar(0) + QStringLiteral("\x1b"),
                  QStringLiteral("0612-ROSSI\x7f-K=4"), {}, QStringLiteral("9"), {}, {}),
              QStringLiteral("CLID:*|204|Anna|0612-ROSSI-K=4||9||"));
}

TEST(ComandoUdp, PresenceLineHasTenFields) {
    const QString v = ComandoUdp::MsgVersione(
        QStringLiteral("204"), QStringLiteral("45 Mario|Rossi\r\n"), QStringLiteral("login"),
        QStringLiteral("09:05:07"), QStringLiteral("18.2"));
    EXPECT_TRUE(v.endsWith(QStringLiteral("\r\n")));
    // The CR LF inside the operator text became two blanks, so the only line end left is the one
    // MsgVersione appends itself.
    EXPECT_EQ(v,
              QStringLiteral("MESS:vers|204|45 Mario\u00A6Rossi  |login|09:05:07|18.2|*|||\r\n"));
    EXPECT_EQ(ComandoUdp::leggi(ComandoUdp::righe(v).at(0)).campi.size(), 10);
    EXPECT_TRUE(ComandoUdp::MsgVersione(QStringLiteral("204"), QStringLiteral("x"), {},
                                        QStringLiteral("09:05:07"), QStringLiteral("18.2"))
                    .contains(QStringLiteral("|????|")));
}

TEST(TracciaComandi, RepeatsAndClearLinesAreNotTraced) {
    ManualClock clock;
    TracciaComandi t(clock);
    EXPECT_TRUE(t.minimess(QStringLiteral("A")));
    EXPECT_FALSE(t.minimess(QStringLiteral("A")));
    EXPECT_TRUE(t.minimess(QStringLiteral("B")));
    // Only the latest text is compared, so A is accepted again once B has come between.
    EXPECT_TRUE(t.minimess(QStringLiteral("A")));
    EXPECT_FALSE(t.minimess(QStringLiteral("<- 10.0.0.1 CLEA:")));
    // Three accepted texts give three rules. QString::count also counts overlapping matches, so a
    // longer rule would raise the number.
    EXPECT_EQ(t.testo().count(QString(120, QLatin1Char('-'))), 3);
    EXPECT_TRUE(t.testo().startsWith(QStringLiteral("09:00:00 A\r\n") +
                                     QString(120, QLatin1Char('-')) + QStringLiteral("\r\n") +
                                     QStringLiteral("09:00:00 B\r\n")));
    // Clearing keeps the last text: repeating it right after is still not traced.
    t.svuota();
    EXPECT_TRUE(t.testo().isEmpty());
    // The CLEA: line turned down earlier did not become the last text either, otherwise A would be
    // accepted here.
    EXPECT_FALSE(t.minimess(QStringLiteral("A")));
}

TEST(TracciaComandi, KeepsNewest32000Characters) {
    ManualClock clock;
    TracciaComandi t(clock);
    // An entry with a three-digit number takes 192 characters: 9 for the time, 9 for the label, 50
    // of filler, 122 for the rule and 2 for the line end after the text. The 400 entries far
    // exceed the limit.
    for (int i = 0; i < 400; ++i)
        t.minimess(QStringLiteral("voce %1 ").arg(i) + QString(50, QLatin1Char('x')));
    // The size is exact because the cut is made by characters, not by whole entries: 32000 holds
    // 166 entries of 192 and 128 characters of the next, so the oldest entry may be incomplete.
    EXPECT_EQ(t.testo().size(), TracciaComandi::kLunghezzaMassima);
    EXPECT_TRUE(t.testo().startsWith(QStringLiteral("09:00:00 voce 399 ")));
    EXPECT_FALSE(t.testo().contains(QStringLiteral("voce 0 ")));
}

} // namespace
