#pragma once

#include "shell/PostiPopup.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>

// The rules of the pop-up Frm_Answer without its window: what its pictures do by the mode its
// tag gives, the reply to an offered number, and where each
// open pop-up stands.
namespace LogicaAnswer {

enum class Modo { ChiamatePerse, Messaggio, Chiamata, NumeroOfferto };

// "missedcall", "*", a number up to the parking extension `InternoPARK` (a call on the line
// in use; an empty tag counts as 0), or a higher number (a parking slot offered to all).
Modo modo(const QString& tag, const QString& InternoPARK);
// The parking extension as a number (70 when the setting gives none).
std::int32_t sogliaOfferta(const QString& InternoPARK);
// What the accept picture of an offered number does. A park notice may come from any host: the
// pop-up dials its number only when it is one of the site's parking slots, the PBX's range
// (`primaCasella` to `ultimaCasella`) or the slots of the park panel's buttons (the parking
// extension `InternoPARK` plus 1 to 8); otherwise it says why and dials nothing.
struct CasellaOfferta {
    bool valida = false;
    // The number the accept picture dials (valid), or the offered text as received.
    QString numero;
    // The pop-up's text about it: what the number is, then on a line of its own what the accept
    // picture does.
    QString testo;
};
CasellaOfferta casellaOfferta(const QString& tag, const QString& InternoPARK,
                              std::int32_t primaCasella, std::int32_t ultimaCasella);
// "ACKM:" (accepted) or "NACK:" with the offer's message id, the own extension and name (any
// "|" taken out of the name).
QString risposta(bool accettata, const QString& idMsg, const QString& interno, const QString& nome);

// The one table of the open pop-ups' places (StatoTelefono::PostiAnswer).
using Posti = PostiPopup;

// Where a pop-up `finestra` big stands in place `posto`: its right edge at the right of the
// screen's available area `disponibile` (the area without task bar and tray), a window width and
// 0.5 % more to the left for each place; its top `margineBasso` (400 twips) above the bottom of
// the whole screen `schermo`, but never lower than the bottom of the available area.
QPoint posizione(const QRect& schermo, const QRect& disponibile, const QSize& finestra,
                 std::int32_t posto, std::int32_t margineBasso);

} // namespace LogicaAnswer
