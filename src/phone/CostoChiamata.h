#pragma once

#include "phone/Currency.h"

#include <QString>

#include <cstdint>

class AppState;

// The tariff of answered outgoing calls to external numbers: a rate per minute and a
// connection charge for each number type, from section Tapi of the main settings file.
struct Tariffa {
    Currency CostoCellulari;
    Currency CostoUrbane;
    Currency CostoInterUrbane;
    Currency ScattoRispostaCellulari;
    Currency ScattoRispostaUrbane;
    Currency ScattoRispostaInterUrbane;
};

namespace CostoChiamate {

// Number types returned by TipoNumero.
constexpr std::int32_t Cellulare = 0;
constexpr std::int32_t Urbana = 1;
constexpr std::int32_t InterUrbana = 2;

// Loads the tariff from section Tapi of the main settings file; missing or unreadable values
// count 0.
Tariffa CaricaCostiChiamate(const AppState& s);

// The number type; the caller's number loses the outside-line prefixes taken off.
std::int32_t TipoNumero(const AppState& s, QString& numero);

// The cost of a call of `secondi` seconds: the time charge cut to whole cents plus the
// connection charge. The caller's number loses its outside-line prefixes, as with TipoNumero.
// Nothing when the amount does not fit the money type.
std::optional<Currency> CostoChiamata(const AppState& s, const Tariffa& t, QString& numero,
                                      std::int32_t secondi);

} // namespace CostoChiamate
