#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class FinestraTelefono;
class RegistrazioneIax;

// One voice engine's way of doing what the keypad asks of it: the IAX2 control's
// (ControlloIax), the engine DLL's (DllIax), or none at all (NessunMotore, whose every
// operation shows that no engine is active). Each personality reports on the phone window's
// labels in its own words. Lines are 0-based, as the engine numbers its calls.
class PersonalitaMotore {
public:
    virtual ~PersonalitaMotore() = default;
    PersonalitaMotore(const PersonalitaMotore&) = delete;
    PersonalitaMotore& operator=(const PersonalitaMotore&) = delete;

    // Before a dial: true when the engine has no free call slot for it (`inArrivo`: the
    // current line is ringing, so the dial answers it instead). Only the control checks.
    virtual bool senzaLineaLibera(bool inArrivo);
    // Dials `numero` once the engine is registered, with the line-5 trunk prefix `prefisso`
    // where the engine puts one in front; `prepara` runs just before the engine dials.
    virtual void chiama(const QString& numero, const QString& prefisso,
                        const std::function<void()>& prepara) = 0;
    // Answers `linea`; `prepara` runs just before the engine answers.
    virtual void rispondi(std::int32_t linea, const std::function<void()>& prepara) = 0;
    // Refuses the ringing `linea`.
    virtual void rifiuta(std::int32_t linea) = 0;
    // Hangs up the selected call.
    virtual void chiudi() = 0;
    // Selects `linea` on the engine; false when it could not.
    virtual bool selezionaLinea(std::int32_t linea) = 0;
    // Holds / resumes `linea`; false when the engine did not.
    virtual bool metteInAttesa(std::int32_t linea) = 0;
    virtual bool riprende(std::int32_t linea) = 0;
    // Blind transfer of `linea` to `achi`; true when the engine took the request (the PBX's
    // answer arrives later as the engine's transferResult).
    virtual bool trasferisce(std::int32_t linea, const QString& achi) = 0;
    // One keypad key (one character) as a DTMF tone on the connected call.
    virtual void inviaDtmf(const QString& Cosa) = 0;
    // Microphone level; 0 mutes. Only the control has one.
    virtual void livelloMicrofono(std::int32_t livello);
    // The PBX's recording feature code, two tones a pause apart; each returns true when the
    // engine sent its tone. Only the control sends it.
    virtual bool primoTonoRegistrazione();
    virtual bool secondoTonoRegistrazione();
    // Before picking up a parked call for `numero`: true when an engine can place it, which
    // both engines can.
    virtual bool puoRiprendereParcheggio(const QString& numero);

protected:
    // `registrazione` and `finestra` may be null: registration then fails and nothing shows.
    PersonalitaMotore(RegistrazioneIax* registrazione, FinestraTelefono* finestra);

    // Makes sure the engine is registered; true when it is.
    bool registra();
    // Runs `poi` once the registration is settled (true: registered); see RegistrazioneIax.
    void dopoRegistrazione(const std::function<void(bool)>& poi);
    FinestraTelefono* finestra() const { return finestra_; }
    // The DLL engine's registration was accepted.
    bool dllRegistrato() const;
    // Shows `testo` on the phone window's label `label`.
    void avviso(const QString& testo, std::int32_t label = 0);
    // The hang-up key disabled.
    void spegniHangup();

private:
    RegistrazioneIax* registrazione_;
    FinestraTelefono* finestra_;
};
