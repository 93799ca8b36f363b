#pragma once

#include "phone/MotoreIax.h"
#include "shell/Clock.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <memory>

// A voice engine for the tests: records every operation with the monotonic time of the clock
// it is given, and emits call states, registration replies, voicemail counts and messages
// when the test tells it to. The password is never recorded.
class ScriptedVoiceEngine : public MotoreIax {
    Q_OBJECT
public:
    struct Operazione {
        qint64 ms = 0;
        QString nome;       // the operation, e.g. "call", "answerCall"
        QStringList valori; // its arguments as text
    };

    explicit ScriptedVoiceEngine(std::shared_ptr<const Clock> clock, QObject* parent = nullptr);

    void setAccount(const AccountIax& account) override;
    std::int32_t initialize() override;
    void registerAccount() override;
    void call(const QString& number) override;
    void answerCall(std::int32_t callNo) override;
    void rejectCall(std::int32_t callNo) override;
    void selectCall(std::int32_t callNo) override;
    void dumpCall() override;
    void quelch(std::int32_t callNo) override;
    void unquelch(std::int32_t callNo) override;
    void blindTransferCall(std::int32_t callNo, const QString& target) override;
    void sendDtmf(char digit) override;
    void setMicLevel(std::int32_t level) override;
    std::int32_t firstFreeCall() override;
    void shutdown() override;
    void dumpCallNumber(std::int32_t callNo) override;
    void setCallerId(const QString& name, const QString& number) override;
    void applyFilters(const QVector<std::int32_t>& switches) override;
    void setCodec(std::int32_t position) override;
    QVector<DispositivoAudioIax> audioDevices() override;
    std::int32_t setAudioDevices(std::int32_t input, std::int32_t output,
                                 std::int32_t ring) override;
    void setLevels(std::int32_t input, std::int32_t output) override;

    // What the engine reports on command.
    void emitCallState(int callNo, int state, const QString& remote = QString(),
                       const QString& remoteName = QString());
    void emitRegistration(int registrationId, int reply, int messageCount = 0);
    void emitMessageWaiting(const QString& mailbox, int count);
    void emitStatusMessage(const QString& text);
    void emitTextMessage(const QString& text, int type);
    void emitTransferResult(int callNo, const QString& target, bool accepted);

    // Results of the operations that have one.
    std::int32_t risultatoInitialize = 0;
    std::int32_t risultatoFirstFreeCall = 0;
    std::int32_t risultatoSetAudioDevices = 0;
    // The devices audioDevices() lists.
    QVector<DispositivoAudioIax> dispositivi;
    // A PBX that answers on its own, one event-loop turn later: a registration is accepted
    // (reply 18), a call on call 0 rings out and is answered (6, 14, 22; 600 answers at once
    // without ringing: 6, 22, as the real PBX's echo does), a hang-up frees it (0).
    bool automatico = false;

    const QVector<Operazione>& operazioni() const { return operazioni_; }
    // The names of the operations, in order ("call 123", "dumpCall").
    QStringList elenco() const;
    const AccountIax& account() const { return account_; }
    void azzera() { operazioni_.clear(); }

private:
    void registra(const QString& nome, const QStringList& valori = {});

    std::shared_ptr<const Clock> clock_;
    AccountIax account_;
    QVector<Operazione> operazioni_;
};
