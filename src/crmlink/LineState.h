#pragma once

#include <QString>

#include <cstdint>

// The codes of the "STAT:" notices to PQ71 that this program sends by name: telephony
// call-state values, and -1 for the operator's logout. 0 asks the notice to derive the code
// from the current line.
namespace CodiceStato {
constexpr std::int32_t DallaLinea = 0;
constexpr std::int32_t Logout = -1;
constexpr std::int32_t InAttesa = 1;
constexpr std::int32_t Offerta = 2;
constexpr std::int32_t Chiamando = 16;
constexpr std::int32_t RingBack = 32;
constexpr std::int32_t Connesso = 256;
constexpr std::int32_t InAttesaHold = 1024;
} // namespace CodiceStato

// Texts of the line-state codes sent to PQ71 and written into CT_Monitor: the telephony
// call-state values, matched as whole values, and -1 for the operator's logout.
QString GetLineStateString(std::int32_t code, std::int32_t connectedMode);
