#include "tools/ListaCoda.h"

ListaCoda::Posizione ListaCoda::SettaPosizioneForm(const QRect& telefono, const QSize& coda,
                                                   int fondoSchermo) {
    Posizione p;
    p.coda = QPoint(telefono.left() + (telefono.width() - coda.width()) / 2,
                    telefono.top() + telefono.height());
    if (p.coda.y() + coda.height() > fondoSchermo) {
        p.coda.setY(fondoSchermo - coda.height());
        p.topTelefono = p.coda.y() - telefono.height();
    }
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
