/*
 * Sorts the messages of the manager link and turns the ones about the operator's own extension
 * into line state, signals and notices. AnalizzaMessaggio settles replies to Originate and peer
 * tables itself, sends messages not worth handling to nonTenuto, and passes the rest to
 * GestisciEvento. There an event is tied to an index in the line table, by unique id or by opening
 * a new line; its fields are adjusted by event type, then a common tail updates the line and the
 * table of extensions. Line table, peer list and dial number are shared state, so an event's
 * outcome depends on those handled before it.
 */
#include "ami/AnalizzatoreAmi.h"

#include "ami/AzioniLineaAmi.h"
#include "ami/CampoAmi.h"
#include "ami/ElencoPeer.h"
#include "ami/MessaggioAmi.h"
#include "ami/RinfrescoMonitor.h"
#include "ami/TabellaLineeAmi.h"
#include "ami/TestoAmi.h"
#include "shell/AppState.h"
#include "shell/Conv.h"

namespace {

// Every pair of blanks becomes one blank, in one pass from the left (four blanks become two);
// the text is rewritten in place.
void dimezzaSpazi(QString& s) {
    // Reads and writes share one buffer: j never passes i, so no character is overwritten before
    // it is read. With three blanks the first is kept and the second skipped, then the third is
    // kept, which leaves two.
    QChar* d = s.data();
    const qsizetype n = s.size();
    qsizetype j = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = d[i];
        d[j++] = c;
        if (c == u' ' && i + 1 < n && d[i + 1] == u' ')
            ++i;
    }
    // The tail beyond j still holds old characters until this cut.
    s.truncate(j);
}

// The reason of an OriginateFailure, for people.
QString motivoOriginate(QByteArrayView reason) {
    // A reason that is missing or not a number converts to 0 and takes the default text.
    switch (reason.toInt()) {
    case 1:
        return QStringLiteral("chiuso");
    case 3:
        return QStringLiteral("nessuna risposta");
    case 5:
        return QStringLiteral("occupato");
    case 8:
        return QStringLiteral("congestione");
    default:
        return QStringLiteral("canale non disponibile");
    }
}

// These two events close a call. GestisciEvento asks this both for events that match a line and
// for those that match none.
bool eFine(QByteArrayView evento) {
    return evento == QByteArrayView("Hangup") || evento == QByteArrayView("OriginateFailure");
}

} // namespace

// `azioni` may be null: the calls through it in this class are guarded, and without it the signals
// are still emitted.
AnalizzatoreAmi::AnalizzatoreAmi(AppState& state, TabellaLineeAmi& linee, ElencoPeer& peer,
                                 RinfrescoMonitor& rinfresco, AzioniLineaAmi* azioni,
                                 QObject* parent)
    : QObject(parent), state_(state), linee_(linee), peer_(peer), rinfresco_(rinfresco),
      azioni_(azioni) {}

void AnalizzatoreAmi::azzera(std::int32_t linea) {
    linee_.AzzeraStatolineaCorrente(linea);
}

// Gives up a line whose call never started. The number is copied before anything else because the
// line's type, which decides whether it is shown, has to be read before the reset.
void AnalizzatoreAmi::nonPartita(std::int32_t linea, const QString& perche) {
    const QString numero =
        linee_[linea].Tipo == TipoLinea::Outbound ? state_.TxtNumeroDaChiamare : QString();
    // PQ71's notice leaves first; then the line is emptied and the operator told.
    if (azioni_)
        azioni_->OriginateNonPartito(linea);
    azzera(linea);
    const QString testo = QStringLiteral("Chiamata ") +
                          (numero.isEmpty() ? QString() : numero + u' ') +
                          QStringLiteral("non partita: ") + perche;
    // The signals go out after the reset, so a slot that reads the line finds it already emptied.
    // With number 123 and an unreadable cause the text is "Chiamata 123 non partita: il centralino
    // rifiuta la chiamata (errore)"; without a number the blank after it is left out too.
    emit testoStato(linea, testo);
    emit mess(testo);
    emit rigaEventi(testo);
    emit etichettaLinea(linea, QStringLiteral("Chiamata non partita\r\n") + perche);
    emit settaTasti();
}

// The order of the tests matters: replies to Originate come first, peer tables next, and only then
// does daGestire() choose between GestisciEvento and nonTenuto. A refused Originate and a peer
// table return early and are not counted in messaggiTenuti.
void AnalizzatoreAmi::AnalizzaMessaggio(const MessaggioAmi& m) {
    ++messaggiVisti;
    // The PBX refuses the Originate of a line still waiting for its call (a channel it does not
    // know, a context it lacks, ...): no call starts, and everybody is told why.
    if (m.haRiga("Response: Error")) {
        const QString actionId = TestoAmi::decodifica(m.valore("ActionID:"));
        // An error without an action id is not looked up, so it cannot be tied to a line.
        const std::int32_t i = actionId.isEmpty() ? -1 : linee_.TrovaLineaDaActionID(actionId);
        // A line that already has a unique id has its call, so an error carrying its action id
        // does not empty it; the message then goes on through the tests below.
        if (i >= 0 && linee_[i].UniqueID.isEmpty()) {
            const QString motivo = TestoAmi::decodifica(m.valore("Message:"));
            const QString perche = QStringLiteral("il centralino rifiuta la chiamata (") +
                                   (motivo.isEmpty() ? QStringLiteral("errore") : motivo) + u')';
            nonPartita(i, perche);
            // actionId is a local copy, so it is still good after nonPartita() has emptied the
            // line.
            emit esitoOriginate(actionId, false, perche);
            return;
        }
    }
    // Originate acknowledgement: the PBX's unique id goes to the line that sent the action.
    if (m.haRiga("Message: Originate successfully queued")) {
        const QString actionId = TestoAmi::decodifica(m.valore("ActionID:"));
        const QString uniqueId = TestoAmi::decodifica(m.valore("Uniqueid:"));
        const std::int32_t i = linee_.TrovaLineaDaActionID(actionId);
        if (i >= 0) {
            // From here on the line's events can be found by this id, and the line no longer
            // counts as waiting: neither a late refusal nor an unmatched hangup will give it up.
            linee_[i].UniqueID = uniqueId;
            emit settaTasti();
            emit esitoOriginate(actionId, true, QString());
        }
    }
    // The first event after a peers table refreshes the monitor.
    if (peer_.ListaPeerInCorso && m.haRiga("Event")) {
        // Clearing the flag makes this a single refresh, until the flag is set again.
        rinfresco_.richiedi();
        peer_.ListaPeerInCorso = false;
    }
    if (m.haRiga("Name/Username")) {
        peer_.AnalizzaListaPeer(TestoAmi::decodifica(m.testo()));
        return;
    }
    if (!m.daGestire()) {
        nonTenuto(m);
        return;
    }
    ++messaggiTenuti;
    GestisciEvento(m);
}

// The search text is brought up to date at each call, so a changed extension counts from the very
// next test.
const TestoCercato& AnalizzatoreAmi::interno() {
    interno_.aggiorna(state_.pannello.TxtInterno);
    return interno_;
}

// Refreshed at each call like interno(); this matters because a Newcallerid event can itself
// replace the number to dial.
const TestoCercato& AnalizzatoreAmi::numero() {
    numero_.aggiorna(state_.TxtNumeroDaChiamare);
    return numero_;
}

void AnalizzatoreAmi::nonTenuto(const MessaggioAmi& m) {
    // Most messages are other channels' traffic: the own extension is looked for in the bytes,
    // and only a message that names it is looked at further.
    if (!TestoAmi::contiene(m.testo(), interno().byte()))
        return;
    if (!azioni_)
        return;
    if (m.haRiga("Application: Congestion")) {
        azioni_->MostraAvviso(TestoAmi::decodifica(m.valore("Extension:")),
                              QStringLiteral("Congestion"));
    }
    // The word is looked for in the whole message, not just in the AppData line, whose presence is
    // a separate condition.
    if (m.haRiga("Application: Playback") && m.haRiga("AppData:") &&
        TestoAmi::contiene(m.testo(), "noanswer")) {
        azioni_->MostraAvviso(TestoAmi::decodifica(m.valore("Extension:")),
                              QStringLiteral("nessuna risposta"));
    }
}

// Works in three steps: find the line index i (-1 when no line matches), let the branch of the
// event type correct the index and fields, then apply the result. Events without a line leave
// before the tail, so the table of lines is never indexed with -1 there.
void AnalizzatoreAmi::GestisciEvento(const MessaggioAmi& m) {
    // The fields stay views of the message's bytes: the tests on channels and ids are made on
    // the bytes, and a field is decoded only where its text is stored or shown.
    auto estrai = [&m](QByteArrayView k) { return TestoAmi::decodifica(m.valore(k)); };

    const QByteArrayView evento = m.valore("Event:");
    TestoAmi::assegna(UltimoEvento, evento);
    const QString Evento = UltimoEvento;

    if (evento == QByteArrayView("PeerEntry")) {
        peer_.RegistraPeerEntry(TestoAmi::decodifica(m.testo()));
        return;
    }
    if (evento == QByteArrayView("PeerlistComplete")) {
        rinfresco_.richiedi();
        return;
    }

    CampoAmi Channel = m.valore("Channel:");
    CampoAmi State = m.valore("State:");
    CampoAmi CallerID = m.valore("CallerID:");
    CampoAmi CallerIDName = m.valore("CallerIDName:");
    QByteArrayView UniqueID = m.valore("Uniqueid:");
    // These stay empty except for Link, which fills Channel2, and Dial, which fills the others.
    CampoAmi Channel2, Source, Destination;
    QByteArrayView DestUniqueID;
    std::int32_t i = linee_.TrovaLineaDaUniqueIDInByte(UniqueID);

    auto mio = [this](const CampoAmi& c) { return TabellaLineeAmi::MioCanale(c, interno()); };
    auto suo = [this](const CampoAmi& c) { return TabellaLineeAmi::SuoCanale(c, numero()); };
    // The fields are captured by reference: the table receives the values they hold when this is
    // called, including a State replaced further down.
    auto aggiornaTabella = [&] {
        peer_.AggiornaTabellaInterni(ElencoPeer::CampiEvento{Channel, Channel2, Source, Destination,
                                                             State, CallerID, CallerIDName});
    };

    if (evento == QByteArrayView("Newchannel")) {
        // Only an own channel may open a new line. The channel of the dialled number is recorded
        // on a line that already exists, and otherwise the event ends here.
        if (mio(Channel)) {
            if (i == -1) {
                i = linee_.NuovoIndice();
                linee_[i].UniqueID = TestoAmi::decodifica(UniqueID);
            }
            // The first channel seen is kept; a later Newchannel with the same id does not replace
            // it.
            if (linee_[i].Mio_Channel.isEmpty())
                linee_[i].Mio_Channel = Channel.testo();
        } else if (suo(Channel)) {
            if (i == -1)
                return;
            if (linee_[i].Suo_Channel.isEmpty())
                linee_[i].Suo_Channel = Channel.testo();
        }
    } else if (evento == QByteArrayView("Newcallerid")) {
        if (i >= 0) {
            StatoLinea& l = linee_[i];
            if (mio(Channel)) {
                if (!CallerID.isEmpty())
                    l.Mio_CallerID = CallerID.testo();
                if (!CallerIDName.isEmpty())
                    l.Mio_CallerIDName = CallerIDName.testo();
            } else {
                // Decoded once and put back into the field, so the table update at the end uses
                // the same text.
                const QString callerId = CallerID.testo();
                CallerID = callerId;
                if (!callerId.isEmpty())
                    l.Suo_CallerID = callerId;
                if (!CallerIDName.isEmpty())
                    l.Suo_CallerIDName = CallerIDName.testo();
                state_.TxtNumeroDaChiamare = callerId;
                // The ring-back notice of an own outgoing call leaves before its traces.
                const bool squilloUscita =
                    l.State == QLatin1String("Ring") && l.Tipo == TipoLinea::Outbound;
                if (squilloUscita) {
                    // An event without a state counts as ringing; the value also reaches the table
                    // of extensions.
                    if (State.isEmpty())
                        State = QStringLiteral("Ring");
                    if (azioni_)
                        azioni_->SquilloUscita(i, State.testo());
                }
                emit numeroDaChiamareCambiato(callerId);
                if (squilloUscita) {
                    emit rigaEventi(QStringLiteral("Ho NewCallerid X Log [") + callerId + u']');
                    emit rigaEventi(QStringLiteral("Faccio AvvisRingingInUscita"));
                }
            }
            emit etichettaLinea(i, linee_[i].State + QStringLiteral("\r\n"));
            if (azioni_)
                azioni_->AggiornaEtichetteLinea(i);
        }
    } else if (evento == QByteArrayView("Link")) {
        // A Link names two channels and has its own id fields, so the generic ones read above are
        // replaced. The tail then runs if either channel is the own one, and stores LINK as the
        // line's state.
        Channel = m.valore("Channel1:");
        Channel2 = m.valore("Channel2:");
        State = QStringLiteral("LINK");
        if (i == -1) {
            UniqueID = m.valore("Uniqueid1:");
            i = linee_.TrovaLineaDaUniqueIDInByte(UniqueID);
        }
    } else if (evento == QByteArrayView("Dial")) {
        // The debug dump shows the line as it was before this event; it is shown after the
        // event's actions.
        QStringList dumpPrima;
        if (mnuDebug)
            dumpPrima = linee_.DebugStatoLinea(state_.LineaCorrenteAmi,
                                               state_.clock->now().toString("hh:mm:ss"));
        // A Dial is matched by the caller's id first and by the called channel's id second;
        // whatever the generic id found above is discarded.
        UniqueID = m.valore("SrcUniqueID:");
        DestUniqueID = m.valore("DestUniqueID:");
        i = linee_.TrovaLineaDaUniqueIDInByte(UniqueID);
        if (i == -1)
            i = linee_.TrovaLineaDaUniqueIDInByte(DestUniqueID);
        Destination = m.valore("Destination:");
        Source = m.valore("Source:");
        if (mio(Destination) || mio(Source)) {
            if (i == -1)
                i = linee_.TrovaLineaDaUniqueIDInByte(DestUniqueID);
            if (i == -1)
                i = linee_.NuovoIndice();
            StatoLinea& l = linee_[i];
            const QString uniqueId = TestoAmi::decodifica(UniqueID);
            // The source id becomes the line's main id, even when the line was found through the
            // destination id.
            l.UniqueID = uniqueId;
            l.SrcUniqueID = uniqueId;
            l.DestUniqueID = TestoAmi::decodifica(DestUniqueID);
            // Destination is tested first, so a call from the own extension to itself counts as
            // incoming.
            if (mio(Destination)) {
                emit fermaSpool();
                QString callerId = CallerID.testo();
                QString callerIdName = CallerIDName.testo();
                const QString avviso = QStringLiteral("<< CHIAMATA IN INGRESSO DA ") + callerId +
                                       u' ' + callerIdName + QStringLiteral(" >> Linea #") +
                                       QString::number(state_.LineaCorrenteAmi + 1);
                // The notice and these two fields keep the caller id as it was sent, before name
                // and number are split below.
                UltimoCallerID = callerId;
                UltimoCallerIDName = callerIdName;
                // "Ufficio <201>" gives p = 8: the name becomes "Ufficio" if none came in its own
                // field, and the id becomes "201". A text without "<" is left whole.
                const qsizetype p = callerId.indexOf(u'<');
                if (p >= 0) {
                    if (callerIdName.isEmpty())
                        callerIdName = callerId.left(p).trimmed();
                    callerId = callerId.mid(p + 1).remove(u'<').remove(u'>').trimmed();
                }
                CallerID = callerId;
                CallerIDName = callerIdName;
                l.Tipo = TipoLinea::Inbound;
                // A caller id with numeric value 0 is not offered for redialling; the line and the
                // notices still get it.
                const bool numeroNuovo = Conv::numericValue(callerId) != 0;
                if (numeroNuovo) {
                    // The dial field's list keeps the latest callers only.
                    state_.NumeriDaChiamare.append(callerId);
                    while (state_.NumeriDaChiamare.size() > AppState::kNumeriDaChiamare)
                        state_.NumeriDaChiamare.removeFirst();
                }
                if (!callerId.isEmpty())
                    l.Suo_CallerID = callerId;
                if (!callerIdName.isEmpty())
                    l.Suo_CallerIDName = callerIdName;
                if (!Source.isEmpty())
                    l.Suo_Channel = Source.testo();
                // The notice comes after the line has been filled in and before any of the signals
                // below.
                if (azioni_)
                    azioni_->SquilloEntrata(i, callerId, callerIdName);
                if (mnuDebug)
                    emit dumpLinea(dumpPrima);
                if (numeroNuovo)
                    emit numeroAggiunto(callerId);
                emit mess(avviso);
                emit rigaEventi(avviso);
            } else {
                l.Tipo = TipoLinea::Outbound;
                if (mnuDebug)
                    emit dumpLinea(dumpPrima);
            }
        } else {
            State = QStringLiteral("DIAL");
            if (mnuDebug)
                emit dumpLinea(dumpPrima);
        }
        if (peer_.segue()) {
            // Own calls get this state too, and it must be set before the table reads it.
            State = QStringLiteral("DIAL");
            aggiornaTabella();
        }
    }

    if (i == -1) {
        if (eFine(evento)) {
            // For an ended channel that belongs to no line, the table of extensions is told IDLE
            // instead of the event's own state.
            State = QStringLiteral("IDLE");
            if (mio(Channel)) {
                QString riga = QStringLiteral("My Evento ");
                riga += Evento;
                riga += QLatin1String(" per ");
                CampoAmi(UniqueID).aggiungiA(riga);
                emit rigaEventi(riga);
                // Only a line still waiting for its call's id (an Originate not yet answered)
                // is given up; a line that holds another live call is left alone. The PBX could
                // not ring the own phone for the line's Originate: that is said.
                const std::int32_t c = state_.LineaCorrenteAmi;
                if (linee_[c].UniqueID.isEmpty()) {
                    // Only a failed Originate on a line that sent an action is explained to the
                    // operator; a plain Hangup, or a line without an action id, is emptied
                    // silently.
                    if (evento == QByteArrayView("OriginateFailure") &&
                        !linee_[c].ActionID.isEmpty())
                        nonPartita(c, QStringLiteral("il centralino non raggiunge ") +
                                          Channel.testo() + QStringLiteral(" (") +
                                          motivoOriginate(m.valore("Reason:")) + u')');
                    else
                        azzera(c);
                }
            }
        }
        aggiornaTabella();
        return;
    }

    // From here i is a valid line. Only events on an own channel change it; those of the other
    // party just reach the table of extensions.
    if (mio(Channel) || mio(Channel2)) {
        if (eFine(evento)) {
            State = QStringLiteral("Hangup");
            // The old call's data go before the event's own values are written, so the state
            // change below is reported on an otherwise emptied line. A second reset further down
            // removes those values again. UniqueID and Channel are views of the message, not of
            // the line, so the texts can still show them.
            azzera(i);
        }
        const QString CID_CallingPres = estrai("CID-CallingPres:");
        const QString Cause = estrai("Cause:");
        const QString Cause_txt = estrai("Cause-txt:");
        const QString stato = State.testo();
        StatoLinea& l = linee_[i];
        l.LastEvent = Evento;
        l.Privilege = estrai("Privilege:");
        // An event without a state leaves the stored one alone and reports no change, while the
        // cause fields below are overwritten even with empty text.
        if (!stato.isEmpty()) {
            l.State = stato;
            if (azioni_)
                azioni_->CambioStato(i, stato, CallerID.testo(), CallerIDName.testo());
        }
        l.CID_CallingPres = CID_CallingPres;
        l.Cause = Cause;
        l.Cause_txt = Cause_txt;
        // Only a Dial carries a destination id; the other events must not wipe it, or the
        // called own channel's later events would no longer find their line.
        if (!DestUniqueID.isEmpty())
            l.DestUniqueID = TestoAmi::decodifica(DestUniqueID);
        // The status text is put together in one string, its pairs of blanks halved in place.
        QString testo;
        // Only an estimate to avoid regrowing the string; a longer text still fits.
        testo.reserve(96 + Evento.size() + stato.size() + CID_CallingPres.size() + Cause.size() +
                      Cause_txt.size() + 2 * UniqueID.size());
        testo += QLatin1String("Linea # ");
        testo += QString::number(i + 1);
        testo += u' ';
        testo += Evento;
        testo += u' ';
        CallerID.aggiungiA(testo);
        testo += u' ';
        Channel.aggiungiA(testo);
        testo += u' ';
        testo += stato;
        testo += u' ';
        testo += CID_CallingPres;
        testo += u' ';
        testo += Cause;
        testo += u' ';
        testo += Cause_txt;
        testo += QLatin1String(" [");
        CampoAmi(UniqueID).aggiungiA(testo);
        testo += u']';
        // Empty fields leave runs of blanks. With no presentation and no cause, four blanks stand
        // between the state and the bracket, and two remain.
        dimezzaSpazi(testo);
        emit testoStato(i, std::move(testo).trimmed());
        QString riga = QStringLiteral("Evento ");
        riga += Evento;
        riga += QLatin1String(" per ");
        CampoAmi(UniqueID).aggiungiA(riga);
        if (!stato.isEmpty()) {
            riga += QLatin1String(" STATO ");
            riga += stato;
        }
        emit rigaEventi(riga);
        // Must follow the texts above, and precede the dump and settaTasti, which then see the
        // line free.
        if (eFine(evento))
            azzera(i);
        if (mnuDebug)
            emit dumpLinea(linee_.DebugStatoLinea(state_.LineaCorrenteAmi,
                                                  state_.clock->now().toString("hh:mm:ss")));
        emit settaTasti();
    } else if (evento == QByteArrayView("Hangup")) {
        // The other party's hangup does not free the line here; the state is set only for the
        // table update below.
        State = QStringLiteral("Hangup");
    }
    if (peer_.segue())
        aggiornaTabella();
}
