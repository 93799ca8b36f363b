/*
 * Marks the text from position 0 to its length; null is ignored.
 */
#include "ui/SelezioneTesto.h"

#include <QLineEdit>

void SelezionaTesto(QLineEdit* box) {
    if (box)
        box->setSelection(0, box->text().size());
}
