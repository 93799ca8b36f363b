/*
 * Links the messaging core and the operator directory to the windows and to the phone. Lines from
 * the command link go into the core, which calls back through the view methods here; these open
 * pop-ups, update the versions window or pass the call to a phone callback, doing nothing or
 * returning a neutral value where none was given. The panel and the versions window are made on
 * first use and held by QPointer, so one that has been destroyed is simply made again. Park kind
 * and slot captions are kept here, so they can be set before the panel exists.
 */
#include "app/MessaggiApp.h"

#include "crmlink/CollegamentoComandi.h"
#include "phone/StatoTelefono.h"
#include "shell/PostoAccanto.h"
#include "shell/VersioneProgramma.h"
#include "ui/Frm_Versioni.h"
#include "ui/TwipsFinestra.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTime>

#include <algorithm>

// `core` and `elenco` are declared before the private members, so they are built while `s_`,
// `link_` and `tel_` are still unset. That is why they take the constructor's parameters, and why
// neither may call back into this object while being built.
MessaggiApp::MessaggiApp(StatoTelefono& stato, CollegamentoComandi& link,
                         ConfermeOperatore* conferme, Frm_Answer::Azioni azioni, Telefono telefono)
    : core(
          stato, [&link](const QString& m) { link.AvvisaBroadCast(m); }, link, this),
      elenco(stato, link, conferme, this), s_(stato), link_(link), azioni_(std::move(azioni)),
      tel_(std::move(telefono)) {}

MessaggiApp::~MessaggiApp() {
    // The views are detached first, so that nothing done while the windows are torn down comes
    // back to a half-destroyed object. Deleting through the QPointers is harmless for a window
    // that is already gone. `contesto_` is declared last and so destroyed first, which cuts the
    // message pop-ups' connections while `core` still exists.
    core.vista = nullptr;
    elenco.vista = nullptr;
    delete pannello_.data();
    delete versioni_.data();
    delete rifiuto_.data();
}

void MessaggiApp::ricevi(const QString& parola, const QString& argomento,
                         const QStringList& campi) {
    // The sender's address is read from the link at the moment of the call, so a line handed over
    // late would get whatever address the link holds by then.
    core.ricevi(parola, argomento, campi, link_.Provenienza_IP);
}

// Every message gets a window of its own, which deletes itself on closing. The two tags carry the
// reply destination and the message id for the accept and refuse actions, and the tooltips repeat
// them.
void MessaggiApp::ApriMessaggio(const MessaggioRicevuto& m) {
    auto* w = new Frm_Answer(s_, azioni_);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->messaggio = true;
    w->Label1[0]->setText(m.titolo);
    w->Label1[1]->setText(m.testo);
    if (m.haChiamante)
        w->Label1[2]->setText(m.chiamante);
    w->tagAccetta = m.destinazioneRisposta;
    w->Image1[0]->setToolTip(m.destinazioneRisposta);
    w->tagRifiuta = m.IdMsg;
    w->Image1[1]->setToolTip(m.IdMsg);
    // Copied because the connection below fires long after `m` may have gone.
    const QString mittente = m.mittente;
    MessaggiOperatore* c = &core;
    QObject::connect(w, &QObject::destroyed, &contesto_,
                     [c, mittente] { c->popupChiuso(mittente); });
    w->mostra();
}

void MessaggiApp::MostraRifiutoPark(const QString& titolo, const QString& chiamante,
                                    const QString& casella, const QString& idMsg) {
    // There is at most one refusal pop-up: a notice arriving while it is open overwrites its texts
    // and tags instead of opening another.
    if (!rifiuto_) {
        auto* f = new Frm_Answer(s_, azioni_);
        f->setAttribute(Qt::WA_DeleteOnClose);
        f->messaggio = true;
        // Closed, it is let go at once: one wanted in the same turn is a new one.
        QObject::connect(f, &Frm_Answer::chiuso, &contesto_, [this, f] {
            // Deletion on close is deferred, so the QPointer alone would still find the closing
            // window. The comparison keeps a late signal from an old pop-up from letting go of its
            // successor.
            if (rifiuto_ == f)
                rifiuto_ = nullptr;
        });
        rifiuto_ = f;
    }
    rifiuto_->Label1[0]->setText(titolo);
    rifiuto_->Label1[1]->setText(chiamante);
    rifiuto_->tagAccetta = casella;
    rifiuto_->tagRifiuta = idMsg;
    rifiuto_->mostra();
}

void MessaggiApp::MessPhone(const QString& cosa, int label) {
    if (tel_.MessPhone)
        tel_.MessPhone(cosa, label);
}

int MessaggiApp::NumLabelAggiuntive() const {
    return tel_.NumLabelAggiuntive ? tel_.NumLabelAggiuntive() : 0;
}

void MessaggiApp::MostraNumero(const QString& numero) {
    if (tel_.MostraNumero)
        tel_.MostraNumero(numero);
}

void MessaggiApp::ChiamaNumero(const QString& numero) {
    if (tel_.ChiamaNumero)
        tel_.ChiamaNumero(numero);
}

void MessaggiApp::DatiLineaCorrente(QString& numero, QString& nome) {
    // Without the callback both arguments keep the values the caller gave them.
    if (tel_.DatiLineaCorrente)
        tel_.DatiLineaCorrente(numero, nome);
}

void MessaggiApp::Mess(const QString& cosa) {
    if (tel_.Mess)
        tel_.Mess(cosa);
}

bool MessaggiApp::VersioniAperto() const {
    // True as long as the window object exists, even if it is hidden.
    return !versioni_.isNull();
}

void MessaggiApp::AggiornaListaVersioni(const QString& interno, const QString& Operatore,
                                        const QString& Azione, const QString& ora,
                                        const QString& versione) {
    // An answer that arrives with no versions window is dropped; it does not open one.
    if (versioni_)
        versioni_->AggiornaListaVersioni(interno, Operatore, Azione, ora, versione);
}

bool MessaggiApp::ClidRicevuto(const QStringList& campi) {
    return tel_.Clid && tel_.Clid(campi);
}

void MessaggiApp::dispMex(const QString& testo) {
    MessPhone(testo, -1);
}

void MessaggiApp::MostraElenco(const QString& testo) {
    if (tel_.CarattereFissoComandi)
        tel_.CarattereFissoComandi();
    // The clear has to come before the text, or the new listing would go with the old one.
    link_.CmdClear_Click();
    link_.minimess(testo);
}

void MessaggiApp::Avviso(const QString& testo) {
    if (tel_.Avviso)
        tel_.Avviso(testo);
}

void MessaggiApp::mostraPannello(Pannello layout) {
    if (!pannello_) {
        pannello_ = new PicAvvisaInternoPerPark(core, &elenco);
        // A small window of its own over the phone: the phone's skin mask does not cut it.
        pannello_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        pannello_->setWindowTitle(QStringLiteral("Msg x"));
        pannello_->chiama = [this](const QString& numero) { ChiamaNumero(numero); };
        pannello_->impostaCaselle(caselle_);
        pannello_->scegliOpzionePark(tipoPark_);
        // Connected only after the stored kind has been selected above, so restoring it is not
        // taken for the operator's choice and saved again.
        QObject::connect(pannello_.data(), &PicAvvisaInternoPerPark::opzioneParkScelta, &contesto_,
                         [this](int i) {
                             tipoPark_ = i;
                             if (salvaTipoPark)
                                 salvaTipoPark(i);
                         });
    }
    PicAvvisaInternoPerPark& p = *pannello_;
    switch (layout) {
    case Pannello::Messaggio:
        p.VisualizzaInvioMsg();
        break;
    case Pannello::AvvisoPark:
        p.VisualizzaPicAvvisaInternoPerPark();
        p.TxtMessaggioPer->setFocus();
        break;
    case Pannello::SceltaCasella:
        p.VisualizzaScegliCasellaPark();
        break;
    }
    // The size hint counts only above a minimum of 217 by 110: a hint of 180 by 140 gives 217 by
    // 140. The size is set before placing the panel, because the placement depends on it to keep
    // the panel on the screen.
    p.resize(std::max(217, p.sizeHint().width()), std::max(110, p.sizeHint().height()));
    collocaPannello();
    p.show();
    p.raise();
    p.activateWindow();
}

void MessaggiApp::collocaPannello() {
    // With no panel, or no visible phone window, the panel is left where it is.
    QWidget* telefono = tel_.finestraTelefono ? tel_.finestraTelefono() : nullptr;
    if (!pannello_ || !telefono || !telefono->isVisible())
        return;
    // At its place over the phone, moved in as far as the screen's edge asks: every control
    // of the panel on the screen, wherever the phone stands.
    const QPoint posto = telefono->mapToGlobal(QPoint(37, 48));
    // The phone's own screen sets the limits, so on several monitors the panel stays with the
    // phone; the wanted point decides only when the window has no screen. A phone whose client
    // area starts at (100, 200) gives the point (137, 248).
    const QRect area = telefono->screen() ? telefono->screen()->availableGeometry()
                                          : Twips::areaDisponibile(posto);
    const QRect r = PostoAccanto::dentro(QRect(posto, pannello_->size()), area);
    if (pannello_->pos() != r.topLeft())
        pannello_->move(r.topLeft());
}

void MessaggiApp::impostaTipoPark(int indice) {
    // Stored even when there is no panel, since mostraPannello() selects it on a new one.
    tipoPark_ = indice;
    if (pannello_)
        pannello_->scegliOpzionePark(indice);
}

void MessaggiApp::impostaCaselle(const QStringList& caselle) {
    caselle_ = caselle;
    if (pannello_)
        pannello_->impostaCaselle(caselle_);
}

void MessaggiApp::mostraVersioni() {
    if (!versioni_) {
        const auto orologio = s_.clock;
        versioni_ = new Frm_Versioni(
            [this](const QString& parola) {
                // The window calls back into this object, which is one reason the destructor
                // deletes it.
                return core.InviaComandoRemoto(parola, VersioneProgramma::testo());
            },
            s_.sito.messagingAllowRemoteCommands,
            [orologio] { return orologio->now().time().toString(QStringLiteral("hh:mm:ss")); });
    }
    versioni_->show();
    versioni_->raise();
}
