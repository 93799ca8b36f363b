/*
 * Sends operator messages, park notices and remote commands through one broadcast callback, and
 * handles the lines that come back through ricevi(). The last park notice is kept as shared state:
 * sending one overwrites it, and risposta() accepts answers that carry its identifier. Incoming
 * messages pass popupConsentito() before a pop-up opens, and popupChiuso() gives the place back.
 * Presence lines feed a bounded list of known addresses, which clid() consults before it lets a
 * caller identification through to the view.
 */
#include "crmlink/MessaggiOperatore.h"

#include "crmlink/ComandoUdp.h"
#include "crmlink/Pq71Uscita.h"
#include "crmlink/VistaMessaggi.h"
#include "shell/AppState.h"
#include "shell/Conv.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace {
const QString kMess = QStringLiteral("MESS:");

// The numeric value of a recipient, an identifier or a call number, as a whole number.
std::int64_t valore(const QString& s) {
    // Values that are not finite or exceed 1e15 count as 0, which keeps the cast within the 64-bit
    // range; 201.9 becomes 201.
    const double v = Conv::numericValue(s);
    if (!std::isfinite(v) || std::fabs(v) > 1e15)
        return 0;
    return static_cast<std::int64_t>(std::trunc(v));
}
} // namespace

MessaggiOperatore::MessaggiOperatore(AppState& stato, std::function<void(const QString&)> broadcast,
                                     Pq71Uscita& traccia, VistaMessaggi* v)
    : vista(v), s_(stato), broadcast_(std::move(broadcast)), traccia_(traccia) {}

QString MessaggiOperatore::CreaIDMsg() {
    return QString::number(QRandomGenerator::global()->bounded(1, 10000000));
}

QString MessaggiOperatore::ora() const {
    return s_.clock->now().time().toString(QStringLiteral("hh:mm:ss"));
}

bool MessaggiOperatore::cmdNumInternoPark_Click(bool sceltaCasella, const QString& casella,
                                                const QString& destinatario, OpzionePark opzione,
                                                const QString& testo) {
    // Calling a slot sends no notice and leaves the data of the last park notice as they were.
    if (sceltaCasella) {
        if (s_.UsaActiveX) {
            if (vista)
                vista->ChiamaNumero(casella);
        } else if (vista) {
            vista->MostraNumero(casella);
            vista->MessPhone(QStringLiteral("Chiamata a ") + casella +
                                 QStringLiteral(" - ActiveX non attivato"),
                             0);
        }
        return true;
    }
    const std::int64_t achi = valore(destinatario);
    if (achi == 0) {
        if (vista)
            vista->Mess(QStringLiteral("TxtMessaggioPer=0 - op.annullata"));
        return false;
    }
    // Rewritten as plain decimal digits because messaggio() compares the recipient with its own
    // extension as text: a value of 201 goes out as "201", without leading zeros or decimals.
    const QString numero = QString::number(achi);
    if (opzione != OpzionePark::Msg && vista)
        vista->ChiamaNumero(numero);
    // Ringing alone stops before the identifier is drawn, so answers to an earlier notice are
    // still recognised.
    if (opzione == OpzionePark::Tel)
        return true;
    const QString id = CreaIDMsg();
    // The notice is recorded before the broadcast, so that an answer finds it in place. Only one
    // is remembered: once a second goes out, an answer to the first is traced as not processed.
    ParkIdMsg = static_cast<std::int32_t>(id.toLong());
    haParkNotice_ = true;
    ParkDestinazione = casella;
    // Emptied first so that the previous notice's caller cannot go out with this one when there is
    // no view to fill them.
    ParkCallerID.clear();
    ParkCallerIDName.clear();
    if (vista)
        vista->DatiLineaCorrente(ParkCallerID, ParkCallerIDName);
    broadcast_(ComandoUdp::MsgBroadcast(kMess, numero, s_.internoProprio(), s_.DescrizioneUtente,
                                        testo + QLatin1Char(' ') + casella, casella, id,
                                        ParkCallerID, ParkCallerIDName));
    return true;
}

// The recipient is passed on as given, without valore(), so "*" survives. No identifier is drawn
// and the pending park notice is untouched.
void MessaggiOperatore::CmdSendMsg_Click(const QString& destinatario, const QString& testo) {
    broadcast_(ComandoUdp::MsgBroadcast(kMess, destinatario, s_.internoProprio(),
                                        s_.DescrizioneUtente, testo, QStringLiteral("*"), QString(),
                                        QString(), QString()));
}

void MessaggiOperatore::ricevi(const QString& parola, const QString& argomento,
                               const QStringList& campi, const QString& mittente) {
    if (parola == kMess) {
        messaggio(campi, mittente);
    } else if (parola == QLatin1String("ACKM:") || parola == QLatin1String("NACK:")) {
        risposta(parola, argomento, campi, mittente);
    } else if (parola == QLatin1String("CLID:")) {
        clid(argomento, campi, mittente);
    }
}

void MessaggiOperatore::clid(const QString& argomento, const QStringList& campi,
                             const QString& mittente) {
    // A caller identification picks the case PQ71 opens for the caller, now and at the
    // caller's next call: it is taken only from a station of the site, and only about a call
    // ringing or connected on this phone.
    const QString riga = QStringLiteral("CLID da ") + mittente + QLatin1Char(' ') + argomento;
    // An unknown sender is turned away before the view is asked, so ClidRicevuto() sees lines from
    // known stations only.
    if (!postazioneNota(mittente)) {
        traccia_.minimess(riga + QStringLiteral(" SCARTATO: postazione sconosciuta"));
        return;
    }
    if (!vista || !vista->ClidRicevuto(campi)) {
        traccia_.minimess(riga + QStringLiteral(" SCARTATO: nessuna chiamata da quel numero"));
        return;
    }
    vista->MessPhone(QStringLiteral("CLID=") + argomento, 0);
    traccia_.minimess(riga);
}

bool MessaggiOperatore::postazioneNota(const QString& mittente) const {
    // Addresses are compared as text, exactly as ricordaPostazione() stored them. The cheap tests
    // come first, so the network interfaces are listed only when these fail.
    if (mittente == QLatin1String("127.0.0.1") || mittente == QLatin1String("::1") ||
        indicePostazioni_.contains(mittente))
        return true;
    // This station's own broadcasts come back from its own addresses, before any presence
    // line of its own may have.
    const QHostAddress indirizzo(mittente);
    // Text that does not parse as an address gives a null QHostAddress and is refused.
    return !indirizzo.isNull() && QNetworkInterface::allAddresses().contains(indirizzo);
}

void MessaggiOperatore::ricordaPostazione(const QString& mittente) {
    if (mittente.isEmpty())
        return;
    if (const auto it = indicePostazioni_.constFind(mittente); it != indicePostazioni_.cend()) {
        // splice() relinks the node without invalidating its iterator, so the index entry stays
        // valid after the move to the front.
        postazioni_.splice(postazioni_.begin(), postazioni_, it.value());
        return;
    }
    postazioni_.push_front(mittente);
    indicePostazioni_.insert(mittente, postazioni_.begin());
    // At least one station is kept, so the address just added survives even a limit of 0. A
    // forgotten station is accepted again after its next presence line.
    while (static_cast<qsizetype>(postazioni_.size()) > std::max(1, limiti.postazioniNote)) {
        // The index entry goes first, while back() still holds the address to look up.
        indicePostazioni_.remove(postazioni_.back());
        postazioni_.pop_back();
    }
}

void MessaggiOperatore::messaggio(const QStringList& campi, const QString& mittente) {
    if (campi.size() < 7)
        return;
    const QString& achi = campi.at(0);
    const QString proprio = s_.internoProprio();
    // The test for an empty own extension matters: without it, a line with an empty recipient
    // would match a station that does not know its number.
    if (achi == QLatin1String("*") || (!proprio.isEmpty() && achi == proprio)) {
        // Call this once per pop-up: a positive answer already uses up one of the sender's places
        // in the window.
        if (!popupConsentito(mittente))
            return;
        MessaggioRicevuto m;
        m.mittente = mittente;
        m.titolo = QStringLiteral("Msg da ") + campi.at(1) + QLatin1Char(' ') + campi.at(2);
        m.testo = campi.at(3);
        m.destinazioneRisposta = campi.at(4);
        m.IdMsg = campi.at(5);
        // The caller takes fields 6 and 7, so a line of exactly 7 fields opens a pop-up without
        // one.
        m.haChiamante = campi.size() >= 8;
        if (m.haChiamante)
            m.chiamante = campi.at(6) + QLatin1Char(' ') + campi.at(7);
        // Both counts fall again only in popupChiuso(), which has to be called once for each
        // pop-up closed. Otherwise a sender with 5 counted as open stays refused, even in a new
        // window.
        ++apertiTotali_;
        ++apertiPerMittente_[mittente];
        if (vista)
            vista->ApriMessaggio(m);
        return;
    }
    if (achi != QLatin1String("vers")) {
        // Addressed to one extension while this station knows none of its own: said, not lost
        // without a word.
        if (proprio.isEmpty())
            traccia_.minimess(
                QStringLiteral("Msg per ") + achi +
                QStringLiteral(" non mostrato: interno di questa postazione non noto"));
        return;
    }
    // Done whether or not the versions window is open, because accepting caller identifications
    // depends on it.
    ricordaPostazione(mittente);
    if (vista && vista->VersioniAperto() && campi.size() >= 6)
        vista->AggiornaListaVersioni(campi.at(1), campi.at(2), campi.at(3), campi.at(4),
                                     campi.at(5));
}

bool MessaggiOperatore::popupConsentito(const QString& mittente) {
    const qint64 adesso = s_.clock->monotonicMs();
    // The window is fixed, not sliding: started at 1000 ms with the default length, it lasts until
    // a request at 61000 ms or later begins a new one. Open pop-ups are not reset with it.
    if (!inizioFinestra_ || adesso - *inizioFinestra_ >= limiti.finestraMs) {
        inizioFinestra_ = adesso;
        nellaFinestra_.clear();
        tracciati_.clear();
    }
    QString motivo;
    // The first limit reached gives the traced reason. A sender already counted in this window is
    // not stopped by the limit on the number of senders.
    if (apertiTotali_ >= limiti.apertiTotali)
        motivo = QStringLiteral("troppi messaggi aperti");
    else if (apertiPerMittente_.value(mittente, 0) >= limiti.apertiPerMittente)
        motivo = QStringLiteral("troppi messaggi aperti da ") + mittente;
    else if (!nellaFinestra_.contains(mittente) &&
             nellaFinestra_.size() >= limiti.mittentiNellaFinestra)
        motivo = QStringLiteral("troppi mittenti");
    else if (nellaFinestra_.value(mittente, 0) >= limiti.perMittenteNellaFinestra)
        motivo = QStringLiteral("troppi messaggi da ") + mittente;
    if (!motivo.isEmpty()) {
        // One trace line per sender and window: a flood does not flood the trace.
        if (tracciati_.size() < limiti.mittentiNellaFinestra && !tracciati_.contains(mittente)) {
            tracciati_.insert(mittente);
            traccia_.minimess(QStringLiteral("Messaggio non mostrato: ") + motivo);
        }
        return false;
    }
    // Refused messages are not counted, so a sender that keeps trying does not prolong its own
    // wait.
    ++nellaFinestra_[mittente];
    return true;
}

void MessaggiOperatore::popupChiuso(const QString& mittente) {
    auto it = apertiPerMittente_.find(mittente);
    // A sender with nothing open changes neither count, which keeps the total equal to the sum
    // over senders.
    if (it == apertiPerMittente_.end())
        return;
    // Removing the entry at 0 limits the table to senders that have pop-ups open.
    if (--*it <= 0)
        apertiPerMittente_.erase(it);
    if (apertiTotali_ > 0)
        --apertiTotali_;
}

void MessaggiOperatore::risposta(const QString& parola, const QString& argomento,
                                 const QStringList& campi, const QString& mittente) {
    if (campi.size() < 3)
        return;
    const QString riga = QStringLiteral("<- ") + mittente + QLatin1Char(' ') + parola + argomento;
    // This station's own answer (from the refusal pop-up) comes back with the broadcast: it
    // answers no colleague.
    if (!haParkNotice_ || valore(campi.at(0)) != ParkIdMsg || campi.at(1) == s_.internoProprio()) {
        // haParkNotice_ is needed because ParkIdMsg starts at 0: before any notice is sent, an
        // answer whose identifier has the value 0 would otherwise match.
        traccia_.minimess(riga + QStringLiteral(" NON elaborato"));
        return;
    }
    // Without the internal phone or a view, the answer is only traced. The notice stays current
    // either way, so answers from several colleagues to the same identifier are each handled.
    if (s_.UsaTelefonoInterno && vista) {
        // The last extra label; with no extra labels the index becomes -1.
        const int label = vista->NumLabelAggiuntive() - 1;
        if (parola == QLatin1String("ACKM:")) {
            vista->MessPhone(QStringLiteral("Msg a ") + campi.at(1) + QLatin1Char(' ') +
                                 campi.at(2) + QStringLiteral(" OK  ") + ora(),
                             label);
            vista->MostraNumero(QStringLiteral(" OK da ") + campi.at(1));
        } else {
            vista->MessPhone(QStringLiteral("Rifiuto da ") + campi.at(1) + QLatin1Char(' ') +
                                 campi.at(2) + QStringLiteral(" x ") + ParkDestinazione +
                                 QLatin1Char(' ') + ora(),
                             label);
            vista->MostraNumero(ParkDestinazione);
            vista->MostraRifiutoPark(QStringLiteral("Rifiuto da ") + campi.at(1) +
                                         QStringLiteral(" x ") + ParkDestinazione,
                                     ParkCallerID + QLatin1Char(' ') + ParkCallerIDName,
                                     ParkDestinazione, QString::number(ParkIdMsg));
        }
    }
    traccia_.minimess(riga + QStringLiteral(" ELABORATO "));
}

// The word is checked before the site setting, so an unknown one returns false without a trace
// line, while a known but disallowed one is traced.
bool MessaggiOperatore::InviaComandoRemoto(const QString& parola, const QString& versione) {
    QString testo;
    // The text depends on the word: "AGGI:" carries the version given by the caller, and the other
    // words ignore that argument.
    if (parola == QLatin1String("PING:"))
        testo = QStringLiteral("Sei vivo?");
    else if (parola == QLatin1String("AGGI:"))
        testo = versione;
    else if (parola == QLatin1String("QUIT:") || parola == QLatin1String("HALT:") ||
             parola == QLatin1String("BOOT:"))
        testo = QStringLiteral("esegui");
    else
        return false;
    if (!s_.sito.messagingAllowRemoteCommands) {
        traccia_.minimess(parola + QStringLiteral(" non inviato: comandi remoti non abilitati"));
        return false;
    }
    // The recipient is "*", so the sending station is addressed as well.
    broadcast_(ComandoUdp::MsgBroadcast(parola, QStringLiteral("*"), s_.internoProprio(),
                                        QStringLiteral("Supervisor"), testo, QStringLiteral("*"),
                                        QString(), QString(), QString()));
    traccia_.minimess(QStringLiteral("--> ") + parola + QStringLiteral(" a tutti da ") +
                      s_.internoProprio());
    return true;
}
