/*
 * Splits the start-up command line into the operator identity and installation identifier held in
 * AppState, from which IdentitaLocale() later builds its label.
 */
#include "shell/RigaComando.h"

#include "shell/AppState.h"
#include "shell/Conv.h"

namespace RigaComando {

int Analizza(AppState& s, const QString& riga) {
    int utenti = 0;
    if (riga.isEmpty())
        return 0;
    const QStringList parti = riga.split(QLatin1Char('*'));
    for (const QString& grezza : parti) {
        const QString parte = grezza.trimmed();
        const QString chiave = parte.left(5);
        const QString valore = parte.mid(5);
        if (chiave == QLatin1String("USER:")) {
            const qsizetype bar = valore.indexOf(QLatin1Char('|'));
            // "USER:12|Desk" gives code 12 and name Desk; without a bar both keep their old
            // values, yet the part is still counted.
            if (bar >= 0) {
                s.DescrizioneUtente = valore.mid(bar + 1);
                s.UtenteAttuale = valore.left(bar);
            }
            ++utenti;
        } else if (chiave == QLatin1String("IDLU:")) {
            // A value that does not convert to a whole number leaves the identifier as it was.
            s.IDLumicarta = Conv::roundToLong(Conv::numericValue(valore)).value_or(s.IDLumicarta);
        }
    }
    return utenti;
}

bool SonoPq71Ado(const AppState& s) {
    return s.RigaComando.toUpper().contains(QLatin1String("PQ71ADO")) ||
           s.NomeApplicazione == QLatin1String("PQ71ADO");
}

bool SonoCallerID(const AppState& s) {
    return s.RigaComando.toUpper() == QLatin1String("ZAZEVI") ||
           s.NomeApplicazione == QLatin1String("ZAZEVI");
}

QString IdentitaLocale(const AppState& s) {
    return QStringLiteral(" [") + s.UtenteAttuale + QStringLiteral("] ") +
           s.DescrizioneUtente.left(25);
}

} // namespace RigaComando
