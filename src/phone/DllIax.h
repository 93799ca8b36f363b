#pragma once

#include "phone/PersonalitaMotore.h"

class MotoreIax;

// The engine DLL's way (AppState::UsaDLL without UsaActiveX): it registers before every dial
// and dials the bare number, selects lines on the engine, and works a line only while its
// registration stands. It has neither the recording feature code nor a microphone level.
class DllIax : public PersonalitaMotore {
public:
    DllIax(MotoreIax& motore, RegistrazioneIax* registrazione, FinestraTelefono* finestra);

    void chiama(const QString& numero, const QString& prefisso,
                const std::function<void()>& prepara) override;
    void rispondi(std::int32_t linea, const std::function<void()>& prepara) override;
    void rifiuta(std::int32_t linea) override;
    void chiudi() override;
    bool selezionaLinea(std::int32_t linea) override;
    bool metteInAttesa(std::int32_t linea) override;
    bool riprende(std::int32_t linea) override;
    bool trasferisce(std::int32_t linea, const QString& achi) override;
    void inviaDtmf(const QString& Cosa) override;

private:
    // True while the registration stands; otherwise shows `senza` and returns false.
    bool registrata(const QString& senza);

    MotoreIax& motore_;
};
