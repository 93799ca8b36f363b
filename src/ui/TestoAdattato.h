#pragma once

#include <QString>
#include <Qt>

class QLabel;

// A label's text shown whole in the label's area, where the layout gives it less room than the
// longest texts need: the label's own font, smaller down to a least size when the text needs
// it, and when even that does not fit the text cut (`elisione`) with the whole text as the
// label's tooltip.
namespace TestoAdattato {

// Shows `testo` on `l`. `puntiMinimi` 0 keeps the font (the text is only cut). `intero`, when
// given, is the whole text of which `testo` is a shorter form: it becomes the tooltip.
void mostra(QLabel* l, const QString& testo, Qt::TextElideMode elisione = Qt::ElideRight,
            double puntiMinimi = 6.5, const QString& intero = QString());
// Takes the label's current font as the one its texts start from (after a new layout).
void impostaFontBase(QLabel* l);

} // namespace TestoAdattato
