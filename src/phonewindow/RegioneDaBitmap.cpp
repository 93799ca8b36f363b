/*
 * Turns a picture into a region: strisce() scans it into one-pixel-high runs, and regione() hands
 * these to QRegion as they stand.
 */
#include "phonewindow/RegioneDaBitmap.h"

namespace RegioneDaBitmap {

QList<QRect> strisce(const QImage& immagine) {
    QList<QRect> out;
    if (immagine.isNull() || immagine.width() < 4 || immagine.height() < 4)
        return out;
    // Premultiplied: every fully transparent pixel reads 0, whatever colour it was stored with.
    const QImage img = immagine.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int W = img.width();
    const int H = img.height();
    const QRgb trasparente = reinterpret_cast<const QRgb*>(img.constScanLine(3))[3];
    for (int y = 0; y < H; ++y) {
        const QRgb* riga = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        int inizio = -1;
        for (int x = 0; x < W; ++x) {
            if (riga[x] != trasparente) {
                if (inizio < 0)
                    inizio = x;
            } else if (inizio >= 0) {
                // The run ends before x: with pixels 2 to 4 inside and 5 outside, it starts at 2
                // and is 5 - 2 = 3 wide.
                out.append(QRect(inizio, y, x - inizio, 1));
                inizio = -1;
            }
        }
        // A run that touches the right edge meets no outside pixel to close it.
        if (inizio >= 0)
            out.append(QRect(inizio, y, W - inizio, 1));
    }
    return out;
}

QRegion regione(const QImage& immagine) {
    QRegion r;
    const QList<QRect> s = strisce(immagine);
    // setRects() needs rectangles sorted by row, then column, that neither overlap nor touch
    // sideways. strisce() keeps this, as an outside pixel parts two runs of a row.
    r.setRects(s.constData(), static_cast<int>(s.size()));
    return r;
}

} // namespace RegioneDaBitmap
