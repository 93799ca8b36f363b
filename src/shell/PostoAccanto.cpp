/*
 * Computes where a window frame goes by geometry alone: the four side functions build a rectangle
 * beside perno and slide it along one axis, and scegli() weighs a list of proposed rectangles by
 * the area they cover. Ends are taken as right() + 1 and bottom() + 1, since QRect's right() and
 * bottom() name the last pixel inside.
 */
#include "shell/PostoAccanto.h"

#include <algorithm>

namespace PostoAccanto {

namespace {

int dentroTratto(int inizio, int lunghezza, int da, int fino) {
    // When the frame is longer than the stretch, fino - lunghezza falls below da; the max keeps
    // the bounds of clamp in order, and the frame starts at da. From 0 to 100 with length 120 the
    // result is 0.
    return std::clamp(inizio, da, std::max(da, fino - lunghezza));
}

} // namespace

QRect dentro(QRect r, const QRect& area) {
    if (area.isEmpty())
        return r;
    r.moveTo(dentroTratto(r.x(), r.width(), area.left(), area.right() + 1),
             dentroTratto(r.y(), r.height(), area.top(), area.bottom() + 1));
    return r;
}

QRect aSinistra(const QRect& perno, QSize dimensione, int top, int sovrapposizione,
                const QRect& area) {
    const QRect r(QPoint(perno.left() - dimensione.width() + sovrapposizione, top), dimensione);
    // Only the vertical correction of dentro() is used: the horizontal one could push the frame
    // over perno.
    return r.translated(0, dentro(r, area).y() - r.y());
}

QRect aDestra(const QRect& perno, QSize dimensione, int top, int sovrapposizione,
              const QRect& area) {
    const QRect r(QPoint(perno.right() + 1 - sovrapposizione, top), dimensione);
    return r.translated(0, dentro(r, area).y() - r.y());
}

QRect sotto(const QRect& perno, QSize dimensione, int left, const QRect& area) {
    const QRect r(QPoint(left, perno.bottom() + 1), dimensione);
    return r.translated(dentro(r, area).x() - r.x(), 0);
}

QRect sopra(const QRect& perno, QSize dimensione, int left, const QRect& area) {
    const QRect r(QPoint(left, perno.top() - dimensione.height()), dimensione);
    return r.translated(dentro(r, area).x() - r.x(), 0);
}

QRect scegli(const QList<QRect>& posti, const QRect& perno, const QList<QRect>& ingombri,
             const QRect& area) {
    if (posti.isEmpty())
        return {};
    // What a place covers: the window it stands beside weighs sixteen times the others.
    const auto coperto = [&](const QRect& p) {
        const auto superficie = [&p](const QRect& r) {
            const QRect c = p.intersected(r);
            return qint64(c.width()) * c.height();
        };
        qint64 a = 16 * superficie(perno);
        for (const QRect& i : ingombri)
            a += superficie(i);
        return a;
    };
    // The places as proposed, then each slid into the area; the first that covers least.
    QList<QRect> candidati;
    for (const QRect& p : posti)
        if (area.contains(p))
            candidati << p;
    for (const QRect& p : posti)
        candidati << dentro(p, area);
    // There is a first element because the second loop adds each place, inside the area or not.
    QRect meglio = candidati.first();
    qint64 minimo = coperto(meglio);
    for (const QRect& c : candidati) {
        if (minimo == 0)
            break;
        // Strictly less, so a tie keeps the earlier candidate and with it the caller's order of
        // preference.
        if (const qint64 a = coperto(c); a < minimo) {
            meglio = c;
            minimo = a;
        }
    }
    return meglio;
}

} // namespace PostoAccanto
