#pragma once

#include <QString>
#include <QStringList>

// The station's own skin choice, skinpref.ini in the program folder: one line, the name of a
// folder of the program folder's "skins" folder; empty or missing means the site's skin.
namespace PreferenzaSkin {

// The preferred skin's name; empty when the file is missing, empty or names no valid skin
// folder name (a name is never a path).
QString LeggeSkinPreferita(const QString& file);

// Replaces the file whole with `nome` (empty: no preference) and CR LF; false when it could not
// be written (the old file is then left as it was) or the name is not a plain folder name.
bool ScriviSkinPreferita(const QString& file, const QString& nome);

// The items of the skins menu after "Default": the entries of `cartellaSkins` other than "."
// and "..", by name.
QStringList ElencoSkin(const QString& cartellaSkins);

// The access code of the copied recordings for the day of the month `giorno`.
inline long long CodiceCopie(int giorno, long long fattore) {
    return static_cast<long long>(giorno) * fattore;
}

} // namespace PreferenzaSkin
