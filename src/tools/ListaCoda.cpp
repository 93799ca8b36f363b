#include "tools/ListaCoda.h"

#include <algorithm>

ListaCoda::Posizione ListaCoda::SettaPosizioneForm(const QRect& telefono, const QSize& coda,
                                                   const QRect& schermo) {
    Posizione p;
    p.coda = QPoint(telefono.left() + (telefono.width() - coda.width()) / 2,
                    telefono.top() + telefono.height());
    const int fondoSchermo = schermo.top() + schermo.height();
    if (p.coda.y() + coda.height() > fondoSchermo) {
        p.coda.setY(fondoSchermo - coda.height());
        // The phone stands on the window, but never above the screen's top: on a screen lower
        // than both the window covers the phone's bottom.
        p.topTelefono = std::max(schermo.top(), p.coda.y() - telefono.height());
        if (*p.topTelefono == telefono.top())
            p.topTelefono.reset();
    }
    // Whole on the screen from side to side too.
    p.coda.setX(
        std::clamp(p.coda.x(), schermo.left(),
                   std::max(schermo.left(), schermo.left() + schermo.width() - coda.width())));
    return p;
}

void ListaCoda::setTitolo(const QString& t) {
    titolo_ = t;
    emit cambiata();
}

void ListaCoda::setSuggerimento(const QString& t) {
    suggerimento_ = t;
    emit cambiata();
}

void ListaCoda::aggiungi(const QString& riga) {
    righe_ << riga;
    if (righe_.size() > kRigheMassime)
        righe_.remove(0, righe_.size() - kRigheMassime);
    emit cambiata();
}

void ListaCoda::svuota() {
    righe_.clear();
    // Whatever fills the list anew is no longer the recordings list.
    lasciaRegistrazioni();
    emit cambiata();
}

void ListaCoda::lasciaRegistrazioni() {
    if (!funzioneMonitor_)
        return;
    funzioneMonitor_ = false;
    emit modoCambiato();
}

void ListaCoda::AllineaListaCoda() {
    emit allineaRichiesto();
}

void ListaCoda::mostra() {
    visibile_ = true;
    emit visibilitaCambiata(true);
}

void ListaCoda::chiudi() {
    visibile_ = false;
    lasciaRegistrazioni();
    emit visibilitaCambiata(false);
}

void ListaCoda::impostaRegistrazioni(const QString& cartella, bool rinomina) {
    funzioneMonitor_ = true;
    directoryUsata_ = cartella;
    rinomina_ = rinomina;
    emit modoCambiato();
}
