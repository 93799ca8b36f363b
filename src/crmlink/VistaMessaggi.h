#pragma once

#include <QString>
#include <QStringList>

// An operator message or park notice as its pop-up shows it. Every text came from the network:
// the pop-up shows it as plain text.
struct MessaggioRicevuto {
    // The datagram's real source address.
    QString mittente;
    // "Msg da ", sender's extension, " ", sender's name.
    QString titolo;
    QString testo;
    // The reply destination: "*" for a plain message, the park slot for a park notice.
    QString destinazioneRisposta;
    QString IdMsg;
    // Caller ID and caller name, joined by a blank; absent when the line has only seven fields.
    QString chiamante;
    bool haChiamante = false;
};

// What the messaging core asks of the phone and its windows.
class VistaMessaggi {
public:
    virtual ~VistaMessaggi() = default;
    // A new pop-up for a message; earlier ones stay open. The view calls
    // MessaggiOperatore::popupChiuso with the message's sender when the operator closes it.
    virtual void ApriMessaggio(const MessaggioRicevuto& m) = 0;
    // The shared pop-up showing the refusal of this operator's park notice: the slot offered
    // again, and the notice's identifier, which its answer names.
    virtual void MostraRifiutoPark(const QString& titolo, const QString& chiamante,
                                   const QString& casella, const QString& idMsg) = 0;
    // A text on the phone: -1 the message line, 0 and up the skin's extra labels.
    virtual void MessPhone(const QString& cosa, int label) = 0;
    virtual int NumLabelAggiuntive() const = 0;
    // The phone's number display.
    virtual void MostraNumero(const QString& numero) = 0;
    // Shows the number in the number display and calls it.
    virtual void ChiamaNumero(const QString& numero) = 0;
    // The number and caller name of the phone's current line; when the phone has no current
    // line, line 1 becomes the current one.
    virtual void DatiLineaCorrente(QString& numero, QString& nome) = 0;
    // The softphone's own trace.
    virtual void Mess(const QString& cosa) = 0;
    // The versions window: whether it is open, and a presence line for its list.
    virtual bool VersioniAperto() const = 0;
    virtual void AggiornaListaVersioni(const QString& interno, const QString& Operatore,
                                       const QString& Azione, const QString& ora,
                                       const QString& versione) = 0;
    // A caller identification from a station of the site, its fields as received. True when
    // it names the caller of a call ringing or connected on this phone, which it then completes
    // (softphone mode); false when it names no such call, and nothing is done.
    virtual bool ClidRicevuto(const QStringList& campi) = 0;
};
