/*
 * Cuts and patches the page by exact, case-sensitive text matches, so markup spelt any other way
 * passes through unchanged.
 */
#include "shell/PaginaFunzioni.h"

namespace PaginaFunzioni {

QString pulisci(const QString& pagina) {
    QString t = pagina;
    const qsizetype a = t.indexOf(QLatin1String("<DIV id=version"));
    const qsizetype b = t.indexOf(QLatin1String("<FORM name=frmAdmin"));
    // Both marks must be present in this order; otherwise nothing is cut.
    if (a >= 0 && b > a)
        t = t.left(a) + t.mid(b);
    t.remove(QStringLiteral("<INPUT type=hidden value=save name=action>"));
    t.remove(QStringLiteral("<BODY onload=body_loaded();>"));
    t.replace(QStringLiteral("=submit"), QStringLiteral("=hidden"));
    return t;
}

QString copia(const QString& pagina) {
    return QStringLiteral("<html>\r\n") + pulisci(pagina) + QStringLiteral("\r\n</html>\r\n");
}

} // namespace PaginaFunzioni
