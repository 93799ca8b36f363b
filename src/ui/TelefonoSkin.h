#pragma once

#include "phone/FinestraTastiera.h"
#include "phonewindow/ParoleDisplay.h"
#include "phonewindow/SchermoPronto.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>

class Frm_Solo_Telefono;
class QKeyEvent;
class StatoTelefono;

// What the phone window starts outside itself; a missing one is skipped.
struct AzioniTelefonoSkin {
    // The keypad: a key by index, a digit typed, the current call marked as dialled by hand.
    std::function<void(std::int32_t)> imgTasti_Click;
    std::function<void(const QString&)> GestTastoPremuto;
    std::function<void()> ChiamataManuale;
    std::function<void()> Hangup;
    // The current line is connected.
    std::function<bool()> connessa;
    // The operators' search of the display's text; the answer for label 0.
    std::function<QString(const QString&)> CercaOperatore;
    std::function<void()> Aiuto;
    std::function<void()> PannelloMessaggi;
    // The park panel: the notice to an operator (true) or the choice of a parking slot (false);
    // whether it shows, and hiding it.
    std::function<void(bool)> PannelloPark;
    std::function<bool()> pannelloParkVisibile;
    std::function<void()> nascondiPannelloPark;
    std::function<void()> ApriMonitor;
    std::function<bool()> monitorVisibile;
    // The IAX server's host, and the system's browser for an address.
    std::function<QString()> hostIax;
    std::function<bool(const QUrl&)> apriIndirizzo;
    // The number display's words.
    std::function<void()> ChiSono;
    std::function<void()> Test;
    std::function<void()> FinestraMotore;
    std::function<void()> Versioni;
    std::function<void()> PubblicaVersione;
    std::function<void()> Limiti;
    // The help word's lines, for the command-link window.
    std::function<void(const QStringList&)> AiutoComandi;
    // The help word: the command-link window shown in its normal size at the screen's top
    // left, its trace in a fixed-pitch font.
    std::function<void()> MostraComandi;
    // The main window: its action menu item's caption ("Hangup" once a call starts), and the
    // tray icon's tooltip (the text of the phone's status label 0).
    std::function<void(const QString&)> captionAzione;
    std::function<void(const QString&)> tooltipTray;
    // Dials the number in the display.
    std::function<void()> Chiama;
    // The ready screen's engine and line state, the remaining budget's text and what else the
    // ready screen does (closing the call pop-ups, the budget window).
    std::function<StatoPronto()> statoPronto;
    std::function<QString()> residuo;
    std::function<void()> pronto;
    // The skin's menu key and queue key.
    std::function<void()> MostraMenu;
    std::function<void()> mnuCoda_Click;
    // The recordings list (own recordings, or the copies).
    std::function<void(bool, std::int32_t)> LeggiDirMonitor;
    // The call-duration clock: 1000 when a call connects, 0 when its line is freed.
    std::function<void(std::int32_t)> SettaTimerDurata;
};

// The skinned phone window as the lines and the keypad see it: its labels, number display,
// trace list and keys, the keyboard and the number display's words. The window stays a view;
// the rules are TastiFinestra's and ParoleDisplay's.
class TelefonoSkin : public QObject, public FinestraTastiera {
    Q_OBJECT
public:
    TelefonoSkin(Frm_Solo_Telefono& finestra, StatoTelefono& stato, ParoleDisplay parole,
                 AzioniTelefonoSkin azioni, QObject* parent = nullptr);

    AzioniTelefonoSkin& azioni() { return a_; }

    // FinestraTelefono
    void MessPhone(const QString& Cosa, std::int32_t QualeLabel) override;
    // The outcome stays on its label for EsitoVisibileMs, or until the operator's next key:
    // what the lines write there meanwhile (the ready display after the call has gone) shows
    // then, the latest of it.
    void MessPhoneEsito(const QString& Cosa, std::int32_t QualeLabel) override;
    static constexpr int EsitoVisibileMs = 4000;
    void Mess(const QString& Cosa) override;
    void AvvisaPronto() override;
    void AbilitaIconaHangUp() override;
    void DisabilitaIconaHangup() override;
    void SettaIconaNORecord() override;
    void LeggiDirMonitor(bool opz, std::int32_t index) override {
        if (a_.LeggiDirMonitor)
            a_.LeggiDirMonitor(opz, index);
    }
    QString dispNum() const override;
    void SettaDispNumGrassetto(bool grassetto) override;
    void SettaCaptionAzione(const QString&) override {}
    void SettaTimerDurata(std::int32_t intervalloMs) override {
        if (a_.SettaTimerDurata)
            a_.SettaTimerDurata(intervalloMs);
    }
    // FinestraTastiera
    void setDispNum(const QString& testo) override;
    void SettaIconaRecord() override;
    void SettaIconaMuto() override;
    void SettaIconaNoMuto() override;
    void SalvaLabel() override;
    void RipristinaLabel() override;
    // The real microphone slider: setting it reports the new level like a move.
    std::int32_t valoreSliderMic() const override;
    void setValoreSliderMic(std::int32_t v) override;
    void NascondiTasto(std::int32_t k) override;
    // The missed-call key shows while calls were missed.
    void CheckMissedCall() override;
    void CopiaNegliAppunti(const QString& testo) override;
    bool PannelloParkVisibile() const override {
        return a_.pannelloParkVisibile ? a_.pannelloParkVisibile() : pannelloPark_;
    }
    void VisualizzaPicAvvisaInternoPerPark() override { mostraPannelloPark(true); }
    void VisualizzaScegliCasellaPark() override { mostraPannelloPark(false); }
    void NascondiPannelloPark() override {
        pannelloPark_ = false;
        if (a_.nascondiPannelloPark)
            a_.nascondiPannelloPark();
    }
    // The trace list shown, or hidden again.
    void InvertiListDebug() override;
    void MostraMenu() override {
        if (a_.MostraMenu)
            a_.MostraMenu();
    }
    void NascondiTelefono() override;
    void mostraPannelloPark(bool avviso) {
        pannelloPark_ = true;
        if (a_.PannelloPark)
            a_.PannelloPark(avviso);
    }
    void ApriMonitor() override;
    void mnuCoda_Click() override {
        if (a_.mnuCoda_Click)
            a_.mnuCoda_Click();
    }

    // What the voice engine shows on the phone (the engine's FinestraIax): the voicemail key
    // and the message display's tooltip.
    bool haTastoMailBox() const;
    void SettaTastoMailBox(bool visibile, const QString& tooltip);
    void SettaIconaMailBox(std::int32_t NewMessages);
    void tooltipDispMex(const QString& testo);

    // A key reaching the window; true when it was taken.
    bool tasto(QKeyEvent* e);
    // The number display's events. Its words act only when the operator typed them.
    void dispNum_Change(bool digitato = false);
    void dispNum_DblClick();
    void dispNum_DragOver();
    void dispNum_DragDrop(const QString& id, const QString& tag);

    // Set when a message was sent from the panel by Enter: that Enter does not dial.
    bool SaltaInvio = false;

private:
    // Where MessPhone writes: -1 the message display, else the extra label.
    std::int32_t destinazione(std::int32_t QualeLabel) const;
    void scrivi(std::int32_t destinazione, const QString& testo);
    // The outcome held on its place is let go: what waited for that place is written.
    void fineEsito();

    Frm_Solo_Telefono& w_;
    StatoTelefono& s_;
    ParoleDisplay parole_;
    AzioniTelefonoSkin a_;
    bool pannelloPark_ = false;
    // The display's text is all the operator's typing (no text the program put there).
    bool digitato_ = true;
    QString mexSalvato_;
    QString numSalvato_;
    QStringList labelSalvate_;
    // The place an outcome holds (none: -2), and the latest text that waits for it.
    std::int32_t esitoSu_ = -2;
    std::optional<QString> attesaEsito_;
    QTimer timerEsito_;
};
