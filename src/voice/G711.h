#pragma once

#include <cstdint>

// G.711 mu-law and A-law, through tables built once from the ITU-T definitions.
namespace G711 {
std::uint8_t daLineareUlaw(std::int16_t campione);
std::int16_t aLineareUlaw(std::uint8_t codice);
std::uint8_t daLineareAlaw(std::int16_t campione);
std::int16_t aLineareAlaw(std::uint8_t codice);
} // namespace G711
