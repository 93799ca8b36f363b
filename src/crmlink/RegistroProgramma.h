#pragma once

#include <QString>

class PathMapper;

// The program's own settings key, kept in `registro.ini` in the program folder: values that
// the program writes for other tools of the workstation to read.
namespace RegistroProgramma {
QString percorso(const PathMapper& paths);
} // namespace RegistroProgramma
