#pragma once

#include <QVector>

#include <cstdint>

// The places of the open pop-ups (calls, missed calls, operator messages, offered numbers), one
// table for all of them: place 0 at the right edge of the screen, each further place a window
// width and 0.5 % more to the left. A new pop-up takes the first free place, so one never opens
// over another. aperti() is the design's NumAnswerAperti.
class PostiPopup {
public:
    // Takes the first free place (0 = at the right edge).
    std::int32_t occupa();
    void libera(std::int32_t posto);
    // Pop-ups open now.
    std::int32_t aperti() const;
    // Left edge of place `posto` for a pop-up `larghezza` wide whose area ends at `destra` (its
    // right edge + 1): a window width and 0.5 % more to the left for each place.
    static std::int32_t sinistra(std::int32_t destra, std::int32_t larghezza, std::int32_t posto);

private:
    QVector<bool> occupati_;
};
