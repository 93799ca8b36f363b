#pragma once

#include <QByteArray>

#include <cstdint>

class Pq71Uscita;

// Where a notice's code is recorded beside the datagram: the operator's row in the shared
// monitor table.
class RigaStatoOperatore {
public:
    virtual ~RigaStatoOperatore() = default;
    virtual void scriviStato(std::int32_t codice) = 0;
};

// The status notice to PQ71: one "STAT:<code>|<text>" CR LF datagram to 127.0.0.1 on PQ71's
// port, then its trace line on the command link, then the operator's row. The datagram always
// leaves first, before any trace or database work.
class AvvisoStato {
public:
    AvvisoStato(Pq71Uscita& uscita, RigaStatoOperatore& riga) : uscita_(uscita), riga_(riga) {}

    void invia(std::int32_t codice);

    // The notice without its CR LF, in Windows-1252.
    static QByteArray testoAvviso(std::int32_t codice);

private:
    Pq71Uscita& uscita_;
    RigaStatoOperatore& riga_;
};
