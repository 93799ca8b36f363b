/*
 * Decides from texts and rectangles alone how a call pop-up behaves: its mode, whether an offered
 * number may be dialled, the reply and the position. The functions hold no state of their own, so
 * the caller passes the settings each time. modo and casellaOfferta judge the same tag separately:
 * a number above the threshold is an offer even when casellaOfferta then refuses to dial it.
 */
#include "voice/LogicaAnswer.h"

#include "shell/Conv.h"

#include <algorithm>
#include <cmath>

namespace LogicaAnswer {

std::int32_t sogliaOfferta(const QString& InternoPARK) {
    const double n = Conv::numericValue(InternoPARK);
    return n > 0 ? static_cast<std::int32_t>(n) : 70;
}

Modo modo(const QString& tag, const QString& InternoPARK) {
    if (tag == QLatin1String("missedcall"))
        return Modo::ChiamatePerse;
    if (tag == QLatin1String("*"))
        return Modo::Messaggio;
    // The threshold itself is still a call: with extension 70, "70" gives Chiamata and "71" gives
    // NumeroOfferto.
    return Conv::numericValue(tag) > sogliaOfferta(InternoPARK) ? Modo::NumeroOfferto
                                                                : Modo::Chiamata;
}

CasellaOfferta casellaOfferta(const QString& tag, const QString& InternoPARK,
                              std::int32_t primaCasella, std::int32_t ultimaCasella) {
    constexpr std::int32_t kCasellePannello = 8;
    const double v = Conv::numericValue(tag);
    const double parcheggio = Conv::numericValue(InternoPARK);
    // The finite, whole and below 1e9 tests keep the later cast to an integer exact.
    const bool intero = std::isfinite(v) && v == std::floor(v) && v > 0 && v < 1e9;
    const bool diPbx = intero && v >= primaCasella && v <= ultimaCasella;
    // Here the fallback 70 is not applied: without a parking extension only the PBX range counts.
    const bool diPannello =
        intero && parcheggio > 0 && v > parcheggio && v <= parcheggio + kCasellePannello;
    // What the accept picture does stands on a line of its own, never broken.
    const QString titolo = QStringLiteral("Chiamata parcheggiata per te:");
    CasellaOfferta c;
    c.valida = diPbx || diPannello;
    if (c.valida) {
        c.numero = QString::number(static_cast<qint64>(v));
        c.testo = titolo + QStringLiteral("\n✔ chiama ") + c.numero;
        return c;
    }
    auto intervallo = [](double da, double a) {
        return QString::number(static_cast<qint64>(da)) + QLatin1Char('-') +
               QString::number(static_cast<qint64>(a));
    };
    QString caselle = intervallo(primaCasella, ultimaCasella);
    // The panel's range is named only if it reaches outside the PBX's: extension 70 adds nothing
    // to slots 71-79, but adds "71-78" to slots 71-75.
    if (parcheggio > 0 && parcheggio < 1e9 &&
        (parcheggio + 1 < primaCasella || parcheggio + kCasellePannello > ultimaCasella))
        caselle += QStringLiteral(", ") + intervallo(parcheggio + 1, parcheggio + kCasellePannello);
    c.numero = tag.left(32);
    c.testo = titolo + u' ' + c.numero + QStringLiteral(" non è una casella di parcheggio (") +
              caselle + QStringLiteral("):\n✔ non chiama");
    return c;
}

QString risposta(bool accettata, const QString& idMsg, const QString& interno,
                 const QString& nome) {
    // A "|" in the operator's name would shift the fields the sender reads.
    QString pulito = nome;
    pulito.remove(QLatin1Char('|'));
    return (accettata ? QStringLiteral("ACKM:") : QStringLiteral("NACK:")) + idMsg +
           QLatin1Char('|') + interno + QLatin1Char('|') + pulito;
}

QPoint posizione(const QRect& schermo, const QRect& disponibile, const QSize& finestra,
                 std::int32_t posto, std::int32_t margineBasso) {
    // QRect::bottom() is the last row inside, hence the +1. With a screen 1080 high, available
    // down to 1040, a margin of 100 and a window of 200, the top is 980 - 200 = 780.
    const std::int32_t alto =
        std::min(schermo.bottom() + 1 - margineBasso, disponibile.bottom() + 1) - finestra.height();
    return {PostiPopup::sinistra(disponibile.right() + 1, finestra.width(), posto), alto};
}

} // namespace LogicaAnswer
