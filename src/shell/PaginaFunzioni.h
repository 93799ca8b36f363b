#pragma once

#include <QString>

// The PBX's telephone-feature page as the help window shows it: the administration and version
// block cut out, the submit buttons hidden, wrapped in <html>.
namespace PaginaFunzioni {
// The page's text with the version/administration block removed and the buttons hidden.
QString pulisci(const QString& pagina);
// The shown copy: "<html>", the cleaned page and "</html>", each line ended by CR LF.
QString copia(const QString& pagina);
} // namespace PaginaFunzioni
