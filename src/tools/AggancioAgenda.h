#pragma once

#include <QPoint>
#include <QRect>

// Where the agenda goes beside the window it docks to: its left edge overlaps the window's
// right edge by a fixed amount, top edges aligned; when that would take the agenda past the
// right edge of the screen, the agenda is put flush with it and the window moves left so that
// the overlap stays. Only the right edge is tested.
class AggancioAgenda {
public:
    // 200 twips at 15 twips a pixel.
    static constexpr int kSovrapposizione = 13;

    struct Posizioni {
        QPoint agenda;
        QPoint finestra; // the window's new top-left corner (unchanged unless pushed left)
    };

    static Posizioni calcola(const QRect& finestra, int larghezzaAgenda, int destraSchermo,
                             int sovrapposizione = kSovrapposizione);

    // What the docking key does to the agenda.
    enum class Azione { Ripristina, Mostra, Nascondi };
    // A shown but minimised agenda is restored; otherwise it is shown or hidden in turn.
    static Azione passo(bool visibile, bool minimizzata);
};
