/*
 * Computes the monitor's slide as plain numbers. apertura() gives the step and the end of an
 * opening, posizioni() turns a start, an end and a step into the list of tops, and chiusura()
 * calls it for the way out. kSoglie feeds both the docking distance and the opening step, so a
 * change there alters both.
 */
#include "phonewindow/ScorrimentoMonitor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace ScorrimentoMonitor {

namespace {
std::int32_t passoBase(std::int32_t topTelefono) {
    return static_cast<std::int32_t>(std::lround(topTelefono / 50.0));
}
} // namespace

namespace {
constexpr std::pair<std::int32_t, std::int32_t> kSoglie[] = {{30, 1000}, {45, 750}, {60, 500}};
} // namespace

std::int32_t distanza(std::int32_t QuantiInterni) {
    std::int32_t d = 1250;
    // The thresholds ascend and the last one passed wins: 50 extensions pass 30 and 45, giving
    // 750, while exactly 30 keep 1250.
    for (const auto& [soglia, vicino] : kSoglie)
        if (QuantiInterni > soglia)
            d = vicino;
    return d;
}

Apertura apertura(std::int32_t topTelefono, std::int32_t QuantiInterni) {
    Apertura a;
    a.passo = passoBase(topTelefono);
    for (const auto& [soglia, vicino] : kSoglie)
        if (QuantiInterni > soglia)
            a.passo += 25;
    a.passo = std::max(a.passo, kPassoMinimo);
    // A phone above the screen's top edge never docks the monitor at a negative top: -3000 + 1250
    // becomes 0.
    a.topFinale = std::max(topTelefono + distanza(QuantiInterni), 0);
    return a;
}

QList<std::int32_t> posizioni(std::int32_t da, std::int32_t a, std::int32_t passo) {
    QList<std::int32_t> p;
    // The step must be positive, or the loops below would never end.
    passo = std::max({passo, kPassoMinimo, std::abs(a - da) / kPassiMassimi});
    if (da <= a) {
        for (std::int32_t v = da; v < a; v += passo)
            p << v;
    } else {
        for (std::int32_t v = da; v > a; v -= passo)
            p << v;
    }
    // Both loops stop short of the target, so it is added once here: 0 to 25 by 10 gives 0, 10,
    // 20, 25, and equal ends give a single position.
    p << a;
    return p;
}

QList<std::int32_t> chiusura(std::int32_t top, std::int32_t altezza, std::int32_t topTelefono) {
    const std::int32_t passo = std::max(passoBase(topTelefono), 100);
    return posizioni(top, -altezza, 2 * passo);
}

} // namespace ScorrimentoMonitor
