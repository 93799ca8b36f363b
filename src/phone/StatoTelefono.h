#pragma once

#include "phone/CostoChiamata.h"
#include "phone/Currency.h"
#include "phone/DatiLinea.h"
#include "shell/AppState.h"
#include "shell/PostiPopup.h"

// The shared state as the telephony side sees it: the foundation's settings and flags, plus
// the tables the phone owns. One object, owned by the application; the foundation knows only
// its AppState part.
class StatoTelefono : public AppState {
public:
    using AppState::AppState;

    // The softphone's six lines, and the extension table the manager link fills (one entry per
    // line of the operator's own extension).
    TabellaLinee Linee;
    TabellaDatiInterni TabellaInterni;
    // The current operator's call budget (Saldivox.ini): limit (0 = none) and consumption.
    Currency Limite;
    Currency Consumo;
    // Rates and connection charges of answered outgoing calls.
    Tariffa TariffaChiamate;
    // The places of every open pop-up, call and message alike (the design's NumAnswerAperti is
    // PostiAnswer.aperti()).
    PostiPopup PostiAnswer;
};
