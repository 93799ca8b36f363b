#pragma once

#include <QString>

class AppState;

// The command line PQ71 starts the program with: parts separated by "*", each a five-character
// key ("USER:", "IDLU:", "APPL:") and its value, and the two run modes in which PQ71 drives the
// program and no login is asked.
namespace RigaComando {

// Applies the parts of `riga` to the operator identity and the installation identifier, in
// order (a later part wins). Returns how many "USER:" parts it met: each loads the budget of
// the user code then current.
int Analizza(AppState& s, const QString& riga);

// Started by PQ71 through its ADO client: "PQ71ADO" anywhere on the command line (any case),
// or announced so by the command link.
bool SonoPq71Ado(const AppState& s);
// Started as the caller-id client: the whole command line is "ZAZEVI" (any case), or announced
// so by the command link.
bool SonoCallerID(const AppState& s);

// " [" user code "] " and the first 25 characters of the operator's name.
QString IdentitaLocale(const AppState& s);

} // namespace RigaComando
