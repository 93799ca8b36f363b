/*
 * Fits a text to a label by shrinking the font first and cutting the text only as the last step.
 * mostra and the search in taglia share one test, entraTesto. What must last between calls
 * (starting font, own tooltip, whether a cut is showing) is kept in dynamic properties on the
 * label itself, so it lives exactly as long as the label.
 */
#include "ui/TestoAdattato.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVariant>

namespace {

const char* const kFontBase = "brevoxtelFontBase";
const char* const kTooltipProprio = "brevoxtelTooltipProprio";
const char* const kTagliato = "brevoxtelTagliato";

QRect areaTesto(const QLabel* l) {
    QRect r = l->contentsRect();
    const int m = l->margin();
    return r.adjusted(m, m, -m, -m);
}

bool entraTesto(const QLabel* l, const QFont& f, const QString& testo) {
    const QRect r = areaTesto(l);
    const QFontMetrics fm(f);
    int flags = static_cast<int>(l->alignment());
    if (l->wordWrap())
        flags |= Qt::TextWordWrap;
    // A word longer than the line cannot wrap, so the width can overflow even with word wrap on.
    const QRect b = fm.boundingRect(r, flags, testo);
    return b.width() <= r.width() && b.height() <= r.height();
}

// The longest beginning (or end, or both ends) of `testo` that fits with the ellipsis.
QString taglia(const QLabel* l, const QFont& f, const QString& testo, Qt::TextElideMode modo) {
    if (!l->wordWrap() && !testo.contains(QLatin1Char('\n')))
        return QFontMetrics(f).elidedText(testo, modo, areaTesto(l).width());
    const QString puntini(QChar(0x2026));
    auto prova = [&](qsizetype n) {
        switch (modo) {
        case Qt::ElideLeft:
            return puntini + testo.right(n);
        case Qt::ElideMiddle:
            return testo.left((n + 1) / 2) + puntini + testo.right(n / 2);
        default:
            return testo.left(n) + puntini;
        }
    };
    // Binary search for the largest n that fits. mezzo is rounded up so that the range shrinks at
    // each turn: with basso 4 and alto 5 it tries 5, where rounding down would try 4 again without
    // end. If nothing fits, the ellipsis alone remains.
    qsizetype basso = 0, alto = testo.size();
    while (basso < alto) {
        const qsizetype mezzo = (basso + alto + 1) / 2;
        if (entraTesto(l, f, prova(mezzo)))
            basso = mezzo;
        else
            alto = mezzo - 1;
    }
    return prova(basso);
}

} // namespace

namespace TestoAdattato {

void impostaFontBase(QLabel* l) {
    l->setProperty(kFontBase, QVariant::fromValue(l->font()));
}

void mostra(QLabel* l, const QString& testo, Qt::TextElideMode elisione, double puntiMinimi,
            const QString& intero) {
    if (!l)
        return;
    const QVariant base = l->property(kFontBase);
    if (!base.isValid())
        impostaFontBase(l);
    QFont f = l->property(kFontBase).value<QFont>();
    // A font sized in pixels reports -1 points and is left as it is. From 8 points with a least
    // size of 6.5 the tries are 8, 7.5, 7 and 6.5.
    if (puntiMinimi > 0 && f.pointSizeF() > 0) {
        while (!entraTesto(l, f, testo) && f.pointSizeF() - 0.5 >= puntiMinimi)
            f.setPointSizeF(f.pointSizeF() - 0.5);
    }
    if (l->font() != f)
        l->setFont(f);
    // A tooltip of the label's own is kept; the whole text stands in only while it is cut.
    const bool tagliatoPrima = l->property(kTagliato).toBool();
    // While a cut is showing the tooltip is the whole text, which must not be saved as the label's
    // own.
    if (!tagliatoPrima)
        l->setProperty(kTooltipProprio, l->toolTip());
    const bool accorciato = !intero.isEmpty() && intero != testo;
    if (testo.isEmpty() || entraTesto(l, f, testo)) {
        l->setText(testo);
        l->setProperty(kTagliato, accorciato);
        l->setToolTip(accorciato ? intero : l->property(kTooltipProprio).toString());
        return;
    }
    l->setText(taglia(l, f, testo, elisione));
    l->setProperty(kTagliato, true);
    l->setToolTip(accorciato ? intero : testo);
}

} // namespace TestoAdattato
