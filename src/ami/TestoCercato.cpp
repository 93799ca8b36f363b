/*
 * Holds a text with its Windows-1252 bytes and notes whether those bytes decode back to it; a call
 * with the same text changes nothing.
 */
#include "ami/TestoCercato.h"

#include "shell/Cp1252.h"

void TestoCercato::aggiorna(const QString& testo) {
    if (valido_ && testo == testo_)
        return;
    testo_ = testo;
    byte_ = Cp1252::encode(testo);
    if (byte_.isNull())
        byte_ = QByteArray("");
    bool ascii = true;
    for (const QChar c : testo) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    esatto_ = ascii || Cp1252::decode(byte_) == testo;
    valido_ = true;
}
