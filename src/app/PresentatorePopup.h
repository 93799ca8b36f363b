#pragma once

#include "ami/PopupChiamata.h"
#include "phone/RicercaChiamante.h"
#include "ui/Frm_Answer.h"
#include "voice/PopupAnswer.h"

#include <QObject>
#include <QPointer>

#include <cstdint>

class StatoTelefono;

// The call pop-up's presenter, one for both modes: the shared instance of Frm_Answer that the
// manager link's call-state actions (desk phone) and the voice engine's call states (softphone)
// show, and that a colleague's caller identification completes. It keeps whether the pop-up is
// open and which call it shows: a pop-up the operator closes, or whose call ends, is let go at
// once (its place in the one table of pop-up places and the open count with it), so the next
// call opens a fresh one. It is shown without taking the focus and kept on top.
class PresentatorePopup : public QObject,
                          public PopupChiamata,
                          public PopupAnswer,
                          public PopupEntranti {
    Q_OBJECT
public:
    PresentatorePopup(StatoTelefono& stato, Frm_Answer::Azioni azioni, QObject* parent = nullptr);
    ~PresentatorePopup() override;

    // The shared instance while open (null when closed).
    Frm_Answer* aperto() const { return finestra_; }
    // What the call pop-up's pictures do, as the program gave it.
    const Frm_Answer::Azioni& azioni() const { return azioni_; }

    // PopupChiamata: the desk phone's calls and notices.
    bool entrataAperta() const override;
    void Mostra(std::int32_t linea, const QString& label0, const QString& label1,
                const std::optional<QString>& tagImmagine,
                const std::optional<QString>& numeroEntrante) override;
    void chiamataFinita(std::int32_t linea) override;

    // PopupAnswer: the softphone's calls.
    void ChiudiFormAnswer() override;
    void mostraUscita(const QString& numero) override;
    void mostraEntrata(const QString& numero, const QString& nome) override;

    // PopupEntranti: a caller identified by a colleague's station.
    bool aggiornaChiamante(double numero, const QString& Nome, std::int32_t k) override;

private:
    Frm_Answer& istanza();
    // Shows the instance in its place, on top.
    void mostra(Frm_Answer& f);
    // The notice on show (missed calls, congestion, no answer) stays open as a window of its own
    // until the operator closes it; the shared instance is free for a call.
    void staccaAvviso();

    StatoTelefono& s_;
    Frm_Answer::Azioni azioni_;
    QPointer<Frm_Answer> finestra_;
    // The AMI line whose call the pop-up shows; -1 for a notice or a softphone call.
    std::int32_t linea_ = -1;
    // The instance shows a notice of the desk phone, not a call.
    bool avviso_ = false;
    // A notice left open by a call's pop-up (at most one: a later notice takes its place).
    QPointer<Frm_Answer> avvisoStaccato_;
};
