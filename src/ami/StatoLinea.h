#pragma once

#include <QString>

#include <array>
#include <cstdint>

// One call line of the manager link: what the PBX's events say about one call of the
// operator's own telephone. A cleared line has Tipo 0 and every text empty.
struct StatoLinea {
    std::int32_t Tipo = 0; // 0 idle, 1 inbound, 2 outbound
    QString Privilege;
    QString Mio_Channel; // the operator's own channel in the call
    QString Suo_Channel; // the other party's channel
    QString Alt_Channel;
    QString State; // the last channel state text
    QString Mio_CallerID;
    QString Mio_CallerIDName;
    QString Suo_CallerID;
    QString Suo_CallerIDName;
    QString Suo_CallerID_or; // the caller id the line's own Originate gave
    QString UniqueID;        // non-empty while the line has a call
    QString ActionID;        // of the line's Originate action
    QString CID_CallingPres;
    QString Cause;
    QString Cause_txt;
    QString LastEvent;
    QString SrcUniqueID;
    QString DestUniqueID;
};

namespace TipoLinea {
constexpr std::int32_t Idle = 0;
constexpr std::int32_t Inbound = 1;
constexpr std::int32_t Outbound = 2;
} // namespace TipoLinea

// The three lines of the manager link, indexes 0 to 2.
using StatoLinee = std::array<StatoLinea, 3>;
