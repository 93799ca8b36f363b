/*
 * Draws one tile from a copy of its values and turns the mouse and drops on it into signals that
 * carry its index. imposta and resizeEvent both go through prepara, which works out fonts,
 * shortened texts and background, so that paintEvent only draws what is ready. A left press arms a
 * drag, and mouseMoveEvent starts it once the pointer has gone far enough. controlloTrascinato
 * reads the same payload format that the tile writes.
 */
#include "ui/UserMonitor.h"

#include "tools/GrigliaInterni.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

UserMonitor::UserMonitor(int indice, QWidget* parent) : QWidget(parent), indice_(indice) {
    setObjectName(QStringLiteral("user_Monitor"));
    setProperty("indice", indice);
    setAcceptDrops(true);
    // paintEvent fills the whole rectangle, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void UserMonitor::imposta(const TesseraInterno& t) {
    // Compared before t_ is overwritten. The tooltip is checked apart because it is not drawn and
    // needs no repaint.
    const bool uguale = t.id == t_.id && t.Stato_Interno == t_.Stato_Interno &&
                        t.StatoLogin == t_.StatoLogin && t.Operatore == t_.Operatore &&
                        t.Evidenzia == t_.Evidenzia;
    const bool suggerimento = t.ToolTipText != t_.ToolTipText;
    t_ = t;
    if (suggerimento)
        setToolTip(t_.ToolTipText.toHtmlEscaped());
    if (!uguale) {
        prepara();
        update();
    }
}

QColor UserMonitor::colore(int indice) {
    switch (indice) {
    case 0: // off
        return QColor(150, 150, 150);
    case 1: // idle
        return QColor(120, 200, 120);
    case 2: // talking
        return QColor(230, 80, 70);
    case 3: // in use
        return QColor(240, 160, 60);
    case 6:
        return QColor(120, 150, 230);
    case 7: // ringing
        return QColor(250, 220, 60);
    default:
        return QColor(215, 215, 215);
    }
}

void UserMonitor::controlloTrascinato(const QMimeData* mime, const QObject* sorgente, QString& nome,
                                      QString& tag) {
    nome.clear();
    tag.clear();
    if (mime && mime->hasFormat(kMimeControllo)) {
        const QString v = QString::fromUtf8(mime->data(kMimeControllo));
        // Split at the first bar: "a|12|3" gives the name "a" and the tag "12|3". Without a bar
        // the whole text is the name.
        const qsizetype p = v.indexOf(u'|');
        nome = p < 0 ? v : v.left(p);
        tag = p < 0 ? QString() : v.mid(p + 1);
    } else if (sorgente) {
        // Drags without the program's format still have a source object when they start inside
        // this application. From another application the source is null, and both results stay
        // empty.
        nome = sorgente->objectName();
        tag = sorgente->property("tag").toString();
    }
}

void UserMonitor::prepara() {
    const QRect r = rect();
    fontId_ = font();
    // Sizes follow the tile's height with a floor: 60 pixels give 15 and 10, while 20 pixels give
    // 8 and 7.
    fontId_.setPixelSize(std::max(8, r.height() / 4));
    fontId_.setBold(true);
    fontTesto_ = font();
    fontTesto_.setPixelSize(std::max(7, r.height() / 6));
    const QFontMetrics fm(fontTesto_);
    // The 4 pixels match the side gaps of the text rectangles in paintEvent.
    operatore_ = fm.elidedText(t_.Operatore, Qt::ElideRight, r.width() - 4);
    stato_ = fm.elidedText(t_.Stato_Interno, Qt::ElideRight, r.width() - 4);
    // Logged out wins over the line state, whatever colour that would have.
    fondo_ = t_.StatoLogin == QLatin1String("LOGGED_OUT")
                 ? QColor(200, 200, 200)
                 : colore(GrigliaInterni::RicavaColore(t_.Stato_Interno));
}

void UserMonitor::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    prepara();
}

void UserMonitor::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    const bool fuori = t_.StatoLogin == QLatin1String("LOGGED_OUT");
    p.fillRect(r, fondo_);
    p.setPen(t_.Evidenzia ? QPen(QColor(0, 0, 200), 3) : QPen(QColor(60, 60, 60), 1));
    // drawRect with a thin pen reaches one pixel beyond the rectangle's size, so without the -1
    // the right and bottom edges would be clipped.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setFont(fontId_);
    p.setPen(fuori ? QColor(110, 110, 110) : Qt::black);
    const int h = r.height() / 3;
    p.drawText(QRect(2, 1, r.width() - 4, h), Qt::AlignCenter, t_.id);
    p.setFont(fontTesto_);
    p.drawText(QRect(2, h, r.width() - 4, h), Qt::AlignCenter, operatore_);
    // The last row takes what the division leaves: a height of 50 gives rows of 16, 16 and 18.
    p.drawText(QRect(2, 2 * h, r.width() - 4, r.height() - 2 * h), Qt::AlignCenter, stato_);
}

void UserMonitor::mousePressEvent(QMouseEvent* e) {
    premuto_ = e->button() == Qt::LeftButton;
    inizio_ = e->position().toPoint();
    emit premuto(indice_, e->button());
}

void UserMonitor::mouseMoveEvent(QMouseEvent* e) {
    if (!premuto_ || !(e->buttons() & Qt::LeftButton) ||
        (e->position().toPoint() - inizio_).manhattanLength() < QApplication::startDragDistance())
        return;
    // Disarmed before exec(), which runs its own event loop and takes the button's release, so
    // that later moves do not start a second drag.
    premuto_ = false;
    auto* mime = new QMimeData;
    mime->setText(t_.id);
    // Nothing follows the bar, so whoever receives the tile reads an empty tag; the extension
    // travels as the plain text.
    mime->setData(kMimeControllo, (objectName() + QLatin1Char('|')).toUtf8());
    // The drag takes ownership of the MIME data, and Qt deletes the drag object itself.
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction);
}

void UserMonitor::dragEnterEvent(QDragEnterEvent* e) {
    e->acceptProposedAction();
}

void UserMonitor::dragMoveEvent(QDragMoveEvent* e) {
    e->acceptProposedAction();
}

void UserMonitor::dropEvent(QDropEvent* e) {
    QString nome, tag;
    controlloTrascinato(e->mimeData(), e->source(), nome, tag);
    e->acceptProposedAction();
    emit rilasciatoSu(indice_, nome, tag);
}
