#pragma once

#include <QList>
#include <QRect>
#include <QSize>

// Where a window goes beside another one on the screen (all rectangles are window frames in
// screen pixels). The caller proposes places in its order of preference; the first that lies
// whole in the screen's area and covers nothing is taken, else the one that covers least.
namespace PostoAccanto {

// `r` moved, not resized, into `area`; one larger than the area keeps its top-left corner in it.
QRect dentro(QRect r, const QRect& area);

// Places beside `perno` for a frame of `dimensione`, each slid along that side of `perno` as
// far as keeps it in `area`: at its left or right, the given `top`, overlapping its edge by
// `sovrapposizione`; under or over it, the given `left`.
QRect aSinistra(const QRect& perno, QSize dimensione, int top, int sovrapposizione,
                const QRect& area);
QRect aDestra(const QRect& perno, QSize dimensione, int top, int sovrapposizione,
              const QRect& area);
QRect sotto(const QRect& perno, QSize dimensione, int left, const QRect& area);
QRect sopra(const QRect& perno, QSize dimensione, int left, const QRect& area);

// Of the places `posti` (in the order of preference) that lie whole in `area`, and failing
// them of the same places slid into `area`, the first that covers least: nothing of `perno`
// (the window it stands beside, less what a docked edge may overlap) and of `ingombri` (the
// windows already placed) where it can, and of `perno` least of all. An empty `posti` gives an
// empty rectangle.
QRect scegli(const QList<QRect>& posti, const QRect& perno, const QList<QRect>& ingombri,
             const QRect& area);

} // namespace PostoAccanto
