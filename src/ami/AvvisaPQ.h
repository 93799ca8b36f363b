#pragma once

#include "crmlink/AvvisoPq.h"
#include "crmlink/AvvisoStato.h"

#include <QByteArray>
#include <QDateTime>

#include <cstdint>
#include <functional>
#include <optional>

class StatoTelefono;
class CtMonitor;
class Pq71Uscita;
struct DatiLinea;

// The status notice of the operator's line: the code given, or with 0 the code derived from
// the extension table at the current line (which also starts automatic recording when the call
// is connected), sent as a "STAT:" notice with its trace line and the operator's CT_Monitor row.
class AvvisaPQ {
public:
    AvvisaPQ(StatoTelefono& state, Pq71Uscita& uscita, CtMonitor& monitor);

    // ForzaStato 0: the code is derived from the entry of TabellaInterni at the current line.
    void operator()(std::int32_t ForzaStato);

    // The code derived from a line entry; `connessa` is set when the line is in a connected
    // state (the case that starts automatic recording).
    static std::int32_t codiceDaLinea(const DatiLinea& linea, bool* connessa = nullptr);

    // The softphone's record toggle, run when automatic recording is on and a derived notice
    // finds the call connected.
    std::function<void()> TogRecord;

private:
    struct ChiamataRegistrata {
        std::int32_t linea;
        qint64 inizioMs;
        QDateTime inizio;
        bool operator==(const ChiamataRegistrata&) const = default;
    };

    StatoTelefono& state_;
    std::optional<ChiamataRegistrata> registrata_;
    AvvisoStato avviso_;
};

// The notice as the softphone's lines call it.
class AvvisoPqLinee : public AvvisoPq {
public:
    explicit AvvisoPqLinee(::AvvisaPQ& avvisa) : avvisa_(avvisa) {}
    void AvvisaPQ(std::int32_t ForzaStato) override { avvisa_(ForzaStato); }

private:
    ::AvvisaPQ& avvisa_;
};
