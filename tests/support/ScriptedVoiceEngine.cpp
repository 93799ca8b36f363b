#include "support/ScriptedVoiceEngine.h"

ScriptedVoiceEngine::ScriptedVoiceEngine(std::shared_ptr<const Clock> clock, QObject* parent)
    : MotoreIax(parent), clock_(std::move(clock)) {}

void ScriptedVoiceEngine::registra(const QString& nome, const QStringList& valori) {
    operazioni_.append({clock_->monotonicMs(), nome, valori});
}

void ScriptedVoiceEngine::setAccount(const AccountIax& account) {
    account_ = account;
    registra(QStringLiteral("setAccount"), {account.userid + QLatin1Char('@') + account.hostname});
}

std::int32_t ScriptedVoiceEngine::initialize() {
    registra(QStringLiteral("initialize"));
    return risultatoInitialize;
}

void ScriptedVoiceEngine::registerAccount() {
    registra(QStringLiteral("registerAccount"));
}

void ScriptedVoiceEngine::call(const QString& number) {
    registra(QStringLiteral("call"), {number});
}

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

std::int32_t ScriptedVoiceEngine::firstFreeCall() {
    registra(QStringLiteral("firstFreeCall"));
    return risultatoFirstFreeCall;
}

void ScriptedVoiceEngine::shutdown() {
    registra(QStringLiteral("shutdown"));
}

void ScriptedVoiceEngine::emitCallState(int callNo, int state, const QString& remote,
                                        const QString& remoteName) {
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

QStringList ScriptedVoiceEngine::elenco() const {
    QStringList out;
    for (const Operazione& op : operazioni_)
        out.append(op.valori.isEmpty()
                       ? op.nome
                       : op.nome + QLatin1Char(' ') + op.valori.join(QLatin1Char(' ')));
    return out;
}
