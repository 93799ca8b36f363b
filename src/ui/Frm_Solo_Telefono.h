#pragma once

#include "phonewindow/CaricatoreSkin.h"
#include "phonewindow/FinestraSkin.h"
#include "phonewindow/PuntatoreTasti.h"

#include <QHash>
#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

class StatoTelefono;
class DialoghiUtente;
class QKeyEvent;
class QLabel;
class ListaTraccia;
class QSlider;
class TastiTelefono;
class TastoSkin;

// The skinned phone window: a borderless window that takes its whole look from a skin (the
// background, the keys and their pictures, the displays and labels, the window's shape), shows
// the keys' pictures as the pointer moves over them, lets the operator drag the window by its
// background and, while a layout is edited, move the last clicked key by right-dragging.
class Frm_Solo_Telefono : public QWidget {
    Q_OBJECT
public:
    explicit Frm_Solo_Telefono(StatoTelefono& stato, DialoghiUtente* dialoghi = nullptr,
                               QWidget* parent = nullptr);

    FinestraSkin& skin() { return skin_; }
    const FinestraSkin& skin() const { return skin_; }
    CaricatoreSkin& caricatore() { return caricatore_; }
    PuntatoreTasti& puntatore() { return puntatore_; }

    // The lines' key table (pictures and tooltips of the keys as the calls set them). Once
    // given, every skin load hands the new layout to it and the window shows what it holds;
    // the table must outlive the window or be taken back with nullptr.
    void setTastiTelefono(TastiTelefono* tasti);
    // Shows key `k`'s picture and tooltip as the key table holds them now: a line key's state
    // picture (free, active, held, ringing, transfer pending), the tooltips the calls write.
    void MostraTasto(int k);

    // Loads a skin (at the window's start-up, from the skins menu) and shows it; `Aggiorna` as
    // CaricatoreSkin::CaricaSkin. The keys then show the state of the calls, the microphone,
    // the recording, the voicemail and the missed calls as before the load, and the sliders
    // keep their levels.
    void CaricaSkin(const QString& CartellaSkin, bool& Aggiorna);
    // Loads the site's skin again (the reload word of the number display, the menu's "Aggiorna
    // Skin Corrente"): the skin of the main settings' SkinTelefonoInterno; where the site names
    // none, the skin in use, or the program's own.
    void RicaricaSkin(bool& Aggiorna);
    // Saves the window's layout into the loaded skin.ini.
    bool SalvaSkin();
    // Shows what the skin data hold now: every control, or only the keys that changed.
    void sincronizza();
    void aggiornaTasti();

    // Caption of an extra label (label 0 also becomes the tray icon's tooltip).
    void setTestoEtichetta(std::int32_t n, const QString& testo);
    QString testoEtichetta(std::int32_t n) const;
    // Caption of a design label by name ("dispNum", "dispMex"); nothing when the window has
    // none.
    void setTestoControllo(const QString& nome, const QString& testo);
    QString testoControllo(const QString& nome) const;

    // The keys the window sees before its controls: the handler answers true when it took the
    // key. Without a handler the keys go to the controls.
    std::function<bool(QKeyEvent*)> gestoreTasti;
    // True while the window handles the operator's own input: a key pressed on the keyboard or
    // a key of the phone clicked.
    bool inputOperatore() const { return inputOperatore_ > 0; }
    // The operator is dragging the window by its surface.
    bool trascinato() const { return trascinando_; }

    // The hang-up key enabled (a call to hang up) or disabled; disabled until a call starts.
    void mostraHangup(bool attivo);
    // The mute key's muted picture and the muted sign beside the voicemail key, or the key's
    // own picture and no sign.
    void mostraMuto(bool muto);
    bool microfonoMuto() const { return puntatore_.MicrofonoMuto; }
    // The record key's recording picture, or its own.
    void mostraRecord(bool inRegistrazione);
    // The voicemail key: whether the skin has one; shown or hidden with its tooltip; by the
    // count of new messages (below 1 hidden, else shown with "<n> nuovi messaggi ").
    bool haTastoMailBox() const;
    void SettaTastoMailBox(bool visibile, const QString& tooltip);
    void SettaIconaMailBox(std::int32_t NewMessages);
    // The missed-call key, shown while calls were missed (`perse` not 0), its tooltip the count.
    void mostraChiamatePerse(std::int32_t perse);
    // Hides key `k` (nothing for the digit keys' 0 or a key the skin lacks).
    void nascondiTasto(std::int32_t k);
    // The tooltip of the message display.
    void setTooltipDispMex(const QString& testo);
    // The trace list (ListDebug): a line at its end, the list following it; the line past 1000
    // empties the list. Hidden until shown; it stands over the window above the
    // do-not-disturb key (over the whole window when that key is near the top or missing) and
    // leaves the keys to the window.
    void aggiungiTraccia(const QString& riga);
    void mostraTraccia(bool visibile);
    bool tracciaVisibile() const;
    // The engine's levels on the meters: input on ProgressBar1, output on ProgressBar2, each
    // raised by 100; a result outside 1 to 99 leaves its meter as it is.
    void MostraLivelli(int ingresso, int uscita);
    // The microphone and speaker sliders (0 to 100). Setting a value moves the slider and
    // reports it like a move by the operator.
    std::int32_t valoreSliderMic() const;
    void setValoreSliderMic(std::int32_t valore);
    std::int32_t valoreSliderSpk() const;

    TastoSkin* tasto(std::int32_t i) const;
    QWidget* widgetDi(const ControlloSkin& c) const;

signals:
    // A key clicked, by its index.
    void imgTasti_Click(std::int32_t Index);
    // A skin load's progress texts (for the start-up splash) and trace lines.
    void progressoSkin(const QString& testo);
    void tracciaSkin(const QString& testo);
    // The microphone or speaker slider moved (by the operator, or set by the mute key): its new
    // level, 0 to 100.
    void livelloMicrofono(int livello);
    void livelloAltoparlante(int livello);
    // The number display: clicked, double-clicked, a control of the program dragged over it,
    // a control dropped on it with its extension (a monitor tile's) and its tag.
    void dispNum_Click();
    void dispNum_DblClick();
    void dispNum_DragOver();
    void dispNum_DragDrop(const QString& id, const QString& tag);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* crea(const ControlloSkin& c);
    void applica(QWidget* w, const ControlloSkin& c);
    void tastoPremuto(std::int32_t i, Qt::MouseButton b);
    void tastoMosso(std::int32_t i, Qt::MouseButtons b);
    void tastoRilasciato(std::int32_t i, Qt::MouseButton b, bool dentro);
    bool eventoDispNum(QEvent* event);
    QSlider* cursore(const QString& nome) const;
    void cursoreMosso(const QString& nome, int valore);
    void setValoreCursore(const QString& nome, std::int32_t valore);
    // What the keys show after a load: the key table's layout and pictures, the state of the
    // calls and of the window's own keys.
    void dopoCaricamento();
    void applicaTastiTelefono();
    void mostraSegnoMuto(bool visibile);
    QPoint postoLibero(const ControlloSkin& c, QPoint voluto) const;
    ControlloSkin* tastoSkin(std::int32_t k);
    QString tooltipMostrato(const ControlloSkin& c) const;

    StatoTelefono& s_;
    DialoghiUtente* dialoghi_;
    FinestraSkin skin_;
    CaricatoreSkin caricatore_;
    PuntatoreTasti puntatore_;
    QLabel* picSkin_ = nullptr;
    ListaTraccia* listDebug_ = nullptr;
    QHash<QString, QWidget*> widget_;
    QPoint trascina_;
    bool trascinando_ = false;
    TastiTelefono* tastiTelefono_ = nullptr;
    int inputOperatore_ = 0;
    bool hangupAttivo_ = false;
    // The voicemail key as last set: shown, and its tooltip.
    std::optional<std::pair<bool, QString>> casella_;
    bool sincronizzando_ = false;
};
