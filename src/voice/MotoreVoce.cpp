/*
 * Runs one IAX engine for the softphone under one of two personalities, Dll or Controllo, and
 * personalita_ decides how each engine event is treated. IniziaIAX copies the profile's account,
 * builds the call-state handler, initialises the engine and asks for a registration. The reply
 * comes back later as a signal; Registration, StatusMessage or TextMessage records it and settles
 * the dial parked in attesa_, while timerAttesa_ bounds that wait. Both personalities share the
 * same engine object, so it is stopped before the other one is set up. A changed profile goes
 * through the same stop and set-up, put off while a line is busy.
 */
#include "voice/MotoreVoce.h"

#include "crmlink/Pq71Uscita.h"
#include "phone/FinestraTelefono.h"
#include "phone/LineeSoftphone.h"
#include "phone/StatoTelefono.h"
#include "shell/Conv.h"
#include "shell/IniFile.h"
#include "voice/FinestraIax.h"
#include "voice/ProfiloIax.h"

#include <QFile>

#include <algorithm>

namespace {
// Used when the ini has no ApplyFilter, and to fill the positions a shorter setting leaves out.
// The third switch, echo cancellation, is the only one off.
const QString kFiltriPredefiniti = QStringLiteral("1,1,0,1,1");
}

// The engine's signals are connected once, here, and not at each set-up, so restarting the engine
// never delivers an event twice. With a null engine only the timer is wired.
MotoreVoce::MotoreVoce(StatoTelefono& stato, LineeSoftphone& linee, MotoreIax* motore,
                       ProfiloIax& profilo, CollegamentiVoce collegamenti, QObject* parent)
    : QObject(parent), s_(stato), linee_(linee), motore_(motore), profilo_(profilo),
      c_(collegamenti) {
    fileRegisterLog = s_.percorso(QStringLiteral("REGISTER.LOG"));
    timerAttesa_.setSingleShot(true);
    // Expiry clears the pending request even when no dial is waiting, so that the next dial can
    // send a new one.
    connect(&timerAttesa_, &QTimer::timeout, this, [this] {
        richiestaInCorso_ = false;
        if (!attesa_)
            return;
        // No reply in time: the same as a registration that timed out.
        if (personalita_ == Personalita::Controllo)
            messPhone(QStringLiteral("REG.TIMEOUT - UID ") + uid(), 0);
        else
            messPhone(QStringLiteral("Registrazione DLL NON OK Reply = %1")
                          .arg(RispostaRegistrazione::Scaduta),
                      0);
        chiudiAttesa(false);
    });
    if (!motore_)
        return;
    // A profile saved during a call is applied once the last line is free.
    connect(motore_, &MotoreIax::callState, this, [this](int, int stato) {
        // The restart is left to the event loop because riavvia() destroys and rebuilds the
        // call-state handler, while this signal may still be on its way to other slots.
        if (profiloInAttesa_ && stato == StatoChiamataIax::Libera)
            QTimer::singleShot(0, this, [this] {
                // Checked again when the event loop gets here: an earlier queued restart may have
                // cleared the flag, or a new call may have begun. In the second case the flag
                // stays set and the next freed line tries again.
                if (profiloInAttesa_ && !chiamateInCorso())
                    riavvia();
            });
    });
    connect(motore_, &MotoreIax::registrationReply, this, &MotoreVoce::Registration);
    connect(motore_, &MotoreIax::statusMessage, this, &MotoreVoce::StatusMessage);
    connect(motore_, &MotoreIax::textMessage, this, &MotoreVoce::TextMessage);
    connect(motore_, &MotoreIax::messageWaiting, this, &MotoreVoce::MessageWaiting);
}

// The engine is not stopped here; that is ChiudiMotore()'s work.
MotoreVoce::~MotoreVoce() = default;

// Without a phone window the text is dropped, so callers need no check of their own.
void MotoreVoce::messPhone(const QString& cosa, std::int32_t label) {
    if (c_.finestra)
        c_.finestra->MessPhone(cosa, label);
}

void MotoreVoce::mess(const QString& cosa) {
    if (c_.finestra)
        c_.finestra->Mess(cosa);
}

// Used as the index of the last label, not as a count: StatusMessage writes on labels 0 up to and
// including it.
std::int32_t MotoreVoce::numLabel() const {
    return linee_.tasti().NumLabelAggiuntive;
}

// Built from the set-up's copy of the account, so a failure message names the account really used
// even if the form has since changed.
QString MotoreVoce::uid() const {
    return account_.userid + QLatin1Char('@') + account_.hostname;
}

void MotoreVoce::costruisciGestore(Personalita p) {
    personalita_ = p;
    // The old handler goes before the new one is built, so two handlers never exist for the same
    // engine at once.
    gestore_.reset();
    if (p == Personalita::Nessuna || !motore_)
        return;
    gestore_ = std::make_unique<GestoreStatoChiamata>(
        s_, linee_,
        p == Personalita::Dll ? GestoreStatoChiamata::Motore::Dll
                              : GestoreStatoChiamata::Motore::Controllo,
        CollegamentiStatoChiamata{c_.servizi, c_.finestra, c_.traccia});
    gestore_->segui(*motore_);
}

// --- set-up ---

std::int32_t MotoreVoce::IniziaIAX() {
    // Leaves before the account, the handler or the engine flags are touched.
    if (!motore_) {
        messPhone(QStringLiteral("Motore IAX non disponibile"), 0);
        return -1;
    }
    messPhone(QStringLiteral("Registrazione in corso"), 0);
    if (s_.UsaDLL)
        s_.UsaActiveX = false;
    // Registration, messages and the comparison in ApplicaProfilo() use this copy until the next
    // set-up; later edits to the form do not reach it by themselves.
    account_ = profilo_.campi.account();
    if (s_.InternoLocale.isEmpty())
        s_.InternoLocale = account_.userid;

    std::int32_t risultato = 0;
    if (s_.UsaDLL) {
        costruisciGestore(Personalita::Dll);
        // An acceptance from an earlier set-up must not count for this one.
        dllRegistrato_ = false;
        motore_->setAccount(account_);
        risultato = motore_->initialize();
        // Under the Dll personality all five switches are off; the ApplyFilter setting is read
        // only in the other branch.
        motore_->applyFilters({0, 0, 0, 0, 0});
        // The engine starts at its own levels: a level of 0 would silence the microphone and
        // the speaker of every call whose profile names devices this machine does not have.
        CaricaDispositiviAudio();
        // Looks the profile's device names up in the lists that CaricaDispositiviAudio() has just
        // filled, so it has to follow it.
        SettaAudioDLL();
        DebuggaRegistraIAX(QStringLiteral("Ingresso programma"));
        // Set before the request goes out, so a reply can only come after it and clear it. No
        // timer starts here: if no reply comes, the first dial starts the timer, whose expiry
        // clears the flag.
        richiestaInCorso_ = true;
        motore_->registerAccount();
    } else {
        // Also reached when neither engine was chosen, which makes the control the default.
        s_.UsaActiveX = true;
        costruisciGestore(Personalita::Controllo);
        // A set-up repeated while the control is running rebuilds only the handler; the engine is
        // not initialised again and no new registration is sent. ChiudiMotore() clears the flag to
        // allow a full start.
        if (!activeXAvviato_) {
            motore_->setAccount(account_);
            const std::int32_t r = motore_->initialize();
            if (r != 0)
                if (c_.finestraIax)
                    c_.finestraIax->avvisoCritico(QStringLiteral("Error in Loading IAX"));
            // Set only on success, so a failed start is tried again at the next set-up and
            // ImpostaDispositiviAudio() sends it no devices.
            if (r == 0)
                activeXAvviato_ = true;
            risultato = RegistraIAX();

            // Five filter switches; a setting with fewer values keeps the default's others.
            const QString testo = s_.PathIni.isEmpty()
                                      ? kFiltriPredefiniti
                                      : LeggiIni(s_.PathIni, QStringLiteral("Asterisk"),
                                                 QStringLiteral("ApplyFilter"), kFiltriPredefiniti);
            const QStringList parti = testo.split(QLatin1Char(','));
            const QStringList predefiniti = kFiltriPredefiniti.split(QLatin1Char(','));
            QVector<std::int32_t> filtri;
            QStringList mostrati;
            for (int i = 0; i < 5; ++i) {
                // A setting of "0,1" gives 0 1 0 1 1: two values from the setting, three from the
                // default. Values after the fifth are ignored.
                const QString p = i < parti.size() ? parti[i] : predefiniti[i];
                filtri.append(static_cast<std::int32_t>(Conv::numericValue(p)));
                mostrati.append(QString::number(filtri.last()));
            }
            // Shows the setting as written and, below it, the numbers actually sent, so a value
            // read differently can be spotted.
            messPhone(QStringLiteral("ApplyFilter ") + testo + QStringLiteral("\r\n") +
                          mostrati.join(QLatin1Char(' ')),
                      3);
            motore_->applyFilters(filtri);
            const DatiProfiloIax& p = profilo_.campi;
            // Name and number go together; if either is empty the engine's caller id is left
            // alone.
            if (!p.txt_myname.isEmpty() && !p.txt_myphone.isEmpty())
                motore_->setCallerId(p.txt_myname, p.txt_myphone);
            // Must come before ImpostaDispositiviAudio() below, which turns names into ids through
            // these lists.
            CaricaDispositiviAudio();
        }
    }
    // While the program is closing, neither the devices nor the phone's label are touched.
    if (!s_.InChiusura) {
        ImpostaDispositiviAudio();
        messPhone(QString(), 0);
    }
    // Sent last, when the two flags have their final values for the menu.
    emit sceltaMotoreCambiata(s_.UsaActiveX, s_.UsaDLL);
    return risultato;
}

// Sends a request each time, even when already registered or with one under way, unlike
// RegisterIAX(). It acts only under the Controllo personality.
std::int32_t MotoreVoce::RegistraIAX() {
    if (!motore_ || personalita_ != Personalita::Controllo)
        return 0;
    DebuggaRegistraIAX(QStringLiteral("Ingresso programma"));
    richiestaInCorso_ = true;
    motore_->registerAccount();
    return 0;
}

void MotoreVoce::DebuggaRegistraIAX(const QString& motivo) {
    // The log names the user only; the password never reaches it.
    QFile f(fileRegisterLog);
    // A log that cannot be written is only reported; the registration goes on.
    if (!f.open(QIODevice::Append)) {
        mess(QStringLiteral("REGISTER.LOG non scrivibile: ") + f.errorString());
        return;
    }
    const QString riga = s_.clock->now().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) +
                         QStringLiteral(" Registro interno ") + account_.userid +
                         QStringLiteral(" Motivo = ") + motivo + QStringLiteral("\r\n");
    f.write(riga.toUtf8());
}

// The personality and the handler are left as they are: within this class the callers follow with
// either costruisciGestore() or IniziaIAX().
void MotoreVoce::ChiudiMotore() {
    if (motore_)
        motore_->shutdown();
    // A stopped engine starts afresh at its next set-up.
    activeXAvviato_ = false;
    dllRegistrato_ = false;
    registerReply_ = 0;
    richiestaInCorso_ = false;
    timerAttesa_.stop();
    // Comes after the resets, so the waiting dial's callback already finds the engine's state
    // cleared.
    if (attesa_)
        chiudiAttesa(false);
}

// A line is busy if either of its two states is not 0. Lines are numbered 1 to 6; entry 0 is not
// looked at.
bool MotoreVoce::chiamateInCorso() const {
    for (std::size_t l = 1; l <= 6; ++l)
        if (s_.Linee[l].Stato != 0 || s_.Linee[l].StatoIax != 0)
            return true;
    return false;
}

void MotoreVoce::ApplicaProfilo() {
    // Without a running engine the next set-up takes the profile as it is.
    if (!motore_ || personalita_ == Personalita::Nessuna)
        return;
    // Only user, password and server are compared; a change of devices or caller id alone does not
    // restart the engine.
    const AccountIax nuovo = profilo_.campi.account();
    if (nuovo.userid == account_.userid && nuovo.password == account_.password &&
        nuovo.hostname == account_.hostname) {
        // Saving the running account again during a call also cancels a restart put off by an
        // earlier save.
        profiloInAttesa_ = false;
        return;
    }
    if (chiamateInCorso()) {
        // Picked up by the callState connection made in the constructor.
        profiloInAttesa_ = true;
        messPhone(QStringLiteral("Profilo IAX salvato: attivo a fine chiamata"), 0);
        return;
    }
    riavvia();
}

// The old account is still in account_ until IniziaIAX() replaces it, so the own extension has to
// be compared before that: 201 becomes 202 only if it matched the old user 201.
void MotoreVoce::riavvia() {
    profiloInAttesa_ = false;
    mess(QStringLiteral("Nuovo profilo IAX: ") + profilo_.campi.txt_userid + QLatin1Char('@') +
         profilo_.campi.txt_hostname);
    // The own extension that came from the old account follows the new one.
    if (s_.InternoLocale == account_.userid)
        s_.InternoLocale = profilo_.campi.txt_userid;
    // Must precede the stop, while the engine still runs with the old account.
    motore_->unregisterAccount();
    ChiudiMotore();
    activeXAvviato_ = false;
    // UsaDLL has not changed, so the same personality comes back with the new account.
    IniziaIAX();
}

void MotoreVoce::mnuUsaDll_Click() {
    if (s_.UsaDLL) {
        messPhone(QStringLiteral("Dll Disabilitato Istanza "), 0);
        s_.UsaDLL = false;
        ChiudiMotore();
        // With Nessuna the event slots show nothing, so a reply that still arrives after the stop
        // does not reach the phone's labels.
        costruisciGestore(Personalita::Nessuna);
        emit sceltaMotoreCambiata(s_.UsaActiveX, s_.UsaDLL);
        return;
    }
    // Both personalities drive the same engine object, so the control is stopped before the other
    // is set up on it.
    if (s_.UsaActiveX) {
        s_.UsaActiveX = false;
        activeXAvviato_ = false;
        ChiudiMotore();
    }
    s_.UsaDLL = true;
    IniziaIAX();
}

void MotoreVoce::mnuUseActiveX_Click() {
    if (s_.UsaActiveX) {
        messPhone(QStringLiteral("ActiveX Disabilitato Istanza %1").arg(registerNumber_), 0);
        // The control gives up its registration before it is stopped; the Dll item only stops the
        // engine.
        if (motore_)
            motore_->unregisterAccount();
        s_.UsaActiveX = false;
        activeXAvviato_ = false;
        ChiudiMotore();
        costruisciGestore(Personalita::Nessuna);
        emit sceltaMotoreCambiata(s_.UsaActiveX, s_.UsaDLL);
        return;
    }
    if (s_.UsaDLL) {
        // Must be cleared before IniziaIAX(), which would otherwise pick the Dll personality and
        // reset UsaActiveX.
        s_.UsaDLL = false;
        ChiudiMotore();
    }
    s_.UsaActiveX = true;
    IniziaIAX();
}

// --- audio devices ---

void MotoreVoce::CaricaDispositiviAudio() {
    // Emptied before the engine check, so without an engine no device of an earlier listing
    // remains.
    dispositivi_.clear();
    ingresso_.clear();
    uscita_.clear();
    suoneria_.clear();
    if (!motore_)
        return;
    const QVector<DispositivoAudioIax> elenco = motore_->audioDevices();
    // The list is indexed by device id, so it needs the highest id plus one: ids 0, 2 and 5 give
    // six entries, with 1, 3 and 4 left blank. Ids outside 0 to 255 are skipped, which also bounds
    // the size.
    std::int32_t slot = 0;
    for (const DispositivoAudioIax& d : elenco)
        if (d.id >= 0 && d.id < 256)
            slot = std::max(slot, d.id + 1);
    dispositivi_.resize(slot);
    for (const DispositivoAudioIax& d : elenco) {
        if (d.id < 0 || d.id >= slot)
            continue;
        QString nome = d.nome;
        // A name may carry a null character with leftovers behind it; both are cut, since the
        // profile's names are matched exactly.
        if (const qsizetype nul = nome.indexOf(QChar(0)); nul >= 0)
            nome.truncate(nul);
        DispositivoAudio& voce = dispositivi_[d.id];
        voce.Nome = nome.trimmed();
        // Bit 1 is input, 2 output and 4 ring: a value of 5 gives "I-R".
        voce.Flags = QString(d.capacita & 1 ? QLatin1Char('I') : QLatin1Char('-')) +
                     (d.capacita & 2 ? QLatin1Char('O') : QLatin1Char('-')) +
                     (d.capacita & 4 ? QLatin1Char('R') : QLatin1Char('-'));
    }
    // The lists in slot order; slots the engine did not report have no flags.
    for (std::int32_t i = 0; i < dispositivi_.size(); ++i) {
        const DispositivoAudio& d = dispositivi_[i];
        // Each pair keeps the device id beside the name, and one device may enter several lists.
        if (d.Flags.contains(QLatin1Char('R')))
            suoneria_.append({d.Nome, i});
        if (d.Flags.contains(QLatin1Char('I')))
            ingresso_.append({d.Nome, i});
        if (d.Flags.contains(QLatin1Char('O')))
            uscita_.append({d.Nome, i});
    }
}

namespace {
// Keeps order and duplicates, so a position among the names is the same position in the list.
QStringList nomi(const QVector<std::pair<QString, std::int32_t>>& lista) {
    QStringList out;
    for (const auto& v : lista)
        out.append(v.first);
    return out;
}
} // namespace

QStringList MotoreVoce::nomiIngresso() const {
    return nomi(ingresso_);
}
QStringList MotoreVoce::nomiUscita() const {
    return nomi(uscita_);
}
QStringList MotoreVoce::nomiSuoneria() const {
    return nomi(suoneria_);
}

// The result is the device id stored in the pair, not the place in the list: with Mic at id 0 and
// Line at id 3, "Line" gives 3. The match is exact, case included.
std::int32_t MotoreVoce::RicavaPosizione(const QVector<std::pair<QString, std::int32_t>>& lista,
                                         const QString& nome) {
    for (const auto& v : lista)
        if (v.first == nome)
            return v.second;
    return -1;
}

void MotoreVoce::SettaAudioDLL() {
    const DatiProfiloIax& p = profilo_.campi;
    const std::int32_t i = RicavaPosizione(ingresso_, p.cmb_input_dev);
    const std::int32_t o = RicavaPosizione(uscita_, p.cmb_output_dev);
    const std::int32_t r = RicavaPosizione(suoneria_, p.cmb_ring_dev);
    // All or nothing: one name missing on this machine leaves the engine's devices and levels as
    // they were.
    if (i < 0 || o < 0 || r < 0) {
        messPhone(QStringLiteral("IAX_AudioDevicesSet NON SETTATO"), 0);
        return;
    }
    messPhone(QStringLiteral("IAX_AudioDevicesSet  devI, devO, devR =  %1 %2")
                  .arg(i)
                  .arg(dispositivi_[i].Nome),
              0);
    motore_->setAudioDevices(i, o, r);
    motore_->setLevels(90, 90);
}

void MotoreVoce::ImpostaDispositiviAudio() {
    const DatiProfiloIax& p = profilo_.campi;
    // One empty name is enough to leave the engine's own choice of devices.
    if (p.cmb_input_dev.isEmpty() || p.cmb_output_dev.isEmpty() || p.cmb_ring_dev.isEmpty())
        return;
    // Only for the Controllo personality; under Dll this does nothing, as SettaAudioDLL() has
    // already applied the devices during set-up.
    if (s_.UsaActiveX && personalita_ == Personalita::Controllo && motore_) {
        if (activeXAvviato_) {
            // A name not found in the lists is passed on as -1, and the engine's answer is kept in
            // lblMessages_.
            const std::int32_t r =
                motore_->setAudioDevices(RicavaPosizione(ingresso_, p.cmb_input_dev),
                                         RicavaPosizione(uscita_, p.cmb_output_dev),
                                         RicavaPosizione(suoneria_, p.cmb_ring_dev));
            lblMessages_ = QStringLiteral("SetAudioDevices(%1,%2,%3) A=%4")
                               .arg(p.cmb_input_dev, p.cmb_output_dev, p.cmb_ring_dev)
                               .arg(r);
        }
        messPhone(QStringLiteral("SetAudioDevices OK "), 0);
    } else if (!s_.UsaActiveX && !s_.UsaDLL) {
        messPhone(QStringLiteral("SetAudioDevices - ActiveX non attivato"), 0);
    }
}

void MotoreVoce::SettaCodec(std::int32_t posizione) {
    if (s_.UsaActiveX && motore_ && personalita_ == Personalita::Controllo)
        motore_->setCodec(posizione);
    else
        messPhone(QStringLiteral("SettaCodec - ActiveX non attivato"), 0);
}

// --- registration ---

bool MotoreVoce::registrato() const {
    // Under Controllo the latest reply decides, so a later rejection ends the registered state.
    // Under Dll it is a flag, which an accepting status or text message can set as well.
    switch (personalita_) {
    case Personalita::Controllo:
        return registerReply_ == RispostaRegistrazione::Accettata;
    case Personalita::Dll:
        return dllRegistrato_;
    case Personalita::Nessuna:
        break;
    }
    return false;
}

// False means not registered yet, not that registration failed: the outcome comes later through
// the engine's events.
bool MotoreVoce::RegisterIAX() {
    if (!motore_ || personalita_ == Personalita::Nessuna)
        return false;
    if (registrato())
        return true;
    // One request at a time: a dial that finds one under way waits for its reply.
    if (!richiestaInCorso_) {
        DebuggaRegistraIAX(QStringLiteral("Tasto Dial"));
        richiestaInCorso_ = true;
        motore_->registerAccount();
        // Started even if no dial is waiting, so an unanswered request cannot block later ones. A
        // countdown already running is not extended.
        if (!timerAttesa_.isActive())
            timerAttesa_.start(attesaMs_);
    }
    return false;
}

// The callback runs at once if the answer is already known or there is no engine to ask; otherwise
// chiudiAttesa() runs it later, on a reply, a timeout, a stop or a newer dial.
void MotoreVoce::dopoRegistrazione(const std::function<void(bool)>& poi) {
    if (registrato()) {
        poi(true);
        return;
    }
    if (!motore_ || personalita_ == Personalita::Nessuna) {
        poi(false);
        return;
    }
    // A second dial while one waits: the earlier one is settled as not placed.
    if (attesa_)
        chiudiAttesa(false);
    // Stored before the request is sent, so a reply finds the dial to settle.
    attesa_ = poi;
    RegisterIAX();
    // Needed when the request under way came from the set-up or RegistraIAX(), for which
    // RegisterIAX() starts no timer.
    if (!timerAttesa_.isActive())
        timerAttesa_.start(attesaMs_);
}

void MotoreVoce::chiudiAttesa(bool esito) {
    timerAttesa_.stop();
    // The callback is taken out and the member cleared before it runs, so it may itself call
    // dopoRegistrazione() and park a new dial, with a new timer, without either being wiped here.
    // A moved-from std::function has no guaranteed content, hence the explicit null.
    std::function<void(bool)> poi = std::move(attesa_);
    attesa_ = nullptr;
    if (poi)
        poi(esito);
}

void MotoreVoce::Registration(std::int32_t id, std::int32_t reply, std::int32_t msgCount) {
    // Any reply, accepted or not, ends the request, so the next dial may send another.
    richiestaInCorso_ = false;
    if (personalita_ == Personalita::Dll) {
        if (reply != RispostaRegistrazione::Accettata && !dllRegistrato_) {
            messPhone(QStringLiteral("Registrazione DLL NON OK Reply = %1").arg(reply), 0);
        } else {
            dllRegistrato_ = true;
            // Later accepted replies skip the announcement and so do not overwrite the phone's
            // lines.
            if (!registrazioneAnnunciata_) {
                messPhone(QStringLiteral("Registrazione DLL OK - MsgCount = %1").arg(msgCount), 0);
                messPhone(QStringLiteral("Pronto"), 0);
                messPhone(QStringLiteral("il tuo Username è ") + account_.userid, 1);
                // Keeps the low byte, the new messages: 515 gives 3. The unsigned cast avoids a
                // negative remainder.
                if (c_.finestraIax)
                    c_.finestraIax->SettaIconaMailBox(static_cast<std::uint32_t>(msgCount) % 256);
                registrazioneAnnunciata_ = true;
            }
        }
        if (attesa_)
            chiudiAttesa(dllRegistrato_);
        return;
    }
    if (personalita_ != Personalita::Controllo)
        return;

    const QString operatore = QStringLiteral(" [") + s_.UtenteAttuale + QStringLiteral("] ") +
                              s_.DescrizioneUtente.left(25);
    // The engine renews an accepted registration about once a minute: the renewal of the
    // account already announced writes nothing on the phone's lines, where it would erase the
    // prompt of a key pressed during a call.
    const bool rinnovo = registerReply_ == RispostaRegistrazione::Accettata &&
                         registerNumber_ == id && utenteAnnunciato_ == account_.userid;
    lblRegister_ = QStringLiteral("Reg_id=%1  Reg_reply=%2").arg(id).arg(reply);
    // The previous reply and, below, the previous id may be replaced only now: the renewal test
    // above compares against them.
    registerReply_ = reply;
    mess(lblRegister_);
    if (c_.finestraIax)
        c_.finestraIax->tooltipDispMex(lblRegister_);
    registerNumber_ = id;

    QString testo;
    switch (reply) {
    case RispostaRegistrazione::Accettata:
        if (!rinnovo) {
            messPhone(QStringLiteral("Pronto ") + operatore, 0);
            messPhone(QStringLiteral("il tuo Username è ") + account_.userid, 1);
            utenteAnnunciato_ = account_.userid;
        }
        s_.InternoLocale = account_.userid;
        if (c_.finestraIax)
            c_.finestraIax->trayConnesso(true, QStringLiteral("Server Asterisk CONNESSO"));
        break;
    case RispostaRegistrazione::Scaduta:
        testo = QStringLiteral("REG.TIMEOUT - UID ") + uid();
        break;
    case RispostaRegistrazione::Rifiutata:
        testo = QStringLiteral("REG.REJECT  - UID ") + uid();
        break;
    default:
        testo = QStringLiteral("REG.UNKOWN %1 - UID ").arg(reply) + uid();
        break;
    }
    // The text stays empty only for an accepted reply, so this is the common path of the failures.
    if (!testo.isEmpty()) {
        messPhone(testo, 0);
        if (c_.finestraIax)
            c_.finestraIax->trayConnesso(false, testo);
    }
    // Done last, so the dial's callback sees the new reply and own extension already in place.
    if (attesa_)
        chiudiAttesa(reply == RispostaRegistrazione::Accettata);
}

void MotoreVoce::StatusMessage(const QString& text) {
    if (personalita_ == Personalita::Dll) {
        if (!text.toLower().contains(QLatin1String("registration accepted")))
            return;
        // The engine's wording is a second sign of acceptance beside Registration(); whichever
        // arrives first settles the dial.
        dllRegistrato_ = true;
        for (std::int32_t i = 0; i <= numLabel(); ++i)
            messPhone(QStringLiteral("REG OK "), i);
        if (attesa_)
            chiudiAttesa(true);
        return;
    }
    if (personalita_ != Personalita::Controllo)
        return;
    // Replaces the whole label, including any mailbox part that MessageWaiting() added after '~'.
    lblStatemsg_ = text;
    // Label 2 is used only if the phone has at least two additional labels; otherwise -1 is
    // passed.
    messPhone(text, numLabel() < 2 ? -1 : 2);
}

void MotoreVoce::TextMessage(const QString& text, std::int32_t eventType) {
    if (personalita_ == Personalita::Dll) {
        // Under Dll the text is only searched for an acceptance and is not shown.
        if (text.toLower().contains(QLatin1String("registration accepted"))) {
            dllRegistrato_ = true;
            if (attesa_)
                chiudiAttesa(true);
        }
        return;
    }
    if (personalita_ != Personalita::Controllo)
        return;
    lblMessages_ = QStringLiteral("Msg=") + text + QStringLiteral(" eventType=%1").arg(eventType);
    messPhone(text + QStringLiteral(" eventType=%1").arg(eventType), 2);
}

void MotoreVoce::MessageWaiting(const QString& mailbox, std::int32_t count) {
    Q_UNUSED(mailbox);
    if (personalita_ != Personalita::Controllo)
        return;
    // The count as the server sends it, unsigned: low byte new, high byte old messages.
    const std::uint32_t tot = static_cast<std::uint32_t>(count) & 0xFFFFu;
    // For example 515, which is 0x0203, means 3 new and 2 old messages.
    const std::uint32_t nuovi = tot & 0xFFu;
    const std::uint32_t vecchi = tot >> 8;
    // Cuts the earlier mailbox part, so repeated notices replace each other after the '~' instead
    // of piling up.
    if (const qsizetype t = lblStatemsg_.indexOf(QLatin1Char('~')); t >= 0)
        lblStatemsg_.truncate(t);
    const QString casella =
        QStringLiteral("MailBox NewMsg = %1 oldMsg = %2 ").arg(nuovi).arg(vecchi) +
        s_.clock->now().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    lblStatemsg_ += QLatin1Char('~') + casella;
    FinestraIax* f = c_.finestraIax;
    // Without a mailbox button the notice stays in the trace label and is not written on the phone
    // either.
    if (!f || !f->haTastoMailBox())
        return;
    if (nuovi == 0)
        f->SettaTastoMailBox(false, QStringLiteral("Nessun nuovo messaggio"));
    else
        f->SettaTastoMailBox(
            true,
            QStringLiteral("%1 nuovi messaggi (tot=%2,old=%3)").arg(nuovi).arg(tot).arg(vecchi));
    messPhone(casella, numLabel());
}
