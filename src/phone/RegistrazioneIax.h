#pragma once

#include <functional>

// The voice engine's registration as the keypad checks it before a call and before the DLL
// engine's line operations.
class RegistrazioneIax {
public:
    virtual ~RegistrazioneIax() = default;
    // Makes sure the selected engine is registered; true when it is.
    virtual bool RegisterIAX() = 0;
    // The DLL engine's registration was accepted.
    virtual bool DllRegistrato() const = 0;
    // Runs `poi` once the registration is settled: at once with true when the engine is
    // registered; otherwise after asking the server again, with true when it accepts and false
    // when it refuses or does not answer in time. Never waits in place.
    virtual void dopoRegistrazione(const std::function<void(bool)>& poi) { poi(RegisterIAX()); }
};
