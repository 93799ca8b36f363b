#pragma once

#include <QPoint>
#include <QRect>

#include <optional>

// Window coordinates in twips (1/1440 inch), the unit the settings and layouts are written in,
// and their conversion to the screen's pixels.
namespace Twips {

// Twips per pixel at `dpi` logical dots per inch (15 at 96 dpi).
double perPixel(double dpi);
int inPixel(int twips, double twipsPerPixel);
int daPixel(int pixel, double twipsPerPixel);
// A rectangle given in twips (left, top, width, height) as pixels.
QRect rettangolo(int left, int top, int width, int height, double twipsPerPixel);

// The placement corners of the phone window, in twips: index 0 top right, 1 bottom right,
// 2 top left; the window stays whole on the screen. Nothing for any other index.
std::optional<QPoint> angolo(int index, int larghezzaSchermo, int altezzaSchermo, int larghezza,
                             int altezza);

} // namespace Twips
