#include "voice/LogicaAnswer.h"

#include "shell/Conv.h"

#include <algorithm>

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
    return Conv::numericValue(tag) > sogliaOfferta(InternoPARK) ? Modo::NumeroOfferto
                                                                : Modo::Chiamata;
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
    const std::int32_t alto =
        std::min(schermo.bottom() + 1 - margineBasso, disponibile.bottom() + 1) - finestra.height();
    return {PostiPopup::sinistra(disponibile.right() + 1, finestra.width(), posto), alto};
}

} // namespace LogicaAnswer
