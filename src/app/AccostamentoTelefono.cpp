#include "app/AccostamentoTelefono.h"

#include "app/MessaggiApp.h"
#include "app/MonitorApp.h"
#include "phone/StatoTelefono.h"
#include "phonewindow/ScorrimentoMonitor.h"
#include "shell/PostoAccanto.h"
#include "ui/Frm_Coda.h"
#include "ui/Frm_Main_Asterisk.h"
#include "ui/Frm_Monitor_Asterisk.h"
#include "ui/Frm_Solo_Telefono.h"
#include "ui/PicAvvisaInternoPerPark.h"
#include "ui/TwipsFinestra.h"

#include <QEvent>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTimer>

namespace {

// A window's frame at its present place, title bar included, also before the window system
// has framed it.
QRect cornice(const QWidget* w) {
    return Twips::riquadro(w);
}

// The phone less what a window docked at its side may overlap.
QRect nucleo(const QRect& t, int sovrapposizione) {
    return t.adjusted(sovrapposizione, 0, -sovrapposizione, 0);
}

} // namespace

AccostamentoTelefono::AccostamentoTelefono(StatoTelefono& stato, Frm_Main_Asterisk& main,
                                           MonitorApp& monitor, MessaggiApp& messaggi,
                                           Frm_Coda& coda, QObject* parent)
    : QObject(parent), s_(stato), main_(main), monitor_(monitor), messaggi_(messaggi), coda_(coda) {
}

void AccostamentoTelefono::segui(Frm_Solo_Telefono* telefono) {
    telefono_ = telefono;
    osserva(telefono);
    osserva(&coda_);
}

void AccostamentoTelefono::osserva(QObject* o) {
    if (!o)
        return;
    osservati_.removeAll(nullptr);
    for (const QPointer<QObject>& p : osservati_)
        if (p == o)
            return;
    osservati_.append(o);
    o->installEventFilter(this);
    connect(o, &QObject::destroyed, this, [this, o] { daRivedere_.remove(o); });
}

QWidget* AccostamentoTelefono::agenda() const {
    QWidget* a = main_.finestraAgenda;
    return a && main_.AgendaVisibile && a->isVisible() && !a->isMinimized() ? a : nullptr;
}

Frm_Monitor_Asterisk* AccostamentoTelefono::monitor() const {
    Frm_Monitor_Asterisk* m = monitor_.finestraCaricata();
    return m && m->MonitorVisibile && m->isVisible() ? m : nullptr;
}

QRect AccostamentoTelefono::area() const {
    const QScreen* s = telefono_ ? telefono_->screen() : nullptr;
    return s ? s->availableGeometry() : QRect();
}

QRect AccostamentoTelefono::postoMonitor(const QRect& t, QSize d, const QList<QRect>& presi) const {
    const double tpp = Twips::perPixel(telefono_);
    const int top = t.top() + Twips::inPixel(ScorrimentoMonitor::distanza(s_.QuantiInterni), tpp);
    const int sovr = Twips::inPixel(100, tpp);
    const QRect a = area();
    return PostoAccanto::scegli(
        {PostoAccanto::aSinistra(t, d, top, sovr, a), PostoAccanto::aDestra(t, d, top, sovr, a),
         PostoAccanto::sotto(t, d, t.left(), a), PostoAccanto::sopra(t, d, t.left(), a)},
        nucleo(t, sovr), presi, a);
}

AccostamentoTelefono::Aggancio AccostamentoTelefono::agganciaMonitor() const {
    Aggancio g;
    const Frm_Monitor_Asterisk* m = monitor_.finestraCaricata();
    if (!m || !telefono_)
        return g;
    const QRect a = area();
    const QRect t = telefono_->frameGeometry();
    const QSize d = cornice(m).size();
    const double tpp = Twips::perPixel(telefono_);
    const int sovr = Twips::inPixel(100, tpp);
    const int sovrAgenda = Twips::inPixel(200, tpp);
    QList<QRect> presi;
    const QWidget* ag = agenda();
    if (ag)
        presi << cornice(ag);
    if (coda_.isVisible())
        presi << cornice(&coda_);
    const int top = t.top() + Twips::inPixel(ScorrimentoMonitor::distanza(s_.QuantiInterni), tpp);
    const QRect proprio = PostoAccanto::aSinistra(t, d, top, sovr, a);
    if (proprio.left() < a.left()) {
        // No room at the phone's left: the monitor at the screen's edge and the phone right of
        // it, when the phone stays whole on the screen with the agenda still beside it.
        QRect spostato = t;
        spostato.moveLeft(a.left() + d.width() - sovr);
        bool sta = a.contains(spostato);
        if (sta && ag)
            sta = a.contains(
                PostoAccanto::aDestra(spostato, cornice(ag).size(), spostato.top(), sovrAgenda, a));
        if (sta) {
            g.monitor = proprio.translated(a.left() - proprio.left(), 0);
            g.leftTelefono = spostato.left();
            return g;
        }
    }
    g.monitor = postoMonitor(t, d, presi);
    return g;
}

void AccostamentoTelefono::disponi() {
    if (!telefono_ || !telefono_->isVisible() || disponendo_)
        return;
    const QScopedValueRollback<bool> guardia(disponendo_, true);
    const QRect a = area();
    if (a.isEmpty())
        return;
    // The list window's own rule first: under the phone, which it may lift off the screen's
    // bottom; then the rest around the phone where it stands.
    if (coda_.isVisible() && !telefono_->trascinato())
        coda_.SettaPosizioneForm(telefono_, {}, true);
    const QRect t = telefono_->frameGeometry();
    const double tpp = Twips::perPixel(telefono_);
    QList<QRect> presi;
    if (QWidget* ag = agenda()) {
        osserva(ag);
        const int sovr = Twips::inPixel(200, tpp);
        const QSize d = cornice(ag).size();
        const QRect r = PostoAccanto::scegli({PostoAccanto::aDestra(t, d, t.top(), sovr, a),
                                              PostoAccanto::aSinistra(t, d, t.top(), sovr, a)},
                                             nucleo(t, sovr), {}, a);
        porta(ag, r.topLeft());
        presi << r;
    }
    if (coda_.isVisible()) {
        coda_.SettaPosizioneForm(telefono_, presi, false);
        const QRect r = cornice(&coda_);
        // Looked at again once on the screen: a frame the window system reported from an
        // earlier showing, or before it framed the window anew, may put it off its place.
        daRivedere_.insert(&coda_, r.topLeft());
        presi << r;
    }
    if (Frm_Monitor_Asterisk* m = monitor(); m && !monitorInScorrimento) {
        osserva(m);
        const QRect r = postoMonitor(t, cornice(m).size(), presi);
        if (m->pos() != r.topLeft())
            m->colloca(r.topLeft());
    }
    if (PicAvvisaInternoPerPark* p = messaggi_.pannello(); p && p->isVisible()) {
        osserva(p);
        messaggi_.collocaPannello();
    }
}

void AccostamentoTelefono::porta(QWidget* w, QPoint angolo) {
    const bool nota = Twips::corniceNota(w);
    Twips::spostaRiquadro(w, angolo);
    // Placed by an estimate of its frame: looked at again once the window system has framed it.
    if (!nota) {
        osserva(w);
        daRivedere_.insert(w, angolo);
    }
}

void AccostamentoTelefono::richiedi() {
    if (richiesto_ || disponendo_)
        return;
    richiesto_ = true;
    QTimer::singleShot(0, this, [this] {
        richiesto_ = false;
        disponi();
    });
}

bool AccostamentoTelefono::eventFilter(QObject* o, QEvent* e) {
    switch (e->type()) {
    case QEvent::Show:
    case QEvent::Hide:
        // The phone came back, or a window beside it came or went: the others make room or
        // take it.
        richiedi();
        break;
    case QEvent::Resize:
        // A new skin, a grid laid anew, a list as wide as its longest line.
        richiedi();
        break;
    case QEvent::Move:
        if (o == telefono_) {
            ripiazzati_.clear();
            richiedi();
            break;
        }
        [[fallthrough]];
    case QEvent::Paint:
        // The others' own moves are theirs, but for a window placed before the window system
        // framed it, which lands off its place by the frame's difference from the estimate:
        // placed again once framed (moved, or painted on the screen).
        if (const auto it = daRivedere_.constFind(o); it != daRivedere_.cend()) {
            const auto* w = static_cast<const QWidget*>(o);
            if (Twips::corniceNota(w)) {
                if (w->frameGeometry().topLeft() != it.value() && ripiazzati_[o]++ < 2)
                    richiedi();
                daRivedere_.erase(it);
            }
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(o, e);
}
