/*
 * Names the settings file and leaves its folder to PathMapper.
 */
#include "crmlink/RegistroProgramma.h"

#include "shell/PathMapper.h"

QString RegistroProgramma::percorso(const PathMapper& paths) {
    return paths.programFile(QStringLiteral("registro.ini"));
}
