#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>

// One key of the skinned phone window: it draws its picture (at its own size, or stretched to
// the key when the skin sizes it) and reports the pointer by the key's index.
class TastoSkin : public QWidget {
    Q_OBJECT
public:
    TastoSkin(std::int32_t indice, QWidget* parent = nullptr);

    std::int32_t indice() const { return indice_; }
    void setImmagine(const QImage& img, bool adatta);
    const QImage& immagine() const { return immagine_; }

signals:
    void premuto(std::int32_t indice, Qt::MouseButton pulsante);
    void mosso(std::int32_t indice, Qt::MouseButtons pulsanti);
    void rilasciato(std::int32_t indice, Qt::MouseButton pulsante, bool dentro);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::int32_t indice_;
    QImage immagine_;
    bool adatta_ = false;
};
