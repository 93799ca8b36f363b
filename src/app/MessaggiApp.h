#pragma once

#include "crmlink/ElencoOperatori.h"
#include "crmlink/MessaggiOperatore.h"
#include "crmlink/VistaMessaggi.h"
#include "ui/Frm_Answer.h"
#include "ui/Frm_Versioni.h"
#include "ui/PicAvvisaInternoPerPark.h"
#include "voice/LogicaAnswer.h"

#include <QPointer>

#include <functional>

class CollegamentoComandi;
class ConfermeOperatore;
class StatoTelefono;
class QWidget;

// The operators' messaging put together for the program: the messaging core on the command
// link, a pop-up per received message, the refusal pop-up of a park notice, the message and
// park panel with the operator directory, and the versions window. What the phone shows goes
// to the given callbacks.
class MessaggiApp : public VistaMessaggi, public VistaElenco {
public:
    struct Telefono {
        std::function<void(const QString&, int)> MessPhone;
        std::function<void(const QString&)> Mess;
        std::function<void(const QString&)> MostraNumero;
        std::function<void(const QString&)> ChiamaNumero;
        std::function<void(QString&, QString&)> DatiLineaCorrente;
        std::function<bool(const QStringList&)> Clid;
        std::function<int()> NumLabelAggiuntive;
        // The phone window the panel stands over (none: the panel stands alone).
        std::function<QWidget*()> finestraTelefono;
        // A message box (OK only), not modal.
        std::function<void(const QString&)> Avviso;
        // The command-link window's log box switched to a fixed-pitch font.
        std::function<void()> CarattereFissoComandi;
    };

    // The three layouts of the message and park panel.
    enum class Pannello { Messaggio, AvvisoPark, SceltaCasella };

    MessaggiApp(StatoTelefono& stato, CollegamentoComandi& link, ConfermeOperatore* conferme,
                Frm_Answer::Azioni azioni, Telefono telefono);
    ~MessaggiApp() override;

    MessaggiOperatore core;
    ElencoOperatori elenco;

    // A line of another instance, from the command link.
    void ricevi(const QString& parola, const QString& argomento, const QStringList& campi);
    // The message pop-ups' pictures and the phone, as the program gave them.
    const Frm_Answer::Azioni& azioniPopup() const { return azioni_; }
    const Telefono& telefono() const { return tel_; }
    // Opens (or brings forward) the versions window.
    void mostraVersioni();
    Frm_Versioni* versioni() const { return versioni_; }
    // Opens (or brings forward) the message and park panel in the given layout: a message to
    // the operators (the phone menu's "Invia Msg ai telefoni" and F2), a park notice, or the
    // choice of a park slot.
    void mostraPannello(Pannello layout = Pannello::Messaggio);
    PicAvvisaInternoPerPark* pannello() const { return pannello_; }
    // The panel at its place over the phone, whole on the screen (it follows the phone).
    void collocaPannello();
    // The park notice's kind, selected on the panel now or when it is made; the operator's
    // choice goes to `salvaTipoPark`.
    void impostaTipoPark(int indice);
    std::function<void(int)> salvaTipoPark;
    // The park-slot buttons' captions, kept for a panel made later.
    void impostaCaselle(const QStringList& caselle);

    // VistaMessaggi.
    void ApriMessaggio(const MessaggioRicevuto& m) override;
    void MostraRifiutoPark(const QString& titolo, const QString& chiamante, const QString& casella,
                           const QString& idMsg) override;
    void MessPhone(const QString& cosa, int label) override;
    int NumLabelAggiuntive() const override;
    void MostraNumero(const QString& numero) override;
    void ChiamaNumero(const QString& numero) override;
    void DatiLineaCorrente(QString& numero, QString& nome) override;
    void Mess(const QString& cosa) override;
    bool VersioniAperto() const override;
    void AggiornaListaVersioni(const QString& interno, const QString& Operatore,
                               const QString& Azione, const QString& ora,
                               const QString& versione) override;
    bool ClidRicevuto(const QStringList& campi) override;
    // VistaElenco (MessPhone and NumLabelAggiuntive above serve both).
    void dispMex(const QString& testo) override;
    void MostraElenco(const QString& testo) override;
    void Avviso(const QString& testo) override;

private:
    StatoTelefono& s_;
    CollegamentoComandi& link_;
    Frm_Answer::Azioni azioni_;
    Telefono tel_;
    QPointer<Frm_Answer> rifiuto_;
    QPointer<Frm_Versioni> versioni_;
    QPointer<PicAvvisaInternoPerPark> pannello_;
    QStringList caselle_;
    int tipoPark_ = 0;
    // Context of the pop-ups' connections: a pop-up closed after this object is gone tells
    // no one.
    QObject contesto_;
};
