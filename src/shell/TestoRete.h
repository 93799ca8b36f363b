#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>

// Texts that come from the network (a caller's number and name from the voice engine or the
// manager interface, the fields of a colleague's message or presence line), taken as they
// enter the program, before anything keeps, shows, traces, logs or sends them on. Nothing in
// them may end a line, end a string or add a field for whoever reads them next: PQ71 reads
// its notices line by line, the other stations cut the broadcasts at "|" and "-", the call
// logs are lines of comma-separated fields.
namespace TestoRete {

// A character that is no text: the C0 controls (NUL, CR and LF among them) except TAB, DEL,
// the C1 controls (U+0080 to U+009F, NEL among them) and the Unicode line and paragraph
// separators. TAB is spacing, not a line end, and stays.
constexpr bool controllo(QChar c) {
    const char16_t u = c.unicode();
    return (u < 0x20 && u != u'\t') || (u >= 0x7F && u < 0xA0) || u == 0x2028 || u == 0x2029;
}

// A name, a message text, any other text: every control character removed, the rest kept in
// order. A text without control characters comes back unchanged.
QString testo(const QString& t);

// A caller's number: its digits, the dial characters "*", "#" and "+", and its ASCII letters
// (the words a PBX puts for a withheld or unknown number, "anonymous", "unknown"); everything
// else (control characters, blanks, "|", "-", ",", ";", brackets) removed, order kept.
QString numero(const QString& n);

// Received bytes of a line-based stream in the Windows-1252 code page (the manager
// interface), appended to `dest` without the bytes that decode to control characters: the C0
// controls except CR, LF and TAB (which make and space the lines), DEL, and the five bytes
// the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D, which decode to C1 controls).
void appendiRighe(QByteArray& dest, QByteArrayView src);

} // namespace TestoRete
