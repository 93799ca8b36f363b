#pragma once

#include <QByteArrayView>
#include <QVarLengthArray>

// One received message with the starts of its lines found once. The lookups of keys and
// markers then compare a few bytes at each line start instead of searching the whole text
// again: a message is read once however many fields the event handling asks for. The text is
// not copied; it must outlive the object.
class MessaggioAmi {
public:
    explicit MessaggioAmi(QByteArrayView testo);

    QByteArrayView testo() const { return testo_; }

    // As TestoAmi::Estrai: the value after the first line that starts with `chiave`.
    QByteArrayView valore(QByteArrayView chiave) const;
    // As TestoAmi::haRiga: a line starts with `prefisso`.
    bool haRiga(QByteArrayView prefisso) const;
    // As TestoAmi::E_Un_Avento_Da_Gestire.
    bool daGestire() const;

private:
    // The offset of the first line starting with `prefisso`, or -1.
    qsizetype riga(QByteArrayView prefisso) const;

    QByteArrayView testo_;
    // Offsets of the line starts: 0 and every byte after a line end (CR LF, LF or CR) inside
    // the text.
    QVarLengthArray<qsizetype, 40> inizi_;
};
