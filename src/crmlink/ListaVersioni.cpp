/*
 * Keeps an aligned text table of instances, where an announcement replaces the row of its
 * extension or adds a new one. Four lists run in parallel (finished row, whole key, text after the
 * extension column, update number), so an index means the same row in all of them, and indexes 0
 * and 1 belong to the header and the rule. Keeping key and remainder apart lets the rows be
 * rebuilt when the column widens. Clearing empties the four lists, and the next update seeds them
 * again.
 */
#include "crmlink/ListaVersioni.h"

#include "shell/Conv.h"

#include <algorithm>
#include <numeric>
#include <vector>

const QString ListaVersioni::kIntestazione =
    QStringLiteral("Int. | Ver.| Operatore                      |  Orario  | Azione");
const QString ListaVersioni::kRiga =
    QStringLiteral("-----|-----|--------------------------------|----------|-------------------");

QString ListaVersioni::Filla(const QString& Cosa, int l) {
    // QString::left() returns the whole string for a negative count, so widths below 1 are
    // answered here.
    if (l <= 0)
        return QString();
    // Cut first, then pad: "201" at width 4 becomes "201 ", and "20155" becomes "2015".
    return Cosa.left(l).leftJustified(l, QLatin1Char(' '));
}

QString ListaVersioni::intestazione(int larghezza) {
    // The first 4 characters of the header are the column title; at width 6 it gets two more
    // blanks before " | Ver.".
    return Filla(QStringLiteral("Int."), larghezza) + kIntestazione.mid(4);
}

QString ListaVersioni::regola(int larghezza) {
    // One dash more than the width covers the blank before the bar: width 4 gives the 5 dashes of
    // kRiga.
    return QString(larghezza + 1, QLatin1Char('-')) + kRiga.mid(5);
}

void ListaVersioni::allarga(int larghezza) {
    // A longer extension widens the column of every row: each extension shows whole and the
    // columns stay aligned.
    larghezza_ = larghezza;
    righe_[0] = intestazione(larghezza_);
    righe_[1] = regola(larghezza_);
    // Rebuilt from the whole key, since the old row text may hold the key already cut.
    for (int i = 2; i < righe_.size(); ++i)
        righe_[i] = Filla(chiavi_.at(i), larghezza_) + resti_.at(i);
}

int ListaVersioni::AggiornaListaVersioni(const QString& interno, const QString& Operatore,
                                         const QString& Azione, const QString& ora,
                                         const QString& versione) {
    if (righe_.isEmpty()) {
        larghezza_ = kLarghezzaInterno;
        righe_ << kIntestazione << kRiga;
        chiavi_ << QString() << QString();
        resti_ << QString() << QString();
        aggiornate_ << 0 << 0;
    }
    // Extensions that are not a number share one row.
    const QString chiave = Conv::numericValue(interno) == 0 ? QStringLiteral("???") : interno;
    QString operatore = Operatore;
    if (operatore.trimmed().isEmpty())
        operatore = QStringLiteral("???????????????? ") + (ora_ ? ora_() : QString());
    const QString resto = QStringLiteral(" | ") + versione + QStringLiteral(" | ") +
                          Filla(operatore, 30) + QStringLiteral(" | ") + ora +
                          QStringLiteral(" | ") + Azione;
    // This has to come before the new row is built, which uses the width set here. A key over 32
    // characters is cut on display only; the match below still compares it whole.
    if (chiave.size() > larghezza_)
        allarga(static_cast<int>(std::min<qsizetype>(chiave.size(), kLarghezzaMassima)));
    const QString riga = Filla(chiave, larghezza_) + resto;
    ++progressivo_;
    for (int i = 2; i < righe_.size(); ++i) {
        if (chiavi_.at(i) == chiave) {
            righe_[i] = riga;
            resti_[i] = resto;
            aggiornate_[i] = progressivo_;
            return i;
        }
    }
    // The two fixed rows do not count towards the limit. With update numbers 5, 3 and 9, the row
    // numbered 3 gives up its place.
    if (righe_.size() - 2 >= righeMassime) {
        const auto it = std::min_element(aggiornate_.begin() + 2, aggiornate_.end());
        const int i = static_cast<int>(it - aggiornate_.begin());
        righe_[i] = riga;
        chiavi_[i] = chiave;
        resti_[i] = resto;
        aggiornate_[i] = progressivo_;
        return i;
    }
    righe_ << riga;
    chiavi_ << chiave;
    resti_ << resto;
    aggiornate_ << progressivo_;
    return static_cast<int>(righe_.size()) - 1;
}

void ListaVersioni::Ordina() {
    if (righe_.size() <= 3)
        return;
    // The sort works on indexes, so that one resulting order can be applied to all four lists;
    // sorting the rows alone would detach them from their keys. Indexes returned earlier by
    // AggiornaListaVersioni() may be stale afterwards.
    std::vector<int> ordine(static_cast<size_t>(righe_.size() - 2));
    std::iota(ordine.begin(), ordine.end(), 2);
    // Plain character-code order of the whole row, as the operator reads it.
    std::stable_sort(ordine.begin(), ordine.end(),
                     [this](int a, int b) { return righe_.at(a) < righe_.at(b); });
    QStringList righe{righe_.at(0), righe_.at(1)};
    QStringList chiavi{chiavi_.at(0), chiavi_.at(1)};
    QStringList resti{resti_.at(0), resti_.at(1)};
    QList<quint64> aggiornate{0, 0};
    for (int i : ordine) {
        righe << righe_.at(i);
        chiavi << chiavi_.at(i);
        resti << resti_.at(i);
        aggiornate << aggiornate_.at(i);
    }
    righe_ = righe;
    chiavi_ = chiavi;
    resti_ = resti;
    aggiornate_ = aggiornate;
}

QString ListaVersioni::testoDaCopiare() const {
    QString t;
    for (const QString& r : righe_)
        t += r + QStringLiteral("\r\n");
    return t;
}

bool ListaVersioni::List1_DblClick(int riga) {
    if (riga != 0 || righe_.isEmpty())
        return false;
    righe_.clear();
    chiavi_.clear();
    resti_.clear();
    // The update counter runs on after a clear, while the column width goes back to 4 at the next
    // update.
    aggiornate_.clear();
    return true;
}
