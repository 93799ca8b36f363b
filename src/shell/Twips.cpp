/*
 * Converts between twips and pixels with a factor the caller supplies; a dpi of zero or less falls
 * back to 15.
 */
#include "shell/Twips.h"

#include <cmath>

namespace Twips {

double perPixel(double dpi) {
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}

int inPixel(int twips, double tpp) {
    return static_cast<int>(std::lround(twips / tpp));
}

int daPixel(int pixel, double tpp) {
    return static_cast<int>(std::lround(pixel * tpp));
}

QRect rettangolo(int left, int top, int width, int height, double tpp) {
    return QRect(inPixel(left, tpp), inPixel(top, tpp), inPixel(width, tpp), inPixel(height, tpp));
}

std::optional<QPoint> angolo(int index, int sw, int sh, int w, int h) {
    switch (index) {
    case 0:
        return QPoint(sw - w, 1);
    case 1:
        // The extra 600 twips, 40 pixels at a factor of 15, keep the window clear of the bottom
        // edge.
        return QPoint(sw - w, sh - h - 600);
    case 2:
        return QPoint(1, 1);
    default:
        return std::nullopt;
    }
}

} // namespace Twips
