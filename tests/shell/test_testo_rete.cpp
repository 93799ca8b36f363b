#include "shell/Cp1252.h"
#include "shell/TestoRete.h"

#include <gtest/gtest.h>

namespace {

QString conNul(const char* prima, const char* dopo) {
    return QString::fromLatin1(prima) + QChar(0) + QString::fromLatin1(dopo);
}

TEST(TestoRete, ANameLosesItsControlCharactersAndKeepsEverythingElse) {
    struct Caso {
        QString dato;
        QString atteso;
    } casi[] = {
        {QStringLiteral("Rossi Mario"), QStringLiteral("Rossi Mario")},
        {QStringLiteral("Rossi\r\nSTAT:256|connesso"), QStringLiteral("RossiSTAT:256|connesso")},
        {conNul("Rossi", "Mario"), QStringLiteral("RossiMario")},
        // A CR or LF alone, the other C0 controls, DEL; TAB is spacing and stays.
        {QStringLiteral("a\rb\nc\x1b[2Jd\x07\x7f"), QStringLiteral("abc[2Jd")},
        {QStringLiteral("Ditta\tRossi"), QStringLiteral("Ditta\tRossi")},
        // The C1 controls (NEL among them) and the Unicode line and paragraph separators.
        {QStringLiteral("a") + QChar(0x85) + QChar(0x9D) + QChar(0x2028) + QChar(0x2029) +
             QStringLiteral("b"),
         QStringLiteral("ab")},
        // Text, separators and letters of any script are text.
        {QStringLiteral("Niccolò <0612> \u00A6 \u20AC - , ; / \\"),
         QStringLiteral("Niccolò <0612> \u00A6 \u20AC - , ; / \\")},
        {QString(), QString()},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(TestoRete::testo(c.dato), c.atteso) << c.dato.toStdString();
}

TEST(TestoRete, ANumberKeepsDigitsLettersAndDialCharacters) {
    struct Caso {
        QString dato;
        QString atteso;
    } casi[] = {
        {QStringLiteral("0612345678"), QStringLiteral("0612345678")},
        {QStringLiteral("*97#"), QStringLiteral("*97#")},
        {QStringLiteral("+390612345"), QStringLiteral("+390612345")},
        // The PBX's words for a withheld or unknown caller stay as they are.
        {QStringLiteral("anonymous"), QStringLiteral("anonymous")},
        {QStringLiteral("unknown"), QStringLiteral("unknown")},
        // Line ends, NUL, and the separators of the notices, broadcasts and call logs go.
        {QStringLiteral("0612\r\n345,678") + QChar(0) + QStringLiteral("999"),
         QStringLiteral("0612345678999")},
        {QStringLiteral("0612\r\nSTAT:256|connesso"), QStringLiteral("0612STAT256connesso")},
        {QStringLiteral("0612-ROSSI-K=4711"), QStringLiteral("0612ROSSIK4711")},
        {QStringLiteral(" 06 12;34/56 "), QStringLiteral("06123456")},
        {QStringLiteral("Niccolò\u0663"), QStringLiteral("Niccol")},
        {QString(), QString()},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(TestoRete::numero(c.dato), c.atteso) << c.dato.toStdString();
}

TEST(TestoRete, AStreamKeepsItsLineEndsAndLosesWhatDecodesToAControl) {
    QByteArray dest("Event: Dial\r\n");
    const QByteArray dati = QByteArray("CallerID: 0612") + QByteArray(1, '\0') +
                            "345\x1b\x7f\x81\x8d\x8f\x90\x9d\r\nCallerIDName: Ro\tssi \x80\xe8\n\r";
    TestoRete::appendiRighe(dest, dati);
    EXPECT_EQ(dest, QByteArray("Event: Dial\r\nCallerID: 0612345\r\nCallerIDName: Ro\tssi "
                               "\x80\xe8\n\r"));
    // What is kept decodes to no control character but the line ends and TAB.
    for (const QChar c : Cp1252::decode(dest))
        EXPECT_TRUE(!TestoRete::controllo(c) || c == u'\r' || c == u'\n') << int(c.unicode());
    // Bytes without controls are appended as they are.
    QByteArray tutto;
    for (int b = 0; b < 256; ++b)
        if (!TestoRete::controllo(Cp1252::decode(QByteArray(1, static_cast<char>(b))).at(0)))
            tutto.append(static_cast<char>(b));
    QByteArray copia;
    TestoRete::appendiRighe(copia, tutto);
    EXPECT_EQ(copia, tutto);
}

} // namespace
