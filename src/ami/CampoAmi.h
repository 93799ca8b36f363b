#pragma once

#include "ami/TestoAmi.h"

#include <QByteArrayView>
#include <QString>

// One field of a received event as the event handling sees it: a view of the message's bytes,
// or a text the handling put in its place (a fixed state word, a caller id it took apart). The
// bytes are decoded only where the text is stored or shown; tests on the field read the bytes.
class CampoAmi {
public:
    CampoAmi() = default;
    CampoAmi(QByteArrayView byte) : byte_(byte) {}
    CampoAmi(const QString& testo) : testo_(testo), haTesto_(true) {}

    bool isEmpty() const { return haTesto_ ? testo_.isEmpty() : byte_.isEmpty(); }

    // The field's text (the decoding of its bytes).
    QString testo() const { return haTesto_ ? testo_ : TestoAmi::decodifica(byte_); }

    // True when the field holds the message's bytes and they are plain ASCII: `byte` then has
    // them, and their text is the same characters (so they compare as Latin-1 with any text).
    bool ascii(QByteArrayView& byte) const {
        if (haTesto_ || !TestoAmi::soloAscii(byte_))
            return false;
        byte = byte_;
        return true;
    }

    // True when the field holds the message's bytes (`byte` then has them).
    bool daMessaggio(QByteArrayView& byte) const {
        if (haTesto_)
            return false;
        byte = byte_;
        return true;
    }

    // Appends the field's text to `s` without a text of its own in between.
    void aggiungiA(QString& s) const {
        QByteArrayView b;
        if (ascii(b))
            s.append(QLatin1StringView(b));
        else
            s.append(testo());
    }

private:
    QByteArrayView byte_;
    QString testo_;
    bool haTesto_ = false;
};
