#include "ui/Frm_Solo_Telefono.h"

#include "phone/StatoTelefono.h"
#include "shell/DialoghiUtente.h"
#include "ui/TastoSkin.h"
#include "ui/UserMonitor.h"

#include <QDrag>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QSlider>

#include <algorithm>

namespace {

QString chiaveWidget(const ControlloSkin& c) {
    return c.prefisso();
}

// The title keys of a window without skin: menu, minimise, hide.
QImage immagineTitolo(int n) {
    QImage img(18, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(60, 70, 90));
    QPainter p(&img);
    p.setPen(Qt::white);
    const QString segni[] = {QStringLiteral("\u2261"), QStringLiteral("_"), QStringLiteral("x")};
    p.drawText(img.rect(), Qt::AlignCenter, segni[n % 3]);
    return img;
}

PuntatoreTasti::Pulsante pulsante(Qt::MouseButton b) {
    if (b == Qt::RightButton)
        return PuntatoreTasti::Pulsante::Destro;
    if (b == Qt::MiddleButton)
        return PuntatoreTasti::Pulsante::Centrale;
    return PuntatoreTasti::Pulsante::Sinistro;
}

} // namespace

Frm_Solo_Telefono::Frm_Solo_Telefono(StatoTelefono& stato, DialoghiUtente* dialoghi,
                                     QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), s_(stato), dialoghi_(dialoghi),
      caricatore_(stato, skin_,
                  AvvisiSkin{[this](const QString& t) {
                                 if (dialoghi_)
                                     dialoghi_->avviso(t);
                             },
                             [this](const QString& t) { emit progressoSkin(t); },
                             [this](const QString& t) { emit tracciaSkin(t); }, &immagineTitolo}),
      puntatore_(stato, skin_) {
    setObjectName(QStringLiteral("Frm_Solo_Telefono"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    picSkin_ = new QLabel(this);
    picSkin_->setObjectName(QStringLiteral("PicSkin"));
    picSkin_->setMouseTracking(true);
    picSkin_->installEventFilter(this);
    widget_.insert(QStringLiteral("PicSkin"), picSkin_);
    sincronizza();
}

void Frm_Solo_Telefono::setCollegamentiPuntatore(CollegamentiPuntatore c) {
    puntatore_.setCollegamenti(std::move(c));
}

void Frm_Solo_Telefono::CaricaSkin(const QString& CartellaSkin, bool& Aggiorna) {
    caricatore_.CaricaSkin(CartellaSkin, Aggiorna);
    puntatore_.UltimoTasto = 0;
    sincronizza();
}

bool Frm_Solo_Telefono::SalvaSkin() {
    return caricatore_.SalvaSkin();
}

QWidget* Frm_Solo_Telefono::PicSkin() const {
    return picSkin_;
}

TastoSkin* Frm_Solo_Telefono::tasto(std::int32_t i) const {
    if (!skin_.esisteTasto(i))
        return nullptr;
    return qobject_cast<TastoSkin*>(widgetDi(skin_.tasti[static_cast<std::size_t>(i)]));
}

QWidget* Frm_Solo_Telefono::widgetDi(const ControlloSkin& c) const {
    return widget_.value(chiaveWidget(c), nullptr);
}

QWidget* Frm_Solo_Telefono::crea(const ControlloSkin& c) {
    QWidget* w = nullptr;
    switch (c.tipo) {
    case TipoControllo::Riquadro:
        return picSkin_;
    case TipoControllo::Immagine: {
        auto* t = new TastoSkin(c.indice, picSkin_);
        connect(t, &TastoSkin::premuto, this, &Frm_Solo_Telefono::tastoPremuto);
        connect(t, &TastoSkin::mosso, this, &Frm_Solo_Telefono::tastoMosso);
        connect(t, &TastoSkin::rilasciato, this, &Frm_Solo_Telefono::tastoRilasciato);
        w = t;
        break;
    }
    case TipoControllo::Etichetta: {
        QWidget* contenitore = picSkin_;
        if (c.nome.startsWith(QLatin1String("lbl_")))
            contenitore = this;
        auto* l = new QLabel(contenitore);
        l->setAutoFillBackground(true);
        w = l;
        break;
    }
    case TipoControllo::CasellaTesto:
        w = new QLineEdit(picSkin_);
        break;
    case TipoControllo::BarraProgresso: {
        auto* b = new QProgressBar(picSkin_);
        b->setTextVisible(false);
        w = b;
        break;
    }
    case TipoControllo::Cursore:
        w = new QSlider(Qt::Horizontal, picSkin_);
        static_cast<QSlider*>(w)->setRange(0, 100);
        break;
    case TipoControllo::Timer:
        return nullptr;
    }
    w->setObjectName(chiaveWidget(c));
    widget_.insert(chiaveWidget(c), w);
    return w;
}

void Frm_Solo_Telefono::applica(QWidget* w, const ControlloSkin& c) {
    if (c.tipo == TipoControllo::Riquadro) {
        picSkin_->setGeometry(
            QRect(QPoint(0, 0), c.immagine.isNull() ? skin_.dimensione : c.immagine.size()));
        picSkin_->setPixmap(QPixmap::fromImage(c.immagine));
        picSkin_->setVisible(c.visibile);
        return;
    }
    w->setGeometry(c.geometria);
    w->setToolTip(c.tooltip);
    w->setVisible(c.visibile);
    if (auto* t = qobject_cast<TastoSkin*>(w)) {
        t->setImmagine(c.immagine, c.adatta);
        return;
    }
    if (c.tipo == TipoControllo::Etichetta || c.tipo == TipoControllo::CasellaTesto) {
        QFont f(c.fontNome);
        f.setPointSizeF(c.fontPunti);
        f.setBold(c.grassetto);
        w->setFont(f);
        QPalette pal = w->palette();
        const QColor testo = ColoreDaNumero(c.coloreTesto);
        const QColor fondo = ColoreDaNumero(c.coloreSfondo);
        pal.setColor(QPalette::WindowText, testo);
        pal.setColor(QPalette::Text, testo);
        pal.setColor(QPalette::Window, fondo);
        pal.setColor(QPalette::Base, fondo);
        w->setPalette(pal);
        if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(c.testo);
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setText(c.testo);
        return;
    }
    if (auto* b = qobject_cast<QProgressBar*>(w)) {
        b->setOrientation(c.orientamento == 1 ? Qt::Vertical : Qt::Horizontal);
        b->setValue(c.valore);
    } else if (auto* s = qobject_cast<QSlider*>(w)) {
        s->setOrientation(c.orientamento == 1 ? Qt::Vertical : Qt::Horizontal);
        s->setValue(c.valore);
    }
}

void Frm_Solo_Telefono::sincronizza() {
    std::vector<ControlloSkin*> ordine = skin_.ordine();
    QSet<QString> presenti;
    for (ControlloSkin* c : ordine) {
        if (c->tipo == TipoControllo::Timer)
            continue;
        presenti.insert(chiaveWidget(*c));
        QWidget* w = widgetDi(*c);
        if (!w)
            w = crea(*c);
        applica(w, *c);
    }
    // Keys and labels an earlier skin added: a key may be deleting itself from its own click.
    for (auto it = widget_.begin(); it != widget_.end();) {
        if (!presenti.contains(it.key())) {
            it.value()->hide();
            it.value()->deleteLater();
            it = widget_.erase(it);
        } else {
            ++it;
        }
    }
    // Stacking: the background at the back, then each control by when it was brought forward.
    std::stable_sort(ordine.begin(), ordine.end(),
                     [](const ControlloSkin* a, const ControlloSkin* b) { return a->z < b->z; });
    picSkin_->lower();
    for (ControlloSkin* c : ordine)
        if (c->tipo != TipoControllo::Riquadro && c->tipo != TipoControllo::Timer)
            if (QWidget* w = widgetDi(*c))
                w->raise();
    setFixedSize(skin_.dimensione);
    if (skin_.regione)
        setMask(*skin_.regione);
    else
        clearMask();
    skin_.prendiCambiati();
}

void Frm_Solo_Telefono::aggiornaTasti() {
    const QSet<std::int32_t> cambiati = skin_.prendiCambiati();
    for (const std::int32_t i : cambiati)
        if (TastoSkin* t = tasto(i))
            applica(t, skin_.tasti[static_cast<std::size_t>(i)]);
}

void Frm_Solo_Telefono::setTestoEtichetta(std::int32_t n, const QString& testo) {
    if (n < 0 || static_cast<std::size_t>(n) >= skin_.etichette.size())
        return;
    ControlloSkin& e = skin_.etichette[static_cast<std::size_t>(n)];
    if (e.testo == testo)
        return;
    e.testo = testo;
    if (auto* l = qobject_cast<QLabel*>(widgetDi(e)))
        l->setText(testo);
    puntatore_.LabelAggiuntiva_Change(n);
}

QString Frm_Solo_Telefono::testoEtichetta(std::int32_t n) const {
    if (n < 0 || static_cast<std::size_t>(n) >= skin_.etichette.size())
        return {};
    return skin_.etichette[static_cast<std::size_t>(n)].testo;
}

void Frm_Solo_Telefono::setTestoControllo(const QString& nome, const QString& testo) {
    ControlloSkin* c = skin_.controllo(nome);
    if (!c)
        return;
    c->testo = testo;
    if (auto* l = qobject_cast<QLabel*>(widgetDi(*c)))
        l->setText(testo);
}

QString Frm_Solo_Telefono::testoControllo(const QString& nome) const {
    const ControlloSkin* c = skin_.controllo(nome);
    return c ? c->testo : QString();
}

void Frm_Solo_Telefono::keyPressEvent(QKeyEvent* e) {
    if (gestoreTasti && gestoreTasti(e))
        return;
    QWidget::keyPressEvent(e);
}

void Frm_Solo_Telefono::tastoPremuto(std::int32_t i, Qt::MouseButton b) {
    const auto azione = puntatore_.imgTasti_MouseDown(i, pulsante(b));
    aggiornaTasti();
    if (azione != PuntatoreTasti::Azione::TrascinaChiamata)
        return;
    // The current call, dragged from the transfer key or the first line key, travels to whatever
    // takes it (an extension of the monitor, a speed key) as the key's name and tag.
    TastoSkin* t = tasto(i);
    if (!t)
        return;
    auto* mime = new QMimeData;
    mime->setData(
        UserMonitor::kMimeControllo,
        (QStringLiteral("imgTasti|") + skin_.tasti[static_cast<std::size_t>(i)].tag).toUtf8());
    auto* drag = new QDrag(t);
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction);
}

void Frm_Solo_Telefono::tastoMosso(std::int32_t i, Qt::MouseButtons b) {
    puntatore_.imgTasti_MouseMove(i, b.testFlag(Qt::RightButton));
    aggiornaTasti();
}

void Frm_Solo_Telefono::tastoRilasciato(std::int32_t i, Qt::MouseButton b, bool dentro) {
    puntatore_.imgTasti_MouseUp(i);
    aggiornaTasti();
    if (b == Qt::LeftButton && dentro) {
        puntatore_.UltimoTastoCliccato = i;
        emit imgTasti_Click(i);
    }
}

bool Frm_Solo_Telefono::eventFilter(QObject* watched, QEvent* event) {
    if (watched != picSkin_)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (puntatore_.PicSkin_MouseDown(pulsante(e->button())) ==
            PuntatoreTasti::Azione::TrascinaFinestra) {
            trascinando_ = true;
            trascina_ = e->globalPosition().toPoint() - pos();
        }
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        const auto azione = puntatore_.PicSkin_MouseMove(e->buttons().testFlag(Qt::LeftButton),
                                                         e->buttons().testFlag(Qt::RightButton),
                                                         e->position().toPoint());
        aggiornaTasti();
        if (azione == PuntatoreTasti::Azione::TrascinaFinestra && trascinando_)
            move(e->globalPosition().toPoint() - trascina_);
        return true;
    }
    case QEvent::MouseButtonRelease:
        trascinando_ = false;
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}
