/*
 * Normalises a number for dialling and decides whether the remaining budget lets it out.
 */
#include "phone/AmmissioneChiamata.h"

#include "phone/RegoleNumero.h"
#include "phone/StatoTelefono.h"

namespace AmmissioneChiamata {

QString numeroDaComporre(const StatoTelefono& s, const QString& numero) {
    QString n = numero;
    return RegoleNumero::NormalizzaNumero(s, n);
}

std::optional<QString> rifiuto(const StatoTelefono& s, const QString& numero,
                               const std::function<Currency()>& residuo) {
    // A zero `Limite` means no budget check; the remaining budget is asked for only when it
    // matters.
    if (!RegoleNumero::IsEsterno(numero) || s.Limite.isZero() || !residuo)
        return std::nullopt;
    const Currency r = residuo();
    // Exactly 1,00 still passes; 0,50 is refused.
    if (r >= Currency::fromUnits(1))
        return std::nullopt;
    return QStringLiteral("Traffico Residuo insufficiente ( ") + r.toCurrencyText() +
           QLatin1Char(')');
}

} // namespace AmmissioneChiamata
