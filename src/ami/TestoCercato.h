#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// A text looked for in received bytes (the own extension, the dial field) with its
// Windows-1252 bytes, made again only when the text changes.
class TestoCercato {
public:
    // Brings the bytes in step with `testo` (nothing to do when it is unchanged).
    void aggiorna(const QString& testo);

    const QString& testo() const { return testo_; }
    // The Windows-1252 bytes of the text (characters outside the code page as '?').
    QByteArrayView byte() const { return byte_; }
    // True when the bytes decode to exactly the text: a decoded text then contains the text
    // just when its bytes contain these bytes. False when the text has a character that no
    // received byte decodes to, so that no decoded text can contain it.
    bool esatto() const { return esatto_; }

private:
    QString testo_;
    QByteArray byte_{""};
    bool esatto_ = true;
    bool valido_ = false;
};
