#pragma once

#include <QString>

#include <functional>

#include <cstdint>

// What the softphone's lines use of the rest of call handling: the keypad, the call log, the
// tones, the transfer, the caller lookup and routing, and the run modes.
class ServiziChiamata {
public:
    virtual ~ServiziChiamata() = default;
    // Presses key `index` of the phone's key array (13 call/answer, 12 hang-up).
    virtual void imgTasti_Click(std::int32_t index) = 0;
    // Writes the call log, statistics and budget charge of the freed line (0-based).
    virtual void LogChiamate(std::int32_t Linea, const QString& motivo) = 0;
    // Stops the tone being played.
    virtual void FermaSuono() = 0;
    // The PBX's answer to a transfer: true when it took the call off this phone.
    using EsitoTrasferimento = std::function<void(bool accettato)>;
    // Blind transfer of the line (1 to 6) to `destinazione` through the voice engine; false
    // when no engine took the request (the phone then says why). The PBX's answer follows
    // later through `esito` (may be empty), at most once: never for a request no engine took,
    // nor when the engine lost the call before the PBX answered.
    virtual bool Trasferisci(const QString& destinazione, std::int32_t linea,
                             EsitoTrasferimento esito) = 0;
    // Number of automatic routes loaded.
    virtual std::int32_t NumRotte() const = 0;
    // Caller-ID cache: true with the description and case key when `numero` is cached.
    virtual bool CercaInCache(const QString& numero, QString& Cliente, std::int32_t& k) = 0;
    // Route destination of a caller, by number (k 0) or by case key, and the case description
    // (`Cliente` as known so far): given to `fatto`, at once or once the database answered.
    using DestinazioneTrovata =
        std::function<void(const QString& destinazione, const QString& Cliente)>;
    virtual void TrovaDestinazione(const QString& numero, const QString& Cliente, std::int32_t k,
                                   DestinazioneTrovata fatto) = 0;
    // The PQ71 run modes.
    virtual bool SonoPq71Ado() const = 0;
    virtual bool SonoCallerID() const = 0;
};
