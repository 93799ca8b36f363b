#include "ami/AzioniLineaManager.h"

#include "ami/AnalizzatoreAmi.h"
#include "ami/PopupChiamata.h"
#include "ami/TabellaLineeAmi.h"
#include "crmlink/AvvisoPq.h"
#include "crmlink/LineState.h"
#include "crmlink/Presenza.h"
#include "phone/LineeSoftphone.h"
#include "phone/RigaChiamante.h"
#include "shell/AppState.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// A caller name worth showing: not empty and not the PBX's "unknown" mark.
bool nomeUsabile(const QString& nome) {
    return !nome.isEmpty() && !nome.toLower().contains(QLatin1String("unknow"));
}

} // namespace

AzioniLineaManager::AzioniLineaManager(AppState& state, TabellaLineeAmi& linee,
                                       LineeSoftphone& telefono, AvvisoPq& avviso,
                                       PopupChiamata* popup, Presenza* presenza, QObject* parent)
    : QObject(parent), state_(state), linee_(linee), telefono_(telefono), avviso_(avviso),
      popup_(popup), presenza_(presenza) {}

void AzioniLineaManager::avvisa(std::int32_t codice) {
    if (codice == ultimoAvviso_)
        return;
    ultimoAvviso_ = codice;
    avviso_.AvvisaPQ(codice);
}

void AzioniLineaManager::traccia(const QString& riga) {
    if (!VisualizzazioneMini)
        emit rigaEventi(riga);
}

void AzioniLineaManager::broadcast(const QString& azione) {
    if (presenza_)
        presenza_->InviaVersioneBroadcast(azione);
}

void AzioniLineaManager::setEtichetta(std::int32_t linea, const QString& testo) {
    stato_[static_cast<std::size_t>(linea)] = testo;
    emit etichettaLinea(linea, testo);
    emit settaToolTip();
}

void AzioniLineaManager::appendiEtichetta(std::int32_t linea, const QString& testo) {
    setEtichetta(linea, stato_[static_cast<std::size_t>(linea)] + testo);
}

void AzioniLineaManager::impostaEtichettaLinea(std::int32_t linea, const QString& testo) {
    if (lineaValida(linea))
        stato_[static_cast<std::size_t>(linea)] = testo;
}

void AzioniLineaManager::CambioStato(std::int32_t linea, const QString& state,
                                     const QString& callerId, const QString& callerIdName) {
    if (!lineaValida(linea))
        return;
    StatoLinea& l = linee_[linea];
    l.State = state;
    const QString numero =
        l.Tipo == TipoLinea::Outbound ? state_.TxtNumeroDaChiamare : l.Suo_CallerID;
    const QString s = state.toLower();

    // What PQ71 is told goes first; the labels, the traces and the pop-ups follow.
    if (s == QLatin1String("hangup")) {
        // Softphone line 0 carries the call of the AMI line that started it: another line's
        // hang-up (a second call while talking) leaves that call alone. A call that never got
        // that far (the own channel created and hung up without ringing) is freed too, so PQ71
        // learns that the line is idle; but once the line has been announced idle, the other
        // half of a Local channel pair (both halves are own) frees nothing again.
        if (inAttesa_[static_cast<std::size_t>(linea)]) {
            // A call that rang while the operator was on another one ends: its call-log line
            // (a missed call when nobody took it); PQ71 hears again what the operator's own
            // call is doing, and the next call that rings is announced.
            inAttesa_[static_cast<std::size_t>(linea)] = false;
            telefono_.FineChiamataInAttesa(kPrimaLineaInAttesa + linea, true);
            ultimoAvviso_ = 0;
            if (lineaAvviata_ >= 0 && linee_[lineaAvviata_].State.compare(QLatin1String("link"),
                                                                          Qt::CaseInsensitive) == 0)
                avvisa(CodiceStato::Connesso);
        } else if (lineaAvviata_ == linea ||
                   (lineaAvviata_ < 0 && (ultimoAvviso_ != 0 || !liberaAnnunciata_))) {
            ultimoAvviso_ = 0;
            lineaAvviata_ = -1;
            liberaAnnunciata_ = true;
            telefono_.LineaLibera(0, QString());
        }
    } else {
        // Any other state of an own line is call activity: its hang-up will be announced.
        liberaAnnunciata_ = false;
        if (s == QLatin1String("link")) {
            if (lineaAvviata_ < 0 && l.Tipo == TipoLinea::Inbound) {
                // A call that waited becomes the operator's call: it moves to softphone line 0,
                // and PQ71 gets its caller (INBO:) before it is told the call is connected.
                if (inAttesa_[static_cast<std::size_t>(linea)]) {
                    inAttesa_[static_cast<std::size_t>(linea)] = false;
                    telefono_.FineChiamataInAttesa(kPrimaLineaInAttesa + linea, false);
                }
                telefono_.SettaDatiCallerID(0, l.Suo_CallerID, l.Suo_CallerIDName);
                lineaAvviata_ = linea;
                telefono_.InizioInbound(0);
            }
            if (l.Tipo == TipoLinea::Outbound)
                telefono_.ConnessoOutBound(0);
            else
                telefono_.ConnessoInbound(0);
            avvisa(CodiceStato::Connesso);
        }
    }

    setEtichetta(linea, state + kCrLf);
    emit eventoNuovoStato(state, numero);
    if (s == QLatin1String("hangup")) {
        AggiornaEtichetteLinea(linea);
        traccia(QStringLiteral("Chiudo Log "));
        emit captionAzione(QStringLiteral("Chiama"));
        // The pop-up of the call that ended goes; the missed calls' notice stays until the
        // operator closes it.
        if (popup_)
            popup_->chiamataFinita(linea);
        if (state_.ChiamatePerse != 0 && popup_) {
            const QString id = analizzatore ? analizzatore->UltimoCallerID : QString();
            const QString nome = analizzatore ? analizzatore->UltimoCallerIDName : QString();
            popup_->Mostra(-1, QStringLiteral("chiamate perse"),
                           QString::number(state_.ChiamatePerse) + QStringLiteral(" (") +
                               RigaChiamante::testo(id, nome) + u')',
                           QStringLiteral("missedcall"), QString());
        }
    } else if (s == QLatin1String("dialing")) {
        ComposizioneUscita(linea);
        emit captionAzione(QStringLiteral("Hangup"));
    } else if (s == QLatin1String("ringing") || s == QLatin1String("ring")) {
        emit settaTasti();
        if (l.Tipo == TipoLinea::Inbound) {
            if (callerId != state_.IdTileInterno)
                SquilloEntrata(linea, callerId, callerIdName);
        } else if (l.Tipo == TipoLinea::Outbound || !squillaPerUnAltro(l, s, callerId)) {
            SquilloUscita(linea, state);
        }
        emit captionAzione(QStringLiteral("Hangup"));
    } else if (s == QLatin1String("up")) {
        AggiornaEtichetteLinea(linea);
        if (l.Tipo == TipoLinea::Outbound)
            SquilloUscita(linea, state);
    } else if (s == QLatin1String("link")) {
        ConnessioneStabilita(linea);
        traccia(linee_[linea].Tipo == TipoLinea::Outbound
                    ? QStringLiteral(" Log Connesso OUTBOUND ")
                    : QStringLiteral(" Log Connesso INBOUND "));
        emit dispNum(numero);
    }
}

bool AzioniLineaManager::squillaPerUnAltro(const StatoLinea& l, const QString& stato,
                                           const QString& callerId) const {
    // The desk phone itself rings ("Ringing", not the "Ring" of a call it places) for a caller
    // that is not the operator: a call coming in. The 1.4 PBX says so before the Dial event
    // that names the caller; that event announces it. The PBX ringing the desk phone for the
    // operator's own Originate shows the operator's own number.
    if (stato != QLatin1String("ringing") || callerId.isEmpty())
        return false;
    const QString proprio = state_.internoProprio();
    return callerId != state_.IdTileInterno && callerId != proprio && callerId != l.Suo_CallerID_or;
}

void AzioniLineaManager::SquilloEntrata(std::int32_t linea, const QString& callerIdIn,
                                        const QString& callerIdName) {
    if (!lineaValida(linea))
        return;
    StatoLinea& l = linee_[linea];
    QString callerId = callerIdIn;
    if (!VisualizzazioneMini && l.Suo_CallerID != state_.IdTileInterno)
        callerId = l.Suo_CallerID;
    // A call ringing while softphone line 0 carries the operator's call waits: it keeps its own
    // record for the call log (also when its ring announces nothing), and line 0 keeps the
    // operator's caller.
    const bool attende = lineaAvviata_ >= 0 && lineaAvviata_ != linea;
    if (attende && !inAttesa_[static_cast<std::size_t>(linea)]) {
        inAttesa_[static_cast<std::size_t>(linea)] = true;
        telefono_.InizioChiamataInAttesa(kPrimaLineaInAttesa + linea, callerId, callerIdName);
    }
    if (popup_ && popup_->entrataAperta())
        return;
    l.Tipo = TipoLinea::Inbound;
    if (!attende)
        telefono_.SettaDatiCallerID(0, callerId, callerIdName);
    avvisa(CodiceStato::Offerta);
    if (lineaAvviata_ < 0) {
        lineaAvviata_ = linea;
        telefono_.InizioInbound(0);
    }

    setEtichetta(linea, QStringLiteral("Ring Inbound ") + kCrLf);
    AggiornaEtichetteLinea(linea);
    traccia(QStringLiteral(" Log SettaCallerid  [") + callerId + u']');
    traccia(QStringLiteral(" Log InizioINBOUND  [") + callerId + u']');
    if (popup_) {
        // The number stays as the caller sent it (leading zeros too); a caller id that is not a
        // whole number leaves the pop-up's number as it was.
        bool ok = false;
        callerId.trimmed().toInt(&ok);
        popup_->Mostra(linea, QStringLiteral("Chiamata in entrata"),
                       RigaChiamante::testo(callerId, callerIdName), std::nullopt,
                       ok ? std::optional<QString>(callerId.trimmed()) : std::nullopt);
    }
    broadcast(QStringLiteral("ring in ") + callerId);
}

void AzioniLineaManager::SquilloUscita(std::int32_t linea, const QString& state) {
    if (!lineaValida(linea))
        return;
    const StatoLinea& l = linee_[linea];
    const bool nota = !l.Suo_CallerID.isEmpty() || l.Tipo == TipoLinea::Outbound;
    bool numeroCambiato = false;
    QString testo;
    if (nota) {
        if (!l.Suo_CallerID.isEmpty() && l.Suo_CallerID != state_.InternoLocale) {
            state_.TxtNumeroDaChiamare = l.Suo_CallerID;
            numeroCambiato = true;
        }
        testo = state_.TxtNumeroDaChiamare;
        telefono_.SettaDatiCallerID(0, testo, testo);
        if (lineaAvviata_ < 0) {
            lineaAvviata_ = linea;
            telefono_.InizioOutbound(0);
        }
    }
    avvisa(CodiceStato::RingBack);

    setEtichetta(linea, QStringLiteral("Ring Outbound") + kCrLf);
    AggiornaEtichetteLinea(linea);
    if (nota) {
        if (numeroCambiato)
            emit numeroDaChiamareCambiato(testo);
        emit dispNum(testo);
        traccia(QStringLiteral(" Log SettaCallerid  [") + testo + u']');
        traccia(QStringLiteral(" Log InizioOUTBOUND [") + testo + u']');
        if (popup_)
            popup_->Mostra(linea, QStringLiteral("Chiamata in uscita (") + state + u')', testo,
                           std::nullopt, QString());
    } else {
        broadcast(QStringLiteral("ring out ") + state_.TxtNumeroDaChiamare);
    }
}

void AzioniLineaManager::ComposizioneUscita(std::int32_t linea) {
    if (!lineaValida(linea))
        return;
    linee_[linea].Tipo = TipoLinea::Outbound;
    if (lineaAvviata_ < 0) {
        lineaAvviata_ = linea;
        telefono_.InizioOutbound(0);
    }
    avvisa(CodiceStato::Chiamando);
    setEtichetta(linea, QStringLiteral("Dialing Outbound") + kCrLf);
    AggiornaEtichetteLinea(linea);
    emit dispNum(state_.TxtNumeroDaChiamare);
}

void AzioniLineaManager::ConnessioneStabilita(std::int32_t linea) {
    if (!lineaValida(linea))
        return;
    setEtichetta(linea, QStringLiteral("connessione stabilita") + kCrLf);
    AggiornaEtichetteLinea(linea);
    const auto k = static_cast<std::size_t>(linea);
    if (popup_)
        popup_->Mostra(linea, QStringLiteral("Comunicazione in corso"),
                       RigaChiamante::testo(numero_[k], nome_[k]), std::nullopt, std::nullopt);
    state_.ChiamatePerse = 0;
    broadcast(QStringLiteral("talk ") + nome_[k]);
}

void AzioniLineaManager::AggiornaEtichetteLinea(std::int32_t linea) {
    if (!lineaValida(linea))
        return;
    const StatoLinea& l = linee_[linea];
    const auto k = static_cast<std::size_t>(linea);
    if (l.Suo_CallerID.isEmpty()) {
        if (nomeUsabile(l.Mio_CallerIDName)) {
            appendiEtichetta(linea, l.Mio_CallerIDName);
            numero_[k] = l.Mio_CallerID;
            nome_[k] = l.Mio_CallerIDName;
            emit numeroLinea(linea, numero_[k], nome_[k]);
        } else {
            appendiEtichetta(linea, l.Mio_CallerID);
        }
    } else {
        if (nomeUsabile(l.Suo_CallerIDName))
            appendiEtichetta(linea, l.Suo_CallerIDName);
        else if (!l.Suo_CallerID_or.isEmpty())
            appendiEtichetta(linea, l.Suo_CallerID_or);
        else
            appendiEtichetta(linea, l.Suo_CallerID);
        numero_[k] = l.Suo_CallerID;
        nome_[k] = l.Suo_CallerIDName;
        emit numeroLinea(linea, numero_[k], nome_[k]);
    }
    if (finestraNascosta && finestraNascosta() && state_.mnuVisibilesuAttivita &&
        !state_.UsaTelefonoInterno)
        emit mnuIconizza();
}

void AzioniLineaManager::OriginateNonPartito(std::int32_t linea) {
    if (!lineaValida(linea))
        return;
    // PQ71 asked for a call that never started: the line is idle, and PQ71 is told so even when
    // its last notice said the same.
    ultimoAvviso_ = CodiceStato::InAttesa;
    avviso_.AvvisaPQ(CodiceStato::InAttesa);
    emit captionAzione(QStringLiteral("Chiama"));
}

void AzioniLineaManager::MostraAvviso(const QString& etichetta0, const QString& etichetta1) {
    if (popup_)
        popup_->Mostra(-1, etichetta0, etichetta1, std::nullopt, std::nullopt);
}
