#pragma once

#include <QString>

#include <cstdint>

// Texts of the line-state codes sent to PQ71 and written into CT_Monitor: the telephony
// call-state values, matched as whole values, and -1 for the operator's logout.
QString GetLineStateString(std::int32_t code, std::int32_t connectedMode);
