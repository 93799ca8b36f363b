#pragma once

#include "shell/Twips.h"

class QWidget;

// Twips on a window: the widget's screen decides how many make a pixel.
namespace Twips {

// The widget's screen's twips per pixel (15 when it has none).
double perPixel(const QWidget* w);
// Places `w` at the rectangle given in twips.
void posiziona(QWidget* w, int left, int top, int width, int height);

} // namespace Twips
