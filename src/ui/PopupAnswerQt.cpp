/*
 * Shows call texts on one shared Frm_Answer, which istanza() builds on demand; the QPointer
 * holding it reads null once the window is destroyed.
 */
#include "ui/PopupAnswerQt.h"

#include <QLabel>
#include <QPushButton>

PopupAnswerQt::PopupAnswerQt(StatoTelefono& stato, Frm_Answer::Azioni azioni)
    : s_(stato), azioni_(std::move(azioni)) {}

PopupAnswerQt::~PopupAnswerQt() {
    // Deleting a null pointer does nothing, so this also holds with no pop-up open.
    delete finestra_.data();
}

Frm_Answer& PopupAnswerQt::istanza() {
    if (!finestra_) {
        auto* f = new Frm_Answer(s_, azioni_);
        f->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(f, &Frm_Answer::chiuso, f, [this, f] {
            // The test keeps a late signal from a closed window from dropping its replacement.
            if (finestra_ == f)
                finestra_ = nullptr;
        });
        finestra_ = f;
    }
    return *finestra_;
}

void PopupAnswerQt::ChiudiFormAnswer() {
    if (finestra_)
        finestra_->close();
}

void PopupAnswerQt::mostraUscita(const QString& numero) {
    Frm_Answer& f = istanza();
    f.Label1[0]->setText(QStringLiteral("Chiamata in uscita a:"));
    f.Image1[0]->hide();
    f.Label1[1]->setText(numero);
    f.mostra();
}

void PopupAnswerQt::mostraEntrata(const QString& numero, const QString& nome) {
    Frm_Answer& f = istanza();
    f.NumeroEntrante = numero;
    f.Label1[1]->setText(LogicaAnswer::chiamante(numero, nome));
    f.mostra();
}
