#pragma once

#include "phone/CompagniTelefono.h"

#include <functional>

// The windows that the phone's keys and timers reach, as the program wires them; a hook left
// empty does nothing.
class CompagniApp : public CompagniTelefono {
public:
    std::function<void()> mostraAgenda;
    std::function<void()> agganciaAgenda;
    std::function<void()> nascondiCompagni;
    std::function<void()> mostraLogin;
    std::function<bool()> telefonoDaTavoloOccupato;

    void MostraAgenda() override { esegui(mostraAgenda); }
    void AgganciaAgenda() override { esegui(agganciaAgenda); }
    void NascondiCompagni() override { esegui(nascondiCompagni); }
    void MostraLogin() override { esegui(mostraLogin); }
    bool TelefonoDaTavoloOccupato() override {
        return telefonoDaTavoloOccupato && telefonoDaTavoloOccupato();
    }

private:
    static void esegui(const std::function<void()>& f) {
        if (f)
            f();
    }
};
