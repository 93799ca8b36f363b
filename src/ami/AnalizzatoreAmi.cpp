#include "ami/AnalizzatoreAmi.h"

#include "ami/AzioniLineaAmi.h"
#include "ami/ElencoPeer.h"
#include "ami/MessaggioAmi.h"
#include "ami/RinfrescoMonitor.h"
#include "ami/TabellaLineeAmi.h"
#include "ami/TestoAmi.h"
#include "shell/AppState.h"
#include "shell/Conv.h"
#include "shell/Cp1252.h"

namespace {

// Every pair of blanks becomes one blank, in one pass from the left (four blanks become two).
QString dimezzaSpazi(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        out.append(s.at(i));
        if (s.at(i) == u' ' && i + 1 < s.size() && s.at(i + 1) == u' ')
            ++i;
    }
    return out;
}

bool eFine(const QString& evento) {
    return evento == QLatin1String("Hangup") || evento == QLatin1String("OriginateFailure");
}

} // namespace

AnalizzatoreAmi::AnalizzatoreAmi(AppState& state, TabellaLineeAmi& linee, ElencoPeer& peer,
                                 RinfrescoMonitor& rinfresco, AzioniLineaAmi* azioni,
                                 QObject* parent)
    : QObject(parent), state_(state), linee_(linee), peer_(peer), rinfresco_(rinfresco),
      azioni_(azioni) {}

void AnalizzatoreAmi::azzera(std::int32_t linea) {
    linee_.AzzeraStatolineaCorrente(linea);
}

void AnalizzatoreAmi::AnalizzaMessaggio(QByteArrayView messaggio) {
    AnalizzaMessaggio(MessaggioAmi(messaggio));
}

void AnalizzatoreAmi::AnalizzaMessaggio(const MessaggioAmi& m) {
    ++messaggiVisti;
    // Originate acknowledgement: the PBX's unique id goes to the line that sent the action.
    if (m.haRiga("Message: Originate successfully queued")) {
        const QString actionId = TestoAmi::decodifica(m.valore("ActionID:"));
        const QString uniqueId = TestoAmi::decodifica(m.valore("Uniqueid:"));
        const std::int32_t i = linee_.TrovaLineaDaActionID(actionId);
        if (i >= 0) {
            linee_[i].UniqueID = uniqueId;
            emit settaTasti();
        }
    }
    // The first event after a peers table refreshes the monitor.
    if (peer_.ListaPeerInCorso && m.haRiga("Event")) {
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

QByteArrayView AnalizzatoreAmi::internoInByte() {
    const QString& interno = state_.pannello.TxtInterno;
    if (!internoCodificato_ || interno != internoCache_) {
        internoCache_ = interno;
        internoBytes_ = Cp1252::encode(interno);
        if (internoBytes_.isNull())
            internoBytes_ = QByteArray("");
        internoCodificato_ = true;
    }
    return internoBytes_;
}

void AnalizzatoreAmi::nonTenuto(const MessaggioAmi& m) {
    // Most messages are other channels' traffic: the own extension is looked for in the bytes,
    // and only a message that names it is looked at further.
    if (!TestoAmi::contiene(m.testo(), internoInByte()))
        return;
    if (!azioni_)
        return;
    if (m.haRiga("Application: Congestion")) {
        azioni_->MostraAvviso(TestoAmi::decodifica(m.valore("Extension:")),
                              QStringLiteral("Congestion"));
    }
    if (m.haRiga("Application: Playback") && m.haRiga("AppData:") &&
        TestoAmi::contiene(m.testo(), "noanswer")) {
        azioni_->MostraAvviso(TestoAmi::decodifica(m.valore("Extension:")),
                              QStringLiteral("nessuna risposta"));
    }
}

void AnalizzatoreAmi::GestisciEvento(const MessaggioAmi& m) {
    const QString& interno = state_.pannello.TxtInterno;
    const QString& numero = state_.TxtNumeroDaChiamare;
    // Each value is taken from the message's bytes and decoded only where it is used.
    auto estrai = [&m](QByteArrayView k) { return TestoAmi::decodifica(m.valore(k)); };

    QString Channel2, Source, Destination, DestUniqueID;
    TestoAmi::assegna(UltimoEvento, m.valore("Event:"));
    const QString Evento = UltimoEvento;

    if (Evento == QLatin1String("PeerEntry")) {
        peer_.RegistraPeerEntry(TestoAmi::decodifica(m.testo()));
        return;
    }
    if (Evento == QLatin1String("PeerlistComplete")) {
        rinfresco_.richiedi();
        return;
    }

    QString Channel = estrai("Channel:");
    QString State = estrai("State:");
    QString CallerID = estrai("CallerID:");
    QString CallerIDName = estrai("CallerIDName:");
    QString UniqueID = estrai("Uniqueid:");
    std::int32_t i = linee_.TrovaLineaDaUniqueID(UniqueID);

    auto mio = [&interno](const QString& c) { return TabellaLineeAmi::MioCanale(c, interno); };
    auto suo = [&numero](const QString& c) { return TabellaLineeAmi::SuoCanale(c, numero); };
    auto aggiornaTabella = [&] {
        peer_.AggiornaTabellaInterni(
            {Channel, Channel2, Source, Destination, State, CallerID, CallerIDName});
    };

    if (Evento == QLatin1String("Newchannel")) {
        if (mio(Channel)) {
            if (i == -1) {
                i = linee_.NuovoIndice();
                linee_[i].UniqueID = UniqueID;
            }
            if (linee_[i].Mio_Channel.isEmpty())
                linee_[i].Mio_Channel = Channel;
        } else if (suo(Channel)) {
            if (i == -1)
                return;
            if (linee_[i].Suo_Channel.isEmpty())
                linee_[i].Suo_Channel = Channel;
        }
    } else if (Evento == QLatin1String("Newcallerid")) {
        if (i >= 0) {
            StatoLinea& l = linee_[i];
            if (mio(Channel)) {
                if (!CallerID.isEmpty())
                    l.Mio_CallerID = CallerID;
                if (!CallerIDName.isEmpty())
                    l.Mio_CallerIDName = CallerIDName;
            } else {
                if (!CallerID.isEmpty())
                    l.Suo_CallerID = CallerID;
                if (!CallerIDName.isEmpty())
                    l.Suo_CallerIDName = CallerIDName;
                state_.TxtNumeroDaChiamare = CallerID;
                // The ring-back notice of an own outgoing call leaves before its traces.
                const bool squilloUscita =
                    l.State == QLatin1String("Ring") && l.Tipo == TipoLinea::Outbound;
                if (squilloUscita) {
                    if (State.isEmpty())
                        State = QStringLiteral("Ring");
                    if (azioni_)
                        azioni_->SquilloUscita(i, State);
                }
                emit numeroDaChiamareCambiato(CallerID);
                if (squilloUscita) {
                    emit rigaEventi(QStringLiteral("Ho NewCallerid X Log [") + CallerID + u']');
                    emit rigaEventi(QStringLiteral("Faccio AvvisRingingInUscita"));
                }
            }
            emit etichettaLinea(i, linee_[i].State + QStringLiteral("\r\n"));
            if (azioni_)
                azioni_->AggiornaEtichetteLinea(i);
        }
    } else if (Evento == QLatin1String("Link")) {
        Channel = estrai("Channel1:");
        Channel2 = estrai("Channel2:");
        State = QStringLiteral("LINK");
        if (i == -1) {
            UniqueID = estrai("Uniqueid1:");
            i = linee_.TrovaLineaDaUniqueID(UniqueID);
        }
    } else if (Evento == QLatin1String("Dial")) {
        // The debug dump shows the line as it was before this event; it is shown after the
        // event's actions.
        QStringList dumpPrima;
        if (mnuDebug)
            dumpPrima = linee_.DebugStatoLinea(state_.LineaCorrenteAmi,
                                               state_.clock->now().toString("hh:mm:ss"));
        UniqueID = estrai("SrcUniqueID:");
        DestUniqueID = estrai("DestUniqueID:");
        i = linee_.TrovaLineaDaUniqueID(UniqueID);
        if (i == -1)
            i = linee_.TrovaLineaDaUniqueID(DestUniqueID);
        Destination = estrai("Destination:");
        Source = estrai("Source:");
        if (mio(Destination) || mio(Source)) {
            if (i == -1)
                i = linee_.TrovaLineaDaUniqueID(DestUniqueID);
            if (i == -1)
                i = linee_.NuovoIndice();
            StatoLinea& l = linee_[i];
            l.UniqueID = UniqueID;
            l.SrcUniqueID = UniqueID;
            l.DestUniqueID = DestUniqueID;
            if (mio(Destination)) {
                emit fermaSpool();
                const QString avviso = QStringLiteral("<< CHIAMATA IN INGRESSO DA ") + CallerID +
                                       u' ' + CallerIDName + QStringLiteral(" >> Linea #") +
                                       QString::number(state_.LineaCorrenteAmi + 1);
                UltimoCallerID = CallerID;
                UltimoCallerIDName = CallerIDName;
                const qsizetype p = CallerID.indexOf(u'<');
                if (p >= 0) {
                    if (CallerIDName.isEmpty())
                        CallerIDName = CallerID.left(p).trimmed();
                    CallerID = CallerID.mid(p + 1).remove(u'<').remove(u'>').trimmed();
                }
                l.Tipo = TipoLinea::Inbound;
                const bool numeroNuovo = Conv::numericValue(CallerID) != 0;
                if (numeroNuovo) {
                    // The dial field's list keeps the latest callers only.
                    state_.NumeriDaChiamare.append(CallerID);
                    while (state_.NumeriDaChiamare.size() > AppState::kNumeriDaChiamare)
                        state_.NumeriDaChiamare.removeFirst();
                }
                if (!CallerID.isEmpty())
                    l.Suo_CallerID = CallerID;
                if (!CallerIDName.isEmpty())
                    l.Suo_CallerIDName = CallerIDName;
                if (!Source.isEmpty())
                    l.Suo_Channel = Source;
                if (azioni_)
                    azioni_->SquilloEntrata(i, CallerID, CallerIDName);
                if (mnuDebug)
                    emit dumpLinea(dumpPrima);
                if (numeroNuovo)
                    emit numeroAggiunto(CallerID);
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
        if (peer_.chkMonitor) {
            State = QStringLiteral("DIAL");
            aggiornaTabella();
        }
    }

    if (i == -1) {
        if (eFine(Evento)) {
            State = QStringLiteral("IDLE");
            if (mio(Channel)) {
                emit rigaEventi(QStringLiteral("My Evento ") + Evento + QStringLiteral(" per ") +
                                UniqueID);
                // Only a line still waiting for its call's id (an Originate not yet answered)
                // is given up; a line that holds another live call is left alone.
                if (linee_[state_.LineaCorrenteAmi].UniqueID.isEmpty())
                    azzera(state_.LineaCorrenteAmi);
            }
        }
        aggiornaTabella();
        return;
    }

    if (mio(Channel) || mio(Channel2)) {
        if (eFine(Evento)) {
            State = QStringLiteral("Hangup");
            azzera(i);
        }
        const QString CID_CallingPres = estrai("CID-CallingPres:");
        const QString Cause = estrai("Cause:");
        const QString Cause_txt = estrai("Cause-txt:");
        StatoLinea& l = linee_[i];
        l.LastEvent = Evento;
        l.Privilege = estrai("Privilege:");
        if (!State.isEmpty()) {
            l.State = State;
            if (azioni_)
                azioni_->CambioStato(i, State, CallerID, CallerIDName);
        }
        l.CID_CallingPres = CID_CallingPres;
        l.Cause = Cause;
        l.Cause_txt = Cause_txt;
        // Only a Dial carries a destination id; the other events must not wipe it, or the
        // called own channel's later events would no longer find their line.
        if (!DestUniqueID.isEmpty())
            l.DestUniqueID = DestUniqueID;
        const QString testo =
            dimezzaSpazi(QStringLiteral("Linea # ") + QString::number(i + 1) + u' ' + Evento +
                         u' ' + CallerID + u' ' + Channel + u' ' + State + u' ' + CID_CallingPres +
                         u' ' + Cause + u' ' + Cause_txt + QStringLiteral(" [") + UniqueID + u']');
        emit testoStato(i, testo.trimmed());
        QString riga = QStringLiteral("Evento ") + Evento + QStringLiteral(" per ") + UniqueID;
        if (!State.isEmpty())
            riga += QStringLiteral(" STATO ") + State;
        emit rigaEventi(riga);
        if (eFine(Evento))
            azzera(i);
        if (mnuDebug)
            emit dumpLinea(linee_.DebugStatoLinea(state_.LineaCorrenteAmi,
                                                  state_.clock->now().toString("hh:mm:ss")));
        emit settaTasti();
    } else if (Evento == QLatin1String("Hangup")) {
        State = QStringLiteral("Hangup");
    }
    if (peer_.chkMonitor)
        aggiornaTabella();
}
