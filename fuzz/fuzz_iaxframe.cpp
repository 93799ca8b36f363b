// The IAX2 frame parser on one datagram. Properties: a datagram is refused exactly when it is
// too short or too long, a meta frame, a full frame cut inside its header, or an IAX frame whose
// elements run past its end; a frame parsed carries the header's fields and the rest of the
// bytes; its element accessors agree with its elements; composed again it parses to the same
// frame, whose wire form is stable, and equals the datagram byte for byte except where the
// subclass byte had a longer form than needed; elements built from the input (values over 255
// bytes cut) and any run of elements round-trip through their parser; a subclass value that
// has a byte form decodes back to itself.
#include "FuzzSupport.h"
#include "voice/FrameIax.h"

#include <QtEndian>

namespace {

quint32 decodificaSottoclasse(quint8 b) {
    if (!(b & 0x80))
        return b;
    const quint8 esp = b & 0x7f;
    return esp > 31 ? Iax2::SottoclasseSenzaForma : 1u << esp;
}

// Every accessor of an element type agrees with the first element of that type.
void controllaAccessori(const ElementiIax& ie, quint8 tipo) {
    const ElementoIax* primo = nullptr;
    for (const ElementoIax& e : ie.voci())
        if (e.tipo == tipo) {
            primo = &e;
            break;
        }
    const auto v = ie.valore(tipo);
    FUZZ_CHECK(v.has_value() == (primo != nullptr));
    if (!primo) {
        FUZZ_CHECK(ie.testo(tipo).isEmpty());
        FUZZ_CHECK(!ie.numero16(tipo) && !ie.numero32(tipo));
        return;
    }
    FUZZ_CHECK(*v == primo->valore);
    FUZZ_CHECK(v->size() <= 255);
    FUZZ_CHECK(ie.testo(tipo) == QString::fromUtf8(*v));
    const auto* p = reinterpret_cast<const uchar*>(v->constData());
    FUZZ_CHECK(ie.numero16(tipo).has_value() == (v->size() == 2));
    if (v->size() == 2)
        FUZZ_CHECK(*ie.numero16(tipo) == qFromBigEndian<quint16>(p));
    FUZZ_CHECK(ie.numero32(tipo).has_value() == (v->size() == 4));
    if (v->size() == 4)
        FUZZ_CHECK(*ie.numero32(tipo) == qFromBigEndian<quint32>(p));
}

void controllaElementi(const ElementiIax& ie) {
    bool visto[256] = {};
    for (const ElementoIax& e : ie.voci())
        if (!visto[e.tipo]) {
            visto[e.tipo] = true;
            controllaAccessori(ie, e.tipo);
        }
    // Two types that are not there, when there are such.
    int assenti = 0;
    for (int t = 0; t < 256 && assenti < 2; ++t)
        if (!visto[t]) {
            controllaAccessori(ie, static_cast<quint8>(t));
            ++assenti;
        }
}

bool stessiElementi(const ElementiIax& a, const ElementiIax& b) {
    if (a.voci().size() != b.voci().size())
        return false;
    for (qsizetype i = 0; i < a.voci().size(); ++i)
        if (a.voci()[i].tipo != b.voci()[i].tipo || a.voci()[i].valore != b.voci()[i].valore)
            return false;
    return true;
}

bool stessoFrame(const FrameIax& a, const FrameIax& b) {
    return a.completo == b.completo && a.sorgente == b.sorgente &&
           a.destinazione == b.destinazione && a.ritrasmesso == b.ritrasmesso &&
           a.timestamp == b.timestamp && a.oseq == b.oseq && a.iseq == b.iseq && a.tipo == b.tipo &&
           a.sottoclasse == b.sottoclasse && a.dati == b.dati &&
           stessiElementi(a.elementi, b.elementi);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray d(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto* p = reinterpret_cast<const uchar*>(d.constData());
    const qsizetype n = d.size();

    // The datagram as a run of elements.
    if (const auto ie = ElementiIax::analizza(d)) {
        FUZZ_CHECK(ie->serializza() == d);
        controllaElementi(*ie);
    }

    const auto f = analizzaFrame(d);
    const bool completo = n >= 1 && (p[0] & 0x80);
    const bool rifiutato =
        n < Iax2::LunghezzaTestaMini || n > Iax2::MaxDatagramma ||
        (!completo && p[0] == 0 && p[1] == 0) ||
        (completo &&
         (n < Iax2::LunghezzaTestaCompleta ||
          (p[10] == Iax2::TipoIax && !ElementiIax::analizza(d.mid(Iax2::LunghezzaTestaCompleta)))));
    FUZZ_CHECK(f.has_value() == !rifiutato);

    if (f) {
        FUZZ_CHECK(f->completo == completo);
        FUZZ_CHECK(f->sorgente == (qFromBigEndian<quint16>(p) & 0x7fff));
        if (!completo) {
            FUZZ_CHECK(f->timestamp == qFromBigEndian<quint16>(p + 2));
            FUZZ_CHECK(f->dati == d.mid(Iax2::LunghezzaTestaMini));
        } else {
            FUZZ_CHECK(f->ritrasmesso == ((p[2] & 0x80) != 0));
            FUZZ_CHECK(f->destinazione == (qFromBigEndian<quint16>(p + 2) & 0x7fff));
            FUZZ_CHECK(f->timestamp == qFromBigEndian<quint32>(p + 4));
            FUZZ_CHECK(f->oseq == p[8] && f->iseq == p[9] && f->tipo == p[10]);
            FUZZ_CHECK(f->sottoclasse == decodificaSottoclasse(p[11]));
            const QByteArray resto = d.mid(Iax2::LunghezzaTestaCompleta);
            if (f->tipo == Iax2::TipoIax) {
                FUZZ_CHECK(f->dati.isEmpty());
                FUZZ_CHECK(f->elementi.serializza() == resto);
            } else {
                FUZZ_CHECK(f->dati == resto);
                FUZZ_CHECK(f->elementi.voci().isEmpty());
            }
        }
        controllaElementi(f->elementi);

        const QByteArray composto = componiFrame(*f);
        FUZZ_CHECK(composto.size() == n);
        const auto g = analizzaFrame(composto);
        FUZZ_CHECK(g.has_value());
        FUZZ_CHECK(stessoFrame(*f, *g));
        FUZZ_CHECK(componiFrame(*g) == composto);
        if (!completo) {
            FUZZ_CHECK(composto == d);
        } else {
            // The subclass byte is written in its shortest form; everything else as it came.
            FUZZ_CHECK(composto.left(11) == d.left(11));
            FUZZ_CHECK(composto.mid(12) == d.mid(12));
            const quint8 sc = p[11];
            const bool formaCanonica =
                sc < 0x80 || sc == 0xff || ((sc & 0x7f) >= 7 && (sc & 0x7f) <= 31);
            FUZZ_CHECK((composto == d) == formaCanonica);
        }
    }

    // Elements built from the input: a type byte, a length byte (values longer than 255 are
    // cut to 255), the value.
    ElementiIax costruiti;
    QVector<QByteArray> attesi;
    for (qsizetype i = 0; i + 1 < n;) {
        const quint8 tipo = p[i];
        const qsizetype lung = std::min<qsizetype>(p[i + 1] * 2, n - i - 2);
        const QByteArray valore = d.mid(i + 2, lung);
        costruiti.aggiungi(tipo, valore);
        attesi << valore.left(255);
        i += 2 + lung;
    }
    FUZZ_CHECK(costruiti.voci().size() == attesi.size());
    for (qsizetype i = 0; i < attesi.size(); ++i)
        FUZZ_CHECK(costruiti.voci()[i].valore == attesi[i]);
    const auto riletti = ElementiIax::analizza(costruiti.serializza());
    FUZZ_CHECK(riletti.has_value() && stessiElementi(*riletti, costruiti));
    controllaElementi(costruiti);

    // Subclass values: the first four bytes, and each byte form.
    if (n >= 4) {
        const quint32 valore = qFromBigEndian<quint32>(p);
        const auto b = codificaSottoclasse(valore);
        const bool potenza = valore != 0 && (valore & (valore - 1)) == 0;
        FUZZ_CHECK(b.has_value() ==
                   (valore < 0x80 || potenza || valore == Iax2::SottoclasseSenzaForma));
        if (b)
            FUZZ_CHECK(decodificaSottoclasse(*b) == valore);
    }
    return 0;
}
