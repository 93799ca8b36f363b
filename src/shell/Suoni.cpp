/*
 * Fetches a tone by its id and hands it to the player, with a separate buffer for each of the two
 * resource kinds.
 */
#include "shell/Suoni.h"

#include "shell/ToneBank.h"
#include "shell/TonePlayer.h"

#include <QLoggingCategory>

#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcTones, "brevoxtel.tones")

} // namespace

void Suoni::SuonaRisorsa(int id) {
    QByteArray wav = ToneBank::sound(id);
    // The return comes before play(), so an unknown id leaves the current sound and DatiSuono
    // alone.
    if (wav.isEmpty()) {
        qCWarning(lcTones) << "no SOUND resource" << id;
        return;
    }
    DatiSuono = std::move(wav);
    m_player.play(DatiSuono);
}

void Suoni::FermaSuono() {
    m_player.stop();
}

void Suoni::SuonaCustom(int id) {
    QByteArray wav = ToneBank::custom(id);
    if (wav.isEmpty()) {
        qCWarning(lcTones) << "no CUSTOM resource" << id;
        return;
    }
    DatiCustom = std::move(wav);
    m_player.play(DatiCustom);
}
