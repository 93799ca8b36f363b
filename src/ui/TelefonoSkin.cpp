/*
 * Joins the skinned phone window to the lines, the keypad and the keyboard. Texts given to
 * MessPhone() pass through destinazione(), which picks the place, and scrivi(), which holds them
 * back while an outcome is on show there. Keys arrive in tasto(), which takes a snapshot of the
 * state, lets TastiFinestra choose an action and carries it out. Changes made through setDispNum()
 * go on to dispNum_Change(), where ParoleDisplay picks the actions; digitato_ records whether the
 * text is the operator's own. Work outside the window goes through the callbacks in a_.
 */
#include "ui/TelefonoSkin.h"

#include "phone/StatoTelefono.h"
#include "phonewindow/TastiFinestra.h"
#include "shell/Conv.h"
#include "ui/Frm_Solo_Telefono.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTime>

#include <utility>

namespace {
const QString kDispNum = QStringLiteral("dispNum");
const QString kDispMex = QStringLiteral("dispMex");
// SalvaLabel() keeps at most this many extra labels.
constexpr int kLabelSalvate = 10;
} // namespace

// The window and the state are kept as references, so both must outlive this object.
TelefonoSkin::TelefonoSkin(Frm_Solo_Telefono& finestra, StatoTelefono& stato, ParoleDisplay parole,
                           AzioniTelefonoSkin azioni, QObject* parent)
    : QObject(parent), w_(finestra), s_(stato), parole_(std::move(parole)), a_(std::move(azioni)) {
    w_.gestoreTasti = [this](QKeyEvent* e) {
        // The operator's next key lets a held outcome go.
        fineEsito();
        return tasto(e);
    };
    timerEsito_.setSingleShot(true);
    connect(&timerEsito_, &QTimer::timeout, this, &TelefonoSkin::fineEsito);
    // Mouse clicks on a key or on the number display release a held outcome just as the keyboard
    // does.
    connect(&w_, &Frm_Solo_Telefono::imgTasti_Click, this, [this] { fineEsito(); });
    connect(&w_, &Frm_Solo_Telefono::dispNum_Click, this, [this] { fineEsito(); });
    // Each callback looks in a_ when it is called, so an action set later through azioni() is
    // picked up without linking the pointer again.
    w_.puntatore().setCollegamenti(CollegamentiPuntatore{
        .monitorVisibile = [this] { return a_.monitorVisibile && a_.monitorVisibile(); },
        .apriMonitor =
            [this] {
                if (a_.ApriMonitor)
                    a_.ApriMonitor();
            },
        .captionAzione =
            [this](const QString& t) {
                if (a_.captionAzione)
                    a_.captionAzione(t);
            },
        .tooltipTray =
            [this](const QString& t) {
                if (a_.tooltipTray)
                    a_.tooltipTray(t);
            }});
    // Slots run in the order they were connected, so a click first releases the outcome and then
    // copies the number.
    connect(&w_, &Frm_Solo_Telefono::dispNum_Click, this, [this] { CopiaNegliAppunti(dispNum()); });
    connect(&w_, &Frm_Solo_Telefono::dispNum_DblClick, this, &TelefonoSkin::dispNum_DblClick);
    connect(&w_, &Frm_Solo_Telefono::dispNum_DragOver, this, &TelefonoSkin::dispNum_DragOver);
    connect(&w_, &Frm_Solo_Telefono::dispNum_DragDrop, this, &TelefonoSkin::dispNum_DragDrop);
    connect(&w_, &Frm_Solo_Telefono::tracciaSkin, this, &TelefonoSkin::Mess);
}

// A skin without extra labels sends every text to the message display: label 2 gives -1 there, but
// stays 2 when the skin has extra labels.
std::int32_t TelefonoSkin::destinazione(std::int32_t QualeLabel) const {
    return w_.skin().NumLabelAggiuntive == 0 || QualeLabel == -1 ? -1 : QualeLabel;
}

void TelefonoSkin::scrivi(std::int32_t destinazione, const QString& testo) {
    // While an outcome holds this place the text only waits, and a newer one replaces it: after
    // "A" and then "B", only "B" is written at the release.
    if (destinazione == esitoSu_) {
        attesaEsito_ = testo;
        return;
    }
    if (destinazione == -1)
        w_.setTestoControllo(kDispMex, testo);
    else
        w_.setTestoEtichetta(destinazione, testo);
}

void TelefonoSkin::MessPhone(const QString& Cosa, std::int32_t QualeLabel) {
    scrivi(destinazione(QualeLabel), Cosa);
}

void TelefonoSkin::MessPhoneEsito(const QString& Cosa, std::int32_t QualeLabel) {
    // An earlier outcome must go first. If it still held the same place, scrivi() would put the
    // new outcome among the waiting texts and it would not show.
    fineEsito();
    scrivi(destinazione(QualeLabel), Cosa);
    // The hold is set after the writing for the same reason: scrivi() must not yet see the place
    // as taken.
    esitoSu_ = destinazione(QualeLabel);
    timerEsito_.start(EsitoVisibileMs);
}

void TelefonoSkin::fineEsito() {
    timerEsito_.stop();
    // The place is freed before the waiting text is written, or scrivi() would store that text
    // again. With no outcome held nothing waits, so a call then writes nothing.
    const std::int32_t d = std::exchange(esitoSu_, -2);
    if (const auto t = std::exchange(attesaEsito_, std::nullopt))
        scrivi(d, *t);
}

void TelefonoSkin::Mess(const QString& Cosa) {
    // A line reads like "14:05:09 text", with the local time of the call.
    w_.aggiungiTraccia(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) +
                       QLatin1Char(' ') + Cosa);
}

void TelefonoSkin::InvertiListDebug() {
    w_.mostraTraccia(!w_.tracciaVisibile());
}

void TelefonoSkin::AvvisaPronto() {
    const std::int32_t n = w_.skin().NumLabelAggiuntive;
    // The bound is inclusive: with n = 3, labels 0 to 3 are blanked. Blanking comes first, so a
    // label the ready screen doesn't name stays empty.
    for (std::int32_t i = 0; i <= n; ++i)
        MessPhone(QString(), i);
    // Written straight to the window, not through setDispNum(), so this method does not run the
    // display's words.
    w_.setTestoControllo(kDispNum, QString());
    scrivi(-1, QString());
    digitato_ = true;
    if (a_.statoPronto) {
        const SchermoPronto r = SchermoPronto::calcola(a_.statoPronto());
        for (auto it = r.etichette.cbegin(); it != r.etichette.cend(); ++it)
            MessPhone(it.value(), it.key());
        if (!r.dispNum.isEmpty()) {
            w_.setTestoControllo(kDispNum, r.dispNum);
            // The number came from the program, so keystrokes added to it do not count as a word
            // typed by the operator.
            digitato_ = false;
        }
        if (!r.dispMex.isEmpty())
            scrivi(-1, r.dispMex);
    }
    if (a_.pronto)
        a_.pronto();
    // With n = 3 the budget goes to label 2, replacing what the ready screen put there; with n = 0
    // it goes to the message display.
    if (a_.residuo)
        MessPhone(QStringLiteral("Residuo ") + a_.residuo(), n - 1);
    w_.setFocus();
}

void TelefonoSkin::AbilitaIconaHangUp() {
    w_.mostraHangup(true);
}

void TelefonoSkin::DisabilitaIconaHangup() {
    w_.mostraHangup(false);
}

void TelefonoSkin::SettaIconaNORecord() {
    w_.mostraRecord(false);
    MessPhone(QStringLiteral("Annullo Reg.vocale"), 0);
}

void TelefonoSkin::SettaIconaRecord() {
    w_.mostraRecord(true);
    MessPhone(QStringLiteral("Reg.vocale in corso"), 0);
}

void TelefonoSkin::SettaIconaMuto() {
    w_.mostraMuto(true);
    MessPhone(QStringLiteral("Microfono muto"), 0);
}

void TelefonoSkin::SettaIconaNoMuto() {
    w_.mostraMuto(false);
    MessPhone(QStringLiteral("Microfono attivo"), 0);
}

std::int32_t TelefonoSkin::valoreSliderMic() const {
    return w_.valoreSliderMic();
}

void TelefonoSkin::setValoreSliderMic(std::int32_t v) {
    w_.setValoreSliderMic(v);
}

void TelefonoSkin::NascondiTasto(std::int32_t k) {
    w_.nascondiTasto(k);
}

bool TelefonoSkin::haTastoMailBox() const {
    return w_.haTastoMailBox();
}

void TelefonoSkin::SettaTastoMailBox(bool visibile, const QString& tooltip) {
    w_.SettaTastoMailBox(visibile, tooltip);
}

void TelefonoSkin::SettaIconaMailBox(std::int32_t NewMessages) {
    w_.SettaIconaMailBox(NewMessages);
}

void TelefonoSkin::tooltipDispMex(const QString& testo) {
    w_.setTooltipDispMex(testo);
}

QString TelefonoSkin::dispNum() const {
    return w_.testoControllo(kDispNum);
}

void TelefonoSkin::SettaDispNumGrassetto(bool grassetto) {
    // Nothing happens when the skin has no number display or its widget is not a QLabel.
    if (const ControlloSkin* c = w_.skin().controllo(kDispNum)) {
        if (auto* l = qobject_cast<QLabel*>(w_.widgetDi(*c))) {
            QFont f = l->font();
            f.setBold(grassetto);
            l->setFont(f);
        }
    }
}

void TelefonoSkin::setDispNum(const QString& testo) {
    const QString prima = dispNum();
    // An unchanged text stops here, so its words are not run a second time.
    if (testo == prima)
        return;
    // One keystroke of the operator's keeps the text the operator's; anything else the program
    // puts there makes it the program's until the display is emptied.
    const bool battuta = w_.inputOperatore() && ParoleDisplay::battuta(prima, testo);
    // Emptying the display gives it back to the operator. If the program puts 201 there and the
    // operator adds a 4, the mark stays false, because part of 2014 is not typed; a keystroke on
    // an empty or placeholder text sets it true.
    if (testo.isEmpty())
        digitato_ = true;
    else if (!battuta)
        digitato_ = false;
    else if (prima.isEmpty() || ParoleDisplay::segnaposto(prima))
        digitato_ = true;
    // The text is written before dispNum_Change() runs, since that method reads it back from the
    // window.
    w_.setTestoControllo(kDispNum, testo);
    dispNum_Change(battuta && digitato_);
}

// There is one snapshot: a second save replaces the first.
void TelefonoSkin::SalvaLabel() {
    mexSalvato_ = w_.testoControllo(kDispMex);
    numSalvato_ = dispNum();
    labelSalvate_.clear();
    // A skin with 14 labels has only labels 0 to 9 saved; the others are left alone by the
    // restore.
    const auto n = std::min<std::size_t>(w_.skin().etichette.size(), kLabelSalvate);
    for (std::size_t i = 0; i < n; ++i)
        labelSalvate_ << w_.testoEtichetta(static_cast<std::int32_t>(i));
}

// Writes straight to the window, past both the outcome hold and the display's words.
void TelefonoSkin::RipristinaLabel() {
    w_.setTestoControllo(kDispMex, mexSalvato_);
    // The comparison must come before the display is rewritten, or the two would no longer differ.
    // A restored number counts as the program's text, an empty one as a fresh start for typing,
    // and an unchanged display keeps its mark.
    if (numSalvato_ != dispNum())
        digitato_ = numSalvato_.isEmpty();
    w_.setTestoControllo(kDispNum, numSalvato_);
    for (qsizetype i = 0; i < labelSalvate_.size(); ++i)
        w_.setTestoEtichetta(static_cast<std::int32_t>(i), labelSalvate_.at(i));
}

void TelefonoSkin::CopiaNegliAppunti(const QString& testo) {
    QClipboard* c = QGuiApplication::clipboard();
    // Clearing comes first, so an empty text leaves the clipboard empty instead of keeping its old
    // content.
    c->clear();
    if (!testo.isEmpty())
        c->setText(testo);
}

void TelefonoSkin::CheckMissedCall() {
    w_.mostraChiamatePerse(s_.ChiamatePerse);
}

void TelefonoSkin::NascondiTelefono() {
    w_.hide();
}

void TelefonoSkin::ApriMonitor() {
    if (a_.ApriMonitor)
        a_.ApriMonitor();
}

bool TelefonoSkin::tasto(QKeyEvent* e) {
    // The state is read once, before anything is changed, so the choice of action rests on a
    // single picture of the window and the line.
    StatoTastiFinestra st;
    st.listDebugVisibile = w_.tracciaVisibile();
    st.pannelloVisibile = PannelloParkVisibile();
    st.saltaInvio = SaltaInvio;
    st.dispNum = dispNum();
    st.LineaCorrente = s_.LineaCorrente;
    // Lines 1 to 6 are the table's entries 1 to 6.
    if (s_.LineaCorrente >= 1 && s_.LineaCorrente <= 6)
        st.statoLinea = s_.Linee[static_cast<std::size_t>(s_.LineaCorrente)].Stato;
    st.connessa = a_.connessa && a_.connessa();
    st.monitorVisibile = a_.monitorVisibile && a_.monitorVisibile();

    using TastiFinestra::Azione;
    TastiFinestra::Esito esito;
    if (e->key() == Qt::Key_Escape) {
        esito = TastiFinestra::esc(st);
    } else if (e->key() >= Qt::Key_F1 && e->key() <= Qt::Key_F35) {
        // Function keys are marked as taken even when no action belongs to them.
        esito = {TastiFinestra::tastoFunzione(e->key(), st), true};
    } else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Both Enter keys become character 13, and Backspace becomes 8, whatever text the event
        // carries.
        esito = TastiFinestra::carattere(QChar(13), st);
    } else if (e->key() == Qt::Key_Backspace) {
        esito = TastiFinestra::carattere(QChar(8), st);
    } else if (!e->text().isEmpty()) {
        esito = TastiFinestra::carattere(e->text().at(0), st);
    } else {
        // A key without text, such as Shift alone, is left to the window.
        return false;
    }

    auto esegui = [](const std::function<void()>& f) {
        if (f)
            f();
    };
    auto clic = [this](std::int32_t k) {
        if (a_.imgTasti_Click)
            a_.imgTasti_Click(k);
    };
    switch (esito.azione) {
    case Azione::Nessuna:
        // While the park panel shows, a key without an action is reported as not taken, whatever
        // the table answered.
        return st.pannelloVisibile ? false : esito.consumato;
    case Azione::Aiuto:
        esegui(a_.Aiuto);
        break;
    case Azione::PannelloMessaggi:
        esegui(a_.PannelloMessaggi);
        break;
    case Azione::Trasferimento:
        clic(w_.skin().cTastoXFER);
        break;
    case Azione::ApriMonitor:
        ApriMonitor();
        break;
    case Azione::Voicemail: {
        const QUrl u = TastiFinestra::indirizzoVoicemail(a_.hostIax ? a_.hostIax() : QString());
        // An empty address leaves a line in the trace, and no browser is asked for.
        if (u.isEmpty())
            Mess(QStringLiteral("Segreteria web: server IAX non valido"));
        else if (a_.apriIndirizzo)
            a_.apriIndirizzo(u);
        break;
    }
    case Azione::Park:
        clic(w_.skin().cTastoPARK);
        break;
    case Azione::NascondiTraccia:
        w_.mostraTraccia(false);
        break;
    case Azione::NascondiPannello:
        NascondiPannelloPark();
        break;
    case Azione::Hangup:
        // The display is emptied before the call is ended, which also makes the next typing the
        // operator's own.
        setDispNum(QString());
        esegui(a_.Hangup);
        break;
    case Azione::SvuotaDisplay:
        setDispNum(QString());
        break;
    case Azione::CancellaUltimo: {
        QString t = dispNum();
        // "12" becomes "1"; on an empty display chop() does nothing and setDispNum() returns at
        // once.
        t.chop(1);
        setDispNum(t);
        break;
    }
    case Azione::SaltaInvio:
        // The flag works once: this Enter is swallowed, and the next is judged without it.
        SaltaInvio = false;
        break;
    case Azione::CercaOperatore: {
        if (!a_.CercaOperatore)
            break;
        const QString risposta = a_.CercaOperatore(st.dispNum);
        // The answer always goes to label 0, but reaches the number display only when its numeric
        // value is not 0.
        if (Conv::numericValue(risposta) != 0)
            setDispNum(risposta);
        MessPhone(risposta, 0);
        w_.setFocus();
        break;
    }
    case Azione::TastoChiama:
        clic(13);
        break;
    case Azione::Cifra:
        // The call is marked as dialled by hand before the digit is handed on.
        esegui(a_.ChiamataManuale);
        if (a_.GestTastoPremuto)
            a_.GestTastoPremuto(e->text().left(1));
        w_.setFocus();
        break;
    case Azione::Aggiungi: {
        // The welcome text and "puoi chiamare" give way to the operator's typing, as they do to
        // the keypad's keys.
        const QString prima = dispNum();
        const bool segnaposto =
            prima.compare(QLatin1String("benvenuto"), Qt::CaseInsensitive) == 0 ||
            prima == QLatin1String("puoi chiamare");
        // Typing 3 after "12" gives "123", and after "benvenuto" just "3". Only the first
        // character of the event's text is used.
        setDispNum((segnaposto ? QString() : prima) + e->text().left(1));
        break;
    }
    }
    return true;
}

void TelefonoSkin::dispNum_Change(bool digitato) {
    ContestoDisplay c;
    c.digitato = digitato;
    c.ChiamoDaPq = s_.ChiamoDaPq;
    c.ChiamataManualeNonPermessa = s_.ChiamataManualeNonPermessa;
    c.ChiamataManualeAutorizzata = s_.ChiamataManualeAutorizzata;
    auto esegui = [](const std::function<void()>& f) {
        if (f)
            f();
    };
    // The list is worked out once, from the text as it stands now, so an action that changes the
    // display does not alter those that follow it.
    for (ParoleDisplay::Azione azione : parole_.azioni(dispNum(), c)) {
        switch (azione) {
        case ParoleDisplay::Azione::ChiSono:
            esegui(a_.ChiSono);
            break;
        case ParoleDisplay::Azione::Test:
            esegui(a_.Test);
            break;
        case ParoleDisplay::Azione::SalvaSkin:
            w_.SalvaSkin();
            break;
        case ParoleDisplay::Azione::RicaricaSkin: {
            bool aggiorna = false;
            w_.RicaricaSkin(aggiorna);
            break;
        }
        case ParoleDisplay::Azione::FinestraMotore:
            esegui(a_.FinestraMotore);
            break;
        case ParoleDisplay::Azione::Versioni:
            esegui(a_.Versioni);
            break;
        case ParoleDisplay::Azione::PubblicaVersione:
            esegui(a_.PubblicaVersione);
            break;
        case ParoleDisplay::Azione::AiutoComandi:
            MessPhone(QStringLiteral("GUARDA IN Frm_Vortiq"), 0);
            // The help lines are handed over before the command window is shown.
            if (a_.AiutoComandi)
                a_.AiutoComandi(parole_.righeAiuto());
            esegui(a_.MostraComandi);
            break;
        case ParoleDisplay::Azione::Limiti:
            esegui(a_.Limiti);
            break;
        case ParoleDisplay::Azione::NonPossibile:
            // Going through setDispNum() here would call this method again from within itself, so
            // the refusal is written directly and marked by hand as the program's text.
            w_.setTestoControllo(kDispNum, ParoleDisplay::nonPossibile());
            digitato_ = false;
            SettaDispNumGrassetto(false);
            break;
        }
    }
}

void TelefonoSkin::dispNum_DblClick() {
    // Unlike the words in dispNum_Change(), this one works whoever put it in the display.
    if (dispNum() == ParoleDisplay::parolaRicarica()) {
        bool aggiorna = false;
        w_.RicaricaSkin(aggiorna);
    }
}

void TelefonoSkin::dispNum_DragOver() {
    MessPhone(QStringLiteral("Rilasciare per chiamare"), 0);
}

void TelefonoSkin::dispNum_DragDrop(const QString& id, const QString& tag) {
    const QString numero = ParoleDisplay::numeroTrascinato(id, tag);
    // A drop that yields no number changes nothing and starts no call.
    if (numero.isEmpty())
        return;
    // The number goes in first because Chiama dials what the display holds.
    setDispNum(numero);
    if (a_.Chiama)
        a_.Chiama();
}
