/*
 * Holds the lines, title, visibility and mode of the small list window, and announces changes by
 * signals for the view to follow. The setters store the new value first and emit afterwards, so a
 * receiver reads the current state. The placement is a separate static calculation that touches
 * none of this state.
 */
#include "tools/ListaCoda.h"

#include "shell/PostoAccanto.h"

#include <algorithm>

ListaCoda::Posizione ListaCoda::SettaPosizioneForm(const QRect& telefono, const QSize& coda,
                                                   const QRect& schermo, const QList<QRect>& altri,
                                                   bool spostaTelefono) {
    Posizione p;
    const int left = telefono.left() + (telefono.width() - coda.width()) / 2;
    QRect sotto = PostoAccanto::sotto(telefono, coda, left, schermo);
    const int fondoSchermo = schermo.top() + schermo.height();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 to compare it with the
    // screen's end.
    if (sotto.bottom() + 1 > fondoSchermo && spostaTelefono) {
        // The phone stands on the window at the screen's bottom, when the screen is high
        // enough for both.
        sotto.moveTop(fondoSchermo - coda.height());
        // On a screen from 0 to 1080, with a list 200 high and a phone 300 high at 700, the list
        // goes to 880 and the phone to 580.
        const int top = sotto.top() - telefono.height();
        if (top >= schermo.top() && top != telefono.top())
            p.topTelefono = top;
    }
    // The phone as it would stand after the move; if it could not move up, the overlap shows here
    // and the place below is rejected.
    const QRect dopo =
        telefono.translated(0, p.topTelefono.value_or(telefono.top()) - telefono.top());
    if (schermo.contains(sotto) && !sotto.intersects(dopo)) {
        p.coda = sotto.topLeft();
        return p;
    }
    // Not under it: beside it, the phone where it is (moved up as far as it stands whole on
    // the screen, when it may move).
    p.topTelefono.reset();
    QRect t = telefono;
    if (spostaTelefono && t.bottom() + 1 > fondoSchermo) {
        // A phone taller than the screen keeps its top visible.
        t.moveTop(std::max(schermo.top(), fondoSchermo - t.height()));
        if (t.top() != telefono.top())
            p.topTelefono = t.top();
    }
    const int top = t.bottom() + 1 - coda.height();
    p.coda = PostoAccanto::scegli({PostoAccanto::aDestra(t, coda, top, 0, schermo),
                                   PostoAccanto::aSinistra(t, coda, top, 0, schermo),
                                   PostoAccanto::sotto(t, coda, left, schermo)},
                                  t, altri, schermo)
                 .topLeft();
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

// The guard keeps modoCambiato to real changes; the folder and the rename flag keep their last
// values.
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

// Must come after svuota, which would leave the mode again.
void ListaCoda::impostaRegistrazioni(const QString& cartella, bool rinomina) {
    funzioneMonitor_ = true;
    directoryUsata_ = cartella;
    rinomina_ = rinomina;
    emit modoCambiato();
}
