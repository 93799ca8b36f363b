#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The receive buffer of the manager link: bytes go in as the socket delivers them, whole
// messages come out in order. Lines may end with CR LF, LF or CR, and a message ends at its
// first blank line. A message split across reads is joined, several messages in one read all
// come out, the banner line is taken apart, and a message over the size cap is dropped (its
// bytes are skipped up to the blank line that ends it, keeping only a few). Bytes that decode to
// control characters other than CR, LF and TAB are dropped as they come in. What comes out does
// not depend on how the bytes were cut into reads.
class AmiFramer {
public:
    enum class Tipo { Nessuno, Banner, Messaggio, TroppoGrande };
    // One piece: `testo` (the banner line without its line end, or the message without its
    // blank line) points into the framer's buffer and stays valid until the next aggiungi();
    // `scartati` counts the bytes of a dropped message.
    struct Vista {
        Tipo tipo = Tipo::Nessuno;
        QByteArrayView testo;
        qsizetype scartati = 0;
    };

    static constexpr qsizetype kCapPredefinito = 256 * 1024;

    explicit AmiFramer(qsizetype capMessaggio = kCapPredefinito) : cap_(capMessaggio) {}

    void aggiungi(QByteArrayView dati);
    // The next complete piece, or a piece of type Nessuno when more bytes are needed.
    Vista prossimaVista();
    // Forgets everything buffered (a new connection starts afresh). Views handed out stay
    // valid until the next aggiungi().
    void azzera();

    qsizetype inAttesa() const { return buf_.size() - pos_; }
    qsizetype cap() const { return cap_; }
    void setCap(qsizetype cap) { cap_ = cap; }

private:
    void compatta();

    QByteArray buf_;
    qsizetype pos_ = 0;  // start of the unread bytes
    qsizetype scan_ = 0; // where the search for the next blank line resumes
    qsizetype cap_;
    bool scartando_ = false;
    qsizetype scartati_ = 0;
};
