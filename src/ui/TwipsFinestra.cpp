/*
 * Places and sizes windows so that their title bar and borders stay on the screen, also before the
 * window system has reported a frame. cornice gives the frame's margins, measured or estimated,
 * and the other functions build on it. The placing calls end in dentroArea, which shrinks the
 * window first and then clamps its position. corniceRiferita tells the two phases apart, because a
 * position means something different in each.
 */
#include "ui/TwipsFinestra.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace Twips {

double perPixel(const QWidget* w) {
    const QScreen* s = w ? w->screen() : nullptr;
    return s ? perPixel(s->logicalDotsPerInch()) : 15.0;
}

void posiziona(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(rettangolo(left, top, width, height, perPixel(w)));
}

QRect areaDisponibile(QPoint dove) {
    const QScreen* s = QGuiApplication::screenAt(dove);
    // A point can lie on no screen, for example in a gap between monitors of different heights.
    if (!s)
        s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect();
}

QMargins cornice(const QWidget* w) {
    const QRect g = w->geometry();
    const QRect f = w->frameGeometry();
    // (While the window is being mapped the frame reported may be a stray one.)
    if (w->isVisible() && f != g && f.contains(g))
        return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                f.bottom() - g.bottom()};
    const Qt::WindowFlags flag = w->windowFlags();
    const Qt::WindowType tipo = w->windowType();
    // Qt::Widget is the type of a child widget, which has no frame of its own.
    if ((flag & Qt::FramelessWindowHint) || tipo == Qt::Popup || tipo == Qt::ToolTip ||
        tipo == Qt::SplashScreen || tipo == Qt::Widget)
        return {};
    constexpr int kBordo = 4;
    const int titolo = w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w);
    return {kBordo, titolo + kBordo, kBordo, kBordo};
}

namespace {

// The window system reports the frame of the window on the screen.
bool corniceRiferita(const QWidget* w) {
    const QRect f = w->frameGeometry();
    return w->isVisible() && f != w->geometry() && f.contains(w->geometry());
}

} // namespace

bool corniceNota(const QWidget* w) {
    return corniceRiferita(w) || cornice(w).isNull();
}

QRect riquadro(const QWidget* w) {
    if (corniceRiferita(w))
        return w->frameGeometry();
    return w->geometry().marginsAdded(cornice(w));
}

void spostaRiquadro(QWidget* w, QPoint angolo) {
    // With a title bar of 20, a window not framed yet and sent to (100, 100) is moved to (104,
    // 124). Once the frame is known the margins are zero, since move() then places the frame
    // itself.
    const QMargins m = corniceNota(w) ? QMargins() : cornice(w);
    const QPoint p = angolo + QPoint(m.left(), m.top());
    if (w->pos() != p)
        w->move(p);
}

namespace {

// While the window system has not said how it frames the window, the position may be taken
// for the frame's or for the inside's: room is kept for the title bar either way.
QRect dentroCornice(const QWidget* w, const QRect& area) {
    const QMargins m = cornice(w);
    return area.marginsRemoved(corniceRiferita(w) ? QMargins() : QMargins(m.left(), m.top(), 0, 0));
}

QSize misuraIn(const QWidget* w, QSize voluta, const QRect& area) {
    const QMargins m = cornice(w);
    const QRect dentro = dentroCornice(w, area);
    // For an area of 1920 x 1040 and estimated margins of 4, 24, 4, 4, dentroCornice leaves 1916 x
    // 1016 and the largest size here is 1908 x 988. The lower bound of 1 keeps the size valid when
    // the frame alone fills the area.
    return QSize(std::max(1, std::min(voluta.width(), dentro.width() - m.left() - m.right())),
                 std::max(1, std::min(voluta.height(), dentro.height() - m.top() - m.bottom())));
}

void dentroArea(QWidget* w, QPoint angolo, const QRect& area) {
    if (!w || area.isEmpty())
        return;
    const QMargins m = cornice(w);
    const QRect dentro = dentroCornice(w, area);
    const QSize misura = misuraIn(w, w->size(), area);
    if (misura != w->size())
        w->resize(misura);
    // The size is read again after resize(), because the widget's minimum size can keep it larger
    // than asked.
    const QSize esterno = w->size().grownBy(m);
    // QRect::right() is the last pixel inside, hence the + 1: in an area from 0 to 1919 a frame
    // 400 wide goes no further than x = 1520. The inner max keeps the upper limit from falling
    // below the lower one, as std::clamp requires; a window too wide then starts at the left edge.
    const int x = std::clamp(angolo.x(), dentro.left(),
                             std::max(dentro.left(), dentro.right() + 1 - esterno.width()));
    const int y = std::clamp(angolo.y(), dentro.top(),
                             std::max(dentro.top(), dentro.bottom() + 1 - esterno.height()));
    // A window's position is that of its frame.
    w->move(x, y);
}

} // namespace

void dentroSchermo(QWidget* w, QPoint angolo) {
    dentroArea(w, angolo, areaDisponibile(angolo));
}

QSize misuraDentroSchermo(const QWidget* w, QSize voluta, QPoint angolo) {
    const QRect area = areaDisponibile(angolo);
    return w && !area.isEmpty() ? misuraIn(w, voluta, area) : voluta;
}

void dentroSchermo(QWidget* w) {
    if (w)
        dentroSchermo(w, w->frameGeometry().topLeft());
}

void centraSopra(QWidget* w, const QWidget* sopra) {
    if (!w)
        return;
    const QSize esterno = w->size().grownBy(cornice(w));
    const QRect base =
        sopra ? sopra->frameGeometry() : areaDisponibile(w->frameGeometry().center());
    // The screen is chosen by the centre of the base, so a window over one that straddles two
    // screens goes where that one's middle lies.
    dentroArea(w, base.center() - QPoint(esterno.width() / 2, esterno.height() / 2),
               areaDisponibile(base.center()));
}

} // namespace Twips
