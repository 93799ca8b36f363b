#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstdint>
#include <optional>

// IAX2 (RFC 5456) wire constants.
namespace Iax2 {
// Frame types.
constexpr quint8 TipoDtmfFine = 0x01;
constexpr quint8 TipoVoce = 0x02;
constexpr quint8 TipoVideo = 0x03;
constexpr quint8 TipoControllo = 0x04;
constexpr quint8 TipoNullo = 0x05;
constexpr quint8 TipoIax = 0x06;
constexpr quint8 TipoTesto = 0x07;
constexpr quint8 TipoImmagine = 0x08;
constexpr quint8 TipoHtml = 0x09;
constexpr quint8 TipoRumore = 0x0a;
constexpr quint8 TipoModem = 0x0b;
constexpr quint8 TipoDtmfInizio = 0x0c;

// Control subclasses.
constexpr quint32 CtrlHangup = 1;
constexpr quint32 CtrlRing = 2;
constexpr quint32 CtrlRinging = 3;
constexpr quint32 CtrlAnswer = 4;
constexpr quint32 CtrlBusy = 5;
constexpr quint32 CtrlCongestion = 8;
constexpr quint32 CtrlProgress = 14;
constexpr quint32 CtrlProceeding = 15;
constexpr quint32 CtrlHold = 16;
constexpr quint32 CtrlUnhold = 17;

// IAX subclasses.
constexpr quint32 New = 0x01;
constexpr quint32 Ping = 0x02;
constexpr quint32 Pong = 0x03;
constexpr quint32 Ack = 0x04;
constexpr quint32 Hangup = 0x05;
constexpr quint32 Reject = 0x06;
constexpr quint32 Accept = 0x07;
constexpr quint32 AuthReq = 0x08;
constexpr quint32 AuthRep = 0x09;
constexpr quint32 Inval = 0x0a;
constexpr quint32 LagRq = 0x0b;
constexpr quint32 LagRp = 0x0c;
constexpr quint32 RegReq = 0x0d;
constexpr quint32 RegAuth = 0x0e;
constexpr quint32 RegAck = 0x0f;
constexpr quint32 RegRej = 0x10;
constexpr quint32 RegRel = 0x11;
constexpr quint32 Vnak = 0x12;
constexpr quint32 TxReq = 0x16;
constexpr quint32 TxCnt = 0x17;
constexpr quint32 TxAcc = 0x18;
constexpr quint32 TxReady = 0x19;
constexpr quint32 TxRel = 0x1a;
constexpr quint32 TxRej = 0x1b;
constexpr quint32 Quelch = 0x1c;
constexpr quint32 Unquelch = 0x1d;
constexpr quint32 Poke = 0x1e;
constexpr quint32 Mwi = 0x20;
constexpr quint32 Unsupport = 0x21;
constexpr quint32 Transfer = 0x22;
constexpr quint32 CallToken = 0x28;

// Information elements.
constexpr quint8 IeCalledNumber = 0x01;
constexpr quint8 IeCallingNumber = 0x02;
constexpr quint8 IeCallingAni = 0x03;
constexpr quint8 IeCallingName = 0x04;
constexpr quint8 IeCalledContext = 0x05;
constexpr quint8 IeUsername = 0x06;
constexpr quint8 IePassword = 0x07;
constexpr quint8 IeCapability = 0x08;
constexpr quint8 IeFormat = 0x09;
constexpr quint8 IeLanguage = 0x0a;
constexpr quint8 IeVersion = 0x0b;
constexpr quint8 IeDnid = 0x0d;
constexpr quint8 IeAuthMethods = 0x0e;
constexpr quint8 IeChallenge = 0x0f;
constexpr quint8 IeMd5Result = 0x10;
constexpr quint8 IeApparentAddr = 0x12;
constexpr quint8 IeRefresh = 0x13;
constexpr quint8 IeCause = 0x16;
constexpr quint8 IeIaxUnknown = 0x17;
constexpr quint8 IeMsgCount = 0x18;
constexpr quint8 IeMusicOnHold = 0x1a;
constexpr quint8 IeDateTime = 0x1f;
constexpr quint8 IeCallingPres = 0x26;
constexpr quint8 IeCallingTon = 0x27;
constexpr quint8 IeCauseCode = 0x2a;
constexpr quint8 IeCodecPrefs = 0x2d;
constexpr quint8 IeCallToken = 0x35;
constexpr quint8 IeCapability2 = 0x36;
constexpr quint8 IeFormat2 = 0x37;

// Authentication methods.
constexpr quint16 AuthPlaintext = 1;
constexpr quint16 AuthMd5 = 2;
constexpr quint16 AuthRsa = 4;

// Audio formats (bits of FORMAT and CAPABILITY).
constexpr quint32 FormatoG723 = 0x0001;
constexpr quint32 FormatoGsm = 0x0002;
constexpr quint32 FormatoUlaw = 0x0004;
constexpr quint32 FormatoAlaw = 0x0008;
constexpr quint32 FormatoSlin = 0x0040;
constexpr quint32 FormatoG729 = 0x0100;
constexpr quint32 FormatoSpeex = 0x0200;
constexpr quint32 FormatoIlbc = 0x0400;

// A subclass byte with the C bit and an exponent above 31 (0xff: -1 for Asterisk).
constexpr quint32 SottoclasseSenzaForma = 0xffffffffu;

// Size of the largest datagram read or accepted.
constexpr int MaxDatagramma = 4096;
constexpr int LunghezzaTestaCompleta = 12;
constexpr int LunghezzaTestaMini = 4;
} // namespace Iax2

// One information element: type and raw value (at most 255 bytes).
struct ElementoIax {
    quint8 tipo = 0;
    QByteArray valore;
};

// The information elements of an IAX frame, in order. Lookups return the first of a type.
class ElementiIax {
public:
    ElementiIax& aggiungi(quint8 tipo, const QByteArray& valore = {});
    ElementiIax& aggiungiTesto(quint8 tipo, const QString& testo);
    ElementiIax& aggiungi8(quint8 tipo, quint8 v);
    ElementiIax& aggiungi16(quint8 tipo, quint16 v);
    ElementiIax& aggiungi32(quint8 tipo, quint32 v);

    std::optional<QByteArray> valore(quint8 tipo) const;
    // The element as UTF-8 text; empty when missing.
    QString testo(quint8 tipo) const;
    // Numeric elements of exactly the given size; nullopt when missing or of another size.
    std::optional<quint16> numero16(quint8 tipo) const;
    std::optional<quint32> numero32(quint8 tipo) const;

    const QVector<ElementoIax>& voci() const { return voci_; }
    QByteArray serializza() const;
    // Parses a run of elements; nullopt when an element runs past the end.
    static std::optional<ElementiIax> analizza(const QByteArray& dati);

private:
    QVector<ElementoIax> voci_;
};

// A full or mini frame. Mini frames carry only the source call, the low 16 bits of the
// timestamp and voice data.
struct FrameIax {
    bool completo = true;
    quint16 sorgente = 0;     // source call number (15 bits)
    quint16 destinazione = 0; // destination call number (15 bits); full frames only
    bool ritrasmesso = false; // R bit
    quint32 timestamp = 0;    // 32 bits in full frames, 16 in mini frames
    quint8 oseq = 0;
    quint8 iseq = 0;
    quint8 tipo = 0;
    quint32 sottoclasse = 0; // decoded value (C bit applied)
    QByteArray dati;         // payload after the header (IAX frames: in `elementi` instead)
    ElementiIax elementi;    // IAX frames: the parsed elements

    bool isIax(quint32 sub) const {
        return completo && tipo == Iax2::TipoIax && sottoclasse == sub;
    }
};

// Parses one datagram. Every length is checked; nullopt for anything malformed (short header,
// meta frames, IAX elements running past the end, oversized data).
std::optional<FrameIax> analizzaFrame(const QByteArray& datagramma);
// The wire form of a frame (full or mini); the elements of an IAX frame are written after
// `dati`. Subclasses above 127 must be powers of two.
QByteArray componiFrame(const FrameIax& frame);
// The IAX2 subclass byte for a value, or nullopt when it cannot be expressed.
std::optional<quint8> codificaSottoclasse(quint32 valore);
