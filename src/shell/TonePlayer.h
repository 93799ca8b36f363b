#pragma once

#include <QByteArray>

// Plays one in-memory WAV file at a time, asynchronously: play() returns at once, a new play()
// ends the sound that was playing, and a sound that cannot be played is simply not heard.
class TonePlayer {
public:
    virtual ~TonePlayer() = default;

    // Starts `wav` (a complete WAV file, headers included) from its beginning.
    virtual void play(const QByteArray& wav) = 0;
    // Stops whatever is playing; does nothing when nothing is.
    virtual void stop() = 0;
};
