#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A plain profile file of one value per line (profilo.ini), in Windows-1252. Each line is one
// value whatever it holds, commas included: blanks at either end are dropped, and a line wrapped
// in double quotes (as files of earlier versions wrote values with a comma) gives what is
// between them. A line without a comma reads as the old readers read it.
namespace RigheProfilo {

// The values of the file's lines, in order (a last line without CR LF counts).
QStringList leggi(const QByteArray& contenuto);
// The line that leggi() reads back as `valore`: line breaks become blanks; a value with blanks
// at either end, or wrapped in double quotes itself, is wrapped in double quotes.
QString scrivibile(const QString& valore);

} // namespace RigheProfilo
