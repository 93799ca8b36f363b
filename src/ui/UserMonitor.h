#pragma once

#include "tools/TesseraInterno.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QWidget>

class QMimeData;

// One extension tile of the monitor window: it draws itself from its values (extension,
// operator, line state as a colour, login state, highlight), can be dragged (carrying its
// extension as text) and reports the mouse and what is dropped on it by its index.
class UserMonitor : public QWidget {
    Q_OBJECT
public:
    // MIME type of a dragged control of the program: its object name, "|", its tag.
    static inline const QString kMimeControllo =
        QStringLiteral("application/x-brevoxtel-controllo");

    UserMonitor(int indice, QWidget* parent = nullptr);

    int indice() const { return indice_; }
    const TesseraInterno& tessera() const { return t_; }
    // New values; the tile repaints when something it shows changed.
    void imposta(const TesseraInterno& t);

    // The colour of a colour index (GrigliaInterni::RicavaColore).
    static QColor colore(int indice);
    // The name and tag of the control that a drop carries.
    static void controlloTrascinato(const QMimeData* mime, const QObject* sorgente, QString& nome,
                                    QString& tag);

signals:
    void premuto(int indice, Qt::MouseButton pulsante);
    void rilasciatoSu(int indice, const QString& nome, const QString& tag);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    int indice_;
    TesseraInterno t_;
    // What the tile draws, prepared when its values or its size change.
    void prepara();
    QFont fontId_;
    QFont fontTesto_;
    QString operatore_;
    QString stato_;
    QColor fondo_;
    QPoint inizio_;
    bool premuto_ = false;
};
