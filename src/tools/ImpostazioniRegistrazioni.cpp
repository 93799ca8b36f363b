/*
 * Collects the recording settings from the Asterisk section of the program's ini file. Without an
 * ini path the structure keeps its initial values.
 */
#include "tools/ImpostazioniRegistrazioni.h"

#include "shell/AppState.h"
#include "shell/Conv.h"
#include "shell/IniFile.h"

#include <cmath>

ImpostazioniRegistrazioni ImpostazioniRegistrazioni::leggi(const AppState& stato) {
    ImpostazioniRegistrazioni r;
    if (stato.PathIni.isEmpty())
        return r;
    const auto valore = [&](const char* chiave, const char* predefinito) {
        return LeggiIni(stato.PathIni, QStringLiteral("Asterisk"), QLatin1String(chiave),
                        QLatin1String(predefinito));
    };
    const auto cartella = [&](const char* chiave) {
        const QString v = valore(chiave, "").trimmed();
        // An empty setting stays empty instead of being turned into a path, so that it can still
        // be told from a configured folder.
        return v.isEmpty() ? QString() : stato.percorso(v);
    };
    const auto fattore = [&](const char* chiave, const char* predefinito) -> qint64 {
        const double v = Conv::numericValue(valore(chiave, predefinito));
        // A factor of 0 (or one that is no number) takes its default when it is needed.
        return std::isfinite(v) && v >= 1 && v < 1e12 ? static_cast<qint64>(v) : 0;
    };
    r.DirMonitor = cartella("DirMonitor");
    r.PathCopiaFileMonitor = cartella("PathCopiaFileMonitor");
    // A value that cannot be read as a boolean counts as no.
    r.CancellaFileMonitorDopoCopia =
        Conv::toBoolean(valore("CancellaFileMonitorDopoCopia", "0")).value_or(false);
    r.FattoreWAV = fattore("FattoreWAV", "16000");
    r.FattoreMP3 = fattore("FattoreMP3", "1600");
    r.FattoreGSM = fattore("FattoreGSM", "1600");
    return r;
}
