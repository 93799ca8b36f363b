/*
 * Keeps one taken-or-free flag per place; occupa() returns the index that libera() later takes
 * back.
 */
#include "shell/PostiPopup.h"

#include <cmath>

std::int32_t PostiPopup::occupa() {
    for (qsizetype i = 0; i < occupati_.size(); ++i)
        if (!occupati_[i]) {
            occupati_[i] = true;
            return static_cast<std::int32_t>(i);
        }
    occupati_.append(true);
    return static_cast<std::int32_t>(occupati_.size() - 1);
}

void PostiPopup::libera(std::int32_t posto) {
    if (posto >= 0 && posto < occupati_.size())
        occupati_[posto] = false;
    // Only trailing free places are dropped, so the indexes of the taken ones never shift.
    while (!occupati_.isEmpty() && !occupati_.last())
        occupati_.removeLast();
}

std::int32_t PostiPopup::aperti() const {
    return static_cast<std::int32_t>(occupati_.count(true));
}

std::int32_t PostiPopup::sinistra(std::int32_t destra, std::int32_t larghezza, std::int32_t posto) {
    // With destra 1920, larghezza 200 and posto 1: 200 * 2 * 1.005 = 402, so the left edge is
    // 1518.
    return destra - static_cast<std::int32_t>(std::lround(larghezza * (posto + 1) * 1.005));
}
