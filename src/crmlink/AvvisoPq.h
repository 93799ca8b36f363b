#pragma once

#include <cstdint>

// The status notice to PQ71 ("STAT:" datagram and the operator's CT_Monitor row). With code 0
// it derives the code from TabellaInterni at the current line.
class AvvisoPq {
public:
    virtual ~AvvisoPq() = default;
    virtual void AvvisaPQ(std::int32_t ForzaStato) = 0;
};
