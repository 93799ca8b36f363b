#include "phone/NessunMotore.h"

NessunMotore::NessunMotore(FinestraTelefono* finestra) : PersonalitaMotore(nullptr, finestra) {}

void NessunMotore::chiama(const QString& /*numero*/, const QString& /*prefisso*/,
                          const std::function<void()>& /*prepara*/) {
    // No engine placed a call: nothing is prepared for it and no ring-back is played.
    avviso(QStringLiteral("DIAL - ActiveX non attivato"));
}

void NessunMotore::rispondi(std::int32_t /*linea*/, const std::function<void()>& /*prepara*/) {
    avviso(QStringLiteral("Answer - ActiveX/DLL non attivato"));
}

void NessunMotore::rifiuta(std::int32_t /*linea*/) {
    avviso(QStringLiteral("HANGUP - ActiveX non attivato"));
}

void NessunMotore::chiudi() {
    avviso(QStringLiteral("HANGUP - ActiveX non attivato"));
}

bool NessunMotore::selezionaLinea(std::int32_t /*linea*/) {
    avviso(QStringLiteral("SelectLine - ActiveX non attivato"));
    return false;
}

bool NessunMotore::metteInAttesa(std::int32_t /*linea*/) {
    avviso(QStringLiteral("HOLD - ActiveX non attivato"));
    return false;
}

bool NessunMotore::riprende(std::int32_t /*linea*/) {
    avviso(QStringLiteral("RIPRESA HOLD - ActiveX non attivato"));
    return false;
}

bool NessunMotore::trasferisce(std::int32_t /*linea*/, const QString& achi) {
    avviso(QStringLiteral("Trasferisci a ") + achi + QStringLiteral(" - ActiveX Non Attivo"));
    return false;
}

void NessunMotore::inviaDtmf(const QString& Cosa) {
    avviso(QStringLiteral("SENDDTMF - ActiveX non attivo. Invierei ") + Cosa);
}

bool NessunMotore::puoRiprendereParcheggio(const QString& numero) {
    avviso(QStringLiteral("Chiamata a ") + numero + QStringLiteral(" - ActiveX non attivato"));
    return false;
}
