/*
 * Runs the client side of the IAX2 telephony protocol over one UDP socket: registration with a
 * server, incoming and outgoing calls, hold, transfer, keypad tones and voice. Datagrams go from
 * leggi() through ricevi(), which checks the sender, to gestisci(), which keeps the sequence
 * numbers and acknowledgements and then hands each frame to the handler for its type. Outgoing
 * reliable frames pass through invia() and parti() into a per-session window, where they stay
 * until acknowledged. A 20 ms tick drives retransmissions, repeated gap requests, transfer
 * deadlines and the audio exchange. Call setAccount() and avvia() before registra() or chiama(),
 * because both need a server address and a socket.
 */
#include "voice/NucleoIax2.h"

#include "voice/AudioIax2.h"
#include "voice/BufferJitter.h"
#include "voice/CodecVoce.h"
#include "voice/FiloAudio.h"
#include "voice/PresaAudio.h"

#include <QCryptographicHash>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <utility>

namespace {

// Period of the engine's timer and also the length of one voice frame, so audio() counts the
// frames due by dividing elapsed time by it.
constexpr int kTickMs = 20;
// How long a VNAK stands for its gap before a frame behind the same gap asks again.
constexpr qint64 kRichiestaVnakMs = 100;
constexpr int kFrame = CodecVoce::CampioniFrame;
// A datagram's voice is decoded up to this many samples (120 ms).
constexpr int kMaxCampioniPacchetto = 960;
constexpr int kTestoIax = 5;
// Lines about keypad tones received, at most this many a second in the trace.
constexpr int kDtmfTracciatiPerSecondo = 20;

// On reception these frames skip the sequence check and are not acknowledged; if they were, two
// ends could acknowledge each other's ACKs without end.
bool senzaSequenza(const FrameIax& f) {
    // Frames that do not take a sequence number of their own.
    return f.tipo == Iax2::TipoIax &&
           (f.sottoclasse == Iax2::Ack || f.sottoclasse == Iax2::Inval ||
            f.sottoclasse == Iax2::Vnak || f.sottoclasse == Iax2::TxCnt ||
            f.sottoclasse == Iax2::TxAcc);
}

// Gives the lowest set bit, or 0 for 0: 12 (binary 1100) gives 4. Callers also compare the result
// with the argument to learn whether a mask names a single format.
std::uint32_t primoBit(std::uint32_t v) {
    for (int i = 0; i < 32; ++i)
        if (v & (1u << i))
            return 1u << i;
    return 0;
}

int livelloDb(int picco) {
    if (picco <= 0)
        return -99;
    // Full scale is 32768, so a peak of 16384 gives -6 and a peak of 1 gives -90; -99 is therefore
    // reached only by pure silence.
    const double db = 20.0 * std::log10(picco / 32768.0);
    return std::max(-99, static_cast<int>(std::lround(db)));
}

} // namespace

// With a PresaAudio given, audio is exchanged with it and avvia() creates no FiloAudio. The clock
// started here is the time base for timestamps, retransmissions and deadlines, so these values are
// milliseconds since construction.
NucleoIax2::NucleoIax2(ParametriIax2 parametri, std::shared_ptr<SlotChiamate> slot,
                       std::shared_ptr<PresaAudio> presa, QObject* parent)
    : QObject(parent), p_(parametri), slot_(std::move(slot)), presa_(std::move(presa)) {
    ammessi_ = CodecVoce::formatiDisponibili();
    orologio_.start();
}

NucleoIax2::~NucleoIax2() = default;

void NucleoIax2::setAccount(const AccountIax& account) {
    account_ = account;
    QString host = account.hostname.trimmed();
    portaServer_ = 4569;
    // "host:port"; an IPv6 address in brackets may carry a port too.
    const int dueP = host.lastIndexOf(u':');
    // Exactly one colon means name and port; a bare IPv6 address has several and passes on whole.
    // "pbx:4570" gives host "pbx" and port 4570.
    if (dueP > 0 && host.count(u':') == 1) {
        bool ok = false;
        const uint porta = host.mid(dueP + 1).toUInt(&ok);
        // A port that is not a number or is out of range leaves 4569 in place, while the text
        // after the colon is still cut off.
        if (ok && porta > 0 && porta < 65536)
            portaServer_ = static_cast<quint16>(porta);
        host = host.left(dueP);
    } else if (host.startsWith(u'[')) {
        const int chiusa = host.indexOf(u']');
        if (chiusa > 0) {
            // For "[v6]:4570" the bracket closes at index 3, so the port is read from index 5 and
            // the host is the two characters from index 1. With nothing after the bracket the
            // conversion gives 0 and the default port stays.
            const uint porta = host.mid(chiusa + 2).toUInt();
            if (porta > 0 && porta < 65536)
                portaServer_ = static_cast<quint16>(porta);
            host = host.mid(1, chiusa - 1);
        }
    }
    // The address is null when the text is a name instead of a literal address, which is what
    // sends it to the lookup below.
    server_ = QHostAddress(host);
    if (server_.isNull() && !host.isEmpty()) {
        // Names are looked up without blocking; requests wait for the answer.
        risoluzionePendente_ = true;
        // Passing this as context ties the callback to the object: Qt does not run it once the
        // object is destroyed.
        QHostInfo::lookupHost(host, this, [this](const QHostInfo& info) {
            risoluzionePendente_ = false;
            for (const QHostAddress& a : info.addresses()) {
                // The first address of any family is taken, then each IPv4 one replaces it, so an
                // IPv6 address remains only when the answer holds no IPv4.
                if (a.protocol() == QAbstractSocket::IPv4Protocol || server_.isNull())
                    server_ = a;
            }
            if (server_.isNull()) {
                emit statusMessage(
                    QStringLiteral("Server IAX %1 non trovato").arg(info.hostName()));
                return;
            }
            // A registra() called during the lookup only recorded the wish and returned; this is
            // where it is carried out.
            if (registrazioneVoluta_)
                registra();
        });
    }
}

void NucleoIax2::setPrimoNumero(quint16 numero) {
    // Folds any value into 1 to 0x7ffe: 5 stays 5, while 0 and 0x7fff both become 1. Number 0 must
    // not be used, since a frame addressed to 0 means that no call exists yet.
    prossimoNumero_ = static_cast<quint16>(numero % 0x7fff + (numero % 0x7fff == 0 ? 1 : 0));
}

void NucleoIax2::setCallerId(const QString& nome, const QString& numero) {
    nomeChiamante_ = nome;
    numeroChiamante_ = numero;
}

void NucleoIax2::setFormats(std::uint32_t preferito, std::uint32_t ammessi) {
    const std::uint32_t disponibili = CodecVoce::formatiDisponibili();
    if (ammessi & Iax2::FormatoIlbc)
        emit traccia(QStringLiteral("iLBC non disponibile: escluso dalla negoziazione"));
    // Formats without a codec here are removed; an empty result falls back to the two G.711
    // formats so that negotiation has something to offer.
    ammessi_ = ammessi & disponibili;
    if (ammessi_ == 0)
        ammessi_ = Iax2::FormatoUlaw | Iax2::FormatoAlaw;
    // Always a single bit, because it goes out as the wanted format and is used to create codecs.
    // With 12 allowed, a preference of 8 stays 8 and a preference of 2 falls to 4, the lowest
    // allowed.
    preferito_ = (preferito & ammessi_) ? primoBit(preferito & ammessi_) : primoBit(ammessi_);
}

// Returns 0 when listening, also if it already was, and 1 when the port cannot be bound.
std::int32_t NucleoIax2::avvia() {
    if (socket_)
        return 0;
    socket_ = new QUdpSocket(this);
    // Straight to the server: never through a proxy of the system's settings.
    socket_->setProxy(QNetworkProxy::NoProxy);
    // Both address families: the server's name may still be on its way to an address.
    if (!socket_->bind(QHostAddress(QHostAddress::Any), p_.portaLocale)) {
        emit statusMessage(
            QStringLiteral("Porta IAX non disponibile: %1").arg(socket_->errorString()));
        // Leaving the pointer null lets a later avvia() try again, and makes scrivi() and
        // registra() do nothing meanwhile.
        delete socket_;
        socket_ = nullptr;
        return 1;
    }
    connect(socket_, &QUdpSocket::readyRead, this, &NucleoIax2::leggi);
    tick_ = new QTimer(this);
    // The tick paces the voice, and Qt's default coarse timers may drift by some percent of the
    // interval.
    tick_->setTimerType(Qt::PreciseTimer);
    tick_->setInterval(kTickMs);
    connect(tick_, &QTimer::timeout, this, &NucleoIax2::tick);
    tick_->start();
    timerRegistrazione_ = new QTimer(this);
    // Single shot: each outcome of a registration decides whether and when
    // pianificaRegistrazione() arms it again.
    timerRegistrazione_->setSingleShot(true);
    connect(timerRegistrazione_, &QTimer::timeout, this, [this] {
        if (registrazioneVoluta_)
            registra();
    });
    if (!presa_) {
        dispositivi_ = std::make_unique<FiloAudio>();
        connect(dispositivi_.get(), &FiloAudio::messaggio, this, &NucleoIax2::statusMessage);
    }
    emit traccia(QStringLiteral("IAX2 in ascolto sulla porta %1").arg(socket_->localPort()));
    return 0;
}

NucleoIax2::Contatori NucleoIax2::contatori() const {
    Contatori c = contatori_;
    timespec t{};
    // This clock measures the calling thread, so the figure describes the engine only when the
    // call is made from the engine's thread.
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0)
        c.cpuNs = static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
    return c;
}

quint16 NucleoIax2::portaLocale() const {
    return socket_ ? socket_->localPort() : 0;
}

// ---------------------------------------------------------------- sessions

NucleoIax2::Sessione* NucleoIax2::nuovaSessione(Tipo tipo) {
    // A null result means the table is full of live sessions. Callers must handle it and, for a
    // call, give back the slot already taken.
    if (sessioni_.size() >= MaxSessioni) {
        // The oldest ended session goes first; live ones are never dropped for a new one.
        for (auto it = sessioni_.begin(); it != sessioni_.end(); ++it)
            if (it->second->chiusa) {
                sessioni_.erase(it);
                break;
            }
        if (sessioni_.size() >= MaxSessioni)
            return nullptr;
    }
    quint16 n = prossimoNumero_;
    // Numbers run from 1 to 0x7fff and then start again at 1; those of sessions still in the
    // table, ended ones included, are skipped so that late frames do not reach a stranger.
    while (sessioni_.count(n))
        n = static_cast<quint16>(n % 0x7fff + 1);
    prossimoNumero_ = static_cast<quint16>(n % 0x7fff + 1);
    auto s = std::make_unique<Sessione>();
    s->tipo = tipo;
    s->locale = n;
    // Moving the start back makes the timestamps begin at anticipoTsMs instead of 0: with 65000,
    // the 16-bit wrap of voice timestamps comes about half a second after the session opens.
    s->inizio = orologio_.elapsed() - p_.anticipoTsMs;
    // The table owns the session; this pointer is valid only until the entry is erased.
    Sessione* r = s.get();
    sessioni_.emplace(n, std::move(s));
    return r;
}

NucleoIax2::Sessione* NucleoIax2::sessione(quint16 locale) {
    const auto it = sessioni_.find(locale);
    return it == sessioni_.end() ? nullptr : it->second.get();
}

// Ended calls that merely wait for their last ACK are not found, so user commands no longer reach
// them.
NucleoIax2::Sessione* NucleoIax2::sessioneDelloSlot(int slot) {
    for (auto& [n, s] : sessioni_)
        if (s->tipo == Tipo::Chiamata && s->slot == slot && !s->chiusa)
            return s.get();
    return nullptr;
}

// May be called twice, since a session without a slot is left alone. The slot becomes claimable at
// once and s.slot turns to -1, so whoever still has to report the final state must copy the number
// first.
void NucleoIax2::liberaSlot(Sessione& s) {
    if (s.slot >= 0) {
        (*slot_)[static_cast<std::size_t>(s.slot)].store(0);
        if (selezionata_ == s.slot)
            selezionata_ = -1;
        s.slot = -1;
    }
}

// Destroys the session: s and any pointer to it are dangling afterwards, so callers copy what they
// still need before the call. It must not be used while looping over sessioni_.
void NucleoIax2::chiudi(Sessione& s) {
    liberaSlot(s);
    sessioni_.erase(s.locale);
}

// Replaces the whole set of state flags instead of adding to it. Once the slot is gone it reports
// nothing, which is why the closing paths emit state 0 themselves with a saved slot number.
void NucleoIax2::statoChiamata(Sessione& s, int stato) {
    if (s.slot < 0)
        return;
    s.stato = stato;
    emit callState(s.slot, stato, s.numero, s.nome, s.locale_, s.contesto);
}

// The end of the call by the server while a transfer is pending counts as its success. It needs
// the slot, so it must run before liberaSlot().
void NucleoIax2::fineDalServer(Sessione& s) {
    if (s.trasferimento.isEmpty() || s.slot < 0)
        return;
    emit traccia(QStringLiteral("Trasferimento a %1 eseguito dal server").arg(s.trasferimento));
    emit transferResult(s.slot, s.trasferimento, true);
    s.trasferimento.clear();
}

void NucleoIax2::trasferimentiScaduti(qint64 ora) {
    for (auto& [n, s] : sessioni_) {
        if (s->trasferimento.isEmpty())
            continue;
        // A PBX of the 1.4 series that hands the far end over while that far end's channel is
        // being taken away can leave our leg in a bridge with nobody on the other side, where
        // it stays until something other than voice comes from us. One call-progress signal
        // wakes that bridge, and the PBX then ends our leg as it should. Where the transfer
        // was not carried out, the signal reaches an application or an answered far end,
        // which ignore it.
        if (s->sollecitoTrasferimento >= 0 && ora >= s->sollecitoTrasferimento && !s->chiusa) {
            // Cleared before sending, so the signal goes out once per transfer.
            s->sollecitoTrasferimento = -1;
            emit traccia(QStringLiteral("Trasferimento a %1 senza risposta: PROGRESS al server")
                             .arg(s->trasferimento));
            invia(*s, Iax2::TipoControllo, Iax2::CtrlProgress, {});
        }
        if (ora < s->scadenzaTrasferimento)
            continue;
        s->sollecitoTrasferimento = -1;
        // Emptying the field together with reading it settles the transfer: a later hang-up from
        // the server is no longer reported as a successful one.
        const QString destinazione = std::exchange(s->trasferimento, QString());
        if (s->chiusa || s->slot < 0)
            continue;
        emit traccia(
            QStringLiteral("Trasferimento a %1 non eseguito dal server").arg(destinazione));
        emit transferResult(s->slot, destinazione, false);
    }
}

// Gives up a session that the server no longer answers or no longer knows. The session is
// destroyed on return, whatever its type.
void NucleoIax2::abbandona(Sessione& s, const QString& perche) {
    emit traccia(perche);
    if (s.tipo == Tipo::Chiamata) {
        const int slot = s.slot;
        // A call already ended has had its state 0 reported, so it is removed without a second
        // signal.
        if (slot >= 0 && !s.chiusa) {
            emit statusMessage(perche);
            s.stato = 0;
            emit callState(slot, 0, s.numero, s.nome, s.locale_, s.contesto);
        }
        chiudi(s);
    } else if (s.tipo == Tipo::Registrazione) {
        chiudi(s);
        // Reported as expired, not refused, which makes registrazioneFallita() schedule another
        // try.
        registrazioneFallita(RispostaRegistrazione::Scaduta);
    } else {
        chiudi(s);
    }
}

// ---------------------------------------------------------------- sending

quint32 NucleoIax2::timestamp(Sessione& s) {
    quint32 ts = static_cast<quint32>(orologio_.elapsed() - s.inizio);
    // Timestamps rise strictly within a session: two frames composed in the same millisecond 500
    // get 500 and 501.
    if (ts <= s.ultimoTs)
        ts = s.ultimoTs + 1;
    s.ultimoTs = ts;
    return ts;
}

// Every datagram leaves through here. Without a socket or a server address it is dropped silently;
// a reliable frame lost this way is still in its session's window and is tried again by rinvii().
void NucleoIax2::scrivi(const QByteArray& dati) {
    if (!socket_ || server_.isNull())
        return;
    socket_->writeDatagram(dati, server_, portaServer_);
    ++contatori_.inviati;
}

// Composes a frame with its timestamp fixed now, while the sequence numbers are filled in by
// parti() when it leaves. An unreliable frame bypasses both window and queue.
void NucleoIax2::invia(Sessione& s, quint8 tipo, quint32 sottoclasse, const ElementiIax& ie,
                       const QByteArray& dati, bool affidabile, std::optional<quint32> ts) {
    FrameIax f;
    f.sorgente = s.locale;
    f.destinazione = s.remoto;
    f.timestamp = ts ? *ts : timestamp(s);
    f.tipo = tipo;
    f.sottoclasse = sottoclasse;
    f.dati = dati;
    f.elementi = ie;
    QByteArray b = componiFrame(f);
    // The queue must be empty as well: if room opened while frames were waiting, a new one sent
    // directly would overtake them.
    if (!affidabile || (s.coda.empty() && s.inAttesa.size() < FinestraInvio)) {
        parti(s, std::move(b), affidabile);
        return;
    }
    // The window is full: the frame waits its turn, in order. A server that takes nothing more
    // lets the frames in flight run out of retransmissions, which gives the session up.
    if (s.coda.size() >= MaxInCoda) {
        emit traccia(QStringLiteral("Frame non inviato (il server non prende i precedenti): "
                                    "tipo %1 sottoclasse %2")
                         .arg(static_cast<int>(tipo))
                         .arg(sottoclasse));
        return;
    }
    // The 0 marks an ordinary frame, which inviaRisposta() must not replace with a newer answer.
    s.coda.push_back(InCoda{std::move(b), 0});
}

void NucleoIax2::inviaRisposta(Sessione& s, quint32 sottoclasse, const ElementiIax& ie,
                               std::optional<quint32> ts) {
    // With room in the window an answer is an ordinary reliable frame; only a full window leads to
    // the merging below.
    if (s.coda.empty() && s.inAttesa.size() < FinestraInvio) {
        invia(s, Iax2::TipoIax, sottoclasse, ie, {}, true, ts);
        return;
    }
    FrameIax f;
    f.sorgente = s.locale;
    f.destinazione = s.remoto;
    f.timestamp = ts ? *ts : timestamp(s);
    f.tipo = Iax2::TipoIax;
    f.sottoclasse = sottoclasse;
    f.elementi = ie;
    QByteArray b = componiFrame(f);
    // A burst of requests while the window is full gets one answer, the latest: a PONG for the
    // last PING, an UNSUPPORT for the last unknown command.
    for (InCoda& c : s.coda)
        if (c.risposta == sottoclasse) {
            // The newer answer takes over the queue position of the older one, so the order of the
            // other waiting frames does not change.
            c.dati = std::move(b);
            return;
        }
    if (s.coda.size() >= MaxInCoda)
        return;
    s.coda.push_back(InCoda{std::move(b), sottoclasse});
}

// Numbers are given at departure, so frames from the queue leave with consecutive oseq values and
// the newest iseq. Any reordering must happen before this point.
void NucleoIax2::parti(Sessione& s, QByteArray b, bool affidabile) {
    const quint8 oseq = s.oseq++;
    // Bytes 8 and 9 of a full frame header hold the outbound and inbound sequence numbers; the
    // 8-bit counter goes from 255 back to 0.
    b[8] = static_cast<char>(oseq);
    b[9] = static_cast<char>(s.iseq);
    scrivi(b);
    if (!affidabile)
        return;
    InAttesa a;
    a.dati = std::move(b);
    a.oseq = oseq;
    a.intervallo = p_.primoRinvioMs;
    // The stored copy is what rinvii() and a VNAK send again; it leaves the window when the peer's
    // iseq passes its oseq.
    a.prossimo = orologio_.elapsed() + a.intervallo;
    s.inAttesa.push_back(std::move(a));
}

// Moves waiting frames into the window, oldest first, and is called whenever acknowledgements may
// have made room.
void NucleoIax2::svuota(Sessione& s) {
    while (!s.coda.empty() && s.inAttesa.size() < FinestraInvio) {
        QByteArray b = std::move(s.coda.front().dati);
        s.coda.pop_front();
        parti(s, std::move(b), true);
    }
}

void NucleoIax2::inviaImmediato(Sessione& s, quint32 sottoclasse, quint32 ts,
                                const ElementiIax& ie) {
    // ACK, VNAK, INVAL: no sequence number of their own, never retransmitted.
    FrameIax f;
    f.sorgente = s.locale;
    f.destinazione = s.remoto;
    f.timestamp = ts;
    // The current oseq is copied but not advanced. The iseq does the work: for an ACK it says what
    // has arrived so far, for a VNAK it names the first frame that is missing.
    f.oseq = s.oseq;
    f.iseq = s.iseq;
    f.tipo = Iax2::TipoIax;
    f.sottoclasse = sottoclasse;
    f.elementi = ie;
    scrivi(componiFrame(f));
}

// Used for the first request and for its repetition after a CALLTOKEN. The token is added to a
// copy, so the stored elements stay reusable; an empty token tells the server that this client
// understands the exchange.
void NucleoIax2::inviaRichiesta(Sessione& s) {
    ElementiIax ie = s.elementiRichiesta;
    ie.aggiungi(Iax2::IeCallToken, s.token);
    invia(s, Iax2::TipoIax, s.primaRichiesta, ie);
}

// Hashes the challenge followed directly by the password in UTF-8 and returns lowercase hex; the
// order matters, as the server computes the same string.
QString NucleoIax2::md5(const QByteArray& sfida) const {
    return QString::fromLatin1(
        QCryptographicHash::hash(sfida + account_.password.toUtf8(), QCryptographicHash::Md5)
            .toHex());
}

void NucleoIax2::rispostaAutenticazione(Sessione& s, const FrameIax& f, quint32 sottoclasse,
                                        const ElementiIax& base) {
    // A missing methods element counts as no method offered, which leads to the same refusal as a
    // server without MD5.
    const quint16 metodi = f.elementi.numero16(Iax2::IeAuthMethods).value_or(0);
    const auto sfida = f.elementi.valore(Iax2::IeChallenge);
    if (!(metodi & Iax2::AuthMd5) || !sfida) {
        // Only MD5 challenges are answered: the password never travels in clear.
        if (s.tipo == Tipo::Chiamata) {
            invia(s, Iax2::TipoIax, Iax2::Hangup,
                  ElementiIax().aggiungiTesto(Iax2::IeCause, QStringLiteral("No MD5 auth")));
            const QString m = QStringLiteral("Il server chiede un'autenticazione non sicura");
            emit statusMessage(m);
            const int slot = s.slot;
            // The session remains in the table so that the HANGUP can be retransmitted until it is
            // acknowledged, while the slot is released immediately.
            s.chiusa = true;
            liberaSlot(s);
            if (slot >= 0)
                emit callState(slot, 0, s.numero, s.nome, s.locale_, s.contesto);
        } else {
            s.chiusa = true;
            // Reported as refused, so no retry is scheduled: the same server would ask for the
            // same method again.
            if (s.tipo == Tipo::Registrazione)
                registrazioneFallita(RispostaRegistrazione::Rifiutata);
        }
        return;
    }
    // Works on a copy of the caller's elements, which for a registration already carry the user
    // name and refresh time.
    ElementiIax ie = base;
    ie.aggiungiTesto(Iax2::IeMd5Result, md5(*sfida));
    invia(s, Iax2::TipoIax, sottoclasse, ie);
}

// ---------------------------------------------------------------- registration

void NucleoIax2::registra() {
    // Set before the checks, so a request made while the name is being looked up is picked up when
    // the lookup ends.
    registrazioneVoluta_ = true;
    if (!socket_ || risoluzionePendente_ || server_.isNull())
        return;
    // One registration exchange at a time.
    for (auto& [n, s] : sessioni_)
        if (s->tipo == Tipo::Registrazione && !s->chiusa)
            return;
    Sessione* s = nuovaSessione(Tipo::Registrazione);
    if (!s)
        return;
    // The request type and its elements are stored in the session because the server may ask for
    // the same request again with a token.
    s->primaRichiesta = Iax2::RegReq;
    s->elementiRichiesta.aggiungiTesto(Iax2::IeUsername, account_.userid)
        .aggiungi16(Iax2::IeRefresh, static_cast<quint16>(p_.refreshS));
    emit traccia(QStringLiteral("REGREQ %1").arg(account_.userid));
    inviaRichiesta(*s);
}

void NucleoIax2::deregistra() {
    // Cleared first, so neither the renewal timer nor a finishing name lookup registers again
    // behind the release.
    registrazioneVoluta_ = false;
    if (timerRegistrazione_)
        timerRegistrazione_->stop();
    if (!socket_ || server_.isNull())
        return;
    // An exchange still running is dropped, since its late REGACK would otherwise report a
    // registration and plan a renewal.
    for (auto it = sessioni_.begin(); it != sessioni_.end();)
        if (it->second->tipo == Tipo::Registrazione)
            it = sessioni_.erase(it);
        else
            ++it;
    // The release has a session type of its own, so its outcome is only traced and never appears
    // as a registration reply.
    Sessione* s = nuovaSessione(Tipo::Rilascio);
    if (!s)
        return;
    s->primaRichiesta = Iax2::RegRel;
    s->elementiRichiesta.aggiungiTesto(Iax2::IeUsername, account_.userid);
    emit traccia(QStringLiteral("REGREL %1").arg(account_.userid));
    inviaRichiesta(*s);
}

void NucleoIax2::registrazioneFallita(int risposta) {
    emit registrationReply(idRegistrazione_, risposta, 0);
    // Only a timeout is tried again by itself; after a refusal the next attempt needs a new
    // registra().
    if (risposta == RispostaRegistrazione::Scaduta)
        pianificaRegistrazione(p_.riprovaRegistrazioneMs);
}

void NucleoIax2::pianificaRegistrazione(int ms) {
    if (timerRegistrazione_ && registrazioneVoluta_)
        timerRegistrazione_->start(std::max(ms, 100));
}

// ---------------------------------------------------------------- calls

void NucleoIax2::chiama(int slot, const QString& numero) {
    if (slot < 0 || slot >= MotoreIax::NumeroChiamate)
        return;
    // The slot comes already reserved by the caller, so each failure from here on must set it back
    // to 0 and report state 0, or it would stay occupied without a call.
    if (!socket_ || server_.isNull()) {
        (*slot_)[static_cast<std::size_t>(slot)].store(0);
        emit statusMessage(QStringLiteral("Server IAX non configurato"));
        emit callState(slot, 0, numero, QString(), QString(), QString());
        return;
    }
    Sessione* s = nuovaSessione(Tipo::Chiamata);
    if (!s) {
        (*slot_)[static_cast<std::size_t>(slot)].store(0);
        emit callState(slot, 0, numero, QString(), QString(), QString());
        return;
    }
    s->slot = slot;
    s->uscente = true;
    s->numero = numero;
    s->locale_ = account_.userid;
    s->primaRichiesta = Iax2::New;
    // These elements are kept for the token exchange. Where no caller number or name was set, the
    // account's user id stands in for it.
    s->elementiRichiesta.aggiungi16(Iax2::IeVersion, 2)
        .aggiungiTesto(Iax2::IeCalledNumber, numero)
        .aggiungiTesto(Iax2::IeCallingNumber,
                       numeroChiamante_.isEmpty() ? account_.userid : numeroChiamante_)
        .aggiungiTesto(Iax2::IeCallingName,
                       nomeChiamante_.isEmpty() ? account_.userid : nomeChiamante_)
        .aggiungiTesto(Iax2::IeUsername, account_.userid)
        .aggiungi32(Iax2::IeFormat, preferito_)
        .aggiungi32(Iax2::IeCapability, ammessi_);
    // A new outgoing call becomes the selected one, which moves the microphone and the playout to
    // it as soon as it is answered.
    selezionata_ = slot;
    statoChiamata(*s, StatoChiamataIax::Attiva | StatoChiamataIax::Uscente);
    emit traccia(QStringLiteral("NEW %1 (chiamata %2)").arg(numero).arg(slot));
    inviaRichiesta(*s);
}

void NucleoIax2::rispondi(int slot) {
    Sessione* s = sessioneDelloSlot(slot);
    // Only an incoming call that has not been answered yet qualifies, so a second press sends
    // nothing.
    if (!s || s->uscente || (s->stato & StatoChiamataIax::Completa))
        return;
    invia(*s, Iax2::TipoControllo, Iax2::CtrlAnswer, {});
    selezionata_ = slot;
    // The Completa flag is what makes audio() start exchanging voice for this call.
    statoChiamata(*s, StatoChiamataIax::Attiva | StatoChiamataIax::Completa);
}

void NucleoIax2::rifiuta(int slot) {
    Sessione* s = sessioneDelloSlot(slot);
    if (!s)
        return;
    termina(*s, Iax2::Reject, QStringLiteral("Call rejected"), 21);
}

void NucleoIax2::termina(Sessione& s, quint32 comando, const QString& causa, quint8 codice) {
    // What still waits for the window no longer matters once the call ends.
    s.coda.clear();
    invia(s, Iax2::TipoIax, comando,
          ElementiIax().aggiungiTesto(Iax2::IeCause, causa).aggiungi8(Iax2::IeCauseCode, codice));
    // The session stays, marked as ended, so that rinvii() can repeat the command; gestisci()
    // erases it once everything sent is acknowledged.
    s.chiusa = true;
    // Saved because liberaSlot() resets it to -1 before the final state is reported.
    const int n = s.slot;
    liberaSlot(s);
    emit callState(n, 0, s.numero, s.nome, s.locale_, s.contesto);
}

// Selecting a held call also resumes it. The call selected before is not put on hold: it keeps
// running and audio() sends it silence.
void NucleoIax2::seleziona(int slot) {
    if (slot < 0 || slot >= MotoreIax::NumeroChiamate)
        return;
    selezionata_ = slot;
    if (Sessione* s = sessioneDelloSlot(slot); s && s->trattenuta)
        riprendi(slot);
}

void NucleoIax2::chiudiSelezionata() {
    Sessione* s = sessioneDelloSlot(selezionata_);
    if (!s)
        return;
    termina(*s, Iax2::Hangup, QStringLiteral("Dumped Call"), 16);
}

void NucleoIax2::trattieni(int slot) {
    Sessione* s = sessioneDelloSlot(slot);
    if (!s || s->trattenuta)
        return;
    // This flag stops our own voice in audio(), while the QUELCH asks the server to stop sending
    // its voice; riprendi() undoes both.
    s->trattenuta = true;
    invia(*s, Iax2::TipoIax, Iax2::Quelch, ElementiIax().aggiungi(Iax2::IeMusicOnHold));
}

void NucleoIax2::riprendi(int slot) {
    Sessione* s = sessioneDelloSlot(slot);
    if (!s || !s->trattenuta)
        return;
    s->trattenuta = false;
    invia(*s, Iax2::TipoIax, Iax2::Unquelch, {});
}

// Only asks for the transfer. The result comes later: success from fineDalServer() when the server
// ends the call, failure from trasferimentiScaduti() at the deadline. A second request before that
// replaces the first.
void NucleoIax2::trasferisci(int slot, const QString& destinazione) {
    Sessione* s = sessioneDelloSlot(slot);
    if (!s || destinazione.isEmpty())
        return;
    emit traccia(QStringLiteral("TRANSFER chiamata %1 a %2").arg(slot).arg(destinazione));
    s->trasferimento = destinazione;
    s->scadenzaTrasferimento = orologio_.elapsed() + p_.attesaTrasferimentoMs;
    // The wake-up signal is planned only if it comes before the deadline. With 2000 and 5000 ms it
    // goes out after 2 s and failure is reported after 5 s; with 6000 and 5000 it is left out.
    s->sollecitoTrasferimento = p_.sollecitoTrasferimentoMs < p_.attesaTrasferimentoMs
                                    ? orologio_.elapsed() + p_.sollecitoTrasferimentoMs
                                    : -1;
    invia(*s, Iax2::TipoIax, Iax2::Transfer,
          ElementiIax().aggiungiTesto(Iax2::IeCalledNumber, destinazione));
}

void NucleoIax2::inviaDtmf(char cifra) {
    Sessione* s = sessioneDelloSlot(selezionata_);
    // The test for 0 is needed because strchr also finds the terminating null of the string and
    // would accept it as a digit.
    if (!s || cifra == 0 || !std::strchr("0123456789*#ABCD", cifra))
        return;
    invia(*s, Iax2::TipoDtmfFine, static_cast<quint32>(static_cast<unsigned char>(cifra)), {});
}

void NucleoIax2::livelloMicrofono(int livello) {
    // A percentage applied to each microphone sample in audio(): 100 leaves the sample as it is, 0
    // mutes it.
    livelloMic_ = std::clamp(livello, 0, 100);
}

void NucleoIax2::livelloAltoparlante(int livello) {
    // Playout volume belongs to the device thread, so with a PresaAudio in its place this has no
    // effect.
    if (dispositivi_)
        dispositivi_->volume(std::clamp(livello, 0, 100));
}

void NucleoIax2::elencaDispositivi() {
    const auto elenco = AudioIax2::elenco();
    for (const auto& [tipo, nome] : elenco)
        emit audioDevice(tipo, nome);
}

void NucleoIax2::scegliDispositivi(const QString& ingresso, const QString& uscita,
                                   const QString& suoneria) {
    Q_UNUSED(suoneria);
    if (dispositivi_)
        dispositivi_->scegli(ingresso, uscita);
}

void NucleoIax2::filtri(bool rumore, bool guadagno, bool eco) {
    if (dispositivi_)
        dispositivi_->filtri(rumore, guadagno, eco);
}

// Ends everything at once, without waiting for the server. Calls already ended get no second
// HANGUP and no second state 0.
void NucleoIax2::ferma() {
    for (auto& [n, s] : sessioni_) {
        if (s->tipo == Tipo::Chiamata && !s->chiusa) {
            // Sent as unreliable because the sessions are cleared just below, so nothing would be
            // left to retransmit it.
            invia(*s, Iax2::TipoIax, Iax2::Hangup,
                  ElementiIax().aggiungiTesto(Iax2::IeCause, QStringLiteral("Dumped Call")), {},
                  false);
            const int slot = s->slot;
            liberaSlot(*s);
            if (slot >= 0)
                emit callState(slot, 0, s->numero, s->nome, s->locale_, s->contesto);
        }
    }
    sessioni_.clear();
    registrazioneVoluta_ = false;
    if (tick_)
        tick_->stop();
    if (timerRegistrazione_)
        timerRegistrazione_->stop();
    dispositivi_.reset();
    if (socket_) {
        socket_->close();
        delete socket_;
        socket_ = nullptr;
    }
}

// ---------------------------------------------------------------- receiving

void NucleoIax2::leggi() {
    // Reads a limited number of datagrams per round and leaves the rest to a queued call, so a
    // flood of packets cannot keep the tick and its audio from running.
    ++contatori_.giriLettura;
    for (int i = 0; i < MaxLettiPerGiro && socket_ && socket_->hasPendingDatagrams(); ++i) {
        // Room for one byte over the limit lets an oversized datagram be told from one that just
        // fits.
        const QNetworkDatagram d = socket_->receiveDatagram(Iax2::MaxDatagramma + 1);
        ricevi(d.data(), d.senderAddress(), static_cast<quint16>(d.senderPort()));
    }
    if (socket_ && socket_->hasPendingDatagrams())
        QMetaObject::invokeMethod(this, &NucleoIax2::leggi, Qt::QueuedConnection);
}

void NucleoIax2::ricevi(const QByteArray& datagramma, const QHostAddress& mittente, quint16 porta) {
    // Only the configured server is listened to.
    QHostAddress da = mittente;
    bool ok4 = false;
    // A socket bound to both families may show an IPv4 sender as an IPv4-mapped IPv6 address.
    // Reducing it to plain IPv4 is needed for the comparison with server_.
    const quint32 v4 = da.toIPv4Address(&ok4);
    if (ok4)
        da = QHostAddress(v4);
    // Both address and port must match. While the server's name is unresolved every datagram is
    // dropped and counted as discarded.
    if (server_.isNull() || da != server_ || porta != portaServer_) {
        ++contatori_.scartati;
        return;
    }
    const auto f = analizzaFrame(datagramma);
    if (!f) {
        ++contatori_.scartati;
        return;
    }
    ++contatori_.ricevuti;
    gestisci(*f);
}

// A copy of the session figures, so the caller holds no pointer into the table.
std::vector<NucleoIax2::VistaSessione> NucleoIax2::sessioni() const {
    std::vector<VistaSessione> r;
    r.reserve(sessioni_.size());
    for (const auto& [n, s] : sessioni_)
        r.push_back({s->locale, s->remoto, s->oseq, s->iseq, s->tipo == Tipo::Chiamata, s->chiusa,
                     s->slot, s->inAttesa.size(), s->coda.size()});
    return r;
}

// Admits n events per window of one second, counted from the first event after the previous window
// ended. With n at 20, the 21st is refused until 1000 ms have passed since the window began.
bool NucleoIax2::Cadenza::ammette(qint64 ora, int n) {
    if (ora - inizio >= 1000) {
        inizio = ora;
        contati = 0;
    }
    if (contati >= n)
        return false;
    ++contati;
    return true;
}

void NucleoIax2::mostraTesto(const QString& testo, qint64 ora) {
    // Within the rate the text is shown at once; a text held back is emitted by tick() when a new
    // window opens.
    if (testi_.ammette(ora, TestiPerSecondo)) {
        emit textMessage(testo, kTestoIax);
        return;
    }
    // A flood of texts keeps one: the last, shown when the rate allows.
    if (testi_.inAttesa)
        ++contatori_.testiNonMostrati;
    testi_.inAttesa = testo;
}

void NucleoIax2::gestisci(const FrameIax& f) {
    // Mini frames carry the sender's call number and a 16-bit timestamp but no destination, so the
    // call is found by the peer's number.
    if (!f.completo) {
        for (auto& [n, s] : sessioni_)
            if (s->tipo == Tipo::Chiamata && s->remoto == f.sorgente && s->remoto != 0 &&
                !s->chiusa) {
                // The full timestamp from the last one received, across a 16-bit wrap.
                quint32 ts = (s->tsVoceRicevuto & 0xffff0000u) | f.timestamp;
                // Example: the last timestamp was 0x1FFF0 and 0x0010 arrives. Joined to the old
                // high half it gives 0x10010, more than 0x8000 behind, so one wrap is added and
                // the result is 0x20010.
                if (ts + 0x8000u < s->tsVoceRicevuto)
                    ts += 0x10000u;
                gestisciVoce(*s, f, ts);
                return;
            }
        return;
    }
    // Destination 0 is used by a peer that has no call number of ours yet, as with NEW or POKE.
    if (f.destinazione == 0) {
        gestisciSenzaSessione(f);
        return;
    }
    Sessione* s = sessione(f.destinazione);
    // The peer's number is fixed by the first frame accepted from it; later frames must carry the
    // same one. CALLTOKEN is let through to the checks of its own below.
    if (!s || (s->remoto != 0 && s->remoto != f.sorgente && !f.isIax(Iax2::CallToken))) {
        if (!senzaSequenza(f) && !(f.tipo == Iax2::TipoIax && f.sottoclasse == Iax2::Pong)) {
            // A call we do not know: tell the server (never answered in turn).
            FrameIax r;
            r.sorgente = f.destinazione;
            r.destinazione = f.sorgente;
            r.timestamp = f.timestamp;
            // The two counters swap roles in the answer: what the peer expects next from us
            // becomes our outbound number.
            r.oseq = f.iseq;
            r.iseq = f.oseq;
            r.tipo = Iax2::TipoIax;
            r.sottoclasse = Iax2::Inval;
            scrivi(componiFrame(r));
        }
        return;
    }
    if (f.isIax(Iax2::CallToken)) {
        // The server wants the request again with its token; nothing is kept on its side.
        const auto token = f.elementi.valore(Iax2::IeCallToken);
        // Once per request: a second token answers a retransmission of the request without one.
        if (!token || token->isEmpty() || s->primaRichiesta == 0 || !s->token.isEmpty() ||
            s->remoto != 0)
            return;
        s->token = *token;
        // The repeated request must look like a first one to a server that kept no state, so
        // numbering starts again at 0. Clearing the window also stops retransmission of the
        // request without a token.
        s->oseq = 0;
        s->iseq = 0;
        s->inAttesa.clear();
        s->coda.clear();
        emit traccia(QStringLiteral("CALLTOKEN ricevuto: richiesta ripetuta"));
        inviaRichiesta(*s);
        return;
    }
    if (s->remoto == 0)
        s->remoto = f.sorgente;

    // Our frames up to the peer's inbound sequence number are acknowledged.
    while (!s->inAttesa.empty()) {
        const InAttesa& a = s->inAttesa.front();
        // Differences are taken modulo 256. With 254, 255 and 0 in flight (our oseq is 1) and a
        // peer iseq of 0, the first gives 2 of 3 and the second 1 of 2, so both go; the third
        // gives 0 and stays.
        const quint8 avanti = static_cast<quint8>(f.iseq - a.oseq);
        const quint8 inviati = static_cast<quint8>(s->oseq - a.oseq);
        if (avanti >= 1 && avanti <= inviati)
            s->inAttesa.pop_front();
        else
            break;
    }
    // The room made in the window goes to what waits.
    svuota(*s);

    if (!senzaSequenza(f)) {
        if (f.oseq != s->iseq) {
            // Less than 128 behind means old. With 5 expected, number 3 is 2 behind and a
            // duplicate, while number 7 counts as 254 behind, so 5 and 6 are missing.
            if (static_cast<quint8>(s->iseq - f.oseq) < 128) {
                // Seen before: acknowledge again, handle once.
                inviaImmediato(*s, Iax2::Ack, f.timestamp);
            } else {
                // Something went missing before it: ask for the frames again, once for the
                // gap until the frames asked for have had time to come. Every frame of a burst
                // behind the gap asking again would have the peer send the whole burst again for
                // each, and a busy peer stop answering our own frames.
                const qint64 ora = orologio_.elapsed();
                // A request goes out if none was ever sent, if the gap is a different one, or if
                // the last request is old enough.
                if (s->vnakMs < 0 || s->iseqVnak != s->iseq ||
                    ora - s->vnakMs >= kRichiestaVnakMs) {
                    s->iseqVnak = s->iseq;
                    s->vnakMs = ora;
                    s->vnakDovuto = false;
                    inviaImmediato(*s, Iax2::Vnak, f.timestamp);
                } else {
                    // Noted for vnakDovuti(), which asks again from the tick if the gap is still
                    // open when the wait is over.
                    s->vnakDovuto = true;
                    s->tsVnakDovuto = f.timestamp;
                }
            }
            // A frame behind a gap is not stored: the peer has to send it again after the missing
            // one.
            return;
        }
        // Advanced before the ACK is written, because the ACK must carry the number of the next
        // frame expected.
        ++s->iseq;
        s->vnakDovuto = false;
        if (!f.isIax(Iax2::Ack))
            inviaImmediato(*s, Iax2::Ack, f.timestamp);
    }

    if (f.isIax(Iax2::Ack)) {
        // The last acknowledgement of an ended session is the moment it can be removed; the window
        // was already emptied above.
        if (s->chiusa && s->inAttesa.empty() && s->coda.empty())
            chiudi(*s);
        return;
    }
    if (f.isIax(Iax2::Vnak)) {
        // Acknowledged frames have just left the window, so what remains is what the peer lacks
        // and is sent again in order.
        for (InAttesa& a : s->inAttesa) {
            QByteArray b = a.dati;
            // The top bit of byte 2 marks a retransmission. It is set on a copy, and the regular
            // retransmission schedule is not changed.
            b[2] = static_cast<char>(b[2] | 0x80);
            scrivi(b);
            ++contatori_.ritrasmessi;
        }
        return;
    }
    // Frames for an ended session have been acknowledged above but have no further effect, except
    // that the peer's own hang-up or rejection removes it immediately.
    if (s->chiusa) {
        if (f.isIax(Iax2::Hangup) || f.isIax(Iax2::Reject))
            chiudi(*s);
        return;
    }
    switch (f.tipo) {
    case Iax2::TipoIax:
        gestisciIax(*s, f);
        break;
    case Iax2::TipoControllo:
        gestisciControllo(*s, f);
        break;
    case Iax2::TipoVoce:
        s->tsVoceRicevuto = f.timestamp;
        // The peer may change format during a call with a full voice frame. The new one is taken
        // only if it is a single bit with a codec here; it then also applies to the voice we send
        // and to the mini frames that follow.
        if (f.sottoclasse != s->formato && (f.sottoclasse & CodecVoce::formatiDisponibili()) &&
            primoBit(f.sottoclasse) == f.sottoclasse) {
            s->formato = f.sottoclasse;
            s->codec = CodecVoce::crea(s->formato);
        }
        gestisciVoce(*s, f, f.timestamp);
        break;
    case Iax2::TipoDtmfFine:
        if (dtmfRicevuti_.ammette(orologio_.elapsed(), kDtmfTracciatiPerSecondo))
            emit traccia(QStringLiteral("DTMF %1 ricevuto (chiamata %2)")
                             .arg(QChar(static_cast<char16_t>(f.sottoclasse & 0x7f)))
                             .arg(s->slot));
        break;
    case Iax2::TipoTesto:
        // Cut to 255 bytes before decoding, so a long text cannot flood the receiver of the
        // signal.
        mostraTesto(QString::fromUtf8(f.dati.left(255)), orologio_.elapsed());
        break;
    default:
        break;
    }
}

void NucleoIax2::gestisciSenzaSessione(const FrameIax& f) {
    if (f.tipo != Iax2::TipoIax)
        return;
    if (f.sottoclasse == Iax2::New) {
        nuovaEntrante(f);
        return;
    }
    if (f.sottoclasse == Iax2::Poke) {
        // Qualify: answered from a call number of its own, not kept.
        FrameIax r;
        r.sorgente = prossimoNumero_;
        // The number is used up for this answer, so that a session opened next does not share it.
        prossimoNumero_ = static_cast<quint16>(prossimoNumero_ % 0x7fff + 1);
        r.destinazione = f.sorgente;
        r.timestamp = f.timestamp;
        r.oseq = 0;
        // The answer acknowledges the peer's first frame, number 0, without a separate ACK.
        r.iseq = 1;
        r.tipo = Iax2::TipoIax;
        r.sottoclasse = Iax2::Pong;
        scrivi(componiFrame(r));
        return;
    }
    if (f.sottoclasse == Iax2::Mwi) {
        if (const auto n = f.elementi.numero16(Iax2::IeMsgCount))
            emit messageWaiting(account_.userid, *n);
        return;
    }
}

void NucleoIax2::nuovaEntrante(const FrameIax& f) {
    // A retransmitted NEW of a call we already took.
    for (auto& [n, s] : sessioni_)
        if (s->tipo == Tipo::Chiamata && !s->uscente && s->remoto == f.sorgente) {
            // Acknowledged again only while nothing newer than the NEW has arrived on that call.
            // In either case no second session or slot is taken.
            if (s->iseq == static_cast<quint8>(f.oseq + 1))
                inviaImmediato(*s, Iax2::Ack, f.timestamp);
            return;
        }
    // Rejects without creating a session: the reply is sent once, from a number used up for it,
    // and is not retransmitted.
    auto rifiutaSubito = [&](const QString& causa) {
        FrameIax r;
        r.sorgente = prossimoNumero_;
        prossimoNumero_ = static_cast<quint16>(prossimoNumero_ % 0x7fff + 1);
        r.destinazione = f.sorgente;
        r.timestamp = f.timestamp;
        r.oseq = 0;
        r.iseq = 1;
        r.tipo = Iax2::TipoIax;
        r.sottoclasse = Iax2::Reject;
        r.elementi.aggiungiTesto(Iax2::IeCause, causa);
        scrivi(componiFrame(r));
    };
    // The format: the server's own when we allow it, else ours when it can, else any common.
    const std::uint32_t suoi = f.elementi.numero32(Iax2::IeCapability).value_or(0);
    const std::uint32_t suo = f.elementi.numero32(Iax2::IeFormat).value_or(0);
    std::uint32_t formato = 0;
    // Say 12 is allowed and 8 preferred. An offered format of 4 is taken as it is; format 2 with
    // capability 14 gives 8; format 2 with capability 6 gives 4. With nothing in common the result
    // is 0 and the call is rejected.
    if (suo && primoBit(suo) == suo && (suo & ammessi_))
        formato = suo;
    else if (preferito_ & suoi)
        formato = preferito_;
    else
        formato = primoBit(suoi & ammessi_);
    if (!formato) {
        rifiutaSubito(QStringLiteral("No common codec"));
        emit traccia(QStringLiteral("Chiamata entrante rifiutata: nessun formato comune"));
        return;
    }
    int slot = -1;
    for (int i = 0; i < MotoreIax::NumeroChiamate; ++i) {
        // Must be reset on every turn, because a failed exchange writes the value it found into
        // it. Testing and claiming in one atomic step keeps a slot from being taken twice.
        int libero = 0;
        if ((*slot_)[static_cast<std::size_t>(i)].compare_exchange_strong(libero, 1)) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        rifiutaSubito(QStringLiteral("Too many calls"));
        return;
    }
    Sessione* s = nuovaSessione(Tipo::Chiamata);
    if (!s) {
        (*slot_)[static_cast<std::size_t>(slot)].store(0);
        rifiutaSubito(QStringLiteral("Too many calls"));
        return;
    }
    s->slot = slot;
    s->remoto = f.sorgente;
    // The NEW used up one sequence number, so the next frame expected is the one after it.
    s->iseq = static_cast<quint8>(f.oseq + 1);
    s->numero = f.elementi.testo(Iax2::IeCallingNumber);
    s->nome = f.elementi.testo(Iax2::IeCallingName);
    s->locale_ = f.elementi.testo(Iax2::IeCalledNumber);
    s->contesto = f.elementi.testo(Iax2::IeCalledContext);
    s->formato = formato;
    s->codec = CodecVoce::crea(formato);
    // The general acknowledgement in gestisci() is not reached by a frame without a destination,
    // so the NEW is acknowledged here, before the ACCEPT and the ringing signal.
    inviaImmediato(*s, Iax2::Ack, f.timestamp);
    invia(*s, Iax2::TipoIax, Iax2::Accept, ElementiIax().aggiungi32(Iax2::IeFormat, formato));
    invia(*s, Iax2::TipoControllo, Iax2::CtrlRinging, {});
    emit traccia(QStringLiteral("Chiamata entrante da %1 (chiamata %2, %3)")
                     .arg(s->numero)
                     .arg(slot)
                     .arg(QLatin1String(CodecVoce::nome(formato))));
    statoChiamata(*s, StatoChiamataIax::Attiva | StatoChiamataIax::Squilla);
}

void NucleoIax2::gestisciIax(Sessione& s, const FrameIax& f) {
    switch (f.sottoclasse) {
    case Iax2::Ping:
        // The request's own timestamp goes back in the answer, which is what lets the server
        // measure the round trip.
        inviaRisposta(s, Iax2::Pong, {}, f.timestamp);
        break;
    case Iax2::LagRq:
        inviaRisposta(s, Iax2::LagRp, {}, f.timestamp);
        break;
    case Iax2::Pong:
    case Iax2::LagRp:
        break;
    case Iax2::TxReq:
        // No native transfer: the server keeps the media path.
        inviaRisposta(s, Iax2::TxRej);
        break;
    case Iax2::Inval:
        abbandona(s, QStringLiteral("Il server non conosce più la chiamata"));
        break;
    case Iax2::AuthReq:
        // Only the side that placed the call has to prove who it is.
        if (s.tipo == Tipo::Chiamata && s.uscente)
            rispostaAutenticazione(s, f, Iax2::AuthRep, {});
        break;
    case Iax2::RegAuth: {
        if (s.tipo == Tipo::Chiamata)
            break;
        ElementiIax base;
        base.aggiungiTesto(Iax2::IeUsername, account_.userid);
        if (s.tipo == Tipo::Registrazione)
            base.aggiungi16(Iax2::IeRefresh, static_cast<quint16>(p_.refreshS));
        // The same request is repeated within the same session, now with the MD5 result; a release
        // must answer with REGREL, not with a new registration.
        rispostaAutenticazione(s, f, s.tipo == Tipo::Registrazione ? Iax2::RegReq : Iax2::RegRel,
                               base);
        break;
    }
    case Iax2::RegAck: {
        if (s.tipo == Tipo::Rilascio) {
            emit traccia(QStringLiteral("Registrazione rilasciata"));
            chiudi(s);
            break;
        }
        if (s.tipo != Tipo::Registrazione)
            break;
        // The server's refresh time wins over the one requested; both are in seconds.
        const int refresh = f.elementi.numero16(Iax2::IeRefresh).value_or(p_.refreshS);
        const auto messaggi = f.elementi.numero16(Iax2::IeMsgCount);
        chiudi(s);
        emit traccia(QStringLiteral("REGACK, rinnovo tra %1 s").arg(refresh));
        emit registrationReply(idRegistrazione_, RispostaRegistrazione::Accettata,
                               messaggi.value_or(0));
        if (messaggi)
            emit messageWaiting(account_.userid, *messaggi);
        // Refreshed well before it runs out.
        pianificaRegistrazione(std::max(1, refresh) * 750);
        break;
    }
    case Iax2::RegRej: {
        // A registration's answer: on a call it means nothing (the call goes on, its slot and
        // the state reported for it with it).
        if (s.tipo == Tipo::Chiamata)
            break;
        // The cause and the session type are copied because chiudi() destroys the session before
        // they are used.
        const QString causa = f.elementi.testo(Iax2::IeCause);
        const Tipo tipo = s.tipo;
        chiudi(s);
        emit traccia(QStringLiteral("REGREJ %1").arg(causa));
        if (tipo == Tipo::Registrazione) {
            emit statusMessage(QStringLiteral("Registrazione rifiutata: %1").arg(causa));
            emit registrationReply(idRegistrazione_, RispostaRegistrazione::Rifiutata, 0);
        }
        break;
    }
    case Iax2::Accept: {
        if (s.tipo != Tipo::Chiamata || !s.uscente)
            break;
        std::uint32_t formato = f.elementi.numero32(Iax2::IeFormat).value_or(0);
        // The newer element is a version byte followed by a 64-bit mask in network order; the low
        // 32 bits start at offset 5, and they replace the older element's value.
        if (const auto f2 = f.elementi.valore(Iax2::IeFormat2); f2 && f2->size() == 9)
            formato = qFromBigEndian<quint32>(f2->constData() + 5);
        // An answer with several bits is reduced to the lowest allowed one: 12 with 8 allowed
        // gives 8. An answer with nothing allowed falls back to the preferred format.
        if (!formato || primoBit(formato) != formato || !(formato & ammessi_))
            formato = formato & ammessi_ ? primoBit(formato & ammessi_) : preferito_;
        s.formato = formato;
        // Voice that arrives before the answer can be decoded from now on, but audio() waits for
        // the call to be marked as answered.
        s.codec = CodecVoce::crea(formato);
        emit traccia(QStringLiteral("ACCEPT (%1)").arg(QLatin1String(CodecVoce::nome(formato))));
        break;
    }
    case Iax2::Hangup:
    case Iax2::Reject: {
        const QString causa = f.elementi.testo(Iax2::IeCause);
        emit traccia(QStringLiteral("%1 %2").arg(
            f.sottoclasse == Iax2::Hangup ? QStringLiteral("HANGUP") : QStringLiteral("REJECT"),
            causa));
        if (s.tipo == Tipo::Chiamata) {
            // Has to come first: it reports a pending transfer as done and needs the slot released
            // two lines below.
            fineDalServer(s);
            const int slot = s.slot;
            liberaSlot(s);
            if (slot >= 0)
                emit callState(slot, 0, s.numero, s.nome, s.locale_, s.contesto);
        } else if (s.tipo == Tipo::Registrazione) {
            chiudi(s);
            // A registration ended this way counts as refused and is not tried again by itself.
            // The break avoids a second chiudi() on a session already gone.
            registrazioneFallita(RispostaRegistrazione::Rifiutata);
            break;
        }
        chiudi(s);
        break;
    }
    case Iax2::Quelch:
        // Stops our voice frames in audio() while their timestamps keep advancing, so voice
        // resumes at the right time.
        s.zittitaDalPeer = true;
        break;
    case Iax2::Unquelch:
        s.zittitaDalPeer = false;
        break;
    case Iax2::Mwi:
        if (const auto n = f.elementi.numero16(Iax2::IeMsgCount))
            emit messageWaiting(account_.userid, *n);
        break;
    case Iax2::TxCnt:
    case Iax2::TxAcc:
    case Iax2::TxReady:
    case Iax2::TxRel:
    case Iax2::TxRej:
        break;
    default: {
        // Anything else is answered as unsupported.
        const auto codice = codificaSottoclasse(f.sottoclasse);
        // The answer names the unknown command in its one-byte wire form, or 0 if it has none.
        inviaRisposta(s, Iax2::Unsupport,
                      ElementiIax().aggiungi8(Iax2::IeIaxUnknown, codice.value_or(0)));
        break;
    }
    }
}

void NucleoIax2::gestisciControllo(Sessione& s, const FrameIax& f) {
    if (s.tipo != Tipo::Chiamata)
        return;
    using namespace StatoChiamataIax;
    switch (f.sottoclasse) {
    case Iax2::CtrlRinging:
        // A late ringing signal must not take an answered call back to the ringing state.
        if (s.uscente && !(s.stato & Completa))
            statoChiamata(s, Attiva | Uscente | Squilla);
        break;
    case Iax2::CtrlAnswer:
        if (s.uscente && !(s.stato & Completa)) {
            emit traccia(QStringLiteral("ANSWER (chiamata %1)").arg(s.slot));
            statoChiamata(s, Attiva | Uscente | Completa);
        }
        break;
    case Iax2::CtrlBusy:
    case Iax2::CtrlCongestion:
        // The flags set here do not include Completa, so no audio is exchanged. Session and slot
        // stay taken until a hang-up from either side.
        if (s.uscente)
            statoChiamata(s, Occupata | Attiva | Uscente);
        break;
    case Iax2::CtrlHangup: {
        fineDalServer(s);
        const int slot = s.slot;
        liberaSlot(s);
        if (slot >= 0)
            emit callState(slot, 0, s.numero, s.nome, s.locale_, s.contesto);
        chiudi(s);
        break;
    }
    default:
        break;
    }
}

void NucleoIax2::gestisciVoce(Sessione& s, const FrameIax& f, quint32 ts) {
    ++contatori_.voceRicevuta;
    // Only a newer timestamp moves the reference, so a mini frame arriving late does not pull back
    // the base from which the next ones are completed.
    if (ts > s.tsVoceRicevuto || !s.voceRicevuta)
        s.tsVoceRicevuto = ts;
    s.voceRicevuta = true;
    // There is no codec before the format has been agreed; voice arriving earlier is counted and
    // dropped.
    if (!s.codec || f.dati.isEmpty())
        return;
    if (!s.jitter)
        s.jitter = std::make_unique<BufferJitter>();
    QVector<std::int16_t> pcm;
    if (!s.codec->decodifica(f.dati, pcm, kMaxCampioniPacchetto))
        return;
    // Eight samples per millisecond: timestamp 1000 becomes sample position 8000, and each further
    // frame in the same datagram starts kFrame samples later. A remainder shorter than a frame is
    // dropped.
    const std::uint32_t base = ts * 8u;
    for (qsizetype k = 0; k + kFrame <= pcm.size(); k += kFrame)
        s.jitter->metti(pcm.constData() + k, base + static_cast<std::uint32_t>(k));
}

// ---------------------------------------------------------------- time

void NucleoIax2::tick() {
    const qint64 ora = orologio_.elapsed();
    // The socket's read notice can fall silent while datagrams wait (seen on a loaded machine):
    // each tick looks, so the engine never stays deaf for more than one tick.
    if (socket_ && socket_->hasPendingDatagrams())
        leggi();
    // Reading comes first so that acknowledgements already waiting in the socket are counted
    // before a frame is judged unanswered.
    rinvii(ora);
    vnakDovuti(ora);
    trasferimentiScaduti(ora);
    if (testi_.inAttesa && testi_.ammette(ora, TestiPerSecondo))
        emit textMessage(*std::exchange(testi_.inAttesa, std::nullopt), kTestoIax);
    audio(ora);
}

void NucleoIax2::vnakDovuti(qint64 ora) {
    // A gap still open once its VNAK's wait is over, with frames behind it come meanwhile: it is
    // asked for again, whether or not more frames come (a burst may have ended behind it).
    for (auto& [n, s] : sessioni_) {
        // A VNAK sent at 0 ms with another frame behind the gap at 30 ms is repeated at the first
        // tick from 100 ms on. An in-order frame clears the flag earlier.
        if (!s->vnakDovuto || ora - s->vnakMs < kRichiestaVnakMs)
            continue;
        s->vnakDovuto = false;
        s->iseqVnak = s->iseq;
        s->vnakMs = ora;
        inviaImmediato(*s, Iax2::Vnak, s->tsVnakDovuto);
    }
}

void NucleoIax2::rinvii(qint64 ora) {
    // Expired sessions are collected by number and given up after the loop, because abbandona()
    // erases entries from the table being walked.
    std::vector<quint16> finite;
    for (auto& [n, s] : sessioni_) {
        for (InAttesa& a : s->inAttesa) {
            if (a.prossimo > ora)
                continue;
            // One frame out of attempts is enough to give up the whole session, since the peer
            // cannot accept later frames without it.
            if (a.invii >= p_.tentativi) {
                emit traccia(QStringLiteral("Frame senza risposta: tipo %1 sottoclasse %2 seq %3")
                                 .arg(static_cast<uchar>(a.dati[10]))
                                 .arg(static_cast<uchar>(a.dati[11]))
                                 .arg(a.oseq));
                finite.push_back(n);
                break;
            }
            QByteArray b = a.dati;
            b[2] = static_cast<char>(b[2] | 0x80);
            scrivi(b);
            ++contatori_.ritrasmessi;
            ++a.invii;
            // The wait doubles up to a ceiling: starting at 1000 ms with a limit of 10000, the
            // waits are 1000, 2000, 4000, 8000 and then 10000 each time.
            a.intervallo = std::min(a.intervallo * 2, p_.massimoRinvioMs);
            a.prossimo = ora + a.intervallo;
        }
    }
    for (quint16 n : finite)
        if (Sessione* s = sessione(n))
            abbandona(*s, s->tipo == Tipo::Chiamata
                              ? QStringLiteral("Nessuna risposta dal server: chiamata chiusa")
                              : QStringLiteral("Nessuna risposta dal server alla registrazione"));
}

void NucleoIax2::audio(qint64 ora) {
    std::int16_t mic[kFrame];
    std::int16_t silenzio[kFrame] = {};
    std::int16_t uscita[kFrame];
    bool inAudio = false; // some call carries audio
    int piccoIn = 0, piccoOut = 0;
    for (auto& [n, sp] : sessioni_) {
        Sessione& s = *sp;
        if (s.tipo != Tipo::Chiamata || s.chiusa || !s.codec ||
            !(s.stato & StatoChiamataIax::Completa))
            continue;
        // First tick after the answer: voice is paced from this moment. The starting timestamp is
        // rounded down to a multiple of 20, for example 1234 to 1220.
        if (s.inizioAudio < 0) {
            s.inizioAudio = ora;
            s.frameAudio = 0;
            s.tsVoce = static_cast<quint32>(ora - s.inizio) / 20 * 20;
        }
        const bool selezionata = s.slot == selezionata_;
        inAudio = true;
        // Frames due by the clock since the call was answered; a late engine catches up by
        // at most a few frames and drops the rest.
        quint64 dovuti = static_cast<quint64>(ora - s.inizioAudio) / kTickMs + 1;
        // Example: 10 frames done and 18 due. Five are skipped, the count moves to 15, the
        // timestamp moves on by 100 ms, and the three left are processed now.
        if (dovuti > s.frameAudio + 3) {
            const quint64 saltati = dovuti - s.frameAudio - 3;
            contatori_.vociInRitardo += saltati;
            s.frameAudio = dovuti - 3;
            s.tsVoce += static_cast<quint32>(20 * saltati);
            // What would have been played meanwhile is dropped too: the playout keeps to the
            // clock instead of lagging behind it by every stall for the rest of the call.
            if (s.jitter)
                s.jitter->salta(static_cast<int>(std::min<quint64>(saltati, 1000)));
        }
        while (s.frameAudio < dovuti) {
            ++s.frameAudio;
            const std::int16_t* sorgente = silenzio;
            // The microphone is read for this one call only, since each read consumes samples.
            if (selezionata) {
                // The microphone goes to the selected call; the others carry silence.
                if (presa_)
                    presa_->leggiMicrofono(mic, kFrame);
                else if (dispositivi_)
                    dispositivi_->leggi(mic, kFrame);
                else
                    std::fill(mic, mic + kFrame, std::int16_t{0});
                for (int i = 0; i < kFrame; ++i) {
                    // Scaled in int arithmetic, where the product with at most 100 cannot
                    // overflow. The meter shows the level after scaling.
                    mic[i] = static_cast<std::int16_t>(mic[i] * livelloMic_ / 100);
                    piccoIn = std::max(piccoIn, std::abs(static_cast<int>(mic[i])));
                }
                sorgente = mic;
            }
            // On hold the frame is not sent, yet the microphone was read and the timestamp
            // advances, so no stale sound or time jump follows when the call resumes.
            if (!s.trattenuta && !s.zittitaDalPeer)
                inviaVoce(s, sorgente);
            s.tsVoce += 20;
            // What arrived, one frame per frame sent.
            if (!s.jitter)
                s.jitter = std::make_unique<BufferJitter>();
            // The buffer is emptied for calls that are not selected too; otherwise switching to
            // one would play old audio.
            s.jitter->prendi(uscita);
            if (selezionata) {
                for (int i = 0; i < kFrame; ++i)
                    piccoOut = std::max(piccoOut, std::abs(static_cast<int>(uscita[i])));
                if (presa_)
                    presa_->registra(uscita, kFrame);
                else if (dispositivi_)
                    dispositivi_->scrivi(uscita, kFrame);
            }
        }
    }
    if (dispositivi_)
        dispositivi_->inChiamata(inAudio);
    // Reset on each tick, so the value is 0 when no call is selected or the selected one has
    // received nothing.
    contatori_.ritardoJitterMs = 0;
    if (Sessione* sel = sessioneDelloSlot(selezionata_); sel && sel->jitter)
        contatori_.ritardoJitterMs = sel->jitter->ritardoMs();
    piccoIngresso_ = std::max(piccoIngresso_, piccoIn);
    piccoUscita_ = std::max(piccoUscita_, piccoOut);
    // The meters every 100 ms while a call carries audio, and once more when none does.
    if (++tickLivelli_ >= 5) {
        tickLivelli_ = 0;
        // The extra emission after the last audio carries peaks of 0, that is -99, and lets the
        // meters drop to rest.
        if (inAudio || livelliAttivi_)
            emit levels(livelloDb(piccoIngresso_), livelloDb(piccoUscita_));
        livelliAttivi_ = inAudio;
        piccoIngresso_ = piccoUscita_ = 0;
    }
}

void NucleoIax2::inviaVoce(Sessione& s, const std::int16_t* pcm) {
    const QByteArray dati = s.codec->codifica(pcm);
    ++contatori_.voceInviata;
    // A full frame first, and again whenever the low 16 bits of the timestamp wrap.
    if (s.primaVoce || (s.tsVoce & 0xffff0000u) != (s.ultimoTsVoceCompleto & 0xffff0000u)) {
        // Example: going from timestamp 65520 to 65540 changes the high half from 0 to 1, so a
        // full frame tells the peer the new high part.
        s.primaVoce = false;
        s.ultimoTsVoceCompleto = s.tsVoce;
        // A full frame shares the session's rising timestamps with the signalling frames. If the
        // last of those was 1240 and the voice stands at 1220, it moves to 1241 and later voice
        // continues from there.
        if (s.tsVoce <= s.ultimoTs)
            s.tsVoce = s.ultimoTs + 1;
        s.ultimoTs = s.tsVoce;
        // Full voice frames are reliable and use the window, since the peer learns the format from
        // them and completes the mini frames' timestamps with them.
        invia(s, Iax2::TipoVoce, s.formato, {}, dati, true, s.tsVoce);
        return;
    }
    FrameIax f;
    // A mini frame has no sequence number and is not repeated if lost: voice that came late would
    // be of no use.
    f.completo = false;
    f.sorgente = s.locale;
    f.timestamp = s.tsVoce;
    f.dati = dati;
    scrivi(componiFrame(f));
}
