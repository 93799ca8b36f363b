/*
 * Paints one picture on a see-through widget and turns mouse events into signals that carry the
 * key's index.
 */
#include "ui/TastoSkin.h"

#include <QMouseEvent>
#include <QPainter>

TastoSkin::TastoSkin(std::int32_t indice, QWidget* parent) : QWidget(parent), indice_(indice) {
    // Without tracking, mosso would come only while a button is held.
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TastoSkin::setImmagine(const QImage& img, bool adatta) {
    // An unchanged cacheKey means the same image data, so setting it again costs no repaint.
    if (img.cacheKey() == immagine_.cacheKey() && adatta == adatta_)
        return;
    immagine_ = img;
    adatta_ = adatta;
    update();
}

void TastoSkin::paintEvent(QPaintEvent*) {
    if (immagine_.isNull())
        return;
    QPainter p(this);
    if (adatta_)
        p.drawImage(rect(), immagine_);
    else
        p.drawImage(0, 0, immagine_);
}

void TastoSkin::mousePressEvent(QMouseEvent* event) {
    emit premuto(indice_, event->button());
}

void TastoSkin::mouseMoveEvent(QMouseEvent* event) {
    emit mosso(indice_, event->buttons());
}

void TastoSkin::mouseReleaseEvent(QMouseEvent* event) {
    emit rilasciato(indice_, event->button(), rect().contains(event->position().toPoint()));
}
