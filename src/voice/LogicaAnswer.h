#pragma once

#include <QString>
#include <QVector>

#include <cstdint>

// The rules of the pop-up Frm_Answer without its window: what its pictures do by the mode its
// tag gives, the reply to an offered number, the caller line of an incoming call, and where each
// open pop-up stands.
namespace LogicaAnswer {

enum class Modo { ChiamatePerse, Messaggio, Chiamata, NumeroOfferto };

// "missedcall", "*", a number up to the parking extension `InternoPARK` (a call on the line
// in use; an empty tag counts as 0), or a higher number (a parking slot offered to all).
Modo modo(const QString& tag, const QString& InternoPARK);
// The parking extension as a number (70 when the setting gives none).
std::int32_t sogliaOfferta(const QString& InternoPARK);
// "ACKM:" (accepted) or "NACK:" with the offer's message id, the own extension and name (any
// "|" taken out of the name).
QString risposta(bool accettata, const QString& idMsg, const QString& interno, const QString& nome);
// The caller line of an incoming call: the name, unless it reads "unknown" in any case.
QString chiamante(const QString& sRemote, const QString& sRemoteName);

// Places of the open pop-ups along the screen's bottom edge: each new one takes the first free
// place from the right.
class Posti {
public:
    // Takes the first free place (0 = at the right edge).
    std::int32_t occupa();
    void libera(std::int32_t posto);
    std::int32_t aperti() const;
    // Left edge of place `posto` for a pop-up `larghezza` wide on a screen `schermo` wide: a
    // window width and 0.5 % more to the left for each place.
    static std::int32_t sinistra(std::int32_t schermo, std::int32_t larghezza, std::int32_t posto);

private:
    QVector<bool> occupati_;
};

} // namespace LogicaAnswer
