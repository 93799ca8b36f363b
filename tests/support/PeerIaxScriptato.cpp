/*
 * Plays the server's end of IAX2 on a loopback UDP socket. leggi parses and records each datagram,
 * then gestisci finds or opens its call, checks the sequence number, acknowledges and answers.
 * Replies pass through manda, which numbers and stores them for retransmission, and scriviGrezzo,
 * which sends them to the last address heard from. Tests steer it through public switches that
 * lose, hold, duplicate or refuse frames, and read its counters and error list. Nothing can be
 * sent until the engine has sent a first datagram.
 */
#include "support/PeerIaxScriptato.h"

#include <QCryptographicHash>
#include <QNetworkDatagram>

namespace {
// The challenge is fixed, so the expected MD5 answer depends only on the password.
const QByteArray kSfida = "214365879";
const QByteArray kToken = "1700000000?abcdef";
} // namespace

PeerIaxScriptato::PeerIaxScriptato(QString password, QObject* parent)
    : QObject(parent), password_(std::move(password)) {
    socket_.bind(QHostAddress::LocalHost, 0);
    connect(&socket_, &QUdpSocket::readyRead, this, &PeerIaxScriptato::leggi);
    orologio_.start();
}

// Frames marked as retransmitted are left out, so a request repeated by the engine's timer counts
// once.
int PeerIaxScriptato::conta(quint8 tipo, quint32 sottoclasse) const {
    int n = 0;
    for (const FrameIax& f : ricevuti)
        if (f.completo && f.tipo == tipo && f.sottoclasse == sottoclasse && !f.ritrasmesso)
            ++n;
    return n;
}

// Searches from the newest back, retransmissions included; without a match it returns a default
// frame.
FrameIax PeerIaxScriptato::ultimo(quint8 tipo, quint32 sottoclasse) const {
    for (auto it = ricevuti.crbegin(); it != ricevuti.crend(); ++it)
        if (it->completo && it->tipo == tipo && it->sottoclasse == sottoclasse)
            return *it;
    return {};
}

quint32 PeerIaxScriptato::ts(const Chiamata& c) const {
    // The added 1 keeps the timestamp above zero even in the millisecond the call starts.
    return static_cast<quint32>(orologio_.elapsed() - c.inizio) + 1;
}

PeerIaxScriptato::Chiamata* PeerIaxScriptato::nuova(quint16 suo) {
    Chiamata c;
    c.mio = prossimo_++;
    c.suo = suo;
    c.inizio = orologio_.elapsed();
    chiamate_.insert(c.mio, c);
    // Points at the stored entry, not the local copy, so that sequence counters advanced through
    // it persist.
    return &chiamate_[c.mio];
}

void PeerIaxScriptato::scriviGrezzo(const QByteArray& b) {
    // No port is known before the first datagram from the engine, and until then sends are dropped
    // silently.
    if (portaClient_ == 0)
        return;
    if (socket_.writeDatagram(b, client_, portaClient_) < 0)
        errori << QStringLiteral("invio non riuscito: ") + socket_.errorString();
    if (duplica)
        socket_.writeDatagram(b, client_, portaClient_);
    // A frame held by manda leaves right after the next one sent, which swaps the order of the two
    // on the wire.
    if (!trattenuto_.isEmpty()) {
        socket_.writeDatagram(trattenuto_, client_, portaClient_);
        trattenuto_.clear();
    }
}

void PeerIaxScriptato::manda(Chiamata& c, quint8 tipo, quint32 sottoclasse, const ElementiIax& ie,
                             const QByteArray& dati, bool conSequenza,
                             std::optional<quint32> timestamp) {
    FrameIax f;
    f.sorgente = c.mio;
    f.destinazione = c.suo;
    f.timestamp = timestamp.value_or(ts(c));
    // The counter is copied before it advances, so the first frame carries the starting value.
    // Frames sent with conSequenza false leave it alone.
    f.oseq = c.oseq;
    f.iseq = c.iseq;
    if (conSequenza)
        ++c.oseq;
    f.tipo = tipo;
    f.sottoclasse = sottoclasse;
    f.elementi = ie;
    f.dati = dati;
    const QByteArray b = componiFrame(f);
    const bool trattieni = tipo == Iax2::TipoControllo && trattieniControllo != 0 &&
                           sottoclasse == trattieniControllo && trattenuto_.isEmpty();
    // Stored before the hold and loss checks below, so a frame that never reaches the wire can
    // still be sent again on request.
    if (conSequenza) {
        c.inviati.append(b);
        c.seqInviati.append(f.oseq);
        // As far back as a VNAK can ask (half the sequence space): a burst that a busy
        // machine's socket dropped part of is sent again whole.
        if (c.inviati.size() > 127) {
            c.inviati.removeFirst();
            c.seqInviati.removeFirst();
        }
    }
    // Clearing the switch makes it act once: later frames of the same subclass go out normally.
    if (trattieni) {
        trattieniControllo = 0;
        trattenuto_ = b;
        return;
    }
    // A simulated loss: the sequence number is used up, so the engine sees a gap that only a
    // retransmission can fill.
    if (conSequenza && perdiInviati > 0) {
        --perdiInviati;
        return;
    }
    scriviGrezzo(b);
}

void PeerIaxScriptato::invia(quint8 tipo, quint32 sottoclasse, const ElementiIax& ie,
                             const QByteArray& dati) {
    if (chiamata_)
        manda(*chiamata_, tipo, sottoclasse, ie, dati);
}

void PeerIaxScriptato::inviaVoce(const QByteArray& dati, quint32 formato, bool completo) {
    if (!chiamata_)
        return;
    if (completo) {
        manda(*chiamata_, Iax2::TipoVoce, formato, {}, dati);
        return;
    }
    // A mini frame carries just the source number, timestamp and audio. It has no sequence number
    // and is not stored, so it cannot be sent again.
    FrameIax f;
    f.completo = false;
    f.sorgente = chiamata_->mio;
    f.timestamp = ts(*chiamata_);
    f.dati = dati;
    scriviGrezzo(componiFrame(f));
}

void PeerIaxScriptato::inviaPoke() {
    FrameIax f;
    // The number comes from the shared counter but no call is entered, so a reply addressed to it
    // is recorded by leggi and then ignored by gestisci.
    f.sorgente = prossimo_++;
    f.tipo = Iax2::TipoIax;
    f.sottoclasse = Iax2::Poke;
    f.timestamp = 77;
    scriviGrezzo(componiFrame(f));
}

void PeerIaxScriptato::ritrasmettiOgni(int ms) {
    // Drops the handler of an earlier call; otherwise each timeout would resend everything once
    // per call to this method.
    ritrasmissione_.disconnect(this);
    connect(&ritrasmissione_, &QTimer::timeout, this, [this] {
        if (!chiamata_ || !chiamata_->attesoDalMotore)
            return;
        const Chiamata& c = *chiamata_;
        // The difference is taken modulo 256, so it survives the wrap. With 254 expected, sequence
        // 2 gives 4 and is resent, while 253 gives 255 and counts as already received.
        for (int i = 0; i < c.inviati.size(); ++i)
            if (static_cast<quint8>(c.seqInviati[i] - *c.attesoDalMotore) < 128)
                scriviGrezzo(c.inviati[i]);
    });
    ritrasmissione_.start(ms);
}

int PeerIaxScriptato::nonConfermati() const {
    if (!chiamata_)
        return 0;
    const Chiamata& c = *chiamata_;
    // Before the engine has reported any sequence number, each stored frame counts as unconfirmed.
    // The store keeps at most 127.
    if (!c.attesoDalMotore)
        return static_cast<int>(c.seqInviati.size());
    int n = 0;
    for (const quint8 seq : c.seqInviati)
        if (static_cast<quint8>(seq - *c.attesoDalMotore) < 128)
            ++n;
    return n;
}

void PeerIaxScriptato::inviaVnak() {
    // Sent without using a sequence number; its iseq tells the engine which frame is expected
    // next.
    if (chiamata_)
        manda(*chiamata_, Iax2::TipoIax, Iax2::Vnak, {}, {}, false);
}

void PeerIaxScriptato::inviaMwi(quint16 conteggio) {
    FrameIax f;
    f.sorgente = prossimo_++;
    f.tipo = Iax2::TipoIax;
    f.sottoclasse = Iax2::Mwi;
    f.elementi.aggiungi16(Iax2::IeMsgCount, conteggio);
    scriviGrezzo(componiFrame(f));
}

void PeerIaxScriptato::chiama(const QString& numeroChiamante, const QString& nome, quint32 formato,
                              quint32 capacita) {
    // The engine's call number is unknown yet, hence 0; gestisci fills it in from the first frame
    // addressed to this call.
    Chiamata* c = nuova(0);
    chiamata_ = c;
    manda(*c, Iax2::TipoIax, Iax2::New,
          ElementiIax()
              .aggiungi16(Iax2::IeVersion, 2)
              .aggiungiTesto(Iax2::IeCalledNumber, QStringLiteral("201"))
              .aggiungiTesto(Iax2::IeCallingNumber, numeroChiamante)
              .aggiungiTesto(Iax2::IeCallingName, nome)
              .aggiungiTesto(Iax2::IeCalledContext, QStringLiteral("internal"))
              .aggiungi32(Iax2::IeFormat, formato)
              .aggiungi32(Iax2::IeCapability, capacita));
}

void PeerIaxScriptato::leggi() {
    while (socket_.hasPendingDatagrams()) {
        // One byte over the limit is accepted, so that an oversized datagram arrives as too long
        // instead of being cut to a valid size.
        const QNetworkDatagram d = socket_.receiveDatagram(Iax2::MaxDatagramma + 1);
        client_ = d.senderAddress();
        portaClient_ = static_cast<quint16>(d.senderPort());
        const auto f = analizzaFrame(d.data());
        if (!f) {
            errori << QStringLiteral("frame non valido");
            continue;
        }
        // Full frames dropped here leave no trace in ricevuti and get no acknowledgement, as if
        // lost on the way. Acks and mini frames do not use up the count.
        if (f->completo && !f->isIax(Iax2::Ack) && scartaRicevuti > 0) {
            --scartaRicevuti;
            continue;
        }
        // Recorded before muto is checked, so a silent peer still shows what the engine sent.
        ricevuti.append(*f);
        if (f->ritrasmesso)
            ++ritrasmessiRicevuti;
        if (f->completo && f->tipo == Iax2::TipoIax &&
            f->elementi.valore(Iax2::IePassword).has_value())
            errori << QStringLiteral("password in chiaro");
        if (!muto)
            gestisci(*f);
    }
}

void PeerIaxScriptato::gestisci(const FrameIax& f) {
    if (!f.completo) {
        const Chiamata* di = nullptr;
        // Mini frames have no destination number, so the call is found by the engine's own number.
        // Registrations are skipped, as they carry no audio.
        for (const auto& k : chiamate_)
            if (k.suo == f.sorgente && !k.registrazione && !k.rilascio)
                di = &k;
        if (eco && di) {
            FrameIax r;
            r.completo = false;
            r.sorgente = di->mio;
            r.timestamp = f.timestamp;
            r.dati = f.dati;
            scriviGrezzo(componiFrame(r));
        }
        return;
    }
    Chiamata* c = nullptr;
    if (f.destinazione == 0) {
        if (f.isIax(Iax2::Pong))
            return;
        const bool richiesta = f.isIax(Iax2::New) || f.isIax(Iax2::RegReq) || f.isIax(Iax2::RegRel);
        if (!richiesta)
            return;
        // A repeated opening request still has destination 0; matching the source number sends it
        // to the existing call instead of opening a second one.
        for (auto& k : chiamate_)
            if (k.suo == f.sorgente && k.suo != 0)
                c = &k;
        if (!c) {
            if (chiedeToken &&
                f.elementi.valore(Iax2::IeCallToken).value_or(QByteArray()) != kToken) {
                // An empty element is how a client announces token support, so only its complete
                // absence is an error. Either way the token goes back without a call being
                // created, and the engine must repeat its request with it.
                if (!f.elementi.valore(Iax2::IeCallToken).has_value())
                    errori << QStringLiteral("richiesta senza CALLTOKEN");
                FrameIax t;
                t.sorgente = 1;
                t.destinazione = f.sorgente;
                t.timestamp = f.timestamp;
                t.oseq = f.iseq;
                t.iseq = static_cast<quint8>(f.oseq + 1);
                t.tipo = Iax2::TipoIax;
                t.sottoclasse = Iax2::CallToken;
                t.elementi.aggiungi(Iax2::IeCallToken, kToken);
                scriviGrezzo(componiFrame(t));
                return;
            }
            c = nuova(f.sorgente);
            c->registrazione = f.isIax(Iax2::RegReq);
            c->rilascio = f.isIax(Iax2::RegRel);
            // Registrations never become the current call, so invia and inviaVoce keep addressing
            // the conversation.
            if (!c->registrazione && !c->rilascio)
                chiamata_ = c;
        }
    } else {
        auto it = chiamate_.find(f.destinazione);
        if (it == chiamate_.end())
            return;
        c = &it.value();
        if (c->suo == 0)
            c->suo = f.sorgente;
    }
    // The engine's iseq is the next frame it expects, which confirms those before it; the resend
    // timer and nonConfermati rely on it.
    c->attesoDalMotore = f.iseq;
    const bool senzaSeq =
        f.tipo == Iax2::TipoIax &&
        (f.sottoclasse == Iax2::Ack || f.sottoclasse == Iax2::Vnak || f.sottoclasse == Iax2::Inval);
    if (f.isIax(Iax2::Vnak)) {
        // Resends from the requested number onwards, with the stored bytes and therefore the
        // original sequence numbers and timestamps.
        ++vnakRicevuti;
        for (int i = 0; i < c->inviati.size(); ++i)
            if (static_cast<quint8>(c->seqInviati[i] - f.iseq) < 128)
                scriviGrezzo(c->inviati[i]);
        return;
    }
    if (!senzaSeq) {
        // With 5 expected, 3 gives a difference of 2 and counts as a duplicate; 7 gives 254, a
        // gap. Both get an Ack with the unchanged iseq and are not processed, so a repeated
        // request is not answered twice.
        if (f.oseq != c->iseq) {
            if (static_cast<quint8>(c->iseq - f.oseq) < 128)
                ++duplicatiRicevuti;
            FrameIax a;
            a.sorgente = c->mio;
            a.destinazione = c->suo;
            a.timestamp = f.timestamp;
            a.oseq = c->oseq;
            a.iseq = c->iseq;
            a.tipo = Iax2::TipoIax;
            a.sottoclasse = Iax2::Ack;
            scriviGrezzo(componiFrame(a));
            return;
        }
        // Advanced before the Ack is built, so that its iseq confirms this very frame.
        ++c->iseq;
        if (!f.isIax(Iax2::Ack)) {
            ++accettati;
            ultimoAccettato = f;
        }
        FrameIax a;
        a.sorgente = c->mio;
        a.destinazione = c->suo;
        a.timestamp = f.timestamp;
        a.oseq = c->oseq;
        a.iseq = c->iseq;
        a.tipo = Iax2::TipoIax;
        a.sottoclasse = Iax2::Ack;
        if (!f.isIax(Iax2::Ack))
            scriviGrezzo(componiFrame(a));
    }
    if (f.tipo == Iax2::TipoVoce && eco && !c->registrazione && !c->rilascio) {
        // Echoed with the engine's own timestamps, as the mini frames are.
        manda(*c, Iax2::TipoVoce, f.sottoclasse, {}, f.dati, true, f.timestamp);
        return;
    }
    if (f.tipo != Iax2::TipoIax)
        return;
    // Challenge followed by password, hashed with MD5 and written as lower-case hex, the form in
    // which the engine's answer is compared.
    const QString attesa = QString::fromLatin1(
        QCryptographicHash::hash(kSfida + password_.toUtf8(), QCryptographicHash::Md5).toHex());
    switch (f.sottoclasse) {
    case Iax2::RegReq:
    case Iax2::RegRel:
        // Registration takes two rounds: a request without a digest gets the challenge, and the
        // repeated one is judged by its digest.
        if (!f.elementi.valore(Iax2::IeMd5Result).has_value()) {
            manda(*c, Iax2::TipoIax, Iax2::RegAuth,
                  ElementiIax()
                      .aggiungi16(Iax2::IeAuthMethods,
                                  soloInChiaro ? Iax2::AuthPlaintext : Iax2::AuthMd5)
                      .aggiungi(Iax2::IeChallenge, kSfida)
                      .aggiungiTesto(Iax2::IeUsername, f.elementi.testo(Iax2::IeUsername)));
        } else if (f.elementi.testo(Iax2::IeMd5Result) != attesa || rifiutaRegistrazione) {
            // A refusal ordered by the test is not an error; only a wrong digest is noted.
            if (f.elementi.testo(Iax2::IeMd5Result) != attesa)
                errori << QStringLiteral("MD5 errato");
            manda(
                *c, Iax2::TipoIax, Iax2::RegRej,
                ElementiIax().aggiungiTesto(Iax2::IeCause, QStringLiteral("Registration Refused")));
        } else {
            ElementiIax ie;
            ie.aggiungiTesto(Iax2::IeUsername, f.elementi.testo(Iax2::IeUsername));
            ie.aggiungi16(Iax2::IeRefresh, refresh);
            if (f.isIax(Iax2::RegReq))
                ie.aggiungi16(Iax2::IeMsgCount, messaggi);
            manda(*c, Iax2::TipoIax, Iax2::RegAck, ie);
        }
        break;
    case Iax2::New:
        manda(
            *c, Iax2::TipoIax, Iax2::AuthReq,
            ElementiIax()
                .aggiungi16(Iax2::IeAuthMethods, soloInChiaro ? Iax2::AuthPlaintext : Iax2::AuthMd5)
                .aggiungi(Iax2::IeChallenge, kSfida)
                .aggiungiTesto(Iax2::IeUsername, f.elementi.testo(Iax2::IeUsername)));
        break;
    case Iax2::AuthRep: {
        if (f.elementi.testo(Iax2::IeMd5Result) != attesa) {
            errori << QStringLiteral("MD5 errato");
            manda(*c, Iax2::TipoIax, Iax2::Reject,
                  ElementiIax().aggiungiTesto(Iax2::IeCause, QStringLiteral("No authority")));
            break;
        }
        // The engine's preferred format when allowed here, else any common one.
        const FrameIax nuovo = ultimo(Iax2::TipoIax, Iax2::New);
        const quint32 suo = nuovo.elementi.numero32(Iax2::IeFormat).value_or(0);
        const quint32 cap = nuovo.elementi.numero32(Iax2::IeCapability).value_or(0);
        // With preference 4, allowed 8 and capability 12, the preference is not allowed and the
        // loop picks the lowest common bit, 8.
        quint32 formato = (suo & formatiAmmessi) ? suo : 0;
        for (int b = 0; !formato && b < 32; ++b)
            if (cap & formatiAmmessi & (1u << b))
                formato = 1u << b;
        manda(*c, Iax2::TipoIax, Iax2::Accept, ElementiIax().aggiungi32(Iax2::IeFormat, formato));
        // A busy call is accepted first and then gets only the busy signal, with no ringing.
        if (esito == Esito::Occupato) {
            manda(*c, Iax2::TipoControllo, Iax2::CtrlBusy, {});
            break;
        }
        manda(*c, Iax2::TipoControllo, Iax2::CtrlRinging, {});
        if (esito == Esito::Risponde)
            manda(*c, Iax2::TipoControllo, Iax2::CtrlAnswer, {});
        break;
    }
    case Iax2::Hangup:
    case Iax2::Reject:
        // The entry stays in chiamate_, so a late repeat of this frame still finds its call and is
        // acknowledged.
        if (chiamata_ == c)
            chiamata_ = nullptr;
        break;
    case Iax2::Ping:
        manda(*c, Iax2::TipoIax, Iax2::Pong, {});
        break;
    default:
        break;
    }
}
