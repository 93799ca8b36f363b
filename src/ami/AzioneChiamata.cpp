/*
 * Carries out the operator's dial and hang-up requests, either through the softphone or over the
 * manager link, depending on UsaTelefonoInterno. Dial requests meet in Componi, which checks the
 * number, hands it to the softphone, or applies the dialling rules and then writes a call file or
 * sends an Originate. The dial field in state_ is shared by these steps: the number is rewritten
 * there and the action text is built from it. Hang-up withdraws a waiting call file first and then
 * names the current call's channel to the PBX.
 */
#include "ami/AzioneChiamata.h"

#include "phone/AmmissioneChiamata.h"

#include "ami/CollegamentoAmi.h"
#include "ami/SpoolPredictive.h"
#include "ami/TabellaLineeAmi.h"
#include "ami/TestoAmi.h"
#include "phone/LineeSoftphone.h"
#include "phone/RegoleNumero.h"
#include "phone/StatoTelefono.h"
#include "shell/Conv.h"

#include <functional>

AzioneChiamata::AzioneChiamata(StatoTelefono& state, CollegamentoAmi& link, TabellaLineeAmi& linee,
                               SpoolPredictive& spool, LineeSoftphone* softphone, QObject* parent)
    : QObject(parent), state_(state), link_(link), linee_(linee), spool_(spool),
      softphone_(softphone) {}

void AzioneChiamata::impostaNumero(const QString& numero) {
    state_.TxtNumeroDaChiamare = numero;
    emit numeroDaChiamareCambiato(numero);
}

// Exten is read from the dial field, not from a parameter, so the final number must already be
// stored there when this is called.
QString AzioneChiamata::testoOriginate(const QString& actionId, const QString& callerId) const {
    const PannelloManager& p = state_.pannello;
    QString t = QStringLiteral("Action: Originate\r\nChannel: ") +
                TestoAmi::valoreAzione(p.TxtInterno) + QStringLiteral("\r\nContext: ") +
                TestoAmi::valoreAzione(p.TxtContext) + QStringLiteral("\r\nExten: ") +
                TestoAmi::valoreAzione(state_.TxtNumeroDaChiamare) +
                QStringLiteral("\r\nPriority: 1\r\nActionID: ") + TestoAmi::valoreAzione(actionId) +
                QStringLiteral("\r\nCallerID: ") + TestoAmi::valoreAzione(callerId) +
                QStringLiteral("\r\n");
    if (chkAsync)
        t += QStringLiteral("Async: yes\r\n");
    // The extra line break forms the empty line that ends a manager action.
    return t + QStringLiteral("\r\n");
}

QString AzioneChiamata::testoHangup(const QString& canale) {
    return QStringLiteral("Action: Hangup\r\nChannel: ") + TestoAmi::valoreAzione(canale) +
           QStringLiteral("\r\n\r\n");
}

void AzioneChiamata::cmdDialAsterisk_Click() {
    // A copy, because the field is rewritten while Componi still reads the number through its
    // reference.
    const QString campo = state_.TxtNumeroDaChiamare;
    // The dial field's hidden entries: the operator's own codes, never a number to dial.
    if (campo == QLatin1String("*999*")) {
        impostaNumero(QString());
        emit AbilitaTastoMini();
        return;
    }
    if (campo == QLatin1String("*998*")) {
        impostaNumero(QString());
        state_.chkMini = false;
        emit chkMiniDeselezionato();
        return;
    }
    Componi(campo);
}

void AzioneChiamata::Componi(const QString& campo) {
    const std::int32_t linea = state_.LineaCorrenteAmi;
    // In manager mode the number field shows the number once the Originate has left (or the
    // call was refused): the action goes out before any window work.
    const bool prima = state_.UsaTelefonoInterno;
    const QString numeroPrima = state_.TxtNumeroDaChiamare;
    // Its destructor runs at each return below, so the early refusals also bring the window's
    // field up to date. It signals only in manager mode and only when the text differs from what
    // it was on entry.
    struct AllaFine {
        std::function<void()> f;
        ~AllaFine() { f(); }
    } mostraNumero{[this, prima, numeroPrima] {
        if (!prima && state_.TxtNumeroDaChiamare != numeroPrima)
            emit numeroDaChiamareCambiato(state_.TxtNumeroDaChiamare);
    }};
    if (campo != state_.TxtNumeroDaChiamare) {
        if (prima)
            impostaNumero(campo);
        else
            state_.TxtNumeroDaChiamare = campo;
    }
    // This check and the next one come before the split between the two modes, so they hold for
    // the softphone as well.
    if (Conv::numericValue(campo) == 0) {
        emit etichettaLinea(linea, QStringLiteral("Nessun numero da chiamare"));
        return;
    }
    if (!RegoleNumero::NumeroAccettabile(campo)) {
        emit etichettaLinea(linea, QStringLiteral("Numero non componibile"));
        emit mess(QStringLiteral("Numero non componibile: ammesse solo cifre, *, # e +"));
        return;
    }
    if (state_.UsaTelefonoInterno) {
        emit dispNum(campo);
        if (softphone_)
            softphone_->Chiama();
        return;
    }
    if (!mnuNoCheckPrefissi)
        state_.TxtNumeroDaChiamare = AmmissioneChiamata::numeroDaComporre(state_, campo);
    const QString numero = state_.TxtNumeroDaChiamare;
    // The dialling rules may have changed the number since the first check, so the result is
    // checked again before it can reach an action or a call file.
    if (!SpoolPredictive::numeroComponibile(numero)) {
        emit etichettaLinea(linea, QStringLiteral("Numero non componibile"));
        emit mess(QStringLiteral("Numero non componibile: ammesse solo cifre, *, # e +"));
        return;
    }
    if (const auto rifiuto = AmmissioneChiamata::rifiuto(state_, numero, TrafficoResiduo)) {
        emit messaggio(*rifiuto);
        return;
    }
    // Decided before the login check: a call file is written even when the manager link is not
    // authenticated.
    if (state_.pannello.chkPredictive) {
        spool_.CreaFilePerPredictive();
        emit numeroDaChiamareCambiato(state_.TxtNumeroDaChiamare);
        return;
    }
    if (!link_.FlagAutenticato) {
        // No call starts: PQ71, which may have asked for it, hears that the line is idle.
        emit nonPartita(linea);
        emit mess(QStringLiteral("ERRORE = Non ancora autenticato - Riprova"));
        emit etichettaLinea(linea, QStringLiteral("ERRORE \r\nNon ancora autenticato - Riprova"));
        // The number is not queued for later; once the link is up the operator has to dial again.
        link_.cmdConnetti_Click();
        return;
    }
    const QString& interno = state_.pannello.TxtInterno;
    const QString actionId = interno + u'-' + QString::number(linea);
    const qsizetype barra = interno.indexOf(u'/');
    const QString callerId = barra >= 0 ? interno.mid(barra + 1) : interno;
    linee_[linea].Tipo = TipoLinea::Outbound;
    const QString testo = testoOriginate(actionId, callerId);
    // The line is ready before the action leaves: the PBX's answer can arrive while it is sent.
    linee_.AzzeraStatolineaCorrente(linea, false);
    // Filled in after the reset so that it cannot clear them. AzioniLineaManager compares
    // Suo_CallerID_or with a ringing caller id to tell the PBX ringing the desk phone for this
    // Originate from a call coming in.
    StatoLinea& l = linee_[linea];
    l.ActionID = actionId;
    l.Suo_CallerID_or = callerId;
    l.Tipo = TipoLinea::Outbound;
    link_.Out(testo);
    // The displays and the files follow the action on the wire.
    emit linee_.statoInterno(QStringLiteral("IDLE"));
    state_.debugLog.AzzeraFileLog();
    emit dispMex(numero);
    emit testoStato(QStringLiteral("Originate ") + actionId + QStringLiteral(" to: ") + numero);
}

void AzioneChiamata::cmdHangUP_Click() {
    if (state_.UsaTelefonoInterno) {
        if (softphone_)
            softphone_->Hangup();
        return;
    }
    // A call file still waiting in the spool is withdrawn whether or not the link is up.
    if (state_.pannello.chkPredictive && spool_.RitiraFileCorrente()) {
        emit hangupAbilitato(false);
        emit etichettaLinea(state_.LineaCorrenteAmi, QString());
    }
    if (link_.statoSocket() == QAbstractSocket::UnconnectedState)
        return;
    // The channel is taken from the line found by the current call's UniqueID. When no line
    // matches, or its channel is still blank, no Hangup is sent, but the controls are refreshed
    // all the same.
    const std::int32_t i = linee_.TrovaLineaDaUniqueID(linee_[state_.LineaCorrenteAmi].UniqueID);
    if (i >= 0 && !linee_[i].Mio_Channel.trimmed().isEmpty())
        link_.Out(testoHangup(linee_[i].Mio_Channel));
    emit settaTasti();
}

void AzioneChiamata::lblNumero_DblClick(const QString& caption) {
    const double valore = Conv::numericValue(caption);
    if (!(valore > 0))
        return;
    // Format 'f' with no decimals writes plain digits, where a long number could otherwise come
    // out with an exponent. The field must be set first, as the dial action reads its number from
    // there.
    impostaNumero(QString::number(valore, 'f', 0));
    cmdDialAsterisk_Click();
}

void AzioneChiamata::mnuAzione_Click(const QString& caption) {
    // Compared in lower case because the captions arrive capitalised, such as "Chiama" and
    // "Hangup" from AzioniLineaManager. A caption not listed here does nothing.
    const QString c = caption.toLower();
    if (c == QLatin1String("chiama") || c == QLatin1String("rispondi")) {
        if (state_.UsaTelefonoInterno && softphone_) {
            if (c == QLatin1String("rispondi"))
                softphone_->Rispondi(0);
            else if (!softphone_->dispNum().isEmpty())
                softphone_->Chiama();
            else
                softphone_->Richiama();
            return;
        }
        cmdDialAsterisk_Click();
    } else if (c == QLatin1String("hangup")) {
        cmdHangUP_Click();
    }
}
