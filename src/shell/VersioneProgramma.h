#pragma once

#include <QString>

#include <cstdint>

// The program's version, major.minor.revision ("1.0.0"), as the build names it. The operator and
// the other stations read it whole: the phone's version line and "About", the login window, the
// presence lines the versions list shows, the remote update's comparison, the skin load's
// progress texts. The version published for every station in the main settings file (keys
// Versione and Revisione of section Asterisk) holds only its minor and revision numbers.
namespace VersioneProgramma {

QString testo();
std::int32_t minore();
std::int32_t revisione();

} // namespace VersioneProgramma
