/*
 * Cuts the minor and revision numbers out of the dotted version text; a missing or non-numeric
 * section gives 0.
 */
#include "shell/VersioneProgramma.h"

namespace VersioneProgramma {

QString testo() {
    return QStringLiteral(BREVOXTEL_VERSIONE);
}

std::int32_t minore() {
    return testo().section(QLatin1Char('.'), 1, 1).toInt();
}

std::int32_t revisione() {
    return testo().section(QLatin1Char('.'), 2, 2).toInt();
}

} // namespace VersioneProgramma
