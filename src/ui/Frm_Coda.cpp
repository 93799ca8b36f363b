#include "ui/Frm_Coda.h"

#include "tools/ListaCoda.h"

#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

Frm_Coda::Frm_Coda(ListaCoda& lista, QWidget* parent) : QWidget(parent), lista_(lista) {
    setWindowFlag(Qt::Tool);
    auto* layout = new QVBoxLayout(this);
    lblTime = new QLabel(this);
    lblTime->setTextFormat(Qt::PlainText);
    lblTime->installEventFilter(this);
    LstCoda = new QListWidget(this);
    layout->addWidget(lblTime);
    layout->addWidget(LstCoda);
    connect(&lista_, &ListaCoda::cambiata, this, &Frm_Coda::aggiorna);
    connect(&lista_, &ListaCoda::allineaRichiesto, this,
            [this] { LstCoda->setCurrentRow(LstCoda->count() - 1); });
    connect(&lista_, &ListaCoda::visibilitaCambiata, this, &QWidget::setVisible);
    aggiorna();
}

void Frm_Coda::aggiorna() {
    lblTime->setText(lista_.titolo());
    LstCoda->clear();
    LstCoda->addItems(lista_.righe());
}

void Frm_Coda::lblTime_DblClick() {
    if (lista_.titolo().toLower().contains(QLatin1String("limiti")))
        lista_.chiudi();
}

bool Frm_Coda::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblTime && event->type() == QEvent::MouseButtonDblClick)
        lblTime_DblClick();
    return QWidget::eventFilter(watched, event);
}
