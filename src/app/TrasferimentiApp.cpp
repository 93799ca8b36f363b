/*
 * Routes each transfer by the UsaTelefonoInterno flag, read afresh on every call, to the call
 * services or the manager.
 */
#include "app/TrasferimentiApp.h"

#include "ami/TrasferimentoAmi.h"
#include "app/ServiziApp.h"
#include "phone/LineeSoftphone.h"
#include "phone/StatoTelefono.h"

bool TrasferimentiApp::chiamataInCorso() const {
    if (!s_.UsaTelefonoInterno)
        return manager_.connesso();
    return s_.LineaCorrente >= 1 && s_.LineaCorrente <= 6 &&
           linee_.SonoConnesso(s_.LineaCorrente - 1);
}

bool TrasferimentiApp::trasferisci(const QString& achi) {
    if (!s_.UsaTelefonoInterno)
        return manager_.Trasferisci(achi);
    if (!chiamataInCorso()) {
        telefono_.MessPhone(QStringLiteral("Nessuna telefonata da trasferire"), 0);
        return false;
    }
    return servizi_.Trasferisci(achi, s_.LineaCorrente, {});
}

void TrasferimentiApp::tesseraPresa(const QString& id, const QString& operatore) {
    telefono_.MessPhone(QStringLiteral("Rilascia per Call/XFER"), 0);
    telefono_.setDispNum(id);
    telefono_.MessPhone(operatore, -1);
}
