/*
 * Stands in for the voice engine by writing each requested operation to a log with its time and
 * text arguments. Results come from public fields that the test sets beforehand. Reports go out
 * through the emit methods, called by the test or, in automatic mode, by zero-length timers, so
 * both take the same path. The log holds requests, not the signals emitted.
 */
#include "support/ScriptedVoiceEngine.h"

#include <QTimer>

ScriptedVoiceEngine::ScriptedVoiceEngine(std::shared_ptr<const Clock> clock, QObject* parent)
    : MotoreIax(parent), clock_(std::move(clock)) {}

// Every operation passes here first, so the log keeps call order. The clock is dereferenced
// without a check and must not be null.
void ScriptedVoiceEngine::registra(const QString& nome, const QStringList& valori) {
    operazioni_.append({clock_->monotonicMs(), nome, valori});
}

void ScriptedVoiceEngine::setAccount(const AccountIax& account) {
    // The full account is kept for account(), while the log gets a short form such as "201@pbx".
    account_ = account;
    registra(QStringLiteral("setAccount"), {account.userid + QLatin1Char('@') + account.hostname});
}

std::int32_t ScriptedVoiceEngine::initialize() {
    registra(QStringLiteral("initialize"));
    return risultatoInitialize;
}

void ScriptedVoiceEngine::registerAccount() {
    registra(QStringLiteral("registerAccount"));
    // The timer makes the reply arrive after this method has returned, as a network answer would.
    // `automatico` is read now, so switching it off later does not cancel a reply already queued.
    // Destroying the engine does, since it is the timer's context object.
    if (automatico)
        QTimer::singleShot(0, this, [this] { emitRegistration(1, 18, 0); });
}

void ScriptedVoiceEngine::call(const QString& number) {
    registra(QStringLiteral("call"), {number});
    // The number is captured by value because the caller's string may be gone when the timer
    // fires.
    if (automatico)
        QTimer::singleShot(0, this, [this, number] {
            // 600 is an application of the PBX (an echo): answered at once, never ringing.
            const QList<int> stati =
                number == QLatin1String("600") ? QList<int>{6, 22} : QList<int>{6, 14, 22};
            // The states follow one another in the same event-loop turn, without pauses: "123"
            // gives 6, 14, 22 on call 0.
            for (int st : stati)
                emitCallState(0, st, number, QStringLiteral("Cliente"));
        });
}

// Answering, rejecting and selecting are recorded without any automatic state, even in automatic
// mode; the test emits what should follow.
void ScriptedVoiceEngine::answerCall(std::int32_t callNo) {
    registra(QStringLiteral("answerCall"), {QString::number(callNo)});
}

void ScriptedVoiceEngine::rejectCall(std::int32_t callNo) {
    registra(QStringLiteral("rejectCall"), {QString::number(callNo)});
}

void ScriptedVoiceEngine::selectCall(std::int32_t callNo) {
    registra(QStringLiteral("selectCall"), {QString::number(callNo)});
}

void ScriptedVoiceEngine::dumpCall() {
    registra(QStringLiteral("dumpCall"));
    // Call 0 is the one that automatic calls use, so this frees it.
    if (automatico)
        QTimer::singleShot(0, this, [this] { emitCallState(0, 0); });
}

void ScriptedVoiceEngine::quelch(std::int32_t callNo) {
    registra(QStringLiteral("quelch"), {QString::number(callNo)});
}

void ScriptedVoiceEngine::unquelch(std::int32_t callNo) {
    registra(QStringLiteral("unquelch"), {QString::number(callNo)});
}

void ScriptedVoiceEngine::blindTransferCall(std::int32_t callNo, const QString& target) {
    registra(QStringLiteral("blindTransferCall"), {QString::number(callNo), target});
}

void ScriptedVoiceEngine::sendDtmf(char digit) {
    registra(QStringLiteral("sendDtmf"), {QString(QLatin1Char(digit))});
}

void ScriptedVoiceEngine::setMicLevel(std::int32_t level) {
    registra(QStringLiteral("setMicLevel"), {QString::number(level)});
}

// The result is the preset value and does not follow from the calls recorded or the states
// emitted, so a test that wants another line must set it first.
std::int32_t ScriptedVoiceEngine::firstFreeCall() {
    registra(QStringLiteral("firstFreeCall"));
    return risultatoFirstFreeCall;
}

void ScriptedVoiceEngine::shutdown() {
    registra(QStringLiteral("shutdown"));
}

void ScriptedVoiceEngine::dumpCallNumber(std::int32_t callNo) {
    registra(QStringLiteral("dumpCallNumber"), {QString::number(callNo)});
    // Frees the call that was named, whether or not it was ever reported busy.
    if (automatico)
        QTimer::singleShot(0, this, [this, callNo] { emitCallState(callNo, 0); });
}

void ScriptedVoiceEngine::setCallerId(const QString& name, const QString& number) {
    registra(QStringLiteral("setCallerId"), {name, number});
}

// Each switch becomes one argument, in order; an empty list leaves the bare operation name in the
// log.
void ScriptedVoiceEngine::applyFilters(const QVector<std::int32_t>& switches) {
    QStringList v;
    for (std::int32_t x : switches)
        v.append(QString::number(x));
    registra(QStringLiteral("applyFilters"), v);
}

void ScriptedVoiceEngine::setCodec(std::int32_t position) {
    registra(QStringLiteral("setCodec"), {QString::number(position)});
}

QVector<DispositivoAudioIax> ScriptedVoiceEngine::audioDevices() {
    registra(QStringLiteral("audioDevices"));
    return dispositivi;
}

// The indexes are recorded in the order input, output, ring and are not checked against
// `dispositivi`; the preset result decides whether the caller sees success.
std::int32_t ScriptedVoiceEngine::setAudioDevices(std::int32_t input, std::int32_t output,
                                                  std::int32_t ring) {
    registra(QStringLiteral("setAudioDevices"),
             {QString::number(input), QString::number(output), QString::number(ring)});
    return risultatoSetAudioDevices;
}

void ScriptedVoiceEngine::setLevels(std::int32_t input, std::int32_t output) {
    registra(QStringLiteral("setLevels"), {QString::number(input), QString::number(output)});
}

void ScriptedVoiceEngine::emitCallState(int callNo, int state, const QString& remote,
                                        const QString& remoteName) {
    // The last two arguments of the signal are always empty here.
    emit callState(callNo, state, remote, remoteName, QString(), QString());
}

void ScriptedVoiceEngine::emitRegistration(int registrationId, int reply, int messageCount) {
    emit registrationReply(registrationId, reply, messageCount);
}

void ScriptedVoiceEngine::emitMessageWaiting(const QString& mailbox, int count) {
    emit messageWaiting(mailbox, count);
}

void ScriptedVoiceEngine::emitStatusMessage(const QString& text) {
    emit statusMessage(text);
}

void ScriptedVoiceEngine::emitTextMessage(const QString& text, int type) {
    emit textMessage(text, type);
}

// Joins name and arguments with spaces and leaves out the times: a transfer of call 0 to 201 reads
// "blindTransferCall 0 201". An argument that itself contains spaces cannot be told from several,
// so exact checks should use operazioni().
QStringList ScriptedVoiceEngine::elenco() const {
    QStringList out;
    for (const Operazione& op : operazioni_)
        out.append(op.valori.isEmpty()
                       ? op.nome
                       : op.nome + QLatin1Char(' ') + op.valori.join(QLatin1Char(' ')));
    return out;
}

void ScriptedVoiceEngine::emitTransferResult(int callNo, const QString& target, bool accepted) {
    emit transferResult(callNo, target, accepted);
}
