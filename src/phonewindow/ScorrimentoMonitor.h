#pragma once

#include <QList>
#include <QString>

#include <cstdint>

// The extension monitor's slide beside the phone (positions in twips): down from the screen's
// top to its dock when it opens, up out of sight when it closes. The window animates the
// positions on a timer, one per tick, so nothing waits.
namespace ScorrimentoMonitor {

// Smallest step: a phone at the screen's top edge (or above it) still slides, and a slide
// takes no more than kPassiMassimi moves however far its target lies.
constexpr std::int32_t kPassoMinimo = 10;
constexpr std::int32_t kPassiMassimi = 100;

struct Apertura {
    std::int32_t passo = 0;
    std::int32_t topFinale = 0;
};

// How far below the phone's top the monitor docks: 1250, or 1000, 750 and 500 with more than
// 30, 45 and 60 extensions.
std::int32_t distanza(std::int32_t QuantiInterni);

// The opening slide: the step is the phone's top / 50, grown by 25 for each of more than 30,
// 45 and 60 extensions, where the dock's distance below the phone's top shrinks from 1250 to
// 1000, 750 and 500.
Apertura apertura(std::int32_t topTelefono, std::int32_t QuantiInterni);

// The tops the monitor passes through from `da` to `a` (both included), `passo` apart (or
// the smallest step); the last one is always `a`.
QList<std::int32_t> posizioni(std::int32_t da, std::int32_t a, std::int32_t passo);

// The closing slide's positions: from `top` up to minus the monitor's height, twice the step
// (at least 100) apart.
QList<std::int32_t> chiusura(std::int32_t top, std::int32_t altezza, std::int32_t topTelefono);

} // namespace ScorrimentoMonitor
