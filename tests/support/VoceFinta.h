/*
 * Lets a test see what the voice code asks of the tray, the voicemail key and the call pop-up, as
 * readable lines in the order of the calls. The latest tooltip and tray state are also held in
 * fields.
 */
#pragma once

// Recording stand-ins for what the voice engine's binding shows outside the phone's labels
// (tray, voicemail key, tooltips, notices) and for the shared call pop-up.

#include "voice/FinestraIax.h"
#include "voice/PopupAnswer.h"

#include <QStringList>

class FinestraIaxFinta : public FinestraIax {
public:
    // Only the latest text is kept; no event is added.
    void tooltipDispMex(const QString& t) override { tooltip = t; }
    bool haTastoMailBox() const override { return tastoMailBox; }
    // The flag is written as 1 or 0: "MailBox 1 " and then the text.
    void SettaTastoMailBox(bool visibile, const QString& t) override {
        eventi.append(QStringLiteral("MailBox %1 %2").arg(visibile).arg(t));
    }
    void SettaIconaMailBox(std::int32_t nuovi) override {
        eventi.append(QStringLiteral("IconaMailBox %1").arg(nuovi));
    }
    void trayConnesso(bool c, const QString& t) override {
        trayIcona = c;
        trayTooltip = t;
        eventi.append(QStringLiteral("Tray %1 %2").arg(c).arg(t));
    }
    void avvisoCritico(const QString& t) override { eventi.append(QStringLiteral("Avviso ") + t); }

    // A test sets it to false to act as a skin without that key.
    bool tastoMailBox = true;
    QString tooltip;
    bool trayIcona = false;
    QString trayTooltip;
    QStringList eventi;
};

class PopupFinto : public PopupAnswer {
public:
    void ChiudiFormAnswer() override { eventi.append(QStringLiteral("chiudi")); }
    void mostraUscita(const QString& n) override { eventi.append(QStringLiteral("uscita ") + n); }
    // Both values go in at once, so a "%2" inside the number is not taken for a placeholder.
    void mostraEntrata(const QString& n, const QString& nome) override {
        eventi.append(QStringLiteral("entrata %1 %2").arg(n, nome));
    }
    QStringList eventi;
};
