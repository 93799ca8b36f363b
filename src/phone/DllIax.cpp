#include "phone/DllIax.h"

#include "phone/FinestraTelefono.h"
#include "phone/MotoreIax.h"

DllIax::DllIax(MotoreIax& motore, RegistrazioneIax* registrazione, FinestraTelefono* finestra)
    : PersonalitaMotore(registrazione, finestra), motore_(motore) {}

bool DllIax::registrata(const QString& senza) {
    if (dllRegistrato())
        return true;
    avviso(senza);
    return false;
}

void DllIax::chiama(const QString& numero, const QString& /*prefisso*/,
                    const std::function<void()>& prepara) {
    // The account and host were given to the engine once; only the number travels. The dial
    // waits for a registration asked for again; the wait holds the engine and the window.
    MotoreIax* motore = &motore_;
    FinestraTelefono* f = finestra();
    dopoRegistrazione([motore, f, numero, prepara](bool registrato) {
        if (!registrato) {
            if (f)
                f->MessPhone(QStringLiteral("DIAL - DLL non attivata"), 0);
            return;
        }
        prepara();
        motore->call(numero);
    });
}

void DllIax::rispondi(std::int32_t linea, const std::function<void()>& prepara) {
    prepara();
    motore_.answerCall(linea);
}

void DllIax::rifiuta(std::int32_t /*linea*/) {
    // The DLL refuses the ringing call as the selected one.
    motore_.dumpCall();
}

void DllIax::chiudi() {
    motore_.dumpCall();
}

bool DllIax::selezionaLinea(std::int32_t linea) {
    if (!registrata(QStringLiteral("SelectLine - DLL non attivata")))
        return false;
    motore_.selectCall(linea);
    return true;
}

bool DllIax::metteInAttesa(std::int32_t linea) {
    if (!registrata(QStringLiteral("HOLD - DLL non attivata")))
        return false;
    motore_.quelch(linea);
    return true;
}

bool DllIax::riprende(std::int32_t linea) {
    if (!registrata(QStringLiteral("RIPRESA HOLD - DLL non attivata")))
        return false;
    motore_.unquelch(linea);
    return true;
}

bool DllIax::trasferisce(std::int32_t linea, const QString& achi) {
    if (!registrata(QStringLiteral("Trasferisci a ") + achi + QStringLiteral(" - DLL Non Attiva")))
        return false;
    motore_.blindTransferCall(linea, achi);
    return true;
}

void DllIax::inviaDtmf(const QString& Cosa) {
    if (registrata(QStringLiteral("SENDDTMF - DLL non attiva. Invierei ") + Cosa))
        motore_.sendDtmf(Cosa.at(0).toLatin1());
}
