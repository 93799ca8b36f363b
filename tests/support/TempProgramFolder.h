#pragma once

#include "phone/StatoTelefono.h"
#include "shell/PathMapper.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class ManualClock;

// A temporary program folder with its drives and UNC root inside, and helpers to put files
// there; state() gives the shared state whose paths map into it and whose clock tests control.
class TempProgramFolder {
public:
    TempProgramFolder();
    ~TempProgramFolder();

    QString root() const { return dir_.path(); }
    const PathMapper& paths() const { return paths_; }
    // A design path (drive letter, UNC, relative) mapped into the folder.
    QString map(const QString& windowsPath) const { return paths_.map(windowsPath); }

    // Writes `bytes` at the design path, creating folders; returns the local path.
    QString write(const QString& windowsPath, const QByteArray& bytes) const;
    QByteArray read(const QString& windowsPath) const;

    StatoTelefono& state() { return *state_; }
    ManualClock& clock() { return *clock_; }

private:
    QTemporaryDir dir_;
    PathMapper paths_;
    std::shared_ptr<ManualClock> clock_;
    std::unique_ptr<StatoTelefono> state_;
};
