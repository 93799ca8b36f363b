#include "ui/Frm_Coda.h"

#include "tools/ListaCoda.h"
#include "ui/AggiornamentoDifferito.h"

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
    // Changes are shown once per event-loop turn, and only while the window is on show.
    aggiornamento_ = new AggiornamentoDifferito(this, [this] { aggiorna(); });
    connect(&lista_, &ListaCoda::cambiata, aggiornamento_, &AggiornamentoDifferito::richiedi);
    connect(&lista_, &ListaCoda::allineaRichiesto, this, [this] {
        allinea_ = true;
        aggiornamento_->richiedi();
    });
    connect(&lista_, &ListaCoda::visibilitaCambiata, this, &QWidget::setVisible);
    aggiornamento_->richiedi();
}

void Frm_Coda::aggiorna() {
    lblTime->setText(lista_.titolo());
    LstCoda->clear();
    LstCoda->addItems(lista_.righe());
    if (allinea_) {
        allinea_ = false;
        LstCoda->setCurrentRow(LstCoda->count() - 1);
    }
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
