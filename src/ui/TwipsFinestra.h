#pragma once

#include "shell/Twips.h"

#include <QMargins>
#include <QPoint>
#include <QRect>

class QWidget;

// Twips on a window: the widget's screen decides how many make a pixel.
namespace Twips {

// The widget's screen's twips per pixel (15 when it has none).
double perPixel(const QWidget* w);
// Places `w` at the rectangle given in twips.
void posiziona(QWidget* w, int left, int top, int width, int height);

// The area of the screen that windows may take (without the task bar and docks) around the
// global point `dove`: the screen that holds it, else the primary screen.
QRect areaDisponibile(QPoint dove);
// The frame that the window system draws around the window `w`: as reported once it is shown;
// for a decorated window whose frame is not known yet, a title bar of the style's height
// above it and a thin border.
QMargins cornice(const QWidget* w);
// The window system has said how it frames the window `w` (or the window has no frame).
bool corniceNota(const QWidget* w);
// The frame of the window `w` at its present place, title bar included: as the window system
// reports it, or as it will be once the window system has framed the window.
QRect riquadro(const QWidget* w);
// Moves the window `w` so that its frame's top-left corner is at the global point `angolo`. A
// window the window system has not framed yet is placed by its inside, with room for the frame
// above and left of it.
void spostaRiquadro(QWidget* w, QPoint angolo);
// Puts the frame of the window `w` (title bar included) at the global point `angolo`, or as
// near to it as keeps the whole frame inside the available area of the screen around that
// point; a window larger than that area is first made as large as the area.
void dentroSchermo(QWidget* w, QPoint angolo);
// The same at the window's present place.
void dentroSchermo(QWidget* w);
// The size `voluta` less what would not fit, with the window's frame, on the screen at `angolo`
// (what dentroSchermo would leave of it there).
QSize misuraDentroSchermo(const QWidget* w, QSize voluta, QPoint angolo);
// Centres the window `w` over the window `sopra` (over the screen's available area when it is
// null), inside the screen.
void centraSopra(QWidget* w, const QWidget* sopra);

} // namespace Twips
