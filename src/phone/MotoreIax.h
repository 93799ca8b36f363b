#pragma once

#include <QObject>
#include <QString>
#include <QVector>

#include <cstdint>

// Call-state bits of the iaxclient library, as both voice engines report them (0 = free).
namespace StatoChiamataIax {
constexpr std::int32_t Libera = 0;
constexpr std::int32_t Attiva = 2;       // IAXC_CALL_STATE_ACTIVE
constexpr std::int32_t Uscente = 4;      // IAXC_CALL_STATE_OUTGOING
constexpr std::int32_t Squilla = 8;      // IAXC_CALL_STATE_RINGING
constexpr std::int32_t Completa = 16;    // IAXC_CALL_STATE_COMPLETE
constexpr std::int32_t Selezionata = 32; // IAXC_CALL_STATE_SELECTED
constexpr std::int32_t Occupata = 64;    // IAXC_CALL_STATE_BUSY
} // namespace StatoChiamataIax

// Registration replies of the iaxclient library.
namespace RispostaRegistrazione {
constexpr std::int32_t Accettata = 18; // IAXC_REGISTRATION_REPLY_ACK
constexpr std::int32_t Rifiutata = 30; // IAXC_REGISTRATION_REPLY_REJ
constexpr std::int32_t Scaduta = 6;    // IAXC_REGISTRATION_REPLY_TIMEOUT
} // namespace RispostaRegistrazione

// The IAX account of the operator's softphone, from the IAX profile. It is given to the
// engine once; calls pass only the number. The password is a secret: never traced or shown.
struct AccountIax {
    QString userid;
    QString password;
    QString hostname;
};

// An audio device as the engine lists it: capability bits 1 input, 2 output, 4 ring.
struct DispositivoAudioIax {
    std::int32_t id = 0;
    QString nome;
    std::int32_t capacita = 0;
};

// A voice engine: the operations of the published iaxclient library that the softphone uses,
// and the events it reports. Calls are numbered from 0 and equal the softphone's 0-based line.
// An engine that reports from a thread of its own emits its signals from there; receivers on
// the user-interface thread get them queued, in order of arrival.
class MotoreIax : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MotoreIax() override = default;

    // The account used for registering and calling (given once, before initialize).
    virtual void setAccount(const AccountIax& account) = 0;
    // Starts the engine; 0 when ready, any other value on failure.
    virtual std::int32_t initialize() = 0;
    // Registers the account with the server; the reply arrives as registrationReply.
    virtual void registerAccount() = 0;
    // Places a call to `number` (a prefix, when any, already in front) on the account's host.
    virtual void call(const QString& number) = 0;
    virtual void answerCall(std::int32_t callNo) = 0;
    // Refuses a ringing call.
    virtual void rejectCall(std::int32_t callNo) = 0;
    // Selects a call (and so resumes it).
    virtual void selectCall(std::int32_t callNo) = 0;
    // Hangs up (or refuses) the selected call.
    virtual void dumpCall() = 0;
    // Holds / resumes a call.
    virtual void quelch(std::int32_t callNo) = 0;
    virtual void unquelch(std::int32_t callNo) = 0;
    virtual void blindTransferCall(std::int32_t callNo, const QString& target) = 0;
    // One keypad tone.
    virtual void sendDtmf(char digit) = 0;
    // Microphone level; 0 mutes.
    virtual void setMicLevel(std::int32_t level) = 0;
    // A free call slot; negative when none is free.
    virtual std::int32_t firstFreeCall() = 0;
    // Hangs up every call and stops the engine.
    virtual void shutdown() = 0;

    // Operations with a default body: an engine without them keeps the default.
    // The number of calls an engine carries at once.
    static constexpr std::int32_t NumeroChiamate = 6;
    // Hangs up (or refuses) call `callNo`, whichever call is selected.
    virtual void dumpCallNumber(std::int32_t callNo) {
        selectCall(callNo);
        dumpCall();
    }
    // Ends the registration with the server.
    virtual void unregisterAccount() {}
    // Caller identity sent on calls.
    virtual void setCallerId(const QString& name, const QString& number) {
        Q_UNUSED(name);
        Q_UNUSED(number);
    }
    // Audio filter switches, 0 or 1 each, in the iaxclient order (AGC, noise reduction, echo
    // cancellation, comfort noise, automatic mic level).
    virtual void applyFilters(const QVector<std::int32_t>& switches) { Q_UNUSED(switches); }
    // Codec by its position in the profile form's list (0 GSM ... 5 G.729).
    virtual void setCodec(std::int32_t position) { Q_UNUSED(position); }
    // The audio devices the engine can use.
    virtual QVector<DispositivoAudioIax> audioDevices() { return {}; }
    // Chooses input, output and ring device by id; 0 when applied.
    virtual std::int32_t setAudioDevices(std::int32_t input, std::int32_t output,
                                         std::int32_t ring) {
        Q_UNUSED(input);
        Q_UNUSED(output);
        Q_UNUSED(ring);
        return -1;
    }
    // Input and output level.
    virtual void setLevels(std::int32_t input, std::int32_t output) {
        Q_UNUSED(input);
        Q_UNUSED(output);
    }
    // Audio formats (IAX2 format bits): the preferred one and every one allowed.
    virtual void setFormats(std::int32_t preferred, std::int32_t allowed) {
        Q_UNUSED(preferred);
        Q_UNUSED(allowed);
    }
    // Reports the audio devices as audioDevice events.
    virtual void listAudioDevices() {}
    // Chooses the input, output and ring devices by name (empty: the system's default).
    virtual void setAudioDevicesByName(const QString& input, const QString& output,
                                       const QString& ring) {
        Q_UNUSED(input);
        Q_UNUSED(output);
        Q_UNUSED(ring);
    }
    virtual void setSpeakerLevel(std::int32_t level) { Q_UNUSED(level); }

signals:
    // A call's state changed (iaxclient bits, StatoChiamataIax).
    void callState(int callNo, int state, const QString& remote, const QString& remoteName,
                   const QString& local, const QString& localContext);
    // Reply to a registration (RispostaRegistrazione) and the voicemail count the server gave.
    void registrationReply(int registrationId, int reply, int messageCount);
    // Voicemail: low byte new messages, high byte old ones.
    void messageWaiting(const QString& mailbox, int count);
    void statusMessage(const QString& text);
    void textMessage(const QString& text, int type);
    // The PBX's answer to a blind transfer of call `callNo` to `target`: accepted when the PBX
    // took the far end over and ended this call, refused when the call is still ours after the
    // engine's wait.
    void transferResult(int callNo, const QString& target, bool accepted);
    // Input and output levels for the meters, in dB (0 loudest, -99 silence).
    void levels(int inputLevel, int outputLevel);
    // One audio device: kind "INPUT", "OUTPUT" or "RING", and its name.
    void audioDevice(const QString& kind, const QString& name);
};
