/*
 * Turns a press on one of the phone's keys into work on the current line: dialling, answering,
 * hanging up, hold, transfer, parking, recording and tones. imgTasti_Click picks a handler by the
 * key's tag; the handler changes the line's entry in the shared state and asks personalita() for
 * the engine's part. Lines count from 1 to 6 in the state but from 0 to 5 towards the engine,
 * hence the many "- 1". The number being typed lives in the window's display and is read back from
 * there. The answer to a transfer comes later, through esitoTrasferimento, which relies on what
 * the transfer and park keys saved.
 */
#include "phone/TastieraTelefono.h"

#include "crmlink/Presenza.h"
#include "phone/AmmissioneChiamata.h"
#include "phone/CompagniTelefono.h"
#include "phone/ControlloIax.h"
#include "phone/DllIax.h"
#include "phone/FinestraTastiera.h"
#include "phone/LineeSoftphone.h"
#include "phone/MotoreIax.h"
#include "phone/NessunMotore.h"
#include "phone/RegoleNumero.h"
#include "phone/Saldo.h"
#include "phone/StatoTelefono.h"
#include "shell/Conv.h"
#include "shell/Suoni.h"
#include "shell/ToneBank.h"

#include <exception>
#include <utility>

namespace S = StatoLineaSoftphone;

TastieraTelefono::TastieraTelefono(StatoTelefono& stato, LineeSoftphone& linee, ToniTelefono& toni,
                                   Suoni& suoni, CollegamentiTastiera collegamenti, QObject* parent)
    : QObject(parent), s_(stato), linee_(linee), toni_(toni), suoni_(suoni), c_(collegamenti) {
    pausaRecord_.setSingleShot(true);
    pausaRecord_.setTimerType(Qt::PreciseTimer);
    if (c_.motore)
        connect(c_.motore, &MotoreIax::transferResult, this, &TastieraTelefono::esitoTrasferimento);
}

TastieraTelefono::~TastieraTelefono() = default;

// --- helpers ---

DatiLinea& TastieraTelefono::lineaCorrente() {
    // An out-of-range line number is put right in the shared state itself, not just for this
    // lookup, so that after this call LineaCorrente is a valid index from 1 to 6.
    if (s_.LineaCorrente < 1 || s_.LineaCorrente > 6)
        s_.LineaCorrente = 1;
    return s_.Linee[static_cast<std::size_t>(s_.LineaCorrente)];
}

bool TastieraTelefono::connessa() {
    // Called only for its effect: it brings LineaCorrente into range, so the index passed below is
    // between 0 and 5.
    lineaCorrente();
    return linee_.SonoConnesso(s_.LineaCorrente - 1);
}

QString TastieraTelefono::dispNum() const {
    // Without a window the number reads as empty, and the other window helpers do nothing.
    // Handlers can therefore run with no window, but tastoChiama then finds no number to dial.
    return c_.finestra ? c_.finestra->dispNum() : QString();
}

void TastieraTelefono::setDispNum(const QString& testo) {
    if (c_.finestra)
        c_.finestra->setDispNum(testo);
}

void TastieraTelefono::messPhone(const QString& cosa, std::int32_t label) {
    if (c_.finestra)
        c_.finestra->MessPhone(cosa, label);
}

void TastieraTelefono::messPhoneEsito(const QString& cosa, std::int32_t label) {
    if (c_.finestra)
        c_.finestra->MessPhoneEsito(cosa, label);
}

void TastieraTelefono::mess(const QString& cosa) {
    if (c_.finestra)
        c_.finestra->Mess(cosa);
}

void TastieraTelefono::broadcast(const QString& azione) {
    if (c_.presenza)
        c_.presenza->InviaVersioneBroadcast(azione);
}

PersonalitaMotore& TastieraTelefono::personalita() {
    // The object is kept for as long as the two mode flags and the engine stay the same, and is
    // rebuilt on the first call after one of them changes. A rebuild destroys the old object, so
    // callers ask for it again each time instead of holding the reference. With both flags set
    // UsaActiveX wins; with no engine NessunMotore is used whatever the flags say.
    const SceltaMotore scelta{s_.UsaActiveX, s_.UsaDLL, c_.motore};
    if (personalita_ && scelta == sceltaFatta_)
        return *personalita_;
    sceltaFatta_ = scelta;
    if (s_.UsaActiveX && c_.motore)
        personalita_ = std::make_unique<ControlloIax>(*c_.motore, c_.registrazione, c_.finestra);
    else if (s_.UsaDLL && c_.motore)
        personalita_ = std::make_unique<DllIax>(*c_.motore, c_.registrazione, c_.finestra);
    else
        personalita_ = std::make_unique<NessunMotore>(c_.finestra);
    return *personalita_;
}

// --- dispatch ---

// The keys with a handler of their own, by lower-cased skin tag. The line keys (line_1 to
// line_6) and the digit keys (by index 0 to 9) are recognised after a miss here.
const QHash<QString, TastieraTelefono::GestoreTasto>& TastieraTelefono::tabellaTasti() {
    static const QHash<QString, GestoreTasto> tabella = {
        {QStringLiteral("tog_record"), &TastieraTelefono::TogRecord},
        {QStringLiteral("tog_mute"), &TastieraTelefono::tastoMute},
        {QStringLiteral("tog_conf"), &TastieraTelefono::tastoConf},
        {QStringLiteral("tog_unpark2"), &TastieraTelefono::tastoUnpark2},
        {QStringLiteral("tog_unpark"), &TastieraTelefono::tastoUnpark},
        {QStringLiteral("tog_park"), &TastieraTelefono::tastoPark},
        {QStringLiteral("tog_dnd"), &TastieraTelefono::tastoDnd},
        {QStringLiteral("mailbox"), &TastieraTelefono::tastoMailbox},
        {QStringLiteral("missedcall"), &TastieraTelefono::tastoMissedCall},
        {QStringLiteral("tog_xfer"), &TastieraTelefono::tastoXfer},
        {QStringLiteral("tog_hold"), &TastieraTelefono::tastoHold},
        {QStringLiteral("freccia_a_sx"), &TastieraTelefono::tastoFrecciaSx},
        {QStringLiteral("freccia_a_dx"), &TastieraTelefono::tastoFrecciaDx},
        {QStringLiteral("dial"), &TastieraTelefono::tastoChiama},
        {QStringLiteral("call"), &TastieraTelefono::tastoChiama},
        {QStringLiteral("hang"), &TastieraTelefono::tastoHang},
        {QStringLiteral("cmd_redial"), &TastieraTelefono::tastoRedial},
        {QStringLiteral("cmd_flash"), &TastieraTelefono::tastoFlash},
        {QStringLiteral("cmd_popupmenu"), &TastieraTelefono::tastoMenu},
        {QStringLiteral("cmd_minimize"), &TastieraTelefono::tastoNascondi},
        {QStringLiteral("cmd_nascondi"), &TastieraTelefono::tastoNascondi},
        {QStringLiteral("clear"), &TastieraTelefono::tastoClear},
        {QStringLiteral("keypad_pound"), &TastieraTelefono::tastoCancelletto},
        {QStringLiteral("keypad_star"), &TastieraTelefono::tastoAsterisco},
    };
    return tabella;
}

bool TastieraTelefono::tagDiLinea(const QString& tag) {
    // The length test comes first, so at(5) is always a valid position. tastoLinea relies on this
    // check when it takes the line number from that character.
    return tag.size() == 6 && tag.startsWith(QStringLiteral("line_")) &&
           tag.at(5) >= QLatin1Char('1') && tag.at(5) <= QLatin1Char('6');
}

// The tag decides first and the index only afterwards, so a tagged key with an index from 0 to 9
// runs its own handler and is not taken for a digit. A key with no known tag and a higher index
// does nothing. Standard exceptions from a handler end here as a message, so they do not reach the
// caller.
void TastieraTelefono::imgTasti_Click(std::int32_t Index) {
    toni_.FlagStopDialTone = true;
    const QString tag = linee_.tasti().tag(Index).toLower();
    // With the stop flag just set, FaiDialTone is called on a tone already marked as on. The flash
    // key has to end here: its handler would clear the stop flag and ask for the tone again.
    if (toni_.FlagDialTone) {
        toni_.FaiDialTone();
        if (tag == QStringLiteral("cmd_flash"))
            return;
    }
    try {
        const auto& tabella = tabellaTasti();
        if (const auto gestore = tabella.constFind(tag); gestore != tabella.constEnd()) {
            (this->*gestore.value())();
        } else if (tagDiLinea(tag)) {
            tastoLinea(Index, tag);
        } else if (Index >= 0 && Index <= 9) {
            GestTastoPremuto(QString::number(Index));
            linee_.ChiamataManuale();
        }
    } catch (const std::exception& e) {
        mess(QStringLiteral(" ERR ImgTasti 0 ") + QString::fromLocal8Bit(e.what()));
    }
}

// --- call keys ---

void TastieraTelefono::tastoChiama() {
    // The recording flag may still be set from the previous call, since tastoHang resets only the
    // picture; it is cleared before a new call starts.
    if (s_.SonoInRecord) {
        if (c_.finestra)
            c_.finestra->SettaIconaNORecord();
        s_.SonoInRecord = false;
    }
    toni_.SegnaAttivita();

    // The remaining credit is handed over as a function, so it is worked out only if the admission
    // check asks for it. Without a budget object the function is empty.
    const std::function<Currency()> residuo =
        c_.saldo ? std::function<Currency()>([this] { return c_.saldo->TrafficoResiduo(); })
                 : std::function<Currency()>();
    if (const auto testo = AmmissioneChiamata::rifiuto(s_, dispNum(), residuo)) {
        messPhone(*testo, 0);
        // The refusal goes to the main label and to each extra one: with two extra labels, to 0, 1
        // and 2.
        for (std::int32_t i = 0; i <= linee_.tasti().NumLabelAggiuntive; ++i)
            messPhone(*testo, i);
        return;
    }

    DatiLinea& L = lineaCorrente();
    SelezionaLinea();

    if (personalita().senzaLineaLibera(L.Stato == S::InArrivo)) {
        if (c_.finestra)
            c_.finestra->AbilitaIconaHangUp();
        messPhone(QStringLiteral("Nessuna linea libera. Premere HANGUP"), 0);
        return;
    }
    if (c_.finestra)
        c_.finestra->AbilitaIconaHangUp();

    // The same key dials or answers, so the line's state is looked at before the number: a
    // connected line is refused, a ringing one is answered, and only what is left goes on to dial.
    if (connessa()) {
        messPhone(QStringLiteral("Sono già connesso"), 0);
        return;
    }
    if (L.Stato == S::InArrivo) {
        RispostaLinea();
        return;
    }

    if (!mnuNoCheckPrefissi)
        setDispNum(AmmissioneChiamata::numeroDaComporre(s_, dispNum()));
    // Read back after the prefix rules have rewritten the display, so the broadcast, the redial
    // key and the engine all get the same number.
    const QString numero = dispNum();
    broadcast(QStringLiteral("dial ") + numero);
    // Has to come before the engine is asked to dial: PreparaChiamata, passed to it below, fills
    // the line's data from this stored number.
    linee_.setNumeroRichiamata(numero);
    const std::int32_t redial = linee_.tasti().cTastoRedial;
    if (redial != 0) {
        linee_.tasti().setTooltip(redial, QStringLiteral("Richiama ") + numero);
        emit linee_.tastoCambiato(redial);
    }
    L.Icona = CodiceIcona::Attiva;
    linee_.SettaIconaLineaCorrente();

    // Nothing to dial, so the line is only opened with a dial tone. The stop flag must be cleared
    // first because imgTasti_Click set it when the key was pressed.
    if (numero.isEmpty()) {
        toni_.FlagStopDialTone = false;
        if (c_.finestra)
            c_.finestra->AvvisaPronto();
        toni_.FaiDialTone();
        return;
    }

    // The prefix is used only while the line_5 key has it switched on and the number is external.
    // It travels apart from the number, so the display and the redial number do not contain it,
    // and a later redial follows the switch as it is then.
    QString prefisso;
    if (flagPrefisso_ && RegoleNumero::IsEsterno(numero))
        prefisso = s_.OverRidePrefissoLinea5;
    personalita().chiama(numero, prefisso, [this] {
        PreparaChiamata();
        toni_.NuovaChiamata();
    });
}

void TastieraTelefono::tastoHang() {
    toni_.SegnaAttivita();
    broadcast(QStringLiteral("hangup ") + dispNum());
    toni_.AzzTimer();
    s_.ChiamoDaPq = false;
    s_.ChiamataManualeAutorizzata = false;
    DatiLinea& L = lineaCorrente();
    const std::int32_t linea = s_.LineaCorrente - 1;

    // A ringing call is refused by its line index, while any other state closes through chiudi,
    // which takes no line. Both ways leave the line with state and picture 0; the cleared state
    // also keeps a late transfer answer from restoring the old one.
    if (L.Stato == S::InArrivo) {
        suoni_.FermaSuono();
        toni_.AzzTimerIn();
        personalita().rifiuta(linea);
        L.Icona = 0;
        L.Stato = 0;
        linee_.SettaIconaLineaCorrente();
    } else {
        toni_.AzzTimer();
        suoni_.FermaSuono();
        personalita().chiudi();
        L.Icona = 0;
        L.Stato = 0;
        linee_.SettaIconaLineaCorrente();
    }
    if (c_.finestra)
        c_.finestra->DisabilitaIconaHangup();
    if (s_.SonoInRecord && c_.finestra) {
        c_.finestra->SettaIconaNORecord();
        c_.finestra->LeggiDirMonitor(true, 0);
    }
}

// --- sub-steps ---

void TastieraTelefono::PreparaChiamata() {
    // The number also fills the name fields, both for the line and for the log. It comes from the
    // redial store and not from the display, which may change in the meantime.
    linee_.IniziaCall();
    DatiLinea& L = lineaCorrente();
    const QString& n = linee_.NumeroRichiamata();
    L.Numero = n;
    L.Nome = n;
    L.NumeroLog = n;
    L.NomeLog = n;
}

void TastieraTelefono::RispostaLinea() {
    suoni_.FermaSuono();
    toni_.AzzTimerIn();
    DatiLinea& L = lineaCorrente();
    L.Icona = CodiceIcona::Attiva;
    linee_.SettaIconaLineaCorrente();
    const std::int32_t linea = s_.LineaCorrente - 1;
    personalita().rispondi(linea, [this] { toni_.NuovaChiamata(); });
    broadcast(QStringLiteral("answer ") + dispNum());
}

bool TastieraTelefono::SelezionaLinea() {
    DatiLinea& L = lineaCorrente();
    if (!personalita().selezionaLinea(s_.LineaCorrente - 1))
        return false;
    // Selecting works as a switch: picture 0 or 2 becomes 1, 1 becomes 0, and other codes stay.
    // Two selections of an idle line thus give 0, 1, 0. When the engine declines the line, the
    // picture is left alone.
    if (L.Icona == 0 || L.Icona == 2)
        L.Icona = 1;
    else if (L.Icona == 1)
        L.Icona = 0;
    linee_.SettaIconaLineaCorrente();
    return true;
}

void TastieraTelefono::AnnullaTrasferimento() {
    if (c_.finestra)
        c_.finestra->RipristinaLabel();
    messPhone(QStringLiteral("Trasferimento annullato"), 1);
    // Valid only after the first press of the transfer key, which saved this state and picture. A
    // line that was on hold when the transfer began therefore goes back to hold.
    DatiLinea& L = lineaCorrente();
    L.Stato = L.StatoSalvato;
    L.Icona = L.IconaSalvata;
    linee_.SettaIconaLineaCorrente();
}

void TastieraTelefono::RiprendiAttesa() {
    DatiLinea& L = lineaCorrente();
    L.Stato = L.StatoSalvato;
    L.Connesso = 1;
    L.Icona = CodiceIcona::Attiva;
    // The saved state can itself be InAttesa: a transfer started on a held line saves that state,
    // and cancelling it leaves it saved. Resuming such a line would otherwise keep it marked as
    // held, so it becomes Connessa.
    if (L.Stato == S::InAttesa)
        L.Stato = S::Connessa;
    const std::int32_t linea = s_.LineaCorrente - 1;
    if (!personalita().riprende(linea))
        return;
    messPhone(QStringLiteral("In linea"), 1);
    linee_.SettaIconaLineaCorrente();
}

// --- hold and transfer ---

void TastieraTelefono::tastoHold() {
    DatiLinea& L = lineaCorrente();
    switch (L.Stato) {
    case S::ConnessaUscente:
    case S::ConnessaEntrante:
    case S::Connessa: {
        // Kept for RiprendiAttesa, which restores it on the next press: a line in ConnessaUscente
        // returns to exactly that state, not to a generic connected one.
        L.StatoSalvato = L.Stato;
        L.Stato = S::InAttesa;
        if (c_.finestra)
            c_.finestra->SalvaLabel();
        std::int32_t linea = s_.LineaCorrente - 1;
        Hold(linea);
        break;
    }
    case S::InAttesa:
        RiprendiAttesa();
        break;
    default:
        break;
    }
}

void TastieraTelefono::Hold(std::int32_t& Linea) {
    // Takes the line counted from 0: a negative value is raised to 0 and written back to the
    // caller, and one above 5 is ignored.
    if (Linea < 0)
        Linea = 0;
    if (Linea > 5)
        return;
    if (!personalita().metteInAttesa(Linea))
        return;
    DatiLinea& L = s_.Linee[static_cast<std::size_t>(Linea + 1)];
    L.Icona = CodiceIcona::Hold;
    L.Connesso = 2;
    // tastoHold has set this state already, but tastoLinea calls Hold directly and depends on it
    // being set here.
    L.Stato = S::InAttesa;
    messPhone(QStringLiteral("Linea %1 in attesa").arg(Linea + 1), 1);
    linee_.SettaIconaLineaCorrente();
}

void TastieraTelefono::tastoXfer() {
    // The key works in two steps. The first press saves the line's state and picture, then empties
    // the display so that the extension can be typed; the second press uses what was typed.
    DatiLinea& L = lineaCorrente();
    switch (L.Stato) {
    case S::ConnessaUscente:
    case S::ConnessaEntrante:
    case S::Connessa:
    case S::InAttesa:
        L.StatoSalvato = L.Stato;
        L.IconaSalvata = L.Icona;
        L.Stato = S::AttesaTrasferimento;
        L.Icona = CodiceIcona::Trasferimento;
        linee_.SettaIconaLineaCorrente();
        if (c_.finestra)
            c_.finestra->SalvaLabel();
        setDispNum(QString());
        messPhone(QStringLiteral("Interno x Trasfer [XFER/INVIO]"), 1);
        return;
    case S::AttesaTrasferimento:
        // A value below 10 counts as no extension and cancels: 9 cancels, 10 is transferred. After
        // a request the line stays in AttesaTrasferimento until the answer arrives.
        if (Conv::numericValue(dispNum()) < 10) {
            AnnullaTrasferimento();
        } else {
            std::int32_t linea = s_.LineaCorrente;
            Trasferisci(dispNum(), linea);
        }
        return;
    default:
        messPhone(QStringLiteral("Nessuna chiamata da trasferire"), 0);
        return;
    }
}

bool TastieraTelefono::Trasferisci(const QString& achi, std::int32_t& LineaCorr) {
    if (LineaCorr == 0)
        LineaCorr = s_.LineaCorrente;
    if (LineaCorr >= 1 && LineaCorr <= 6)
        parcheggio_[static_cast<std::size_t>(LineaCorr - 1)].clear();
    return personalita().trasferisce(LineaCorr - 1, achi);
}

void TastieraTelefono::esitoTrasferimento(int callNo, const QString& achi, bool accettato) {
    if (callNo < 0 || callNo > 5)
        return;
    // Taking the note also clears it, so one park request matches one answer at most. The
    // destination is compared too: an answer for another extension is handled as an ordinary
    // transfer. A refused park has no state to restore, because tastoPark does not change the
    // line's state or picture.
    const QString parcheggio = std::exchange(parcheggio_[static_cast<std::size_t>(callNo)], {});
    if (!parcheggio.isEmpty() && parcheggio == achi) {
        if (accettato) {
            messPhoneEsito(QStringLiteral("Parcheggio chiamata effettuato"), 1);
            if (c_.finestra)
                c_.finestra->VisualizzaPicAvvisaInternoPerPark();
        } else {
            messPhoneEsito(
                QStringLiteral("Parcheggio a ") + achi + QStringLiteral(" NON effettuato"), 0);
        }
        return;
    }
    if (accettato) {
        messPhoneEsito(QStringLiteral("Trasferimento a ") + achi + QStringLiteral(" effettuato"),
                       1);
        return;
    }
    // The call is still ours: its line goes back to what it was before the transfer key.
    DatiLinea& L = s_.Linee[static_cast<std::size_t>(callNo + 1)];
    // Restored only if the line still waits for the transfer; one hung up or cancelled meanwhile
    // keeps its newer state. The labels and the drawn picture belong to the current line, so for
    // another line only the stored data changes.
    if (L.Stato == S::AttesaTrasferimento) {
        L.Stato = L.StatoSalvato;
        L.Icona = L.IconaSalvata;
        if (callNo + 1 == s_.LineaCorrente) {
            if (c_.finestra)
                c_.finestra->RipristinaLabel();
            linee_.SettaIconaLineaCorrente();
        }
    }
    messPhoneEsito(QStringLiteral("Trasferimento a ") + achi + QStringLiteral(" NON effettuato"),
                   0);
}

// --- line keys ---

void TastieraTelefono::tastoLinea(std::int32_t Index, const QString& tag) {
    // Two line keys do not select a line: line_6 copies the displayed number, and line_5 switches
    // the dialling prefix used by tastoChiama. The keys line_1 to line_4 continue below.
    if (tag == QStringLiteral("line_6")) {
        if (c_.finestra)
            c_.finestra->CopiaNegliAppunti(dispNum());
        return;
    }
    if (tag == QStringLiteral("line_5")) {
        flagPrefisso_ = !flagPrefisso_;
        DatiLinea& L5 = s_.Linee[5];
        if (flagPrefisso_) {
            messPhone(QStringLiteral("Prefisso_L5 attivato"), 0);
            L5.Icona = CodiceIcona::Trasferimento;
            // The index is (5 - 1) * 12 + (4 - 1) * 3 + 0 = 57.
            linee_.tasti().setImmagine(Index, {ImmagineTasto::Origine::Varie,
                                               TastiTelefono::CercaPosizioneInArray(5, 4, 0)});
        } else {
            messPhone(QStringLiteral("Prefisso_L5 disattivato"), 0);
            linee_.tasti().setImmagine(Index, {ImmagineTasto::Origine::Base, Index});
            L5.Icona = 0;
        }
        emit linee_.tastoCambiato(Index);
        return;
    }

    if (s_.LineaCorrente == 0)
        s_.LineaCorrente = 1;
    if (s_.UsaDLL) {
        const std::int32_t n = tag.at(5).digitValue();
        // The call on the old line is put on hold before LineaCorrente changes, because Hold
        // redraws the current line's picture. Its state is saved first, since Hold overwrites it
        // and RiprendiAttesa needs it later. Pressing the key of the line already in use skips
        // this.
        if (n != s_.LineaCorrente && connessa()) {
            DatiLinea& vecchia = lineaCorrente();
            vecchia.StatoSalvato = vecchia.Stato;
            std::int32_t linea = s_.LineaCorrente - 1;
            Hold(linea);
        }
        s_.LineaCorrente = n;
    } else {
        s_.LineaCorrente = 1;
    }

    DatiLinea& L = lineaCorrente();
    // A line waiting for a transfer gets its earlier state back and is then selected as usual. A
    // held line is resumed and the method returns, so that the picture switch in SelezionaLinea
    // does not act on the resumed call.
    if (L.Icona == CodiceIcona::Trasferimento) {
        AnnullaTrasferimento();
    } else if (L.Icona == CodiceIcona::Hold) {
        RiprendiAttesa();
        linee_.SettaIconaLineaCorrente();
        return;
    }
    SelezionaLinea();
    if (L.Stato == S::InArrivo) {
        if (c_.finestra)
            c_.finestra->AbilitaIconaHangUp();
        RispostaLinea();
        return;
    }
    if (c_.finestra) {
        if (L.Icona == 0)
            c_.finestra->DisabilitaIconaHangup();
        else
            c_.finestra->AbilitaIconaHangUp();
    }
    if (L.Icona == CodiceIcona::Attiva) {
        linee_.SettaIconaLineaCorrente();
        // A selected line with an empty display gets the dial tone; with a number already typed it
        // stays silent.
        if (dispNum().isEmpty()) {
            toni_.FlagStopDialTone = false;
            if (c_.finestra)
                c_.finestra->AvvisaPronto();
            toni_.FaiDialTone();
        }
    }
}

// --- park, voicemail, mute, record ---

void TastieraTelefono::TogRecord() {
    s_.SonoInRecord = !s_.SonoInRecord;
    if (personalita().primoTonoRegistrazione()) {
        // The feature code's second tone follows after a pause; a call that ends meanwhile
        // gets neither the tone nor the recording pictures.
        const ToniTelefono::IdentitaChiamata id = toni_.identitaCorrente();
        // Each press connects a new function holding its own call identity. Without dropping the
        // earlier one, a single timeout would run them all. A second press within the pause also
        // restarts the timer, so only the last press is completed.
        pausaRecord_.disconnect(this);
        connect(&pausaRecord_, &QTimer::timeout, this, [this, id] {
            // The identity is tested first: if the call has changed, the second tone is not even
            // tried and cannot end up in another call.
            if (!toni_.stessaChiamata(id) || !personalita().secondoTonoRegistrazione()) {
                mess(QStringLiteral("Registrazione: chiamata chiusa durante la pausa"));
                return;
            }
            fineRecord();
        });
        pausaRecord_.start(pausaRecordMs_);
        return;
    }
    fineRecord();
}

void TastieraTelefono::fineRecord() {
    if (c_.finestra) {
        if (s_.SonoInRecord)
            c_.finestra->SettaIconaRecord();
        else
            c_.finestra->SettaIconaNORecord();
        if (!s_.DirMonitor.isEmpty())
            c_.finestra->LeggiDirMonitor(true, 0);
    }
}

void TastieraTelefono::tastoMute() {
    if (s_.IDLumicarta == 192 || s_.IDLumicarta == 912 || !c_.finestra)
        return;
    // The saved level is also the mute flag, with 0 meaning not muted. With the slider at 70, the
    // first press saves 70 and sets 0; the second sets 70 again and clears the saved value. With
    // the slider already at 0 nothing is marked as saved, so the next press mutes again.
    if (volumeMicSalvato_ == 0) {
        volumeMicSalvato_ = c_.finestra->valoreSliderMic();
        c_.finestra->setValoreSliderMic(0);
        personalita().livelloMicrofono(0);
        c_.finestra->SettaIconaMuto();
    } else {
        c_.finestra->setValoreSliderMic(volumeMicSalvato_);
        personalita().livelloMicrofono(static_cast<std::int16_t>(volumeMicSalvato_));
        volumeMicSalvato_ = 0;
        c_.finestra->SettaIconaNoMuto();
    }
}

void TastieraTelefono::tastoPark() {
    if (!connessa()) {
        messPhone(QStringLiteral("Nessuna chiamata da parcheggiare"), 0);
        return;
    }
    // Trasferisci replaces the 0 with the current line. The park is noted only after it returns,
    // because it clears the note itself; esitoTrasferimento then uses the note to tell a park from
    // a transfer.
    std::int32_t linea = 0;
    if (Trasferisci(s_.InternoPARK, linea)) {
        // Shown done when the PBX has taken the call (esitoTrasferimento).
        if (linea >= 1 && linea <= 6)
            parcheggio_[static_cast<std::size_t>(linea - 1)] = s_.InternoPARK;
    } else {
        messPhone(QStringLiteral("Parcheggio a ") + s_.InternoPARK +
                      QStringLiteral(" NON effettuato"),
                  0);
    }
}

void TastieraTelefono::tastoUnpark() {
    if (connessa()) {
        messPhone(QStringLiteral("Sei già connesso"), 0);
        return;
    }
    if (!personalita().puoRiprendereParcheggio(dispNum()))
        return;
    bool ok = false;
    const qlonglong park = s_.InternoPARK.trimmed().toLongLong(&ok);
    if (!ok) {
        // No slot number can be worked out: nothing is dialled.
        mess(QStringLiteral("Interno di parcheggio non numerico: ") + s_.InternoPARK);
        return;
    }
    // The call is looked for on the number after the park extension: 700 dials 701. Only this one
    // slot is tried.
    setDispNum(QString::number(park + 1));
    linee_.Chiama();
    messPhone(QStringLiteral("Ripresa Chiamata su  ") + dispNum(), 1);
}

void TastieraTelefono::tastoUnpark2() {
    if (connessa()) {
        messPhone(QStringLiteral("Sei già connesso"), 0);
        return;
    }
    if (!c_.finestra)
        return;
    if (c_.finestra->PannelloParkVisibile())
        c_.finestra->NascondiPannelloPark();
    else
        c_.finestra->VisualizzaScegliCasellaPark();
}

// --- window keys ---

void TastieraTelefono::tastoConf() {
    // The queue key opens or closes the queue view, as the menu's "Visualizza Coda" does; the
    // kept setting is never empty (its number as text, "0" when missing).
    if (!TastoConf.isEmpty() && c_.finestra)
        c_.finestra->mnuCoda_Click();
}

void TastieraTelefono::tastoDnd() {
    if (c_.finestra)
        c_.finestra->InvertiListDebug();
}

void TastieraTelefono::tastoMailbox() {
    // The number has to be in the display before Chiama, as in the redial and unpark keys, because
    // dialling takes it from there.
    setDispNum(QStringLiteral("*97"));
    linee_.Chiama();
    if (c_.finestra)
        c_.finestra->NascondiTasto(cTastoMailBox);
}

void TastieraTelefono::tastoMissedCall() {
    if (c_.compagni)
        c_.compagni->MostraAgenda();
    if (c_.finestra)
        c_.finestra->CheckMissedCall();
}

void TastieraTelefono::tastoFrecciaSx() {
    if (c_.finestra)
        c_.finestra->ApriMonitor();
}

void TastieraTelefono::tastoFrecciaDx() {
    if (c_.compagni)
        c_.compagni->AgganciaAgenda();
}

void TastieraTelefono::tastoRedial() {
    if (!linee_.NumeroRichiamata().isEmpty()) {
        setDispNum(linee_.NumeroRichiamata());
        linee_.Chiama();
    }
}

void TastieraTelefono::tastoFlash() {
    toni_.FlagStopDialTone = false;
    toni_.FaiDialTone();
}

void TastieraTelefono::tastoMenu() {
    if (c_.finestra)
        c_.finestra->MostraMenu();
}

void TastieraTelefono::tastoNascondi() {
    if (c_.finestra)
        c_.finestra->NascondiTelefono();
    if (c_.compagni)
        c_.compagni->NascondiCompagni();
}

void TastieraTelefono::tastoClear() {
    if (c_.finestra)
        c_.finestra->AvvisaPronto();
}

// --- digits and DTMF ---

void TastieraTelefono::tastoCancelletto() {
    GestTastoPremuto(QStringLiteral("#"));
}

void TastieraTelefono::tastoAsterisco() {
    GestTastoPremuto(QStringLiteral("*"));
}

void TastieraTelefono::GestTastoPremuto(const QString& Cosa) {
    // The display also holds notices, which must not become part of a number. This one blocks
    // further keys until the display changes, while the other two below are wiped by the first key
    // typed.
    if (dispNum() == QStringLiteral("non possibile"))
        return;
    if (dispNum() == QStringLiteral("puoi chiamare"))
        setDispNum(QString());
    if (s_.LineaCorrente == 0)
        s_.LineaCorrente = 1;
    suoni_.FermaSuono();
    if (dispNum().compare(QStringLiteral("benvenuto"), Qt::CaseInsensitive) == 0)
        setDispNum(QString());

    const bool C = connessa();
    // Only the display is masked, and the local tone left out: on a connected call showing "55",
    // key 4 gives "55?", yet the engine is still sent the 4 below.
    if (C && (s_.NascondiTastiDTMF || dispNum().startsWith(QStringLiteral("55")))) {
        setDispNum(dispNum() + QLatin1Char('?'));
    } else {
        setDispNum(dispNum() + Cosa);
        SuonaDTMF(Cosa);
    }

    // Outside a connected call the key only builds the number to dial; during one, each single
    // character is also sent to the other side.
    if (!connessa() || Cosa.size() != 1)
        return;
    personalita().inviaDtmf(Cosa);
}

void TastieraTelefono::SuonaDTMF(const QString& Cosa) {
    if (!s_.FlagSuonaDTMF || Cosa.size() != 1)
        return;
    // A character without a tone gives 0 and returns before the sound now playing is stopped.
    const int tono = ToneBank::keyToneId(Cosa.at(0));
    if (tono == 0)
        return;
    toni_.AzzTimer();
    suoni_.FermaSuono();
    suoni_.SuonaCustom(tono);
}
