#pragma once

#include <QString>

// The program's own skin, carried inside the program, and its installation into the program
// folder's skins on first run.
namespace SkinPredefinita {

// Folder of the skin inside the program's resources.
QString cartellaRisorse();

// Copies the skin into <program folder>/skins/<name> when that folder has no skin.ini; an
// installed skin is never touched. False when a file could not be written.
bool installa(const QString& cartellaProgramma);

} // namespace SkinPredefinita
