#pragma once

#include "phone/PersonalitaMotore.h"

class MotoreIax;

// The IAX2 control's way (AppState::UsaActiveX): it registers before every dial and checks for
// a free call slot, puts the line-5 trunk prefix in front of outside numbers, works its lines
// without checking the registration, sends the recording feature code and sets the microphone
// level.
class ControlloIax : public PersonalitaMotore {
public:
    ControlloIax(MotoreIax& motore, RegistrazioneIax* registrazione, FinestraTelefono* finestra);

    bool senzaLineaLibera(bool inArrivo) override;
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
    void livelloMicrofono(std::int32_t livello) override;
    bool primoTonoRegistrazione() override;
    bool secondoTonoRegistrazione() override;

private:
    MotoreIax& motore_;
};
