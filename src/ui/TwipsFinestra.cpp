#include "ui/TwipsFinestra.h"

#include <QScreen>
#include <QWidget>

namespace Twips {

double perPixel(const QWidget* w) {
    const QScreen* s = w ? w->screen() : nullptr;
    return s ? perPixel(s->logicalDotsPerInch()) : 15.0;
}

void posiziona(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(rettangolo(left, top, width, height, perPixel(w)));
}

} // namespace Twips
