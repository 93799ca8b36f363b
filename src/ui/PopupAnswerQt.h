#pragma once

#include "ui/Frm_Answer.h"
#include "voice/LogicaAnswer.h"
#include "voice/PopupAnswer.h"

#include <QPointer>

// The shared call pop-up on Frm_Answer: created on first use, started afresh after each close.
// A closed pop-up is let go at once, so a call shown in the same event-loop turn gets a new one
// (the closed one deletes itself later).
class PopupAnswerQt : public PopupAnswer {
public:
    PopupAnswerQt(StatoTelefono& stato, Frm_Answer::Azioni azioni);
    ~PopupAnswerQt() override;

    void ChiudiFormAnswer() override;
    void mostraUscita(const QString& numero) override;
    void mostraEntrata(const QString& numero, const QString& nome) override;

    // The shared instance while open (null when closed).
    Frm_Answer* aperto() const { return finestra_; }

private:
    Frm_Answer& istanza();

    StatoTelefono& s_;
    Frm_Answer::Azioni azioni_;
    QPointer<Frm_Answer> finestra_;
};
