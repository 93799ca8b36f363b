#include "crmlink/RegistroProgramma.h"

#include "shell/IniFile.h"
#include "shell/PathMapper.h"

QString RegistroProgramma::percorso(const PathMapper& paths) {
    return paths.programFile(QStringLiteral("registro.ini"));
}

bool RegistroProgramma::scrivi(const PathMapper& paths, const QString& sezione,
                               const QString& chiave, const QString& valore) {
    return IniFile::write(percorso(paths), sezione, chiave, valore);
}
