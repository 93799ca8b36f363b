#pragma once

#include "crmlink/MessaggiOperatore.h"
#include "crmlink/VistaMessaggi.h"
#include "ui/Frm_Answer.h"
#include "ui/Frm_Versioni.h"
#include "voice/LogicaAnswer.h"

#include <QPointer>

#include <functional>

class CollegamentoComandi;
class StatoTelefono;
class QWidget;

// The operators' messaging put together for the program: the messaging core on the command
// link, a pop-up per received message, the refusal pop-up of a park notice, and the versions
// window. What the phone shows goes to the given callbacks.
class MessaggiApp : public VistaMessaggi {
public:
    struct Telefono {
        std::function<void(const QString&, int)> MessPhone;
        std::function<void(const QString&)> Mess;
        std::function<void(const QString&)> MostraNumero;
        std::function<void(const QString&)> ChiamaNumero;
        std::function<void(QString&, QString&)> DatiLineaCorrente;
        std::function<void(const QStringList&)> Clid;
        std::function<int()> NumLabelAggiuntive;
    };

    MessaggiApp(StatoTelefono& stato, CollegamentoComandi& link, Frm_Answer::Azioni azioni,
                Telefono telefono);
    ~MessaggiApp() override;

    MessaggiOperatore core;

    // A line of another instance, from the command link.
    void ricevi(const QString& parola, const QString& argomento, const QStringList& campi);
    // Opens (or brings forward) the versions window.
    void mostraVersioni();
    Frm_Versioni* versioni() const { return versioni_; }
    // Opens (or brings forward) the message and park panel.
    void mostraPannello();

    // VistaMessaggi.
    void ApriMessaggio(const MessaggioRicevuto& m) override;
    void MostraRifiutoPark(const QString& titolo, const QString& chiamante,
                           const QString& casella) override;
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
    void ClidRicevuto(const QStringList& campi) override;

private:
    StatoTelefono& s_;
    CollegamentoComandi& link_;
    Frm_Answer::Azioni azioni_;
    Telefono tel_;
    LogicaAnswer::Posti posti_;
    QPointer<Frm_Answer> rifiuto_;
    QPointer<Frm_Versioni> versioni_;
    // Context of the pop-ups' connections: a pop-up closed after this object is gone tells
    // no one.
    QObject contesto_;
};
