/*
 * Turns the text of the budget file into rows, turns rows back into that text, and merges edited
 * rows with the file's present content before they are saved. leggi and scrivi are the two ends of
 * the round trip; unisci sits between them and compares the rows as edited, the rows as loaded and
 * the bytes the file holds now. The functions work on the bytes and rows they are given and keep
 * no state.
 */
#include "phone/LimitiTelefonici.h"

#include "phone/Saldo.h"
#include "shell/Cp1252.h"
#include "shell/IniFile.h"

#include <algorithm>

namespace LimitiTelefonici {

QList<RigaLimiti> leggi(const QByteArray& file) {
    QList<RigaLimiti> righe;
    const QStringList lines = Cp1252::decode(file).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            line.remove(QLatin1Char('['));
            line.remove(QLatin1Char(']'));
            righe.append({line.trimmed(), {}, {}});
            continue;
        }
        // A key before the first section has no row to go to, and last() must not be called on an
        // empty list.
        if (righe.isEmpty())
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq).toLower();
        // The first '=' splits the line, so a value may itself contain one; a key repeated in a
        // section overwrites the earlier value.
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("limite"))
            righe.last().limite = value;
        else if (key == QLatin1String("consumo"))
            righe.last().consumo = value;
    }
    return righe;
}

QString importo(const QString& testo) {
    const QString t = testo.trimmed();
    // The empty text returns before parsing, or a missing amount would be written as a zero one.
    return t.isEmpty() ? t : Saldo::testoImporto(Saldo::leggiImporto(t));
}

QByteArray scrivi(const QList<RigaLimiti>& righe) {
    QByteArray out;
    for (const RigaLimiti& r : righe) {
        const QString op = r.operatore.trimmed();
        if (op.isEmpty())
            continue;
        // A line break inside a field would start a new line in the file and be read back as
        // another key or section.
        auto clean = [](QString v) {
            v.replace(QLatin1Char('\r'), QLatin1Char(' '));
            v.replace(QLatin1Char('\n'), QLatin1Char(' '));
            return Cp1252::encode(v.trimmed());
        };
        out += "[" + clean(op) + "]\r\n";
        out += "Limite=" + clean(importo(r.limite)) + "\r\n";
        out += "Consumo=" + clean(importo(r.consumo)) + "\r\n";
    }
    return out;
}

QList<RigaLimiti> unisci(const QList<RigaLimiti>& modificate, const QList<RigaLimiti>& caricate,
                         const QByteArray& fileAttuale) {
    QList<RigaLimiti> out = modificate;
    for (RigaLimiti& r : out) {
        const QString op = r.operatore.trimmed();
        if (op.isEmpty())
            continue;
        // Loaded 10,00 and still 10,00 in the editor, with 12,35 in the file now: the row takes
        // 12,35. Edited to 5,00, it keeps 5,00. An operator that was not loaded counts as changed.
        bool invariato = false;
        for (const RigaLimiti& c : caricate) {
            if (c.operatore.trimmed() == op) {
                invariato = c.consumo.trimmed() == r.consumo.trimmed();
                break;
            }
        }
        if (!invariato)
            continue;
        bool found = false;
        const QString adesso =
            IniFile::readFrom(fileAttuale, op, QStringLiteral("Consumo"), {}, &found);
        if (found)
            r.consumo = adesso;
    }
    // Operators that appeared in the file while the editor was open (a first charge) are not
    // in the grid: keep them as the file has them.
    for (const RigaLimiti& f : leggi(fileAttuale)) {
        const QString op = f.operatore.trimmed();
        if (op.isEmpty())
            continue;
        auto stesso = [&](const RigaLimiti& r) { return r.operatore.trimmed() == op; };
        // Both lists are searched: an operator loaded but no longer in out was deleted in the
        // editor and must not come back.
        if (std::none_of(caricate.begin(), caricate.end(), stesso) &&
            std::none_of(out.begin(), out.end(), stesso))
            out.append(f);
    }
    return out;
}

} // namespace LimitiTelefonici
