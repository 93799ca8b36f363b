#include "phone/PersonalitaMotore.h"

#include "phone/FinestraTelefono.h"
#include "phone/RegistrazioneIax.h"

PersonalitaMotore::PersonalitaMotore(RegistrazioneIax* registrazione, FinestraTelefono* finestra)
    : registrazione_(registrazione), finestra_(finestra) {}

bool PersonalitaMotore::senzaLineaLibera(bool /*inArrivo*/) {
    return false;
}

void PersonalitaMotore::livelloMicrofono(std::int32_t /*livello*/) {}

bool PersonalitaMotore::primoTonoRegistrazione() {
    return false;
}

bool PersonalitaMotore::secondoTonoRegistrazione() {
    return false;
}

bool PersonalitaMotore::puoRiprendereParcheggio(const QString& /*numero*/) {
    return true;
}

bool PersonalitaMotore::registra() {
    return registrazione_ && registrazione_->RegisterIAX();
}

void PersonalitaMotore::dopoRegistrazione(const std::function<void(bool)>& poi) {
    if (registrazione_)
        registrazione_->dopoRegistrazione(poi);
    else
        poi(false);
}

bool PersonalitaMotore::dllRegistrato() const {
    return registrazione_ && registrazione_->DllRegistrato();
}

void PersonalitaMotore::avviso(const QString& testo, std::int32_t label) {
    if (finestra_)
        finestra_->MessPhone(testo, label);
}

void PersonalitaMotore::spegniHangup() {
    if (finestra_)
        finestra_->DisabilitaIconaHangup();
}
