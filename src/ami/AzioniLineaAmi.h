#pragma once

#include <QString>

#include <cstdint>

// What happens when one of the operator's own manager-link lines changes state: the window
// labels, the softphone's first line (start, connect, free), the call pop-up, the status
// notices to PQ71 and the presence broadcasts. The event handling calls these, always with
// the line (0 to 2) the event belongs to and the values of the message being handled; the
// line record's State is already set when CambioStato runs.
class AzioniLineaAmi {
public:
    virtual ~AzioniLineaAmi() = default;

    // A state text on an own line ("Ringing", "Up", "LINK", "Hangup", ...).
    virtual void CambioStato(std::int32_t linea, const QString& state, const QString& callerId,
                             const QString& callerIdName) = 0;
    // An incoming call rings on the own telephone.
    virtual void SquilloEntrata(std::int32_t linea, const QString& callerId,
                                const QString& callerIdName) = 0;
    // The own outgoing call rings at the other end.
    virtual void SquilloUscita(std::int32_t linea, const QString& state) = 0;
    // The line's number and name labels.
    virtual void AggiornaEtichetteLinea(std::int32_t linea) = 0;
    // The shared pop-up with two captions, kept on top (congestion, no answer).
    virtual void MostraAvviso(const QString& etichetta0, const QString& etichetta1) = 0;
    // The PBX refused the line's Originate, or could not place it: no call started.
    virtual void OriginateNonPartito(std::int32_t linea) = 0;
};
