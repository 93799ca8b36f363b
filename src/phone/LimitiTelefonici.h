#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The rows of the limits editor and the budget file they come from and go back to.
struct RigaLimiti {
    QString operatore;
    QString limite;
    QString consumo;
};

namespace LimitiTelefonici {

// Rows of the budget file: one per section, in file order (duplicates included); the values
// of Limite and Consumo as written. Lines before the first section, other keys and lines
// without '=' are skipped.
QList<RigaLimiti> leggi(const QByteArray& file);

// An amount as the budget file holds it, whichever separator it was typed with: the form a
// charge writes ("12,35"); an empty text stays empty (no amount, read as 0).
QString importo(const QString& testo);

// The whole budget file for the rows: "[code]", "Limite=...", "Consumo=..." per row with an
// operator, the amounts as importo() gives them, CR LF line ends, no blank lines.
QByteArray scrivi(const QList<RigaLimiti>& righe);

// The rows to save: where the editor left an operator's consumption as it was loaded, the
// consumption the file holds now wins, so charges made meanwhile are kept.
QList<RigaLimiti> unisci(const QList<RigaLimiti>& modificate, const QList<RigaLimiti>& caricate,
                         const QByteArray& fileAttuale);

} // namespace LimitiTelefonici
