/*
 * Keeps the state of the six call lines and carries each call from its start through the answer to
 * its end, updating keys, displays, log marks, the mirror table and the notices on the way. An
 * incoming call may first wait for a route from the database, then be answered and transferred on
 * a timer, or else be announced to PQ71. Line parameters run from 0 to 5, while LineaCorrente and
 * the tables count from 1. A line with both Esito and DataOraInizio empty holds no call; the start
 * marks tell a delayed callback whether its call is still the same one.
 */
#include "phone/LineeSoftphone.h"

#include "crmlink/AvvisoPq.h"
#include "crmlink/LineState.h"
#include "crmlink/Pq71Uscita.h"
#include "crmlink/Presenza.h"
#include "phone/FinestraTelefono.h"
#include "phone/ServiziChiamata.h"
#include "phone/StatoTelefono.h"
#include "shell/Conv.h"
#include "shell/Cp1252.h"
#include "shell/TestoRete.h"

#include <QPointer>
#include <QTimer>

namespace {

// Without an AM/PM mark in the format, Qt's hh runs from 00 to 23.
const QString kFormatoData = QStringLiteral("dd/MM/yyyy hh:mm:ss");

// Held (7) and waiting for transfer (6) do not count as connected here.
bool connessoDiStato(std::int32_t stato) {
    return stato == StatoLineaSoftphone::ConnessaUscente ||
           stato == StatoLineaSoftphone::ConnessaEntrante || stato == StatoLineaSoftphone::Connessa;
}

} // namespace

// The links in c_ may be null and are tested before use; s_.clock is used untested and must be set
// before the first call event.
LineeSoftphone::LineeSoftphone(StatoTelefono& stato, CollegamentiLinee collegamenti,
                               QObject* parent)
    : QObject(parent), s_(stato), c_(collegamenti) {}

// Besides checking, this makes the line the current one, which the key and picture methods rely
// on. A negative number is corrected in the caller's own variable: -1 becomes 0 and LineaCorrente
// 1. With 6 it returns false and LineaCorrente stays as it was.
bool LineeSoftphone::lineaValida(std::int32_t& Linea, const char* procedura) {
    if (Linea < 0)
        Linea = 0;
    if (Linea > 5) {
        if (c_.finestra)
            c_.finestra->Mess(QStringLiteral("%1: linea %2 fuori tabella")
                                  .arg(QLatin1String(procedura))
                                  .arg(Linea));
        return false;
    }
    s_.LineaCorrente = Linea + 1;
    return true;
}

// There is no range check here: the number must already be 0 to 5, and the + 1 steps over the
// unused entry 0.
DatiLinea& LineeSoftphone::linea(std::int32_t Linea) {
    return s_.Linee[static_cast<std::size_t>(Linea + 1)];
}

// An out-of-range current line is set back to 1 in the shared state too, so later readers see the
// same line.
DatiLinea& LineeSoftphone::lineaCorrente() {
    if (s_.LineaCorrente < 1 || s_.LineaCorrente > 6)
        s_.LineaCorrente = 1;
    return s_.Linee[static_cast<std::size_t>(s_.LineaCorrente)];
}

// Key 0 stands for a key the skin does not have; the signal goes out only for a text really
// stored.
void LineeSoftphone::setTooltip(std::int32_t k, const QString& testo) {
    if (k <= 0 || k >= tasti_.numTasti())
        return;
    tasti_.setTooltip(k, testo);
    emit tastoCambiato(k);
}

void LineeSoftphone::messPhone(const QString& cosa, std::int32_t label) {
    if (c_.finestra)
        c_.finestra->MessPhone(cosa, label);
}

void LineeSoftphone::broadcast(const QString& azione) {
    if (c_.presenza)
        c_.presenza->InviaVersioneBroadcast(azione);
}

// Rounds to the nearest second: 59499 ms gives 00:00:59, 59500 ms gives 00:01:00, and 3725600 ms
// gives 01:02:06. Hours are not wrapped at 24.
QString LineeSoftphone::formattaDurata(qint64 ms) {
    const qint64 secondi = (ms + 500) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(secondi / 3600, 2, 10, QLatin1Char('0'))
        .arg((secondi / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(secondi % 60, 2, 10, QLatin1Char('0'));
}

// --- state switch ---

void LineeSoftphone::SettaStato(std::int32_t& Linea, std::int32_t tipo) {
    // Callers set Icona and Connesso before coming here, because the picture, the mirror entry and
    // the notice below are all made from the line as it stands.
    if (!lineaValida(Linea, "SettaStato"))
        return;
    const std::int32_t n = s_.LineaCorrente;
    DatiLinea& L = linea(Linea);
    SettaIconaLineaCorrente();

    const std::int32_t k = PosizioneLineaCorrente();
    // The key's tooltip starts afresh at every change, so the state texts never pile up.
    QString tip = QStringLiteral("Linea %1:").arg(n);
    const QString numero = L.Numero + QLatin1Char(' ') + L.Nome;
    switch (tipo) {
    case 2:
        L.Stato = StatoLineaSoftphone::ConnessaUscente;
        tip += QStringLiteral(" Connesso in uscita") + numero;
        break;
    case 4:
        L.Stato = StatoLineaSoftphone::ConnessaEntrante;
        tip += QStringLiteral(" Connesso in entrata") + numero;
        break;
    case 5:
        // Code 5 says connected without a direction, so the previous state supplies it: a line in
        // state 1 becomes 2, otherwise it becomes 4. The 5 itself is not stored.
        tip += QStringLiteral(" Connesso ");
        if (L.Stato == StatoLineaSoftphone::Uscente) {
            L.Stato = StatoLineaSoftphone::ConnessaUscente;
            tip += QStringLiteral(" in uscita");
        } else {
            L.Stato = StatoLineaSoftphone::ConnessaEntrante;
            tip += QStringLiteral(" in entrata");
        }
        tip += numero;
        break;
    default:
        // Other codes are stored as they come; only 1 and 3 add text, so a freed line's tooltip is
        // just "Linea 1:".
        L.Stato = tipo;
        if (tipo == 1) {
            tip += QStringLiteral(" Chiamata in uscita per ") + numero;
            if (c_.finestra)
                c_.finestra->AbilitaIconaHangUp();
        } else if (tipo == 3) {
            L.Icona = CodiceIcona::Squilla;
            tip += QStringLiteral(" Chiamata in ingresso da ") + numero;
            if (c_.finestra)
                c_.finestra->AbilitaIconaHangUp();
            // While a call rings the dial key answers it; LineaLibera puts "Chiama" back.
            setTooltip(TastiTelefono::TastoChiama, QStringLiteral("Rispondi"));
        }
        break;
    }
    if (k != 0)
        setTooltip(k, tip);

    // Painted again because the switch may have changed Icona to the ringing picture.
    SettaIconaLineaCorrente();

    // The watched extensions' table repeats the own lines in entries 1 to 6. Only these five
    // fields are copied, not the number or the name, and the copy has to follow the switch to
    // carry the new state.
    DatiLinea& specchio = s_.TabellaInterni[static_cast<std::size_t>(n)];
    specchio.Stato = L.Stato;
    specchio.Connesso = L.Connesso;
    specchio.StatoIax = L.StatoIax;
    specchio.Icona = L.Icona;
    specchio.StatoTesto = L.StatoTesto;

    // The notice comes last, when the line and its mirror already agree on the new state.
    if (c_.avviso && !senzaAvviso_)
        c_.avviso->AvvisaPQ(CodiceStato::DallaLinea);
}

void LineeSoftphone::SettaStatoSenzaAvviso(std::int32_t Linea, std::int32_t tipo) {
    // The flag must drop again right after the switch, or later state changes would go
    // unannounced. Linea is a copy here, so a corrected number does not reach the caller.
    senzaAvviso_ = true;
    SettaStato(Linea, tipo);
    senzaAvviso_ = false;
}

void LineeSoftphone::SettaStatoIAX(std::int32_t& Linea, std::int32_t stato) {
    if (!lineaValida(Linea, "SettaStatoIAX"))
        return;
    DatiLinea& L = linea(Linea);
    // Only the engine's bits change here; Stato belongs to SettaStato, and SonoConnesso looks at
    // both.
    L.StatoIax = stato;
    ultimoStatoIax_ = static_cast<std::int16_t>(stato);
    messPhone(QStringLiteral("NUOVO STATO iax[%1] st(%2)").arg(ultimoStatoIax_).arg(L.Stato),
              tasti_.NumLabelAggiuntive);
    if (c_.finestra)
        c_.finestra->Mess(QStringLiteral("Nuovo Stato IAX %1").arg(stato));
}

bool LineeSoftphone::SonoConnesso(std::int32_t& Linea) {
    // The range is checked here and not through lineaValida, because merely asking about a line
    // must not make it current.
    if (Linea < 0)
        Linea = 0;
    if (Linea > 5)
        return false;
    const DatiLinea& L = linea(Linea);
    // Both bits are required: 18 or 22 counts as connected, 2 or 16 alone does not.
    constexpr std::int32_t attivaECompleta = 2 | 16;
    return connessoDiStato(L.Stato) || (L.StatoIax & attivaECompleta) == attivaECompleta;
}

// --- call lifecycle ---

void LineeSoftphone::SettaDatiCallerID(std::int32_t& Linea, const QString& sRemote,
                                       const QString& sRemoteName) {
    if (!lineaValida(Linea, "SettaDatiCallerID"))
        return;
    DatiLinea& L = linea(Linea);
    // The other party's identity comes from the PBX: from here on it is a number and a
    // one-line name, whichever path brought it (the voice engine, the manager link).
    L.Numero = TestoRete::numero(sRemote);
    L.Nome = TestoRete::testo(sRemoteName);
    SettaIconaLineaCorrente();
    // An incoming caller also becomes the number to redial, since this method serves both
    // directions.
    numeroRichiamata_ = L.Numero;
    if (tasti_.cTastoRedial != 0)
        setTooltip(tasti_.cTastoRedial, QStringLiteral("Richiama ") + L.Numero);
}

void LineeSoftphone::InizioDatiLog(std::int32_t& Linea) {
    if (!lineaValida(Linea, "InizioDatiLog"))
        return;
    // The number and name must already be on the line, because they are copied for the log at the
    // end. Answer and end marks start equal to the start mark, so a call never answered is
    // measured from its start. Filling Esito and DataOraInizio is what marks the line as holding a
    // call.
    DatiLinea& L = linea(Linea);
    const QDateTime ora = s_.clock->now();
    const qint64 ms = s_.clock->monotonicMs();
    L.DataOraInizio = ora.toString(QStringLiteral("yyyyMMddhhmmss"));
    L.OraInizio = ora;
    L.OraRisposta = ora.toString(kFormatoData);
    L.OraRispostaData = ora;
    L.InizioMs = ms;
    L.RispostaMs = ms;
    L.FineMs = ms;
    L.Esito = QStringLiteral("non risposto");
    // These copies keep the log on the call's first identity even if SettaDatiCallerID changes
    // Numero and Nome later.
    L.NumeroLog = L.Numero;
    L.NomeLog = L.Nome;
}

void LineeSoftphone::InizioOutbound(std::int32_t& Linea) {
    if (!lineaValida(Linea, "InizioOutbound"))
        return;
    linea(Linea).Direzione = QStringLiteral("Tx");
    InizioDatiLog(Linea);
    // The announced number is the text of the display, not the line's Numero.
    broadcast(QStringLiteral("dial ") + (c_.finestra ? c_.finestra->dispNum() : QString()));
}

void LineeSoftphone::InizioInbound(std::int32_t& Linea) {
    if (!lineaValida(Linea, "InizioInbound"))
        return;
    linea(Linea).Direzione = QStringLiteral("Rx");
    InizioDatiLog(Linea);

    const QString numero = linea(Linea).Numero;
    QString Cliente;
    std::int32_t k = 0;
    bool trovato = false;
    // The number passes through a double, so leading zeros are not part of the cache key. Values
    // up to 999, such as extension 201, are not looked up.
    const double valore = Conv::numericValue(numero);
    if (valore > 999 && c_.servizi)
        trovato = c_.servizi->CercaInCache(QString::number(valore, 'g', 15), Cliente, k);

    if (c_.servizi && c_.servizi->NumRotte() != 0) {
        // The route comes from the database: the rest follows when it answered, for the same
        // call only.
        const std::int32_t l = Linea;
        // The two marks together identify the call: the text is emptied when the line is freed,
        // and the milliseconds separate two calls that start within the same second.
        const QString inizio = linea(l).DataOraInizio;
        const qint64 inizioMs = linea(l).InizioMs;
        c_.servizi->TrovaDestinazione(
            numero, Cliente, trovato ? k : 0,
            [this, l, inizio, inizioMs, numero, trovato, k](const QString& destinazione,
                                                            const QString& Cliente) {
                std::int32_t riga = l;
                const DatiLinea& L = linea(riga);
                // A call that ended or gave way to another while the database answered must not be
                // announced, answered or transferred.
                if (L.DataOraInizio != inizio || L.InizioMs != inizioMs || s_.InChiusura)
                    return;
                DopoRotta(riga, numero, destinazione, Cliente, trovato, k);
            });
        return;
    }
    // Without routes there is nothing to wait for, and PQ71 is told at once.
    AvvisoInbound(Linea, trovato, k);
}

void LineeSoftphone::DopoRotta(std::int32_t Linea, const QString& numero,
                               const QString& destinazione, const QString& Cliente, bool trovato,
                               std::int32_t k) {
    // The name found with the route is broadcast to everybody as "number-customer", whether or not
    // a transfer follows.
    if (!Cliente.isEmpty() && c_.presenza) {
        const QString id = c_.presenza->CreaIDMsg();
        c_.presenza->AvvisaBroadCast(c_.presenza->CreaMsg(
            QStringLiteral("CLID:"), QStringLiteral("*"), s_.internoProprio(), s_.DescrizioneUtente,
            numero + QLatin1Char('-') + Cliente, QString(), id, QString(), QString()));
    }
    // An empty destination or one whose value is 0 leaves the call here, and it is announced as an
    // ordinary incoming one.
    if (!destinazione.isEmpty() && Conv::numericValue(destinazione) != 0) {
        const std::int32_t N = tasti_.NumLabelAggiuntive;
        messPhone(QStringLiteral("Trasf.Automatico a ") + destinazione, 0);
        messPhone(Cliente.toLower(), N - 1);
        Rispondi(0);
        // The answer connects the line a moment later; the transfer follows on a timer.
        // A call that ends (or is replaced) meanwhile cancels the transfer and the notice.
        const std::int32_t l = Linea;
        const QString inizio = linea(l).DataOraInizio;
        const qint64 inizioMs = linea(l).InizioMs;
        QTimer::singleShot(
            attesaTrasferimentoMs_, this,
            [this, l, inizio, inizioMs, destinazione, Cliente, numero, trovato, k, N] {
                std::int32_t riga = l;
                const DatiLinea& L = linea(riga);
                if (L.DataOraInizio != inizio || L.InizioMs != inizioMs || s_.InChiusura) {
                    if (c_.finestra)
                        c_.finestra->Mess(QStringLiteral("XFER Autom annullato> ") + destinazione +
                                          QLatin1Char(' ') + numero);
                    return;
                }
                // TrasferimentoAutomatico uses c_.servizi without a test of its own, so the test
                // belongs here.
                if (SonoConnesso(riga) && c_.servizi) {
                    TrasferimentoAutomatico(riga, destinazione, numero, Cliente, trovato, k);
                    return;
                }
                messPhone(QStringLiteral("Non sono connesso per xfer ") + destinazione, 0);
                // The answer did not connect in time: the call is still on this line and is
                // announced as if no route had been found.
                AvvisoInbound(riga, trovato, k);
            });
        return;
    }
    AvvisoInbound(Linea, trovato, k);
}

void LineeSoftphone::TrasferimentoAutomatico(std::int32_t Linea, const QString& destinazione,
                                             const QString& numero, const QString& Cliente,
                                             bool trovato, std::int32_t k) {
    const std::int32_t N = tasti_.NumLabelAggiuntive;
    const QString inizio = linea(Linea).DataOraInizio;
    const qint64 inizioMs = linea(Linea).InizioMs;
    // The call was routed here: while the transfer fails, it stays with the operator, and PQ71
    // hears of it as of any incoming call.
    auto restaQui = [this, Linea, inizio, inizioMs, destinazione, numero, trovato, k, N] {
        messPhone(QStringLiteral("Trasf.Automatico a ") + destinazione +
                      QStringLiteral(" NON effettuato"),
                  N);
        if (c_.finestra)
            c_.finestra->Mess(QStringLiteral("XFER Autom fallito> ") + destinazione +
                              QLatin1Char(' ') + numero);
        const DatiLinea& L = linea(Linea);
        if (L.DataOraInizio == inizio && L.InizioMs == inizioMs && !s_.InChiusura)
            AvvisoInbound(Linea, trovato, k);
    };
    // Done only once the PBX has taken the call off this phone.
    QPointer<LineeSoftphone> vivo(this);
    // Trasferisci takes the line counted from 1.
    const bool preso = c_.servizi->Trasferisci(
        destinazione, Linea + 1,
        [vivo, restaQui, destinazione, numero, Cliente, N](bool accettato) {
            // This test has to come before restaQui, which holds a plain pointer to this object.
            if (!vivo)
                return;
            if (!accettato) {
                restaQui();
                return;
            }
            vivo->messPhone(
                QStringLiteral("Trasf.Automatico a ") + destinazione + QStringLiteral(" OK "), N);
            if (vivo->c_.finestra)
                vivo->c_.finestra->Mess(QStringLiteral("XFER Autom> ") + destinazione +
                                        QLatin1Char(' ') + numero + QLatin1Char(' ') + Cliente);
        });
    // A false return runs the fallback directly; the callback must then not report a refusal as
    // well, or PQ71 would be told twice.
    if (!preso)
        restaQui();
}

void LineeSoftphone::AvvisoInbound(std::int32_t Linea, bool trovato, std::int32_t k) {
    const bool modoPq71 = c_.servizi && (c_.servizi->SonoPq71Ado() || c_.servizi->SonoCallerID());
    if (modoPq71 && c_.pq71) {
        // A customer found in the cache is sent by key, for instance "INBO:K=4512", any other
        // caller by number. The CR LF that ends the message goes only to the link, not to
        // minimess.
        const QString testo = trovato ? QStringLiteral("INBO:K=") + QString::number(k)
                                      : QStringLiteral("INBO:") + linea(Linea).Numero;
        c_.pq71->minimess(testo);
        c_.pq71->inviaAPq71(Cp1252::encode(testo + QStringLiteral("\r\n")));
    }
}

// Moving RispostaMs turns ring time into talk time: started at 1000, answered at 9000 and freed at
// 69000, the call lasts 60000 ms instead of 68000.
void LineeSoftphone::segnaRisposta(DatiLinea& L) {
    L.Connesso = 1;
    L.Esito = QStringLiteral("Ok");
    const QDateTime ora = s_.clock->now();
    L.OraRisposta = ora.toString(kFormatoData);
    L.OraRispostaData = ora;
    L.RispostaMs = s_.clock->monotonicMs();
}

void LineeSoftphone::avviaSeMancante(std::int32_t& Linea, const QString& direzione) {
    // A call that already has its start keeps its direction and its marks.
    DatiLinea& L = linea(Linea);
    if (!L.DataOraInizio.isEmpty())
        return;
    // Answered without its start ever reported (a driver that skipped it): the call starts
    // now, or its end would find nothing to log.
    L.Direzione = direzione;
    InizioDatiLog(Linea);
    if (c_.finestra)
        c_.finestra->Mess(QStringLiteral("Inizio chiamata non segnalato: linea %1").arg(Linea + 1));
}

void LineeSoftphone::ConnessoInbound(std::int32_t& Linea) {
    if (!lineaValida(Linea, "ConnessoInbound"))
        return;
    // This has to precede segnaRisposta: starting the log sets Esito back to "non risposto" and
    // moves the answer mark.
    avviaSeMancante(Linea, QStringLiteral("Rx"));
    // One tick a second while the call lasts; LineaLibera stops the timer with 0.
    if (c_.finestra)
        c_.finestra->SettaTimerDurata(1000);
    if (c_.servizi)
        c_.servizi->FermaSuono();
    segnaRisposta(linea(Linea));
    SettaDragModePerTastoLinea();
    broadcast(QStringLiteral("talk (in) ") + (c_.finestra ? c_.finestra->dispNum() : QString()));
}

void LineeSoftphone::ConnessoOutBound(std::int32_t& Linea) {
    if (!lineaValida(Linea, "ConnessoOutBound"))
        return;
    avviaSeMancante(Linea, QStringLiteral("Tx"));
    if (c_.finestra)
        c_.finestra->SettaTimerDurata(1000);
    // An outgoing call stops the sound only when UsaTelefonoInterno is set, an incoming one does
    // so regardless.
    if (s_.UsaTelefonoInterno && c_.servizi)
        c_.servizi->FermaSuono();
    segnaRisposta(linea(Linea));
    SettaDragModePerTastoLinea();
    broadcast(QStringLiteral("talk (out) ") + (c_.finestra ? c_.finestra->dispNum() : QString()));
}

void LineeSoftphone::InizioChiamataInAttesa(std::int32_t Linea, const QString& numero,
                                            const QString& nome) {
    if (!lineaValida(Linea, "InizioChiamataInAttesa"))
        return;
    // The caller's identity goes in first, because InizioDatiLog copies it for the log. Neither
    // the state nor PQ71 is touched for a waiting call.
    SettaDatiCallerID(Linea, numero, nome);
    linea(Linea).Direzione = QStringLiteral("Rx");
    InizioDatiLog(Linea);
}

void LineeSoftphone::FineChiamataInAttesa(std::int32_t Linea, bool registra) {
    if (!lineaValida(Linea, "FineChiamataInAttesa"))
        return;
    DatiLinea& L = linea(Linea);
    // Nothing is left to end, so a repeated call does not log twice.
    if (L.Esito.isEmpty() && L.DataOraInizio.isEmpty())
        return;
    if (registra) {
        L.OraFine = s_.clock->now();
        L.FineMs = s_.clock->monotonicMs();
        // The call log moves the current line: it stays the operator's.
        const std::int32_t corrente = s_.LineaCorrente;
        if (c_.servizi)
            c_.servizi->LogChiamate(Linea, L.Motivo);
        s_.LineaCorrente = corrente;
    }
    // With the outcome and start stamp gone the line holds no call. Number, name and direction go
    // too, whereas LineaLibera leaves them on the line.
    L.Esito.clear();
    L.DataOraInizio.clear();
    L.NomeLog.clear();
    L.NumeroLog.clear();
    L.Motivo.clear();
    L.Numero.clear();
    L.Nome.clear();
    L.Direzione.clear();
}

void LineeSoftphone::LineaLibera(std::int32_t& Linea, const QString& motivo) {
    if (!lineaValida(Linea, "LineaLibera"))
        return;
    // The order matters: end marks, state switch with its notice, call log, summary, and only then
    // the clearing, since the log and the summary still read the fields of the ended call. A
    // second call for the same line still resets the state and the displays.
    s_.UltimaAttivita = s_.clock->secondsSinceMidnight();
    s_.UltimaAttivitaMs = s_.clock->monotonicMs();
    s_.FlagBusy = false;
    if (c_.finestra)
        c_.finestra->SettaTimerDurata(0);

    DatiLinea& L = linea(Linea);
    // A line whose call was already freed (its outcome and start stamp are cleared below)
    // must not log that call again nor replace the last call's summary.
    const bool giaLiberata = L.Esito.isEmpty() && L.DataOraInizio.isEmpty();
    if (!giaLiberata) {
        L.OraFine = s_.clock->now();
        L.FineMs = s_.clock->monotonicMs();
    }
    // An empty reason keeps the one stored earlier, and that is what the log receives.
    if (!motivo.isEmpty())
        L.Motivo = motivo;

    // PQ71 learns that the line is free before the call is written to the logs and the case's
    // statistics: the state switch sends the notice.
    s_.LineaCorrente = Linea + 1;
    // Both fields are set before SettaStato, which paints the picture and copies them into the
    // mirror table.
    L.Icona = CodiceIcona::Libera;
    L.Connesso = 0;
    SettaStato(Linea, 0);

    if (!giaLiberata && c_.servizi)
        c_.servizi->LogChiamate(Linea, L.Motivo);
    // The call log may move LineaCorrente; the rest works on the freed line.
    s_.LineaCorrente = Linea + 1;

    QString esito = L.Esito;
    // Anything but "Ok", in whatever case, is shown as "non risp".
    if (esito.compare(QStringLiteral("ok"), Qt::CaseInsensitive) != 0)
        esito = QStringLiteral("non risp");
    QString riassunto = L.NumeroLog + QLatin1Char(' ') + esito + QLatin1Char(' ') + motivo;
    const qint64 durata = DurataChiamataMs(L);
    // The duration is -1 on a line that has never held a call, and is then left out.
    if (durata >= 0)
        riassunto += QLatin1Char(' ') + formattaDurata(durata);

    // From here on the line counts as freed, and a route or automatic transfer still pending for
    // this call finds its start stamp gone. Campaign and case number are emptied so that the next
    // call does not inherit them.
    L.Esito.clear();
    L.DataOraInizio.clear();
    L.NomeLog.clear();
    L.NumeroLog.clear();
    L.Motivo.clear();
    L.Campagna.clear();
    L.IDPratica = 0;

    if (c_.finestra)
        c_.finestra->DisabilitaIconaHangup();
    SettaIconaLineaCorrente();
    setTooltip(TastiTelefono::TastoChiama, QStringLiteral("Chiama"));
    if (c_.finestra)
        c_.finestra->AvvisaPronto();

    const std::int32_t N = tasti_.NumLabelAggiuntive;
    // Without extra labels N is 0, and N - 1 would be -1, the main message display. With N at 3,
    // the time goes on label 2 and the summary on label 3.
    if (N != 0 && !giaLiberata) {
        messPhone(s_.clock->now().toString(QStringLiteral("hh:mm:ss")), N - 1);
        messPhone(QStringLiteral("last:") + riassunto + QLatin1Char(' ') + motivo, N);
    }

    broadcast(QStringLiteral("Free"));
    if (c_.finestra)
        c_.finestra->SettaCaptionAzione(QStringLiteral("Chiama"));
    s_.ChiamoDaPq = false;

    if (s_.ChiamataManualeNonPermessa && c_.finestra)
        c_.finestra->SettaDispNumGrassetto(false);

    // A recording ends with the call: the key gets its normal picture back and the list is
    // refreshed before the flag drops.
    if (s_.SonoInRecord) {
        if (c_.finestra) {
            c_.finestra->SettaIconaNORecord();
            c_.finestra->LeggiDirMonitor(true, 0);
        }
        s_.SonoInRecord = false;
    }
}

void LineeSoftphone::ChiudiLinee() {
    for (std::int32_t l = 0; l < 6; ++l) {
        // Only lines that hold a call are freed, so idle ones send no notice. Afterwards the
        // current line is the last one freed.
        const DatiLinea& L = linea(l);
        if (!L.Esito.isEmpty() || !L.DataOraInizio.isEmpty())
            LineaLibera(l, QString());
    }
}

// --- call entry points ---

void LineeSoftphone::ChiamataManuale() {
    // The mark goes on the line current at this moment, so the line has to be selected first;
    // ChiamoDaPq is shared by all lines.
    lineaCorrente().Manuale = true;
    s_.ChiamoDaPq = false;
}

void LineeSoftphone::ChiamataDaPq() {
    lineaCorrente().Manuale = false;
    s_.ChiamoDaPq = true;
}

void LineeSoftphone::SettaCampagna(const QString& Campagna) {
    lineaCorrente().Campagna = Campagna;
}

void LineeSoftphone::Chiama() {
    // This text on the display stands in place of a number, so nothing is dialled.
    if (c_.finestra && c_.finestra->dispNum() == QStringLiteral("non possibile"))
        return;
    IniziaCall();
    if (c_.servizi)
        c_.servizi->imgTasti_Click(TastiTelefono::TastoChiama);
    // The authorisation covers one press of the dial key, whatever came of it.
    s_.ChiamataManualeAutorizzata = false;
}

void LineeSoftphone::Richiama() {
    const std::int32_t k = tasti_.cTastoRedial;
    if (k == 0)
        return;
    // The labels are prepared before the key press, which may start writing its own messages.
    IniziaCall();
    if (c_.servizi)
        c_.servizi->imgTasti_Click(k);
}

QString LineeSoftphone::dispNum() const {
    return c_.finestra ? c_.finestra->dispNum() : QString();
}

void LineeSoftphone::IniziaCall() {
    const std::int32_t N = tasti_.NumLabelAggiuntive;
    // As in LineaLibera, label N - 1 exists only when N is not 0. Here the time takes label N,
    // replacing the last call's summary.
    if (N == 0)
        return;
    messPhone(s_.clock->now().toString(QStringLiteral("hh:mm:ss")), N);
    messPhone(QString(), N - 1);
}

void LineeSoftphone::Rispondi(std::int32_t /*k*/) {
    // Answering is a press of the dial key; the parameter plays no part in choosing the line.
    if (c_.servizi)
        c_.servizi->imgTasti_Click(TastiTelefono::TastoChiama);
}

void LineeSoftphone::Hangup() {
    if (c_.servizi)
        c_.servizi->imgTasti_Click(TastiTelefono::TastoHangup);
}

// --- line-key pictures ---

std::int32_t LineeSoftphone::PosizioneLineaCorrente() const {
    return tasti_.PosizioneLinea(s_.LineaCorrente);
}

void LineeSoftphone::SettaIconaLineaCorrente() {
    const std::int32_t n = s_.LineaCorrente;
    // Unlike lineaCorrente, an out-of-range line is not corrected here; there is simply no picture
    // to change.
    if (n < 1 || n > 6)
        return;
    const std::int32_t k = tasti_.SettaIconaLinea(n, s_.Linee[static_cast<std::size_t>(n)].Icona);
    // Key 0 means there is no key to redraw.
    if (k != 0)
        emit tastoCambiato(k);
}
