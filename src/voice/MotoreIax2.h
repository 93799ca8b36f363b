#pragma once

#include "phone/MotoreIax.h"
#include "voice/NucleoIax2.h"

#include <QThread>

#include <array>
#include <memory>
#include <optional>
#include <utility>

class PresaAudio;

// The program's own IAX2 voice engine: the protocol engine (NucleoIax2) and its audio run in a
// thread of their own; the operations are handed to it without waiting, and its events come
// back as this object's signals, queued to the caller's thread in order. shutdown() stops it
// as the program's engine switches do: a later initialize() starts it afresh (a new port, a
// new registration) with the account and settings it was given.
class MotoreIax2 : public MotoreIax {
    Q_OBJECT
public:
    // `presa`: an audio tap in place of the sound devices (tests, benchmarks); null for the
    // devices.
    explicit MotoreIax2(ParametriIax2 parametri = {}, std::shared_ptr<PresaAudio> presa = nullptr,
                        QObject* parent = nullptr);
    ~MotoreIax2() override;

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

    void unregisterAccount() override;
    void setCallerId(const QString& name, const QString& number) override;
    void setFormats(std::int32_t preferred, std::int32_t allowed) override;
    void listAudioDevices() override;
    void setAudioDevicesByName(const QString& input, const QString& output,
                               const QString& ring) override;
    void setSpeakerLevel(std::int32_t level) override;
    // The filter switches in the iaxclient order (automatic gain, noise reduction, echo
    // cancellation, comfort noise, automatic mic level): this engine has noise reduction, gain
    // (either gain switch) and echo cancellation.
    void applyFilters(const QVector<std::int32_t>& switches) override;
    // The profile form's codec list: GSM, Speex, iLBC (not offered), mu-law, A-law, G.729.
    void setCodec(std::int32_t position) override;
    // The devices of this machine (ids in the order listed) and the choice by id.
    QVector<DispositivoAudioIax> audioDevices() override;
    std::int32_t setAudioDevices(std::int32_t input, std::int32_t output,
                                 std::int32_t ring) override;
    void setLevels(std::int32_t input, std::int32_t output) override;

    // The UDP port the engine listens on (0 before initialize).
    quint16 localPort() const;
    NucleoIax2::Contatori counters() const;

signals:
    // One protocol line for the debug trace (never a secret).
    void trace(const QString& line);

private:
    template <typename F> void nelMotore(F&& f);
    // A fresh protocol engine in a running thread, not yet bound to a port, with the settings
    // given so far; and the engine stopped with its thread.
    void creaNucleo();
    void fermaNucleo();

    ParametriIax2 parametri_;
    std::shared_ptr<PresaAudio> presa_;
    // Settings kept across a restart of the engine.
    std::optional<AccountIax> account_;
    std::optional<std::pair<QString, QString>> callerId_;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> formati_;
    std::optional<std::array<bool, 3>> filtri_;
    std::optional<std::array<QString, 3>> dispositiviScelti_;

    // The devices as audioDevices() last listed them.
    QVector<DispositivoAudioIax> dispositivi_;

    std::shared_ptr<SlotChiamate> slot_;
    QThread thread_;
    NucleoIax2* nucleo_ = nullptr;
    bool avviato_ = false;
};
