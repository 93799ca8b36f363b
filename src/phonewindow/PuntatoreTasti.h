#pragma once

#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>

class StatoTelefono;
class FinestraSkin;

// What the pointer handling uses outside the window's keys; any may be missing.
struct CollegamentiPuntatore {
    // The extension monitor is shown, and opening it.
    std::function<bool()> monitorVisibile;
    std::function<void()> apriMonitor;
    // Caption of the main window's action menu item.
    std::function<void(const QString&)> captionAzione;
    // Tooltip of the tray icon.
    std::function<void(const QString&)> tooltipTray;
};

// The pictures of the phone window's keys as the pointer moves over them and presses them: at
// most one key shows its over or pressed picture at a time, and a key goes back to the picture
// of its state (a line's call, the microphone muted, a recording running, the hang-up key
// disabled). Also the hang-up key's enabled and disabled pictures, the voicemail key, and the
// keys moved by right-dragging on the background when a skin's layout is edited.
class PuntatoreTasti {
public:
    PuntatoreTasti(StatoTelefono& stato, FinestraSkin& finestra, CollegamentiPuntatore c = {});
    void setCollegamenti(CollegamentiPuntatore c) { c_ = std::move(c); }
    const CollegamentiPuntatore& collegamenti() const { return c_; }

    enum class Pulsante { Sinistro, Destro, Centrale };
    enum class Azione { Nessuna, TrascinaFinestra, TrascinaChiamata };

    // Index + 1 of the key that shows its over or pressed picture; 0 none.
    std::int32_t UltimoTasto = 0;
    // Index of the key last clicked.
    std::int32_t UltimoTastoCliccato = 0;
    // The mute key has muted the microphone: its key shows the muted pictures.
    bool MicrofonoMuto = false;

    void RipristinaIconaTasto();
    void TastoOver(std::int32_t index);
    void DisabilitaIconaHangup();
    void AbilitaIconaHangUp();
    void LabelAggiuntiva_Change(std::int32_t Index);

    // Pointer on the keys. `destroTenuto`: the right button is held during the move.
    Azione imgTasti_MouseDown(std::int32_t Index, Pulsante pulsante);
    void imgTasti_MouseMove(std::int32_t Index, bool destroTenuto);
    void imgTasti_MouseUp(std::int32_t Index);
    // Pointer on the background, at `pos` (pixels of the background).
    Azione PicSkin_MouseDown(Pulsante pulsante);
    Azione PicSkin_MouseMove(bool sinistroTenuto, bool destroTenuto, QPoint pos);

private:
    // The line behind a line key (1 to 6), 0 for a key beyond the phone's lines.
    std::int32_t icona(std::int32_t linea) const;

    StatoTelefono& s_;
    FinestraSkin& f_;
    CollegamentiPuntatore c_;
};
