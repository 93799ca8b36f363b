/*
 * Computes both docked positions and picks the docking key's action from the arguments alone.
 */
#include "tools/AggancioAgenda.h"

AggancioAgenda::Posizioni AggancioAgenda::calcola(const QRect& finestra, int larghezzaAgenda,
                                                  int destraSchermo, int sovrapposizione) {
    Posizioni p{QPoint(finestra.x() + finestra.width() - sovrapposizione, finestra.y()),
                finestra.topLeft()};
    if (p.agenda.x() + larghezzaAgenda > destraSchermo) {
        p.agenda.setX(destraSchermo - larghezzaAgenda);
        // With a window 300 wide, an agenda of 200, overlap 13 and screen edge 1000, the agenda
        // lands at 800 and the window at 513.
        p.finestra.setX(p.agenda.x() - finestra.width() + sovrapposizione);
    }
    return p;
}

AggancioAgenda::Azione AggancioAgenda::passo(bool visibile, bool minimizzata) {
    if (visibile && minimizzata)
        return Azione::Ripristina;
    return visibile ? Azione::Nascondi : Azione::Mostra;
}
