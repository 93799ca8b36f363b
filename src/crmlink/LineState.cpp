/*
 * Turns a call-state code into a fixed text by exact match, looking at the connected mode for code
 * 256 alone.
 */
#include "crmlink/LineState.h"

// Codes are not tested bit by bit: 3 (1 + 2) matches no case and gives the default text. So does
// 0, which means a caller holding CodiceStato::DallaLinea has to resolve it to a real code first.
QString GetLineStateString(std::int32_t code, std::int32_t connectedMode) {
    switch (code) {
    case -1:
        return QStringLiteral("LOGOUT");
    case 1:
        return QStringLiteral("in attesa");
    case 2:
        return QStringLiteral("offerta chiamata");
    case 4:
        return QStringLiteral("offerta/accettata");
    case 8:
        // The trailing blank here, and in a few other texts, is part of the returned value, so a
        // comparison with the trimmed word fails.
        return QStringLiteral("dial-tone ");
    case 16:
        return QStringLiteral("chiamando");
    case 32:
        return QStringLiteral("ring-back ");
    case 64:
        return QStringLiteral("occupato");
    case 128:
        return QStringLiteral("network error");
    case 256:
        // A mode that is 0 or not listed still yields the plain "connesso".
        switch (connectedMode) {
        case 1:
            return QStringLiteral("connesso ACTIVE");
        case 2:
            return QStringLiteral("connesso INACTIVE ");
        case 4:
            return QStringLiteral("connesso ACTIVEHELD");
        case 8:
            return QStringLiteral("connesso INACTIVEHELD");
        case 16:
            return QStringLiteral("connesso CONFIRMED");
        default:
            return QStringLiteral("connesso");
        }
    case 512:
        return QStringLiteral("procedendo");
    case 1024:
        return QStringLiteral("on hold");
    case 2048:
        return QStringLiteral("connesso alla conferenza");
    case 4096:
        return QStringLiteral("connettendo alla conferenza");
    case 8192:
        return QStringLiteral("transferimento ");
    case 16384:
        return QStringLiteral("disconnesso");
    case 32768:
        return QStringLiteral("stato sconosciuto");
    default:
        return QStringLiteral("Valore sconosciuto a GetLineStateString()");
    }
}
