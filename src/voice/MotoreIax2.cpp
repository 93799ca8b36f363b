/*
 * Offers the softphone's engine interface and passes the work to a NucleoIax2 object living in its
 * own thread. Commands are queued to that thread and return at once, while the few calls that need
 * an answer block until it is given. The core's signals come back through this object, with texts
 * filtered on the way. The two sides share the array of call slots, where 0 means free. Settings
 * are remembered here, so that shutdown can replace the core and give them to the new one;
 * initialize must then be called again.
 */
#include "voice/MotoreIax2.h"

#include "shell/TestoRete.h"
#include "voice/PresaAudio.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QRandomGenerator>

#include <iterator>

MotoreIax2::MotoreIax2(ParametriIax2 parametri, std::shared_ptr<PresaAudio> presa, QObject* parent)
    : MotoreIax(parent), parametri_(parametri), presa_(std::move(presa)),
      slot_(std::make_shared<SlotChiamate>()) {
    thread_.setObjectName(QStringLiteral("iax2"));
    creaNucleo();
}

// The thread has to end before its QThread member is destroyed, since Qt aborts the program when a
// running QThread is destroyed.
MotoreIax2::~MotoreIax2() {
    fermaNucleo();
}

void MotoreIax2::creaNucleo() {
    // The same array serves each new core, so the marks left by the previous core's calls are
    // cleared first.
    for (auto& s : *slot_)
        s.store(0);
    nucleo_ = new NucleoIax2(parametri_, slot_, presa_);
    // From here the core's slots and queued functions run in the engine's thread; its signals
    // reach this object as queued events in this object's own thread.
    nucleo_->moveToThread(&thread_);
    // This connection is what deletes the core; fermaNucleo only forgets the pointer.
    connect(&thread_, &QThread::finished, nucleo_, &QObject::deleteLater);
    // The server's texts (a caller's number and name, causes, text frames) reach the program
    // clean: the number as a number, every other text without control characters.
    connect(nucleo_, &NucleoIax2::callState, this,
            [this](int callNo, int state, const QString& remote, const QString& remoteName,
                   const QString& local, const QString& localContext) {
                emit callState(callNo, state, TestoRete::numero(remote),
                               TestoRete::testo(remoteName), TestoRete::testo(local),
                               TestoRete::testo(localContext));
            });
    connect(nucleo_, &NucleoIax2::registrationReply, this, &MotoreIax::registrationReply);
    connect(nucleo_, &NucleoIax2::messageWaiting, this, &MotoreIax::messageWaiting);
    connect(nucleo_, &NucleoIax2::statusMessage, this,
            [this](const QString& text) { emit statusMessage(TestoRete::testo(text)); });
    connect(nucleo_, &NucleoIax2::textMessage, this, [this](const QString& text, int type) {
        emit textMessage(TestoRete::testo(text), type);
    });
    connect(nucleo_, &NucleoIax2::transferResult, this, &MotoreIax::transferResult);
    connect(nucleo_, &NucleoIax2::levels, this, &MotoreIax::levels);
    connect(nucleo_, &NucleoIax2::audioDevice, this, &MotoreIax::audioDevice);
    connect(nucleo_, &NucleoIax2::traccia, this,
            [this](const QString& line) { emit trace(TestoRete::testo(line)); });
    // The thread must be started before the settings are given again, because nelMotore drops what
    // it gets while the thread is not running. Functions posted before the event loop is up wait
    // in the queue.
    thread_.start(QThread::TimeCriticalPriority);
    // What was given to the engine before it stopped holds for the new one; the levels start
    // afresh, as the set-up gives them.
    if (account_)
        setAccount(*account_);
    if (callerId_)
        setCallerId(callerId_->first, callerId_->second);
    // Posted directly, as the kept pair is already unsigned; setFormats takes signed values and
    // would only convert and store them again.
    if (formati_)
        nelMotore([n = nucleo_, f = *formati_] { n->setFormats(f.first, f.second); });
    if (filtri_)
        nelMotore([n = nucleo_, f = *filtri_] { n->filtri(f[0], f[1], f[2]); });
    if (dispositiviScelti_)
        setAudioDevicesByName((*dispositiviScelti_)[0], (*dispositiviScelti_)[1],
                              (*dispositiviScelti_)[2]);
}

// Queues a function for the core's thread; functions posted from one thread run there in the order
// of posting. The callers capture the core pointer and their arguments by value, since the call
// has returned by the time the function runs. Without a running thread the request is dropped
// silently.
template <typename F> void MotoreIax2::nelMotore(F&& f) {
    if (nucleo_ && thread_.isRunning())
        QMetaObject::invokeMethod(nucleo_, std::forward<F>(f), Qt::QueuedConnection);
}

void MotoreIax2::setAccount(const AccountIax& account) {
    account_ = account;
    nelMotore([n = nucleo_, account] { n->setAccount(account); });
}

// Returns 0 on success, 1 when there is no running engine, otherwise the core's own result.
// Settings given earlier from the same thread are already queued ahead, so they are applied before
// the start.
std::int32_t MotoreIax2::initialize() {
    if (!nucleo_ || !thread_.isRunning())
        return 1;
    // Once, at start-up: the socket is bound in the engine's thread and the result awaited.
    std::int32_t r = 1;
    // The lambda may write to the local r because the caller waits for it. Calling this from the
    // engine's own thread would deadlock.
    QMetaObject::invokeMethod(
        nucleo_, [n = nucleo_, &r] { r = n->avvia(); }, Qt::BlockingQueuedConnection);
    // Only a successful start is recorded, and shutdown acts only on an engine recorded as
    // started.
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
        // Reset at each turn, because a failed exchange overwrites libero with the value it found
        // in the slot.
        int libero = 0;
        if ((*slot_)[i].compare_exchange_strong(libero, 1))
            slot = static_cast<std::int32_t>(i);
    }
    if (slot < 0) {
        emit statusMessage(QStringLiteral("Nessuna linea libera"));
        return;
    }
    // The slot's index travels with the number, so the core places the call on the line reserved
    // here.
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

// Takes no call number: which call is ended depends on the selection kept in the engine's thread
// when the request runs.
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

// Only looks and reserves nothing: the slot may be taken before the caller uses the answer.
// Returns -1 when no slot is free.
std::int32_t MotoreIax2::firstFreeCall() {
    for (std::size_t i = 0; i < slot_->size(); ++i)
        if ((*slot_)[i].load() == 0)
            return static_cast<std::int32_t>(i);
    return -1;
}

// Kept as name, then number; creaNucleo passes first and second back in the same order.
void MotoreIax2::setCallerId(const QString& name, const QString& number) {
    callerId_ = std::make_pair(name, number);
    nelMotore([n = nucleo_, name, number] { n->setCallerId(name, number); });
}

void MotoreIax2::setFormats(std::int32_t preferred, std::int32_t allowed) {
    formati_ =
        std::make_pair(static_cast<std::uint32_t>(preferred), static_cast<std::uint32_t>(allowed));
    nelMotore([n = nucleo_, preferred, allowed] {
        n->setFormats(static_cast<std::uint32_t>(preferred), static_cast<std::uint32_t>(allowed));
    });
}

void MotoreIax2::listAudioDevices() {
    nelMotore([n = nucleo_] { n->elencaDispositivi(); });
}

void MotoreIax2::setAudioDevicesByName(const QString& input, const QString& output,
                                       const QString& ring) {
    dispositiviScelti_ = std::array<QString, 3>{input, output, ring};
    nelMotore([n = nucleo_, input, output, ring] { n->scegliDispositivi(input, output, ring); });
}

// Switch 0 or 4 turns on gain, 1 noise and 2 echo; a switch beyond the end of the list counts as
// off. For example, {0, 1, 0, 0, 1} gives noise and gain without echo.
void MotoreIax2::applyFilters(const QVector<std::int32_t>& switches) {
    auto acceso = [&switches](qsizetype i) { return i < switches.size() && switches[i] != 0; };
    const bool guadagno = acceso(0) || acceso(4);
    const bool rumore = acceso(1);
    const bool eco = acceso(2);
    // The order noise, gain, echo must match the f[0], f[1], f[2] that creaNucleo passes to
    // filtri.
    filtri_ = std::array<bool, 3>{rumore, guadagno, eco};
    nelMotore([n = nucleo_, rumore, guadagno, eco] { n->filtri(rumore, guadagno, eco); });
}

void MotoreIax2::setCodec(std::int32_t position) {
    static constexpr quint32 kCodec[] = {Iax2::FormatoGsm,  Iax2::FormatoSpeex, Iax2::FormatoIlbc,
                                         Iax2::FormatoUlaw, Iax2::FormatoAlaw,  Iax2::FormatoG729};
    // A position outside the table is ignored and the formats set before stay in force.
    if (position < 0 || position >= static_cast<std::int32_t>(std::size(kCodec)))
        return;
    // All six codecs stay allowed and the position only picks the preferred one: 3 prefers mu-law
    // but the other five can still be agreed.
    quint32 ammessi = 0;
    for (quint32 f : kCodec)
        ammessi |= f;
    setFormats(static_cast<std::int32_t>(kCodec[position]), static_cast<std::int32_t>(ammessi));
}

QVector<DispositivoAudioIax> MotoreIax2::audioDevices() {
    // One entry per device name: inputs can record; outputs can play the call and the ring.
    QVector<DispositivoAudioIax> elenco;
    // A name seen again gets its capability bits merged into the first entry: a headset listed as
    // input and output ends with 1 | 2 | 4 = 7. The id is the entry's index in the list.
    auto aggiungi = [&elenco](const QString& nome, std::int32_t capacita) {
        for (DispositivoAudioIax& d : elenco)
            if (d.nome == nome) {
                d.capacita |= capacita;
                return;
            }
        elenco.append({static_cast<std::int32_t>(elenco.size()), nome, capacita});
    };
    for (const QAudioDevice& d : QMediaDevices::audioInputs())
        aggiungi(d.description(), 1);
    for (const QAudioDevice& d : QMediaDevices::audioOutputs())
        aggiungi(d.description(), 2 | 4);
    // Kept so that setAudioDevices can turn ids back into names; ids from an older list may point
    // to other devices after this.
    dispositivi_ = elenco;
    return elenco;
}

std::int32_t MotoreIax2::setAudioDevices(std::int32_t input, std::int32_t output,
                                         std::int32_t ring) {
    auto nome = [this](std::int32_t id) {
        return id >= 0 && id < dispositivi_.size() ? dispositivi_[id].nome : QString();
    };
    // All three ids must be in the last list, otherwise nothing changes. Before the first
    // audioDevices call the list is empty, so the result is -1.
    if (nome(input).isEmpty() || nome(output).isEmpty() || nome(ring).isEmpty())
        return -1;
    setAudioDevicesByName(nome(input), nome(output), nome(ring));
    return 0;
}

// Levels are passed on without being kept, so they must be set again after shutdown.
void MotoreIax2::setLevels(std::int32_t input, std::int32_t output) {
    setMicLevel(input);
    setSpeakerLevel(output);
}

// Waits for the engine's thread, so it must not be called from there; without a running engine it
// gives 0.
quint16 MotoreIax2::localPort() const {
    if (!nucleo_ || !thread_.isRunning())
        return 0;
    quint16 p = 0;
    QMetaObject::invokeMethod(
        nucleo_, [n = nucleo_, &p] { p = n->portaLocale(); }, Qt::BlockingQueuedConnection);
    return p;
}

// Copies the counters inside the engine's thread, so the core is not changing them during the
// copy. Without a running engine the result is a default-constructed set.
NucleoIax2::Contatori MotoreIax2::counters() const {
    NucleoIax2::Contatori c;
    if (!nucleo_ || !thread_.isRunning())
        return c;
    QMetaObject::invokeMethod(
        nucleo_, [n = nucleo_, &c] { c = n->contatori(); }, Qt::BlockingQueuedConnection);
    return c;
}

void MotoreIax2::shutdown() {
    // An engine that has not been started, or whose start failed, is left as it is with its
    // settings.
    if (!avviato_ && nucleo_)
        return;
    fermaNucleo();
    creaNucleo();
    // The upper bound is excluded, so the number lies between 2 and 32766. It is queued before
    // shutdown returns, and so ahead of a later initialize from the same thread.
    const auto primo = static_cast<quint16>(QRandomGenerator::global()->bounded(2, 0x7fff));
    nelMotore([n = nucleo_, primo] { n->setPrimoNumero(primo); });
}

void MotoreIax2::fermaNucleo() {
    avviato_ = false;
    if (!thread_.isRunning())
        return;
    // Hang-ups leave before the thread ends; the engine is deleted in its own thread.
    QMetaObject::invokeMethod(
        nucleo_, [n = nucleo_] { n->ferma(); }, Qt::QueuedConnection);
    thread_.quit();
    // The wait is limited to 3 seconds, so a stuck engine cannot block the caller for good.
    thread_.wait(3000);
    // From here nelMotore and the blocking calls see that there is no core, until creaNucleo makes
    // one.
    nucleo_ = nullptr;
}
