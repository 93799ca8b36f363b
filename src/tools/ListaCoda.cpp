#include "tools/ListaCoda.h"

void ListaCoda::setTitolo(const QString& t) {
    titolo_ = t;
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
    emit cambiata();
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
    emit visibilitaCambiata(false);
}
