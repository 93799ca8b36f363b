/*
 * Switches key pictures in FinestraSkin as the pointer enters, presses and leaves keys, choosing
 * them from the key's tag and the call state in StatoTelefono. UltimoTasto links the handlers:
 * TastoOver and a press set it, and RipristinaIconaTasto reads it to put that key back, so
 * restoring has to come before lighting another key. The mouse handlers that return an Azione
 * leave the drag itself to the caller.
 */
#include "phonewindow/PuntatoreTasti.h"

#include "phone/StatoTelefono.h"
#include "phone/TastiTelefono.h"
#include "phonewindow/FinestraSkin.h"

namespace {

bool inizia(const QString& tag, const char* prefisso) {
    return tag.startsWith(QLatin1String(prefisso), Qt::CaseInsensitive);
}

} // namespace

// Both objects are held by reference and must outlive this one.
PuntatoreTasti::PuntatoreTasti(StatoTelefono& stato, FinestraSkin& finestra,
                               CollegamentiPuntatore c)
    : s_(stato), f_(finestra), c_(std::move(c)) {}

std::int32_t PuntatoreTasti::icona(std::int32_t linea) const {
    // Keys beyond the sixth line have no line behind them: they keep their own pictures.
    if (linea < 1 || linea > 6)
        return 0;
    // Linee is indexed by the line number itself, 1 to 6. Callers take 0 as no call picture and
    // use the key's own.
    return s_.Linee[static_cast<std::size_t>(linea)].Icona;
}

// Leaves UltimoTasto as it is; the callers overwrite or clear it afterwards. The hang-up key is
// put back only while it shows its over picture.
void PuntatoreTasti::RipristinaIconaTasto() {
    if (f_.PicImageIn.size() < 2 || UltimoTasto == 0)
        return;
    const std::int32_t i = UltimoTasto - 1;
    if (!f_.esisteTasto(i))
        return;
    const auto idx = static_cast<std::size_t>(i);
    const QString tag = f_.tasti[idx].tag;
    auto varie = [this](std::int32_t k) {
        return k >= 0 && static_cast<std::size_t>(k) < f_.ImgArrayVarie.size()
                   ? f_.ImgArrayVarie[static_cast<std::size_t>(k)]
                   : QImage();
    };
    auto in = [this](std::int32_t k) {
        return f_.esisteTasto(k) ? f_.PicImageIn[static_cast<std::size_t>(k)] : QImage();
    };
    if (inizia(tag, "line_")) {
        const std::int32_t n = UltimoTasto - f_.PrimaImgLinee;
        if (const auto ic = icona(n); ic != 0)
            f_.mostra(i, varie(TastiTelefono::CercaPosizioneInArray(n, ic, 0)));
        else
            f_.mostra(i, in(i));
    } else if (tag.left(8).toLower() == QLatin1String("tog_mute")) {
        f_.mostra(f_.cTastoMUTE, MicrofonoMuto ? varie(f_.cTastoMUTEAgg) : in(f_.cTastoMUTE));
    } else if (tag.left(8).toLower() == QLatin1String("tog_reco")) {
        f_.mostra(f_.cTastoRECORD,
                  s_.SonoInRecord ? varie(f_.cTastoRECORDAgg) : in(f_.cTastoRECORD));
    } else if (inizia(tag, "hang")) {
        // A disabled hang-up key keeps its disabled picture.
        if (f_.tasti[idx].immagine.cacheKey() == f_.PicImageOver[idx].cacheKey() &&
            !f_.PicImageOver[idx].isNull())
            f_.mostra(i, in(i));
    } else {
        f_.mostra(i, in(i));
    }
}

// Lights a key without restoring the previous one, so callers run RipristinaIconaTasto first.
void PuntatoreTasti::TastoOver(std::int32_t index) {
    if (f_.PicImageOver.size() < 2 || !f_.esisteTasto(index))
        return;
    const auto idx = static_cast<std::size_t>(index);
    const QString tag = f_.tasti[idx].tag;
    const QImage& over = f_.PicImageOver[idx];
    auto varie = [this](std::int32_t k) {
        return k >= 0 && static_cast<std::size_t>(k) < f_.ImgArrayVarie.size()
                   ? f_.ImgArrayVarie[static_cast<std::size_t>(k)]
                   : QImage();
    };
    // A picture the skin does not have never replaces the one shown.
    auto mostra = [this](std::int32_t k, const QImage& img) {
        if (!img.isNull())
            f_.mostra(k, img);
    };
    if (inizia(tag, "line_")) {
        const std::int32_t n = index - f_.PrimaImgLinee + 1;
        if (const auto ic = icona(n); ic != 0)
            mostra(index, varie(TastiTelefono::CercaPosizioneInArray(n, ic, 1)));
        else
            mostra(index, over);
    } else if (tag.left(8).toLower() == QLatin1String("tog_mute")) {
        // The active pictures are stored in pairs in ImgArrayVarie: the normal one at
        // cTastoMUTEAgg, the over one right after it. Recording uses the same layout.
        if (MicrofonoMuto)
            mostra(f_.cTastoMUTE, varie(f_.cTastoMUTEAgg + 1));
        else
            mostra(index, over);
    } else if (tag.left(8).toLower() == QLatin1String("tog_reco")) {
        if (s_.SonoInRecord)
            mostra(f_.cTastoRECORD, varie(f_.cTastoRECORDAgg + 1));
        else
            mostra(index, over);
    } else {
        // Leaving here keeps UltimoTasto unchanged, as this key has nothing to be restored.
        if (over.isNull())
            return;
        if (inizia(tag, "hang")) {
            // Only the enabled hang-up key, the one showing its normal picture, lights up.
            if (f_.tasti[idx].immagine.cacheKey() == f_.PicImageIn[idx].cacheKey())
                f_.mostra(index, over);
        } else {
            f_.mostra(index, over);
        }
    }
    // Stored as index + 1 so that 0 can mean no key. Also reached when a line, mute or record key
    // had no picture to show.
    UltimoTasto = index + 1;
}

// The picture shown is the only record that the key is disabled: TastoOver and
// RipristinaIconaTasto compare against it, and there is no separate flag.
void PuntatoreTasti::DisabilitaIconaHangup() {
    const auto h = static_cast<std::size_t>(FinestraSkin::kTastoHang);
    if (f_.esisteTasto(FinestraSkin::kTastoHang))
        f_.mostra(FinestraSkin::kTastoHang, f_.imgTastiDisa[h]);
}

void PuntatoreTasti::AbilitaIconaHangUp() {
    // The caption is set even when the window has no hang-up key.
    if (c_.captionAzione)
        c_.captionAzione(QStringLiteral("Hangup"));
    const auto h = static_cast<std::size_t>(FinestraSkin::kTastoHang);
    if (f_.esisteTasto(FinestraSkin::kTastoHang))
        f_.mostra(FinestraSkin::kTastoHang, f_.PicImageIn[h]);
}

void PuntatoreTasti::LabelAggiuntiva_Change(std::int32_t Index) {
    // Only the first extra label feeds the tray tooltip.
    if (Index != 0 || f_.etichette.empty())
        return;
    if (c_.tooltipTray)
        c_.tooltipTray(f_.etichette.front().testo);
}

PuntatoreTasti::Azione PuntatoreTasti::imgTasti_MouseDown(std::int32_t Index, Pulsante pulsante) {
    if (!f_.esisteTasto(Index))
        return Azione::Nessuna;
    const auto idx = static_cast<std::size_t>(Index);
    // The middle button presses a key just as the left one does.
    if (pulsante != Pulsante::Destro) {
        // Restoring first keeps two keys from looking pressed or lit together; a key without a
        // pressed picture then simply stays in its state picture.
        RipristinaIconaTasto();
        if (!f_.imgTastiOut[idx].isNull()) {
            f_.mostra(Index, f_.imgTastiOut[idx]);
            UltimoTasto = Index + 1;
        }
        return Azione::Nessuna;
    }
    const QString tag = f_.tasti[idx].tag.toLower();
    // The whole tag is compared, so "line_10" does not start a transfer.
    if (tag != QLatin1String("tog_xfer") && tag != QLatin1String("line_1"))
        return Azione::Nessuna;
    // Dragging the current call onto an extension of the monitor transfers it.
    if (s_.LineaCorrente == 0)
        s_.LineaCorrente = 1;
    if (s_.LineaCorrente < 1 || s_.LineaCorrente > 6)
        return Azione::Nessuna;
    const std::int32_t stato = s_.Linee[static_cast<std::size_t>(s_.LineaCorrente)].Stato;
    if (stato != 2 && stato != 4 && stato != 5 && stato != 7)
        return Azione::Nessuna;
    // A missing monitorVisibile counts as not shown. The drag starts whether or not there is an
    // apriMonitor to call.
    if (!(c_.monitorVisibile && c_.monitorVisibile()) && c_.apriMonitor)
        c_.apriMonitor();
    return Azione::TrascinaChiamata;
}

void PuntatoreTasti::imgTasti_MouseMove(std::int32_t Index, bool destroTenuto) {
    // The key already lit is skipped, so a pressed picture survives small moves on it: UltimoTasto
    // 4 stands for key 3.
    if (destroTenuto || Index == UltimoTasto - 1)
        return;
    RipristinaIconaTasto();
    TastoOver(Index);
}

void PuntatoreTasti::imgTasti_MouseUp(std::int32_t Index) {
    // Drops the pressed picture, then lights the key under the pointer again.
    RipristinaIconaTasto();
    TastoOver(Index);
}

PuntatoreTasti::Azione PuntatoreTasti::PicSkin_MouseDown(Pulsante pulsante) {
    return pulsante == Pulsante::Destro ? Azione::Nessuna : Azione::TrascinaFinestra;
}

PuntatoreTasti::Azione PuntatoreTasti::PicSkin_MouseMove(bool sinistroTenuto, bool destroTenuto,
                                                         QPoint pos) {
    // Must run before UltimoTasto is cleared, since it finds the key to restore through it.
    RipristinaIconaTasto();
    UltimoTasto = 0;
    if (destroTenuto) {
        const std::int32_t k = UltimoTastoCliccato;
        if (f_.esisteTasto(k)) {
            // Moves the key's top left corner to the pointer and keeps its size. The geometry is
            // changed directly, not through mostra, so the key has to be marked as changed by
            // hand.
            f_.tasti[static_cast<std::size_t>(k)].geometria.moveTopLeft(pos);
            f_.segnaCambiato(k);
        }
        return Azione::Nessuna;
    }
    // Reached only without the right button, which wins when both are held.
    return sinistroTenuto ? Azione::TrascinaFinestra : Azione::Nessuna;
}
