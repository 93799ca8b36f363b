#pragma once

#include "ui/TelefonoSkin.h"

// The program's own implementations of the services the call handling reaches through
// interfaces, where no window of their own exists yet: they forward to the subsystems the
// program runs, or leave a line in the trace.

#include "ami/AzioneChiamata.h"
#include "crmlink/Presenza.h"
#include "phone/FinestraTastiera.h"
#include "phone/FinestraTelefono.h"
#include "phone/ServiziChiamata.h"
#include "ui/Frm_Main_Asterisk.h"
#include "voice/FinestraIax.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class RegistroChiamate;
class RicercaChiamante;
class RotteAutomatiche;
class Suoni;

// A line for the main trace.
using TracciaApp = std::function<void(const QString&)>;

// The phone window as the lines and the keypad use it: every text also goes to the trace, and
// to the skinned window `vista` once softphone mode has opened it; without it the number display
// is a text and the rest has nothing to show.
class FinestraTelefonoTraccia : public FinestraTastiera {
public:
    explicit FinestraTelefonoTraccia(TracciaApp traccia) : traccia_(std::move(traccia)) {}
    void MessPhone(const QString& Cosa, std::int32_t QualeLabel) override {
        if (vista)
            vista->MessPhone(Cosa, QualeLabel);
        traccia_(Cosa);
    }
    void MessPhoneEsito(const QString& Cosa, std::int32_t QualeLabel) override {
        if (vista)
            vista->MessPhoneEsito(Cosa, QualeLabel);
        traccia_(Cosa);
    }
    void Mess(const QString& Cosa) override {
        if (vista)
            vista->Mess(Cosa);
        traccia_(Cosa);
    }
    // The ready display closes the call pop-up (never an operator message's pop-up).
    void AvvisaPronto() override {
        if (vista)
            vista->AvvisaPronto();
        else if (pronto)
            pronto();
    }
    void AbilitaIconaHangUp() override { inoltra(&FinestraTastiera::AbilitaIconaHangUp); }
    void DisabilitaIconaHangup() override { inoltra(&FinestraTastiera::DisabilitaIconaHangup); }
    void SettaIconaNORecord() override { inoltra(&FinestraTastiera::SettaIconaNORecord); }
    void LeggiDirMonitor(bool opz, std::int32_t index) override {
        if (vista)
            vista->LeggiDirMonitor(opz, index);
    }
    QString dispNum() const override { return vista ? vista->dispNum() : numero; }
    void SettaDispNumGrassetto(bool g) override {
        if (vista)
            vista->SettaDispNumGrassetto(g);
    }
    void SettaCaptionAzione(const QString& caption) override {
        if (captionAzione)
            captionAzione(caption);
    }
    void SettaTimerDurata(std::int32_t ms) override {
        if (vista)
            vista->SettaTimerDurata(ms);
    }
    void setDispNum(const QString& testo) override {
        numero = testo;
        if (vista)
            vista->setDispNum(testo);
    }
    void SettaIconaRecord() override { inoltra(&FinestraTastiera::SettaIconaRecord); }
    void SettaIconaMuto() override { inoltra(&FinestraTastiera::SettaIconaMuto); }
    void SettaIconaNoMuto() override { inoltra(&FinestraTastiera::SettaIconaNoMuto); }
    void SalvaLabel() override { inoltra(&FinestraTastiera::SalvaLabel); }
    void RipristinaLabel() override { inoltra(&FinestraTastiera::RipristinaLabel); }
    std::int32_t valoreSliderMic() const override {
        return vista ? vista->valoreSliderMic() : sliderMic_;
    }
    void setValoreSliderMic(std::int32_t v) override {
        sliderMic_ = v;
        if (vista)
            vista->setValoreSliderMic(v);
    }
    void NascondiTasto(std::int32_t k) override {
        if (vista)
            vista->NascondiTasto(k);
    }
    void CheckMissedCall() override { inoltra(&FinestraTastiera::CheckMissedCall); }
    void CopiaNegliAppunti(const QString& t) override {
        if (vista)
            vista->CopiaNegliAppunti(t);
    }
    bool PannelloParkVisibile() const override { return vista && vista->PannelloParkVisibile(); }
    void VisualizzaPicAvvisaInternoPerPark() override {
        inoltra(&FinestraTastiera::VisualizzaPicAvvisaInternoPerPark);
    }
    void VisualizzaScegliCasellaPark() override {
        inoltra(&FinestraTastiera::VisualizzaScegliCasellaPark);
    }
    void NascondiPannelloPark() override { inoltra(&FinestraTastiera::NascondiPannelloPark); }
    void InvertiListDebug() override { inoltra(&FinestraTastiera::InvertiListDebug); }
    void MostraMenu() override { inoltra(&FinestraTastiera::MostraMenu); }
    void NascondiTelefono() override { inoltra(&FinestraTastiera::NascondiTelefono); }
    void ApriMonitor() override { inoltra(&FinestraTastiera::ApriMonitor); }
    void mnuCoda_Click() override { inoltra(&FinestraTastiera::mnuCoda_Click); }

    // What the number display would show (set by the dial action's dispNum).
    QString numero;
    // The main window's action menu item.
    std::function<void(const QString&)> captionAzione;
    // What the ready display does besides its texts, without the skinned window.
    std::function<void()> pronto;
    // The skinned phone window, while softphone mode shows it.
    FinestraTastiera* vista = nullptr;

private:
    void inoltra(void (FinestraTastiera::*f)()) {
        if (vista)
            (vista->*f)();
    }
    TracciaApp traccia_;
    std::int32_t sliderMic_ = 100;
};

// What the voice engine shows outside the phone's labels, without the skinned window: the tray
// icon on the main window, notices that do not wait, the rest in the trace.
class FinestraIaxApp : public FinestraIax {
public:
    FinestraIaxApp(Frm_Main_Asterisk& main, TracciaApp traccia, TracciaApp avviso)
        : main_(main), traccia_(std::move(traccia)), avviso_(std::move(avviso)) {}
    // The voicemail key and the message display's tooltip are the phone window's, once it
    // shows; before, a voicemail count goes to the trace.
    void tooltipDispMex(const QString& testo) override {
        if (vista)
            vista->tooltipDispMex(testo);
    }
    bool haTastoMailBox() const override { return vista && vista->haTastoMailBox(); }
    void SettaTastoMailBox(bool visibile, const QString& tooltip) override {
        if (vista)
            vista->SettaTastoMailBox(visibile, tooltip);
    }
    void SettaIconaMailBox(std::int32_t nuovi) override {
        if (vista)
            vista->SettaIconaMailBox(nuovi);
        else if (nuovi > 0)
            traccia_(QStringLiteral("%1 nuovi messaggi").arg(nuovi));
    }
    void trayConnesso(bool connesso, const QString& tooltip) override {
        main_.trayConnesso(connesso, tooltip);
    }
    void avvisoCritico(const QString& testo) override { avviso_(testo); }

    // The skinned phone window, while softphone mode shows it.
    TelefonoSkin* vista = nullptr;

private:
    Frm_Main_Asterisk& main_;
    TracciaApp traccia_;
    TracciaApp avviso_;
};

// The rest of call handling as the lines reach it: the call log, the routes, the caller lookup,
// the tones, and the keypad and transfer of softphone mode. Without softphone mode's keypad, key
// presses and transfers are traced and nothing is transferred.
class ServiziChiamataApp : public ServiziChiamata {
public:
    ServiziChiamataApp(RegistroChiamate& registro, const RotteAutomatiche& rotte,
                       RicercaChiamante& ricerca, Suoni& suoni, std::function<bool()> pq71Ado,
                       std::function<bool()> callerId, TracciaApp traccia);
    void imgTasti_Click(std::int32_t index) override;
    // The freed line's call log; a transfer of that line still waiting for the PBX is given up
    // (its call is gone, so an answer arriving later is not this call's).
    void LogChiamate(std::int32_t Linea, const QString& motivo) override;
    void FermaSuono() override;
    // Through softphone mode's keypad (`trasferisci`), which shows the request and, on the
    // engine's answer, the outcome on the phone; `esito` waits for that answer
    // (esitoTrasferimento). A newer transfer of the same line replaces a waiting one.
    bool Trasferisci(const QString& destinazione, std::int32_t linea,
                     EsitoTrasferimento esito) override;
    // The voice engine's answer to a transfer of engine call `callNo` (0-based line) to `achi`
    // (MotoreIax::transferResult): the outcome waiting for that line and target gets it.
    void esitoTrasferimento(int callNo, const QString& achi, bool accettato);
    std::int32_t NumRotte() const override;
    bool CercaInCache(const QString& numero, QString& Cliente, std::int32_t& k) override;
    void TrovaDestinazione(const QString& numero, const QString& Cliente, std::int32_t k,
                           DestinazioneTrovata fatto) override;
    bool SonoPq71Ado() const override { return pq71Ado_(); }
    bool SonoCallerID() const override { return callerId_(); }

    // The softphone's keypad, once softphone mode has one.
    std::function<void(std::int32_t)> tastiera;
    // The keypad's blind transfer (TastieraTelefono::Trasferisci: the line 1 to 6, 0 for the
    // current one, written back), once softphone mode has a keypad; true when an engine took it.
    std::function<bool(const QString&, std::int32_t&)> trasferisci;

private:
    // A transfer handed to the engine, until the PBX answers.
    struct EsitoInAttesa {
        QString achi;
        EsitoTrasferimento esito;
    };
    std::array<EsitoInAttesa, 6> inAttesa_;
    RegistroChiamate& registro_;
    const RotteAutomatiche& rotte_;
    RicercaChiamante& ricerca_;
    Suoni& suoni_;
    std::function<bool()> pq71Ado_;
    std::function<bool()> callerId_;
    TracciaApp traccia_;
};

// Presence and operator messages, by broadcast through the command link.
class PresenzaApp : public Presenza {
public:
    PresenzaApp(std::function<void(const QString&)> versione,
                std::function<void(const QString&)> broadcast)
        : versione_(std::move(versione)), broadcast_(std::move(broadcast)) {}
    void InviaVersioneBroadcast(const QString& Azione) override { versione_(Azione); }
    QString CreaIDMsg() override;
    QString CreaMsg(const QString& tipo, const QString& achi, const QString& dachi,
                    const QString& dachinome, const QString& Testo,
                    const QString& DestinazioneRisposta, const QString& IdMsg,
                    const QString& CallerID, const QString& CallerIDName) override;
    void AvvisaBroadCast(const QString& msg) override { broadcast_(msg); }

private:
    std::function<void(const QString&)> versione_;
    std::function<void(const QString&)> broadcast_;
};

// The main window's dial and hang-up controls on the manager-mode actions. `prima` brings the
// actions' options up to date with the window's check boxes before each action.
class AzioniChiamataApp : public AzioniChiamataMain {
public:
    AzioniChiamataApp(AzioneChiamata& azione, std::function<void()> prima)
        : azione_(azione), prima_(std::move(prima)) {}
    void cmdDialAsterisk_Click() override {
        prima_();
        azione_.cmdDialAsterisk_Click();
    }
    void cmdHangUP_Click() override {
        prima_();
        azione_.cmdHangUP_Click();
    }
    void mnuAzione_Click(const QString& caption) override {
        prima_();
        azione_.mnuAzione_Click(caption);
    }
    void lblNumero_DblClick(const QString& caption) override {
        prima_();
        azione_.lblNumero_DblClick(caption);
    }

private:
    AzioneChiamata& azione_;
    std::function<void()> prima_;
};
