/*
 * Keeps a bounded trace as a deque of finished entries with running totals of characters and CRs.
 * `minimess` adds at the front and drops from the back; `testo` and `lunghezzaSenzaCr` both cut
 * the oldest entry at the same limit, so the totals must change together with the deque.
 */
#include "crmlink/TracciaComandi.h"

#include "shell/Clock.h"

bool TracciaComandi::minimess(const QString& s) {
    // A "CLEA:" text leaves `ultimo_` alone, so a repeat on either side of it is still skipped.
    if (s.contains(QLatin1String("CLEA:")) || s == ultimo_)
        return false;
    ultimo_ = s;
    static const QString regola = QString(120, QLatin1Char('-'));
    QString voce = clock_.now().time().toString(QStringLiteral("HH:mm:ss"));
    voce += QLatin1Char(' ') + s + QStringLiteral("\r\n") + regola + QStringLiteral("\r\n");
    totale_ += voce.size();
    const qsizetype cr = voce.count(u'\r');
    crTotali_ += cr;
    voci_.push_front({std::move(voce), cr});
    // The oldest entries that no longer reach into the kept characters go.
    while (voci_.size() > 1 && totale_ - voci_.back().testo.size() >= kLunghezzaMassima) {
        totale_ -= voci_.back().testo.size();
        crTotali_ -= voci_.back().cr;
        voci_.pop_back();
    }
    return true;
}

void TracciaComandi::svuota() {
    voci_.clear();
    totale_ = 0;
    crTotali_ = 0;
}

qsizetype TracciaComandi::lunghezzaSenzaCr() const {
    if (totale_ <= kLunghezzaMassima)
        return totale_ - crTotali_;
    // The oldest entry is cut: only the CRs of its kept part count.
    const Voce& ultima = voci_.back();
    // With a total of 32100 and an oldest entry of 200, the others fill 31900 and 100 characters
    // of it are kept.
    const qsizetype tenuti = kLunghezzaMassima - (totale_ - ultima.testo.size());
    const qsizetype crTenuti = QStringView(ultima.testo).first(tenuti).count(u'\r');
    return kLunghezzaMassima - (crTotali_ - ultima.cr) - crTenuti;
}

QString TracciaComandi::testo() const {
    QString t;
    t.reserve(std::min(totale_, kLunghezzaMassima));
    for (const Voce& voce : voci_) {
        const QString& v = voce.testo;
        if (t.size() + v.size() > kLunghezzaMassima) {
            t += QStringView(v).first(kLunghezzaMassima - t.size());
            break;
        }
        t += v;
    }
    return t;
}
