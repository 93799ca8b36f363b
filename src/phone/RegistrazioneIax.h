#pragma once

// The voice engine's registration as the keypad checks it before a call and before the DLL
// engine's line operations.
class RegistrazioneIax {
public:
    virtual ~RegistrazioneIax() = default;
    // Makes sure the selected engine is registered; true when it is.
    virtual bool RegisterIAX() = 0;
    // The DLL engine's registration was accepted.
    virtual bool DllRegistrato() const = 0;
};
