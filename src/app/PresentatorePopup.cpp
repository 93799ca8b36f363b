#include "app/PresentatorePopup.h"

#include "phone/RigaChiamante.h"
#include "phone/StatoTelefono.h"
#include "shell/Conv.h"

#include <QLabel>
#include <QPushButton>

namespace {

const QString kEntrata = QStringLiteral("Chiamata in entrata");
const QString kEntrataDa = QStringLiteral("Chiamata in entrata da:");

} // namespace

PresentatorePopup::PresentatorePopup(StatoTelefono& stato, Frm_Answer::Azioni azioni,
                                     QObject* parent)
    : QObject(parent), s_(stato), azioni_(std::move(azioni)) {}

PresentatorePopup::~PresentatorePopup() {
    delete finestra_.data();
    delete avvisoStaccato_.data();
}

void PresentatorePopup::staccaAvviso() {
    delete avvisoStaccato_.data();
    avvisoStaccato_ = finestra_;
    finestra_ = nullptr;
    linea_ = -1;
    avviso_ = false;
}

Frm_Answer& PresentatorePopup::istanza() {
    if (!finestra_) {
        auto* f = new Frm_Answer(s_, azioni_);
        f->setAttribute(Qt::WA_DeleteOnClose);
        // Closed (by the operator, by its call's end or by the program), it is let go at once:
        // a pop-up wanted in the same turn is a new one.
        connect(f, &Frm_Answer::chiuso, this, [this, f] {
            if (finestra_ == f) {
                finestra_ = nullptr;
                linea_ = -1;
                avviso_ = false;
            }
        });
        finestra_ = f;
        linea_ = -1;
        avviso_ = false;
    }
    return *finestra_;
}

void PresentatorePopup::mostra(Frm_Answer& f) {
    // Frm_Answer stays on top by its window flags; mostra() takes its place and raises it.
    f.mostra();
}

bool PresentatorePopup::entrataAperta() const {
    // NumAnswerAperti counts every open pop-up; the shared one must be open and show a call
    // ringing in.
    return s_.PostiAnswer.aperti() != 0 && finestra_ && finestra_->Label1[0]->text() == kEntrata;
}

void PresentatorePopup::Mostra(std::int32_t linea, const QString& label0, const QString& label1,
                               const std::optional<QString>& tagImmagine,
                               const std::optional<QString>& numeroEntrante) {
    if (linea >= 0 && finestra_ && avviso_ && finestra_->isVisible()) {
        // A call's pop-up never takes over a notice the operator has not closed.
        staccaAvviso();
    } else if (linea < 0 && (!finestra_ || !finestra_->isVisible()) && avvisoStaccato_ &&
               avvisoStaccato_->isVisible()) {
        // A later notice with no pop-up on show: the notice left open takes it.
        delete finestra_.data();
        finestra_ = avvisoStaccato_;
        avvisoStaccato_ = nullptr;
        avviso_ = true;
    }
    Frm_Answer& f = istanza();
    linea_ = linea;
    avviso_ = linea < 0;
    f.Label1[0]->setText(label0);
    f.Label1[1]->setText(label1);
    if (tagImmagine)
        f.tagAccetta = *tagImmagine;
    else if (linea >= 0 && f.modo() == LogicaAnswer::Modo::ChiamatePerse)
        f.tagAccetta.clear(); // a call over the missed-call notice: its pictures are the call's
    if (numeroEntrante)
        f.NumeroEntrante = *numeroEntrante;
    mostra(f);
}

void PresentatorePopup::chiamataFinita(std::int32_t linea) {
    if (finestra_ && linea >= 0 && linea_ == linea)
        finestra_->close();
}

void PresentatorePopup::ChiudiFormAnswer() {
    if (finestra_)
        finestra_->close();
}

void PresentatorePopup::mostraUscita(const QString& numero) {
    Frm_Answer& f = istanza();
    linea_ = -1;
    avviso_ = false;
    f.Label1[0]->setText(QStringLiteral("Chiamata in uscita a:"));
    f.Image1[0]->hide();
    f.Label1[1]->setText(numero);
    f.tagAccetta.clear();
    f.NumeroEntrante.clear();
    mostra(f);
}

void PresentatorePopup::mostraEntrata(const QString& numero, const QString& nome) {
    Frm_Answer& f = istanza();
    linea_ = -1;
    avviso_ = false;
    f.Label1[0]->setText(kEntrataDa);
    f.Image1[0]->show();
    f.tagAccetta.clear();
    f.Label1[1]->setText(RigaChiamante::testo(numero, nome));
    f.NumeroEntrante = numero.trimmed();
    mostra(f);
}

bool PresentatorePopup::aggiornaChiamante(double numero, const QString& Nome, std::int32_t k) {
    if (!finestra_)
        return false;
    Frm_Answer& f = *finestra_;
    const QString titolo = f.Label1[0]->text();
    if ((titolo != kEntrataDa && titolo != kEntrata) || f.modo() != LogicaAnswer::Modo::Chiamata ||
        f.NumeroEntrante.isEmpty() || Conv::numericValue(f.NumeroEntrante) != numero)
        return false;
    f.Label1[1]->setText(f.Label1[1]->text() + QLatin1Char(' ') + Nome);
    if (f.Label1[2]->text().isEmpty())
        f.Label1[2]->setText(Nome);
    f.k = k;
    // The longer texts may widen the window: its place is taken again at its new size.
    mostra(f);
    return true;
}
