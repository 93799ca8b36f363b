#include "voice/MotoreIax2.h"

#include "voice/PresaAudio.h"

MotoreIax2::MotoreIax2(ParametriIax2 parametri, std::shared_ptr<PresaAudio> presa, QObject* parent)
    : MotoreIax(parent), slot_(std::make_shared<SlotChiamate>()) {
    for (auto& s : *slot_)
        s.store(0);
    nucleo_ = new NucleoIax2(parametri, slot_, std::move(presa));
    nucleo_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, nucleo_, &QObject::deleteLater);
    connect(nucleo_, &NucleoIax2::callState, this, &MotoreIax::callState);
    connect(nucleo_, &NucleoIax2::registrationReply, this, &MotoreIax::registrationReply);
    connect(nucleo_, &NucleoIax2::messageWaiting, this, &MotoreIax::messageWaiting);
    connect(nucleo_, &NucleoIax2::statusMessage, this, &MotoreIax::statusMessage);
    connect(nucleo_, &NucleoIax2::textMessage, this, &MotoreIax::textMessage);
    connect(nucleo_, &NucleoIax2::levels, this, &MotoreIax::levels);
    connect(nucleo_, &NucleoIax2::audioDevice, this, &MotoreIax::audioDevice);
    connect(nucleo_, &NucleoIax2::traccia, this, &MotoreIax2::trace);
    thread_.setObjectName(QStringLiteral("iax2"));
    thread_.start(QThread::TimeCriticalPriority);
}

MotoreIax2::~MotoreIax2() {
    shutdown();
}

template <typename F> void MotoreIax2::nelMotore(F&& f) {
    if (nucleo_ && thread_.isRunning())
        QMetaObject::invokeMethod(nucleo_, std::forward<F>(f), Qt::QueuedConnection);
}

void MotoreIax2::setAccount(const AccountIax& account) {
    nelMotore([n = nucleo_, account] { n->setAccount(account); });
}

std::int32_t MotoreIax2::initialize() {
    if (!nucleo_ || !thread_.isRunning())
        return 1;
    // Once, at start-up: the socket is bound in the engine's thread and the result awaited.
    std::int32_t r = 1;
    QMetaObject::invokeMethod(
        nucleo_, [n = nucleo_, &r] { r = n->avvia(); }, Qt::BlockingQueuedConnection);
    avviato_ = r == 0;
    return r;
}

void MotoreIax2::registerAccount() {
    nelMotore([n = nucleo_] { n->registra(); });
}

void MotoreIax2::unregisterAccount() {
    nelMotore([n = nucleo_] { n->deregistra(); });
}

void MotoreIax2::call(const QString& number) {
    // The slot is taken here, so that a call arriving meanwhile in the engine's thread cannot
    // take it too.
    std::int32_t slot = -1;
    for (std::size_t i = 0; i < slot_->size() && slot < 0; ++i) {
        int libero = 0;
        if ((*slot_)[i].compare_exchange_strong(libero, 1))
            slot = static_cast<std::int32_t>(i);
    }
    if (slot < 0) {
        emit statusMessage(QStringLiteral("Nessuna linea libera"));
        return;
    }
    nelMotore([n = nucleo_, slot, number] { n->chiama(slot, number); });
}

void MotoreIax2::answerCall(std::int32_t callNo) {
    nelMotore([n = nucleo_, callNo] { n->rispondi(callNo); });
}

void MotoreIax2::rejectCall(std::int32_t callNo) {
    nelMotore([n = nucleo_, callNo] { n->rifiuta(callNo); });
}

void MotoreIax2::selectCall(std::int32_t callNo) {
    nelMotore([n = nucleo_, callNo] { n->seleziona(callNo); });
}

void MotoreIax2::dumpCall() {
    nelMotore([n = nucleo_] { n->chiudiSelezionata(); });
}

void MotoreIax2::quelch(std::int32_t callNo) {
    nelMotore([n = nucleo_, callNo] { n->trattieni(callNo); });
}

void MotoreIax2::unquelch(std::int32_t callNo) {
    nelMotore([n = nucleo_, callNo] { n->riprendi(callNo); });
}

void MotoreIax2::blindTransferCall(std::int32_t callNo, const QString& target) {
    nelMotore([n = nucleo_, callNo, target] { n->trasferisci(callNo, target); });
}

void MotoreIax2::sendDtmf(char digit) {
    nelMotore([n = nucleo_, digit] { n->inviaDtmf(digit); });
}

void MotoreIax2::setMicLevel(std::int32_t level) {
    nelMotore([n = nucleo_, level] { n->livelloMicrofono(level); });
}

void MotoreIax2::setSpeakerLevel(std::int32_t level) {
    nelMotore([n = nucleo_, level] { n->livelloAltoparlante(level); });
}

std::int32_t MotoreIax2::firstFreeCall() {
    for (std::size_t i = 0; i < slot_->size(); ++i)
        if ((*slot_)[i].load() == 0)
            return static_cast<std::int32_t>(i);
    return -1;
}

void MotoreIax2::setCallerId(const QString& name, const QString& number) {
    nelMotore([n = nucleo_, name, number] { n->setCallerId(name, number); });
}

void MotoreIax2::setFormats(std::int32_t preferred, std::int32_t allowed) {
    nelMotore([n = nucleo_, preferred, allowed] {
        n->setFormats(static_cast<std::uint32_t>(preferred), static_cast<std::uint32_t>(allowed));
    });
}

void MotoreIax2::listAudioDevices() {
    nelMotore([n = nucleo_] { n->elencaDispositivi(); });
}

void MotoreIax2::setAudioDevices(const QString& input, const QString& output, const QString& ring) {
    nelMotore([n = nucleo_, input, output, ring] { n->scegliDispositivi(input, output, ring); });
}

void MotoreIax2::applyFilters(std::int32_t noiseReduction, std::int32_t automaticGain,
                              std::int32_t echoCancellation, std::int32_t comfortNoise,
                              std::int32_t voiceActivity) {
    Q_UNUSED(comfortNoise);
    Q_UNUSED(voiceActivity);
    nelMotore([n = nucleo_, noiseReduction, automaticGain, echoCancellation] {
        n->filtri(noiseReduction != 0, automaticGain != 0, echoCancellation != 0);
    });
}

quint16 MotoreIax2::localPort() const {
    if (!nucleo_ || !thread_.isRunning())
        return 0;
    quint16 p = 0;
    QMetaObject::invokeMethod(
        nucleo_, [n = nucleo_, &p] { p = n->portaLocale(); }, Qt::BlockingQueuedConnection);
    return p;
}

NucleoIax2::Contatori MotoreIax2::counters() const {
    NucleoIax2::Contatori c;
    if (!nucleo_ || !thread_.isRunning())
        return c;
    QMetaObject::invokeMethod(
        nucleo_, [n = nucleo_, &c] { c = n->contatori(); }, Qt::BlockingQueuedConnection);
    return c;
}

void MotoreIax2::shutdown() {
    if (!thread_.isRunning())
        return;
    // Hang-ups leave before the thread ends; the engine is deleted in its own thread.
    QMetaObject::invokeMethod(
        nucleo_, [n = nucleo_] { n->ferma(); }, Qt::QueuedConnection);
    thread_.quit();
    thread_.wait(3000);
    nucleo_ = nullptr;
}
