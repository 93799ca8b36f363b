#pragma once

#include <QString>

// The agenda's notes, kept as one value: key Note of section Note of pref_locali.ini.
//
// A line break is stored as the two characters "\n" and a backslash as "\\", so the text comes
// back as it was typed, backslashes included. A stored backslash followed by any other
// character is read as it stands.
namespace NoteAgenda {

// The stored value of a text; CR LF, LF and CR are each one line break.
QString codifica(const QString& testo);
// The text of a stored value, lines separated by LF.
QString decodifica(const QString& valore);

// The notes of the file ("" when there are none).
QString carica(const QString& pathPrefLocali);
// Stores the notes; an empty text deletes the key. False when the file could not be written.
bool salva(const QString& pathPrefLocali, const QString& testo);

} // namespace NoteAgenda
