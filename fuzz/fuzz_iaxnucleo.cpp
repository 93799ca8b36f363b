// The IAX2 protocol engine fed datagrams from the server's address and from others, with the
// operator's operations and the engine's timer in between. The input: one byte of settings
// (bits 0-2: sends of a frame before its session is given up, minus one; bit 3: sessions'
// clocks just before the 16-bit wrap; bit 4: the engine is stopped at the end), then records,
// each an operation byte (its low four bits) and its arguments:
//   0 datagram from the server       u16 length, bytes
//   1 datagram from another address  u8 which, u16 length, bytes
//   2 frame in sequence on a session u8 session, u8 flags, u8 type, u8 subclass byte,
//                                    u16 length, bytes (the elements of an IAX frame); sent
//                                    16 times the operation's high four bits, when not 0
//   3 the engine's timer             -
//   4 register / 5 unregister        -
//   6 call                           u8 length, the number
//   7 answer, 8 reject, 9 select, 11 hold, 12 resume, 13 blind transfer   u8 slot
//   10 hang up the selected call     -
//   14 keypad tone                   u8 character
//   15 datagrams through the sockets u8 from (even: the server), u8 copies, u16 length, bytes
// Properties: a datagram from any other address or port changes nothing and is not answered;
// sessions, frames in flight and waiting per session stay within the engine's bounds; the
// socket is read in turns of bounded size; a call slot is taken exactly while a live call holds
// it, and the last state reported for a slot is "free" exactly when the slot is free; the
// engine stopped, every slot is free; nothing leaks (LeakSanitizer, on in scripts/fuzz.sh).
#include "FuzzSupport.h"
#include "voice/NucleoIax2.h"
#include "voice/PresaAudio.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QUdpSocket>
#include <QtEndian>

#include <array>

namespace {

// The server, and a stranger on the same machine; neither ever reads.
struct Rete {
    QUdpSocket server, estraneo;
    Rete() {
        server.setProxy(QNetworkProxy::NoProxy);
        estraneo.setProxy(QNetworkProxy::NoProxy);
        server.bind(QHostAddress::LocalHost, 0);
        estraneo.bind(QHostAddress::LocalHost, 0);
    }
};

Rete& rete() {
    static Rete* r = new Rete;
    return *r;
}

class Lettore {
public:
    explicit Lettore(QByteArrayView d) : d_(d) {}
    bool fine() const { return i_ >= d_.size(); }
    quint8 u8() { return i_ < d_.size() ? static_cast<quint8>(d_[i_++]) : 0; }
    quint16 u16() {
        const quint16 a = u8();
        return static_cast<quint16>(a << 8 | u8());
    }
    QByteArray byte(qsizetype n) {
        n = std::min(n, d_.size() - i_);
        const QByteArray r = d_.sliced(i_, n).toByteArray();
        i_ += n;
        return r;
    }

private:
    QByteArrayView d_;
    qsizetype i_ = 0;
};

struct Osservato {
    std::array<int, MotoreIax::NumeroChiamate> stato; // last state reported; -1: none
    int segnali = 0;
    Osservato() { stato.fill(-1); }
};

bool stesseSessioni(const std::vector<NucleoIax2::VistaSessione>& a,
                    const std::vector<NucleoIax2::VistaSessione>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto &x = a[i], &y = b[i];
        if (x.locale != y.locale || x.remoto != y.remoto || x.oseq != y.oseq || x.iseq != y.iseq ||
            x.chiamata != y.chiamata || x.chiusa != y.chiusa || x.slot != y.slot ||
            x.inVolo != y.inVolo || x.inCoda != y.inCoda)
            return false;
    }
    return true;
}

std::array<int, MotoreIax::NumeroChiamate> fotoSlot(const SlotChiamate& slot) {
    std::array<int, MotoreIax::NumeroChiamate> r{};
    for (std::size_t i = 0; i < r.size(); ++i)
        r[i] = slot[i].load();
    return r;
}

void controllaLimiti(const NucleoIax2& n, const SlotChiamate& slot, const Osservato& o) {
    const auto sessioni = n.sessioni();
    FUZZ_CHECK(sessioni.size() <= NucleoIax2::MaxSessioni);
    std::array<int, MotoreIax::NumeroChiamate> vive{};
    for (const auto& s : sessioni) {
        FUZZ_CHECK(s.inVolo <= NucleoIax2::FinestraInvio);
        FUZZ_CHECK(s.inCoda <= NucleoIax2::MaxInCoda);
        if (s.slot >= 0) {
            FUZZ_CHECK(s.chiamata && !s.chiusa);
            FUZZ_CHECK(s.slot < MotoreIax::NumeroChiamate);
            ++vive[static_cast<std::size_t>(s.slot)];
        }
    }
    for (std::size_t i = 0; i < vive.size(); ++i) {
        const bool preso = slot[i].load() != 0;
        FUZZ_CHECK(vive[i] <= 1);
        FUZZ_CHECK(preso == (vive[i] == 1));
        // What the operator and PQ71 were told of the slot agrees with it.
        FUZZ_CHECK(preso == (o.stato[i] > 0));
    }
}

int slotLibero(SlotChiamate& slot) {
    for (std::size_t i = 0; i < slot.size(); ++i) {
        int libero = 0;
        if (slot[i].compare_exchange_strong(libero, 1))
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::applicazione();
    Rete& r = rete();
    Lettore in(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const quint8 impostazioni = in.u8();

    ParametriIax2 p;
    // Every tick retransmits what is in flight: the give-up comes after a count of ticks, not
    // of milliseconds.
    p.primoRinvioMs = 0;
    p.massimoRinvioMs = 0;
    p.tentativi = 1 + (impostazioni & 7);
    p.attesaTrasferimentoMs = 0;
    p.anticipoTsMs = (impostazioni & 8) ? 0x10000 - 30 : 0;
    auto slot = std::make_shared<SlotChiamate>();
    for (auto& s : *slot)
        s.store(0);
    auto presa = std::make_shared<PresaAudio>(1600);
    NucleoIax2 n(p, slot, presa);
    Osservato o;
    QObject::connect(&n, &NucleoIax2::callState, &n,
                     [&o](int chiamata, int stato, const QString&, const QString&, const QString&,
                          const QString&) {
                         FUZZ_CHECK(chiamata >= 0 && chiamata < MotoreIax::NumeroChiamate);
                         o.stato[static_cast<std::size_t>(chiamata)] = stato;
                         ++o.segnali;
                     });
    auto conta = [&o] { ++o.segnali; };
    QObject::connect(&n, &NucleoIax2::registrationReply, &n, conta);
    QObject::connect(&n, &NucleoIax2::messageWaiting, &n, conta);
    QObject::connect(&n, &NucleoIax2::statusMessage, &n, conta);
    QObject::connect(&n, &NucleoIax2::textMessage, &n, conta);
    QObject::connect(&n, &NucleoIax2::transferResult, &n, conta);
    QObject::connect(&n, &NucleoIax2::levels, &n, conta);
    QObject::connect(&n, &NucleoIax2::traccia, &n, conta);

    // BREVOXTEL_FUZZ_TRACCIA=1: the engine's trace and call states on stderr, to see how far an
    // input gets.
    static const bool mostra = qEnvironmentVariableIsSet("BREVOXTEL_FUZZ_TRACCIA");
    if (mostra) {
        QObject::connect(&n, &NucleoIax2::traccia, &n, [](const QString& riga) {
            std::fprintf(stderr, "  %s\n", qPrintable(riga));
        });
        QObject::connect(&n, &NucleoIax2::callState, &n, [](int chiamata, int stato) {
            std::fprintf(stderr, "  chiamata %d stato %d\n", chiamata, stato);
        });
    }

    const quint16 portaServer = r.server.localPort();
    n.setAccount({QStringLiteral("201"), QStringLiteral("pw201"),
                  QStringLiteral("127.0.0.1:%1").arg(portaServer)});
    FUZZ_CHECK(n.avvia() == 0);
    const quint16 portaMotore = n.portaLocale();

    // Senders that are not the server: its address with another port, other addresses.
    const std::array<std::pair<QHostAddress, quint16>, 6> estranei = {{
        {QHostAddress(QStringLiteral("127.0.0.1")), static_cast<quint16>(portaServer + 1)},
        {QHostAddress(QStringLiteral("127.0.0.2")), portaServer},
        {QHostAddress(QStringLiteral("::1")), portaServer},
        {QHostAddress(QStringLiteral("::ffff:127.0.0.2")), portaServer},
        {QHostAddress(QStringLiteral("10.190.0.1")), 4569},
        {QHostAddress(QStringLiteral("127.0.0.1")), 0},
    }};
    const std::array<QHostAddress, 2> server = {QHostAddress(QStringLiteral("127.0.0.1")),
                                                QHostAddress(QStringLiteral("::ffff:127.0.0.1"))};

    int passi = 0, raffiche = 0;
    while (!in.fine() && passi++ < 2000) {
        const quint8 op = in.u8();
        switch (op & 0x0f) {
        case 0: {
            const quint16 l = in.u16();
            n.ricevi(in.byte(l), server[op >> 7], portaServer);
            break;
        }
        case 1: {
            const auto& [indirizzo, porta] = estranei[in.u8() % estranei.size()];
            const quint16 l = in.u16();
            const QByteArray dati = in.byte(l);
            const auto prima = n.contatori();
            const auto sessioni = n.sessioni();
            const auto slotPrima = fotoSlot(*slot);
            const int segnali = o.segnali;
            n.ricevi(dati, indirizzo, porta);
            const auto dopo = n.contatori();
            FUZZ_CHECK(dopo.inviati == prima.inviati);
            FUZZ_CHECK(dopo.ricevuti == prima.ricevuti);
            FUZZ_CHECK(dopo.scartati == prima.scartati + 1);
            FUZZ_CHECK(o.segnali == segnali);
            FUZZ_CHECK(stesseSessioni(n.sessioni(), sessioni));
            FUZZ_CHECK(fotoSlot(*slot) == slotPrima);
            break;
        }
        case 2: {
            const quint8 quale = in.u8(), flag = in.u8(), tipo = in.u8(), sc = in.u8();
            const quint16 l = in.u16();
            const QByteArray dati = in.byte(l);
            // A burst of the same frame when the operation's high bits say so (up to 240).
            const int volte = (op >> 4) ? (op >> 4) * 16 : 1;
            for (int k = 0; k < volte; ++k) {
                const auto sessioni = n.sessioni();
                if (sessioni.empty())
                    break;
                const auto& s = sessioni[quale % sessioni.size()];
                QByteArray b(Iax2::LunghezzaTestaCompleta, '\0');
                auto* h = reinterpret_cast<uchar*>(b.data());
                // In sequence and acknowledging everything sent, unless the flags say otherwise.
                const quint16 sorgente = (flag & 1) || s.remoto == 0 ? 0x100 | quale : s.remoto;
                qToBigEndian<quint16>(0x8000 | sorgente, h);
                qToBigEndian<quint16>(s.locale | ((flag & 2) ? 0x8000 : 0), h + 2);
                qToBigEndian<quint32>(static_cast<quint32>(passi) * 20, h + 4);
                h[8] = static_cast<uchar>(s.iseq + ((flag & 4) ? flag >> 4 : 0));
                // Bit 6: acknowledges nothing of what the engine sent since the session began.
                h[9] =
                    static_cast<uchar>((flag & 0x40) ? 1 : s.oseq - ((flag & 8) ? flag >> 4 : 0));
                h[10] = tipo % 0x0d;
                h[11] = sc;
                n.ricevi(b + dati, server[flag >> 7], portaServer);
            }
            break;
        }
        case 3:
            n.tick();
            break;
        case 4:
            n.registra();
            break;
        case 5:
            n.deregistra();
            break;
        case 6: {
            const QString numero = QString::fromLatin1(in.byte(in.u8() % 24));
            const int libero = slotLibero(*slot);
            if (libero >= 0)
                n.chiama(libero, numero);
            break;
        }
        case 7:
            n.rispondi(in.u8() % 8 - 1);
            break;
        case 8:
            n.rifiuta(in.u8() % 8 - 1);
            break;
        case 9:
            n.seleziona(in.u8() % 8 - 1);
            break;
        case 10:
            n.chiudiSelezionata();
            break;
        case 11:
            n.trattieni(in.u8() % 8 - 1);
            break;
        case 12:
            n.riprendi(in.u8() % 8 - 1);
            break;
        case 13:
            n.trasferisci(in.u8() % 8 - 1, QStringLiteral("600"));
            break;
        case 14:
            n.inviaDtmf(static_cast<char>(in.u8()));
            break;
        case 15: {
            const quint8 da = in.u8();
            // Enough for more than one turn of reading, a few times per input.
            const int copie = 1 + in.u8() % 100;
            if (++raffiche > 4)
                break;
            const quint16 l = in.u16();
            const QByteArray dati = in.byte(l);
            QUdpSocket& mittente = (da & 1) ? r.estraneo : r.server;
            const auto prima = n.contatori();
            int scritti = 0;
            for (int i = 0; i < copie; ++i)
                scritti += mittente.writeDatagram(dati, QHostAddress::LocalHost, portaMotore) >= 0;
            // Read as the event loop reads them: in turns of bounded size.
            for (int giro = 0; giro < 8; ++giro)
                QCoreApplication::processEvents();
            const auto dopo = n.contatori();
            const quint64 letti =
                (dopo.ricevuti + dopo.scartati) - (prima.ricevuti + prima.scartati);
            FUZZ_CHECK(letti <= static_cast<quint64>(NucleoIax2::MaxLettiPerGiro) *
                                    (dopo.giriLettura - prima.giriLettura));
            // A stranger's datagrams are all dropped.
            if (da & 1)
                FUZZ_CHECK(dopo.ricevuti == prima.ricevuti);
            FUZZ_CHECK(letti <= static_cast<quint64>(scritti));
            break;
        }
        default:
            break;
        }
        controllaLimiti(n, *slot, o);
    }

    if (impostazioni & 0x10) {
        n.ferma();
        for (std::size_t i = 0; i < slot->size(); ++i) {
            FUZZ_CHECK((*slot)[i].load() == 0);
            FUZZ_CHECK(o.stato[i] <= 0);
        }
        FUZZ_CHECK(n.sessioni().empty());
    }
    return 0;
}
