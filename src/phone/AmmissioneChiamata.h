#pragma once

#include "phone/Currency.h"

#include <QString>

#include <functional>
#include <optional>

class StatoTelefono;

// The rule that lets a call out, one for the manager's dial action and the softphone's dial key:
// the number's prefix is normalised unless the operator turned the dial rules off, and an outside
// number is refused while the operator's call budget has less than one unit left.
namespace AmmissioneChiamata {

// The number to dial: `numero` through the dial-number rules (callers skip this step while
// the operator has turned the rules off).
QString numeroDaComporre(const StatoTelefono& s, const QString& numero);
// The refusal shown to the operator ("Traffico Residuo insufficiente ( 0,50)"), or nothing when
// the call may go. `residuo` gives the remaining budget; without it nothing is refused.
std::optional<QString> rifiuto(const StatoTelefono& s, const QString& numero,
                               const std::function<Currency()>& residuo);

} // namespace AmmissioneChiamata
