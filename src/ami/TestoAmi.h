#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Reading and writing the manager interface's text. A message is a run of "Key: value" lines
// ended by CR LF (LF alone and CR alone are read as line ends too); keys and markers count only at
// the start of a line, so a value (a caller name, say) can never pass for a key.
class TestoAmi {
public:
    // The value of key `cosa` (colon included, exact case) in message `daDove`: the text after
    // the first line that starts with `cosa`, up to the end of that line, blanks trimmed at both
    // ends (tabs kept). Empty when no line starts with the key.
    static QString Estrai(QStringView cosa, QStringView daDove);
    static QByteArrayView Estrai(QByteArrayView cosa, QByteArrayView daDove);

    // True when `cosa` occurs anywhere in `testo` (an empty `cosa` always does).
    static bool contiene(QByteArrayView testo, QByteArrayView cosa);

    // True when a line of `testo` starts with `prefisso`.
    static bool haRiga(QByteArrayView testo, QByteArrayView prefisso);
    static bool haRiga(QStringView testo, QStringView prefisso);

    // True when the message carries one of the handled markers at the start of a line.
    static bool E_Un_Avento_Da_Gestire(QByteArrayView messaggio);
    // True when `riga` (text from a line start on) starts with one of the handled markers.
    static bool eMarcatore(QByteArrayView riga);

    // The value that starts at `inizio` (just after a key): up to the end of its line, blanks
    // trimmed at both ends.
    static QByteArrayView valoreDopo(QByteArrayView testo, qsizetype inizio);

    // A value to be placed in an action line: control characters (CR and LF among them) are
    // removed, so the value can never add lines or end the action.
    static QString valoreAzione(const QString& valore);

    // True when every byte is plain ASCII (its decoding is then the same characters).
    static bool soloAscii(QByteArrayView bytes);

    // Received bytes as text (Windows-1252, as the centre's PBX sends names).
    static QString decodifica(QByteArrayView bytes);
    // `testo` becomes the decoding of `bytes`; left as it is (no new string) when it already
    // holds that text.
    static void assegna(QString& testo, QByteArrayView bytes);
};
