#pragma once

#include <QByteArray>
#include <QString>

// Windows-1252, the 8-bit code page of the files shared with the Windows stations.
// Decoding is exact and reversible for every byte: the five bytes that the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) decode to the C1 control of the same value, as
// Windows does, so a decode followed by an encode gives back the same bytes.
namespace Cp1252 {
QString decode(const QByteArray& bytes);
// Characters outside the code page become '?'.
QByteArray encode(const QString& text);
} // namespace Cp1252
