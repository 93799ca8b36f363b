#pragma once

#include <QImage>
#include <QString>

#include <optional>

// Small file utilities of the skin engine.
namespace UtilitaSkin {

// Largest file copied into a local skin folder, and the decoding limit of a skin picture.
constexpr qint64 kMaxFileSkin = 16 * 1024 * 1024;
constexpr int kLimiteDecodificaMb = 64;

// The text after the last "\" or "/" of `Percorso`; the whole text when it holds neither.
QString NomeFileDaPath(const QString& Percorso);

// True when `Percorso` exists and is a folder; false for a file, a missing path or "".
bool EsisteCartella(const QString& Percorso);

// A skin name that can name a folder below the program folder's skins: one path component,
// not empty, no separator, no drive, not "." or "..", no control character.
bool NomeSkinValido(const QString& nome);

// Copies the regular file `Sorgente` into the folder `CartellaDestinazione` under its own file
// name, replacing a file of that name whole (never half-written). A file onto itself is left
// intact. Returns the error text when the copy failed (missing or non-regular source, a source
// over kMaxFileSkin, a missing destination folder, a refused write).
std::optional<QString> CopiaFileSkin(const QString& Sorgente, const QString& CartellaDestinazione);

// Renames `da` to `a`, replacing `a` at once; false when it failed.
bool Rinomina(const QString& da, const QString& a);

// A skin picture (bitmap, JPEG, GIF, PNG) decoded with the decoding limit; a null image when the
// file is missing, not a picture or too large.
QImage CaricaImmagine(const QString& percorso);

// The file below `cartella` named `nome` (one or more components), each component matched
// without regard to case against what exists, as on the stations the skins come from.
QString FileInCartella(const QString& cartella, const QString& nome);

} // namespace UtilitaSkin
