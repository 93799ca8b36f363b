#include "crmlink/TracciaComandi.h"

#include "shell/Clock.h"

bool TracciaComandi::minimess(const QString& s) {
    if (s.contains(QLatin1String("CLEA:")) || s == ultimo_)
        return false;
    ultimo_ = s;
    static const QString regola = QString(120, QLatin1Char('-'));
    QString voce = clock_.now().time().toString(QStringLiteral("HH:mm:ss"));
    voce += QLatin1Char(' ') + s + QStringLiteral("\r\n") + regola + QStringLiteral("\r\n");
    testo_.prepend(voce);
    if (testo_.size() > kLunghezzaMassima)
        testo_.truncate(kLunghezzaMassima);
    return true;
}
