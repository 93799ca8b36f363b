#include "voice/LogicaAnswer.h"

#include "shell/Conv.h"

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

QString chiamante(const QString& sRemote, const QString& sRemoteName) {
    return sRemoteName.toLower().contains(QLatin1String("unknow")) ? sRemote : sRemoteName;
}

std::int32_t Posti::occupa() {
    for (qsizetype i = 0; i < occupati_.size(); ++i)
        if (!occupati_[i]) {
            occupati_[i] = true;
            return static_cast<std::int32_t>(i);
        }
    occupati_.append(true);
    return static_cast<std::int32_t>(occupati_.size() - 1);
}

void Posti::libera(std::int32_t posto) {
    if (posto >= 0 && posto < occupati_.size())
        occupati_[posto] = false;
    while (!occupati_.isEmpty() && !occupati_.last())
        occupati_.removeLast();
}

std::int32_t Posti::aperti() const {
    return static_cast<std::int32_t>(occupati_.count(true));
}

std::int32_t Posti::sinistra(std::int32_t schermo, std::int32_t larghezza, std::int32_t posto) {
    return schermo - static_cast<std::int32_t>(std::lround(larghezza * (posto + 1) * 1.005));
}

} // namespace LogicaAnswer
