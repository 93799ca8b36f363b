#pragma once

#include <QString>

class AppState;

// The recordings' settings of section Asterisk of the main settings file: the PBX's
// recordings folder, the folder recordings are copied to under their new name, whether a copy
// removes the original, and the bytes per second of each audio format.
struct ImpostazioniRegistrazioni {
    static constexpr qint64 kFattoreWavPredefinito = 16000;
    static constexpr qint64 kFattoreMp3Predefinito = 1600;
    static constexpr qint64 kFattoreGsmPredefinito = 1600;

    // Local folders; empty when not set (no copy folder: recordings are renamed in place).
    QString DirMonitor;
    QString PathCopiaFileMonitor;
    bool CancellaFileMonitorDopoCopia = false;
    qint64 FattoreWAV = kFattoreWavPredefinito;
    qint64 FattoreMP3 = kFattoreMp3Predefinito;
    qint64 FattoreGSM = kFattoreGsmPredefinito;

    // The settings as the main settings file holds them now (folders mapped to this machine).
    static ImpostazioniRegistrazioni leggi(const AppState& stato);
};
