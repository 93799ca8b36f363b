#pragma once

#include "crmlink/ConfermeOperatore.h"

class QWidget;

// Questions as non-modal message boxes with Yes and No, text shown as plain text.
class ConfermeOperatoreQt : public ConfermeOperatore {
public:
    explicit ConfermeOperatoreQt(QWidget* parent = nullptr) : parent_(parent) {}
    void chiediConferma(const QString& titolo, const QString& testo,
                        std::function<void(bool)> risposta) override;
    void avvisa(const QString& titolo, const QString& testo, std::function<void()> chiuso) override;

private:
    QWidget* parent_;
};
