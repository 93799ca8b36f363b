#pragma once

#include <QByteArray>

class TonePlayer;

// Plays the program's tones: the call-progress tones (SOUND resources) for the phone's tone
// timers and dial-tone loop, and the keypad's key tones (CUSTOM resources). One sound at a time;
// a tone plays once and returns at once, repetition is the callers'.
class Suoni {
public:
    explicit Suoni(TonePlayer& player) : m_player(player) {}

    // Plays SOUND resource `id` once (103 ring-back, 104 dial tone, 105 incoming ring, 107 busy),
    // ending any sound that was playing. An id that is no tone plays nothing.
    void SuonaRisorsa(int id);
    // Stops whatever sound is playing; harmless when none is.
    void FermaSuono();
    // Plays CUSTOM resource `id` once (107..118, the key tones), like SuonaRisorsa.
    void SuonaCustom(int id);

    // The WAV file of the SOUND tone last loaded; kept until the next one replaces it.
    QByteArray DatiSuono;
    // The WAV file of the key tone last loaded.
    QByteArray DatiCustom;

private:
    TonePlayer& m_player;
};
