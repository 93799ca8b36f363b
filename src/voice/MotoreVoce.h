#pragma once

#include "phone/MotoreIax.h"
#include "phone/RegistrazioneIax.h"
#include "voice/GestoreStatoChiamata.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

#include <cstdint>
#include <functional>
#include <memory>

class StatoTelefono;
class FinestraIax;
class FinestraTelefono;
class LineeSoftphone;
class ProfiloIax;
class Pq71Uscita;
class ServiziStatoChiamata;

// What the engine binding reaches outside itself; any may be missing (null).
struct CollegamentiVoce {
    FinestraTelefono* finestra = nullptr;
    FinestraIax* finestraIax = nullptr;
    ServiziStatoChiamata* servizi = nullptr;
    Pq71Uscita* traccia = nullptr;
};

// An audio device as the profile form's device lists show it: flags "I"/"-", "O"/"-", "R"/"-".
struct DispositivoAudio {
    QString Flags;
    QString Nome;
};

// The voice engine in the softphone: set-up with the IAX profile's account, registration and
// its log, audio devices, and the engine's events, in one of two personalities chosen at
// set-up (AppState::UsaDLL: the engine DLL's, else the IAX2 control's), over the one engine it
// is given. The engine's events arrive on the user-interface thread in the order the engine
// reported them; nothing here waits in place.
class MotoreVoce : public QObject, public RegistrazioneIax {
    Q_OBJECT
public:
    enum class Personalita { Nessuna, Controllo, Dll };

    // `motore` may be null: the softphone then runs without an engine and says so.
    MotoreVoce(StatoTelefono& stato, LineeSoftphone& linee, MotoreIax* motore, ProfiloIax& profilo,
               CollegamentiVoce collegamenti = {}, QObject* parent = nullptr);
    ~MotoreVoce() override;

    // Starts the engine chosen by UsaDLL / UsaActiveX (exclusive: the DLL wins when both are
    // set) with one snapshot of the profile's account; the registration completes later.
    // Returns the engine's initialisation result (0 ready).
    std::int32_t IniziaIAX();
    // Hangs up every call and stops the engine.
    void ChiudiMotore();
    // The phone menu's engine items: each switches its engine off (stopping it) or on (the
    // other one off), so at most one is chosen. An engine switched on starts afresh with the
    // profile as it stands and registers again.
    void mnuUsaDll_Click();
    void mnuUseActiveX_Click();
    // The IAX profile was saved: when its account (user, password, server) differs from the
    // running engine's, the engine is started again with it at once (a fresh registration),
    // or, while a call is up, as soon as the last line is free.
    void ApplicaProfilo();
    // The profile form's buttons and lists: register again with the set-up's account; the
    // codec by its position; the three chosen devices applied.
    std::int32_t RegistraIAX();
    void SettaCodec(std::int32_t posizione);
    void ImpostaDispositiviAudio();

    // RegistrazioneIax.
    bool RegisterIAX() override;
    bool DllRegistrato() const override { return dllRegistrato_; }
    void dopoRegistrazione(const std::function<void(bool)>& poi) override;

    // The engine's events (connected to the engine; public for the tests' direct use).
    void Registration(std::int32_t id, std::int32_t reply, std::int32_t msgCount);
    void StatusMessage(const QString& text);
    void TextMessage(const QString& text, std::int32_t eventType);
    void MessageWaiting(const QString& mailbox, std::int32_t count);

    // Audio devices: the engine's list (by device id), and the ids of the first entry named
    // `nome` in the input, output or ring list (-1 when none).
    const QVector<DispositivoAudio>& DispositiviAudio() const { return dispositivi_; }
    QStringList nomiIngresso() const;
    QStringList nomiUscita() const;
    QStringList nomiSuoneria() const;
    static std::int32_t RicavaPosizione(const QVector<std::pair<QString, std::int32_t>>& lista,
                                        const QString& nome);

    Personalita personalita() const { return personalita_; }
    GestoreStatoChiamata* gestore() { return gestore_.get(); }
    MotoreIax* motore() { return motore_; }
    bool ActiveXAvviato() const { return activeXAvviato_; }
    std::int32_t RegisterNumber() const { return registerNumber_; }
    std::int32_t RegisterReply() const { return registerReply_; }
    // The hidden trace labels of the control.
    const QString& lbl_register() const { return lblRegister_; }
    const QString& lbl_statemsg() const { return lblStatemsg_; }
    const QString& lbl_messages() const { return lblMessages_; }
    // REGISTER.LOG in the program folder.
    QString fileRegisterLog;
    // How long a dial waits for a registration reply (5 s).
    void setAttesaRegistrazioneMs(int ms) { attesaMs_ = ms; }

signals:
    // The engine choice changed (the menu's check marks).
    void sceltaMotoreCambiata(bool activeX, bool dll);

private:
    void messPhone(const QString& cosa, std::int32_t label);
    void mess(const QString& cosa);
    std::int32_t numLabel() const;
    bool registrato() const;
    void DebuggaRegistraIAX(const QString& motivo);
    void CaricaDispositiviAudio();
    void SettaAudioDLL();
    void costruisciGestore(Personalita p);
    // Settles a dial waiting for the registration.
    void chiudiAttesa(bool esito);
    QString uid() const;
    bool chiamateInCorso() const;
    // Stops the running engine and sets it up again with the profile.
    void riavvia();

    StatoTelefono& s_;
    LineeSoftphone& linee_;
    MotoreIax* motore_;
    ProfiloIax& profilo_;
    CollegamentiVoce c_;
    std::unique_ptr<GestoreStatoChiamata> gestore_;
    Personalita personalita_ = Personalita::Nessuna;
    // The account the engine was set up with: registration and dialling use this one.
    AccountIax account_;
    bool activeXAvviato_ = false;
    bool dllRegistrato_ = false;
    bool registrazioneAnnunciata_ = false;
    std::int32_t registerNumber_ = 0;
    std::int32_t registerReply_ = 0;
    // The account whose accepted registration the phone last announced.
    QString utenteAnnunciato_;
    QString lblRegister_;
    QString lblStatemsg_;
    QString lblMessages_;
    QVector<DispositivoAudio> dispositivi_;
    QVector<std::pair<QString, std::int32_t>> ingresso_, uscita_, suoneria_;
    // A registration asked for and not yet answered, and the dial waiting for it.
    bool richiestaInCorso_ = false;
    std::function<void(bool)> attesa_;
    QTimer timerAttesa_;
    int attesaMs_ = 5000;
    // A saved profile waits for the calls to end.
    bool profiloInAttesa_ = false;
};
