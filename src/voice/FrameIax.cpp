/*
 * Translates between IAX2 datagrams and FrameIax values, in both directions. analizzaFrame tells
 * mini from full frames by the top bit of the first word, checks each length before reading, and
 * hands the body of IAX frames to ElementiIax::analizza. componiFrame does the reverse, using
 * codificaSottoclasse for the subclass byte and serializza for the elements. Numbers on the wire
 * are big-endian, and nothing here keeps state between calls.
 */
#include "voice/FrameIax.h"

#include <QtEndian>

ElementiIax& ElementiIax::aggiungi(quint8 tipo, const QByteArray& valore) {
    // The wire gives the length one byte, so the value is cut to 255 bytes; for text that counts
    // UTF-8 bytes, not characters. The other adders all come through here.
    voci_.append(ElementoIax{tipo, valore.left(255)});
    return *this;
}

ElementiIax& ElementiIax::aggiungiTesto(quint8 tipo, const QString& testo) {
    return aggiungi(tipo, testo.toUtf8());
}

ElementiIax& ElementiIax::aggiungi8(quint8 tipo, quint8 v) {
    return aggiungi(tipo, QByteArray(1, static_cast<char>(v)));
}

ElementiIax& ElementiIax::aggiungi16(quint8 tipo, quint16 v) {
    QByteArray b(2, '\0');
    qToBigEndian(v, b.data());
    return aggiungi(tipo, b);
}

ElementiIax& ElementiIax::aggiungi32(quint8 tipo, quint32 v) {
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return aggiungi(tipo, b);
}

// An element present with an empty value returns an empty array, which is distinct from nullopt
// for a missing one; testo() gives empty text for both.
std::optional<QByteArray> ElementiIax::valore(quint8 tipo) const {
    for (const auto& e : voci_)
        if (e.tipo == tipo)
            return e.valore;
    return std::nullopt;
}

QString ElementiIax::testo(quint8 tipo) const {
    const auto v = valore(tipo);
    return v ? QString::fromUtf8(*v) : QString();
}

std::optional<quint16> ElementiIax::numero16(quint8 tipo) const {
    const auto v = valore(tipo);
    // The exact size check also keeps the read below inside the value.
    if (!v || v->size() != 2)
        return std::nullopt;
    return qFromBigEndian<quint16>(v->constData());
}

std::optional<quint32> ElementiIax::numero32(quint8 tipo) const {
    const auto v = valore(tipo);
    if (!v || v->size() != 4)
        return std::nullopt;
    return qFromBigEndian<quint32>(v->constData());
}

QByteArray ElementiIax::serializza() const {
    QByteArray out;
    for (const auto& e : voci_) {
        out.append(static_cast<char>(e.tipo));
        // The size fits in one byte because aggiungi() cuts values and analizza() reads one-byte
        // lengths. A 16-bit 2 of type 0x0e becomes 0e 02 00 02.
        out.append(static_cast<char>(e.valore.size()));
        out.append(e.valore);
    }
    return out;
}

// Empty input gives an empty list, not nullopt. In 13 02 00 3c the type is 0x13, the length 2 and
// the value 00 3c, and the index moves on by 4.
std::optional<ElementiIax> ElementiIax::analizza(const QByteArray& dati) {
    ElementiIax r;
    const auto* p = reinterpret_cast<const quint8*>(dati.constData());
    const qsizetype n = dati.size();
    qsizetype i = 0;
    while (i < n) {
        if (n - i < 2)
            return std::nullopt;
        const quint8 tipo = p[i];
        const quint8 lung = p[i + 1];
        if (n - i - 2 < lung)
            return std::nullopt;
        r.voci_.append(ElementoIax{tipo, dati.mid(i + 2, lung)});
        i += 2 + lung;
    }
    return r;
}

std::optional<quint8> codificaSottoclasse(quint32 valore) {
    if (valore == Iax2::SottoclasseSenzaForma)
        return 0xff;
    if (valore < 0x80)
        return static_cast<quint8>(valore);
    // Values from 0x80 up are sent as an exponent, so only a single set bit will do: 0x200 becomes
    // 0x89, while 0x81 has no form.
    if ((valore & (valore - 1)) != 0)
        return std::nullopt;
    quint8 esp = 0;
    while ((1u << esp) != valore)
        ++esp;
    return static_cast<quint8>(0x80 | esp);
}

std::optional<FrameIax> analizzaFrame(const QByteArray& d) {
    const qsizetype n = d.size();
    // The lower limit covers the two words that both kinds of frame start with; the full header is
    // checked separately before its later bytes are read.
    if (n < Iax2::LunghezzaTestaMini || n > Iax2::MaxDatagramma)
        return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(d.constData());
    FrameIax f;
    const quint16 w0 = qFromBigEndian<quint16>(p);
    if (!(w0 & 0x8000)) {
        // Mini frame; a zero call number marks a meta frame (trunk, video), not handled.
        if (w0 == 0)
            return std::nullopt;
        f.completo = false;
        f.sorgente = w0 & 0x7fff;
        // Only the low 16 bits travel in a mini frame, so the value starts again from 0 every
        // 65536 ms; the full time is not rebuilt here.
        f.timestamp = qFromBigEndian<quint16>(p + 2);
        f.tipo = Iax2::TipoVoce;
        f.dati = d.mid(Iax2::LunghezzaTestaMini);
        return f;
    }
    if (n < Iax2::LunghezzaTestaCompleta)
        return std::nullopt;
    f.sorgente = w0 & 0x7fff;
    const quint16 w1 = qFromBigEndian<quint16>(p + 2);
    f.ritrasmesso = (w1 & 0x8000) != 0;
    f.destinazione = w1 & 0x7fff;
    f.timestamp = qFromBigEndian<quint32>(p + 4);
    f.oseq = p[8];
    f.iseq = p[9];
    f.tipo = p[10];
    const quint8 sc = p[11];
    if (sc & 0x80) {
        // A value that has no power-of-two form (Asterisk writes -1, "stop indications", as
        // 0xff) is kept as such: the frame still takes its sequence number.
        const quint8 esp = sc & 0x7f;
        // 0x89 gives 1 << 9, or 0x200. Exponents above 31 must not reach the shift, which is
        // undefined for a 32-bit value.
        f.sottoclasse = esp > 31 ? Iax2::SottoclasseSenzaForma : 1u << esp;
    } else {
        f.sottoclasse = sc;
    }
    f.dati = d.mid(Iax2::LunghezzaTestaCompleta);
    if (f.tipo == Iax2::TipoIax) {
        auto ie = ElementiIax::analizza(f.dati);
        if (!ie)
            return std::nullopt;
        f.elementi = std::move(*ie);
        // componiFrame writes both `dati` and the elements, so leaving the raw bytes here would
        // send them twice when a parsed frame is composed again.
        f.dati.clear();
    }
    return f;
}

QByteArray componiFrame(const FrameIax& f) {
    QByteArray out;
    if (!f.completo) {
        out.resize(Iax2::LunghezzaTestaMini);
        auto* p = reinterpret_cast<uchar*>(out.data());
        // The mask keeps the top bit clear, which is what marks the frame as mini to the receiver.
        qToBigEndian<quint16>(f.sorgente & 0x7fff, p);
        qToBigEndian<quint16>(static_cast<quint16>(f.timestamp & 0xffff), p + 2);
        out.append(f.dati);
        return out;
    }
    out.resize(Iax2::LunghezzaTestaCompleta);
    auto* p = reinterpret_cast<uchar*>(out.data());
    qToBigEndian<quint16>(0x8000 | (f.sorgente & 0x7fff), p);
    qToBigEndian<quint16>((f.ritrasmesso ? 0x8000 : 0) | (f.destinazione & 0x7fff), p + 2);
    qToBigEndian<quint32>(f.timestamp, p + 4);
    p[8] = f.oseq;
    p[9] = f.iseq;
    p[10] = f.tipo;
    p[11] = codificaSottoclasse(f.sottoclasse).value_or(0);
    out.append(f.dati);
    if (f.tipo == Iax2::TipoIax)
        out.append(f.elementi.serializza());
    return out;
}
