#pragma once

#include "phone/DatiLinea.h"
#include "phone/ToniTelefono.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <memory>

class StatoTelefono;
class CompagniTelefono;
class FinestraTastiera;
class LineeSoftphone;
class MotoreIax;
class PersonalitaMotore;
class Presenza;
class RegistrazioneIax;
class Saldo;
class Suoni;

// What the keypad calls outside itself; any may be missing (null), and its steps are then
// skipped. `motore` is the voice engine that AppState::UsaActiveX / UsaDLL select.
struct CollegamentiTastiera {
    FinestraTastiera* finestra = nullptr;
    CompagniTelefono* compagni = nullptr;
    Presenza* presenza = nullptr;
    Saldo* saldo = nullptr;
    MotoreIax* motore = nullptr;
    RegistrazioneIax* registrazione = nullptr;
};

// The softphone's keypad: every key of the phone, by its skin tag, and every call action the
// operator takes (dial, answer, hang-up, redial, dial tone, line keys, hold, transfer, park,
// voicemail, mute, recording, digits and DTMF), on the voice engine the settings select,
// through that engine's personality: the IAX2 control's (ControlloIax) while UsaActiveX is
// set, else the engine DLL's (DllIax) while UsaDLL is set, else none (NessunMotore).
// Lines are 1 to 6 in LineaCorrente and 0-based for the engine.
class TastieraTelefono : public QObject {
    Q_OBJECT
public:
    TastieraTelefono(StatoTelefono& stato, LineeSoftphone& linee, ToniTelefono& toni, Suoni& suoni,
                     CollegamentiTastiera collegamenti = {}, QObject* parent = nullptr);
    ~TastieraTelefono() override;

    // A key of the phone pressed, by its index in the skin's key array.
    void imgTasti_Click(std::int32_t Index);
    // Holds line `Linea` (0-based; a negative line becomes 0).
    void Hold(std::int32_t& Linea);
    // Blind transfer of line `LineaCorr` (1 to 6; 0 the current line, written back) to `achi`;
    // true when an engine took the request. The PBX answers later: the phone then shows the
    // transfer (or the park) done, or not done with the line back as it was
    // (esitoTrasferimento, on the engine's transferResult).
    bool Trasferisci(const QString& achi, std::int32_t& LineaCorr);
    // The PBX's answer to a transfer of engine call `callNo` (0-based line) to `achi`.
    void esitoTrasferimento(int callNo, const QString& achi, bool accettato);
    // Recording on / off: the PBX's "*" then "1" on the IAX2 control, a pause apart.
    void TogRecord();
    // One keypad key ("0" to "9", "*", "#"): typed into the display, sent as DTMF while
    // connected.
    void GestTastoPremuto(const QString& Cosa);
    // The local tone of a keypad key.
    void SuonaDTMF(const QString& Cosa);

    // Options of the phone window: the menu item that skips the dial-number rules, and the
    // stored TastoConf setting ("0" when missing).
    bool mnuNoCheckPrefissi = false;
    QString TastoConf = QStringLiteral("0");
    // Index of the voicemail key (0 none).
    std::int32_t cTastoMailBox = 0;

    bool FLagPrefisso() const { return flagPrefisso_; }
    std::int32_t VolumeMicSalvato() const { return volumeMicSalvato_; }
    // Pause between the recording feature code's two tones (200 ms).
    void setPausaRecordMs(int ms) { pausaRecordMs_ = ms; }

private:
    // A key's handler in the dispatch table.
    using GestoreTasto = void (TastieraTelefono::*)();
    static const QHash<QString, GestoreTasto>& tabellaTasti();
    // line_1 to line_6.
    static bool tagDiLinea(const QString& tag);

    // Key cases.
    void tastoChiama();
    void tastoHang();
    void tastoHold();
    void tastoXfer();
    void tastoLinea(std::int32_t Index, const QString& tag);
    void tastoMute();
    void tastoPark();
    void tastoUnpark();
    void tastoUnpark2();
    void tastoConf();
    void tastoDnd();
    void tastoMailbox();
    void tastoMissedCall();
    void tastoFrecciaSx();
    void tastoFrecciaDx();
    void tastoRedial();
    void tastoFlash();
    void tastoMenu();
    void tastoNascondi();
    void tastoClear();
    void tastoCancelletto();
    void tastoAsterisco();
    // Shared sub-steps.
    void PreparaChiamata();
    void RispostaLinea();
    bool SelezionaLinea();
    void AnnullaTrasferimento();
    void RiprendiAttesa();

    DatiLinea& lineaCorrente();
    bool connessa();
    QString dispNum() const;
    void setDispNum(const QString& testo);
    void messPhone(const QString& cosa, std::int32_t label);
    void messPhoneEsito(const QString& cosa, std::int32_t label);
    void mess(const QString& cosa);
    void broadcast(const QString& azione);
    // The engine's personality for the current UsaActiveX / UsaDLL and engine: built again
    // only when one of them changed since the last call (the phone's menu switches the flags
    // at run time). Each use asks again, so a reference is held for one operation only.
    PersonalitaMotore& personalita();
    void fineRecord();

    StatoTelefono& s_;
    LineeSoftphone& linee_;
    ToniTelefono& toni_;
    Suoni& suoni_;
    CollegamentiTastiera c_;
    bool flagPrefisso_ = false;
    std::int32_t volumeMicSalvato_ = 0;
    int pausaRecordMs_ = 200;
    QTimer pausaRecord_;
    // What the current personality was built for.
    struct SceltaMotore {
        bool usaActiveX = false;
        bool usaDll = false;
        MotoreIax* motore = nullptr;
        bool operator==(const SceltaMotore&) const = default;
    };
    SceltaMotore sceltaFatta_;
    // The parking extension a line's call was handed to, until the PBX answers.
    std::array<QString, 6> parcheggio_;
    std::unique_ptr<PersonalitaMotore> personalita_;
};
