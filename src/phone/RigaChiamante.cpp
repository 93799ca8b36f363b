/*
 * Trims both texts, drops an unusable name, then joins what is left.
 */
#include "phone/RigaChiamante.h"

namespace RigaChiamante {

QString testo(const QString& numero, const QString& nome) {
    const QString n = numero.trimmed();
    const QString chi = nome.trimmed();
    const bool nomeUsabile =
        !chi.isEmpty() && chi != n && !chi.toLower().contains(QLatin1String("unknow"));
    if (!nomeUsabile)
        return n;
    if (n.isEmpty())
        return chi;
    // A 10-digit number leaves 15 characters of name; past 25 the count is negative and left()
    // would return the whole name, hence the length test below.
    const QString parte = chi.left(25 - n.size());
    return n.size() >= 25 || parte.isEmpty() ? n : n + QLatin1Char(' ') + parte;
}

} // namespace RigaChiamante
