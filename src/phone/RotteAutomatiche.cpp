/*
 * Reads comma-separated fields two at a time into a table that each load replaces, and answers
 * lookups by scanning it in file order, so the first of duplicate types wins.
 */
#include "phone/RotteAutomatiche.h"

#include "shell/CampiSequenziali.h"

#include <QFile>

int RotteAutomatiche::LeggiRispAuto(const QString& percorso) {
    rotte_.clear();
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return carica(f.readAll());
}

int RotteAutomatiche::carica(const QByteArray& contenuto) {
    rotte_.clear();
    CampiSequenziali campi(contenuto);
    int oltre = 0;
    while (true) {
        const auto tipo = campi.prossimo();
        if (!tipo)
            break;
        const auto dest = campi.prossimo();
        if (!dest)
            break; // a mandate type alone at the end of the file
        // Both fields are consumed before this test, so a half-empty pair does not shift the pairs
        // after it.
        if (tipo->isEmpty() || dest->isEmpty())
            continue;
        // Reading goes on past the limit to count the excess: 101 complete pairs keep 99 and
        // return 2.
        if (rotte_.size() >= MaxRotte) {
            ++oltre;
            continue;
        }
        rotte_.append({*tipo, *dest});
    }
    return oltre;
}

QString RotteAutomatiche::destinazione(const QString& tipo) const {
    for (const Rotta& r : rotte_)
        if (r.tipoMandato == tipo)
            return r.destinazione;
    return QString();
}
