#pragma once

#include <QString>

#include <cstdint>
#include <optional>

class AppState;

// The monitor's site-dependent settings, section [Monitor] of the site settings file (missing
// keys mean "none"):
// - SlowDay (day/month, "15/02") and SlowIntervalMs: on that day of any year the database
//   polling slows to that interval, and stays there until something else sets it;
// - ExtensionRange<site> ("1001-9999"): at installation <site> only CT_Monitor rows of those
//   extensions are shown;
// - TileOffset<site> (a whole number): at installation <site> extension X is tile X - offset
//   instead of the tile whose id is X.
struct ImpostazioniMonitor {
    std::optional<int> giornoLento; // day of the slow-down
    std::optional<int> meseLento;   // its month
    int intervalloLentoMs = 0;      // 0: no slow-down
    std::optional<std::int64_t> internoMinimo;
    std::optional<std::int64_t> internoMassimo;
    std::optional<std::int64_t> scostamentoTessere;

    // The settings of installation `IDLumicarta` from the site settings file at `percorso`.
    static ImpostazioniMonitor carica(const QString& percorso, std::int32_t IDLumicarta);
    // The settings of the state's installation, from its site settings file.
    static ImpostazioniMonitor carica(const AppState& state);

    // Whether `giorno` is the slow-down day.
    bool giornoRallentato(int giorno, int mese) const;
    // Whether rows of extension `interno` are shown.
    bool internoAmmesso(std::int64_t interno) const;
};
