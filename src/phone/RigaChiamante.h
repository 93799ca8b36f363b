#pragma once

#include <QString>

// The caller as the call pop-up shows it, in both modes: the number, a blank and as much of the
// name as fits in 25 characters after the number. A name that is empty, repeats the number or
// is the PBX's "unknown" mark is left out; a number of 25 characters or more shows alone.
namespace RigaChiamante {

QString testo(const QString& numero, const QString& nome);

} // namespace RigaChiamante
