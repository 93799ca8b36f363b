#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QRegion>

// The outline of a skin's background: every pixel of the colour of pixel (3, 3) is outside,
// every other pixel inside. The inside is a list of horizontal runs, one pixel high, row by row
// from the top, left to right; colours are compared with their transparency, so a picture whose
// pixel (3, 3) is fully transparent cuts away every fully transparent pixel.
namespace RegioneDaBitmap {

// The runs of inside pixels; empty when the picture is smaller than 4 x 4 pixels (no reference
// pixel) or has no inside pixel.
QList<QRect> strisce(const QImage& immagine);

// The union of the runs; an empty region in the same cases.
QRegion regione(const QImage& immagine);

} // namespace RegioneDaBitmap
