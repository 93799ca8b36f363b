#include "phone/ControlloIax.h"

#include "phone/FinestraTelefono.h"
#include "phone/MotoreIax.h"

ControlloIax::ControlloIax(MotoreIax& motore, RegistrazioneIax* registrazione,
                           FinestraTelefono* finestra)
    : PersonalitaMotore(registrazione, finestra), motore_(motore) {}

bool ControlloIax::senzaLineaLibera(bool inArrivo) {
    // The control reports "none free" as a 16-bit -1.
    return !inArrivo && registra() && static_cast<std::int16_t>(motore_.firstFreeCall()) < 0;
}

void ControlloIax::chiama(const QString& numero, const QString& prefisso,
                          const std::function<void()>& prepara) {
    // A lost registration is asked for again and the dial waits for the reply. The personality
    // may be replaced meanwhile: the wait holds the engine and the window, not this object.
    MotoreIax* motore = &motore_;
    FinestraTelefono* f = finestra();
    const QString daComporre = prefisso + numero;
    dopoRegistrazione([motore, f, daComporre, prepara](bool registrato) {
        if (!registrato) {
            if (f)
                f->AvvisaPronto();
            return;
        }
        prepara();
        motore->call(daComporre);
    });
}

void ControlloIax::rispondi(std::int32_t linea, const std::function<void()>& prepara) {
    prepara();
    motore_.answerCall(linea);
}

void ControlloIax::rifiuta(std::int32_t linea) {
    motore_.rejectCall(linea);
}

void ControlloIax::chiudi() {
    motore_.dumpCall();
    spegniHangup();
}

bool ControlloIax::selezionaLinea(std::int32_t /*linea*/) {
    // The control follows the selected line by itself.
    return true;
}

bool ControlloIax::metteInAttesa(std::int32_t linea) {
    motore_.quelch(linea);
    return true;
}

bool ControlloIax::riprende(std::int32_t linea) {
    motore_.unquelch(linea);
    return true;
}

bool ControlloIax::trasferisce(std::int32_t linea, const QString& achi) {
    // Handed to the PBX; its answer comes later as the engine's transferResult.
    motore_.blindTransferCall(linea, achi);
    return true;
}

void ControlloIax::inviaDtmf(const QString& Cosa) {
    motore_.sendDtmf(Cosa.at(0).toLatin1());
}

void ControlloIax::livelloMicrofono(std::int32_t livello) {
    motore_.setMicLevel(livello);
}

bool ControlloIax::primoTonoRegistrazione() {
    motore_.sendDtmf('*');
    return true;
}

bool ControlloIax::secondoTonoRegistrazione() {
    motore_.sendDtmf('1');
    return true;
}
