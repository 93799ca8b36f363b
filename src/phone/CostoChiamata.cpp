/*
 * Prices a call from the tariff in the settings file. `CostoChiamata` lets `TipoNumero` strip the
 * outside-line prefixes and classify the number, then applies that type's rate and connection
 * charge. The stripping changes the caller's string.
 */
#include "phone/CostoChiamata.h"

#include "phone/RegoleNumero.h"
#include "shell/AppState.h"
#include "shell/IniFile.h"

namespace CostoChiamate {

namespace {
// Local calls: the area code of the centre.
const QString kPrefissoUrbano = QStringLiteral("081");

// Only the point counts as decimal separator: "0.15" gives 0.15, while "0,15" stops at the comma
// and gives 0. A value out of range also counts 0.
Currency tapi(const AppState& s, const char* key) {
    const QString v = LeggiIni(s.PathIni, QStringLiteral("Tapi"), QLatin1String(key), QString());
    return Currency::leadingValue(v).value_or(Currency());
}
} // namespace

Tariffa CaricaCostiChiamate(const AppState& s) {
    Tariffa t;
    t.CostoCellulari = tapi(s, "CostoCellulari");
    t.CostoUrbane = tapi(s, "CostoUrbane");
    t.CostoInterUrbane = tapi(s, "CostoInterUrbane");
    t.ScattoRispostaCellulari = tapi(s, "ScattoRispostaCellulari");
    t.ScattoRispostaUrbane = tapi(s, "ScattoRispostaUrbane");
    t.ScattoRispostaInterUrbane = tapi(s, "ScattoRispostaInterUrbane");
    return t;
}

std::int32_t TipoNumero(const AppState& s, QString& n) {
    std::int32_t tipo = InterUrbana;
    // The mobile prefix is removed only when longer than one character, the landline one only when
    // exactly one; both may go, in this order.
    if (s.PrefissoCellulari.size() > 1 && n.startsWith(s.PrefissoCellulari))
        n.remove(0, s.PrefissoCellulari.size());
    if (s.PrefissoFissi.size() == 1 && n.startsWith(s.PrefissoFissi))
        n.remove(0, 1);
    if (n.startsWith(QLatin1Char('3')))
        return Cellulare;
    // With "0" as landline prefix, "0811234" has already become "811234", which the form without
    // the zero still matches.
    if (n.startsWith(kPrefissoUrbano) || n.startsWith(kPrefissoUrbano.mid(1)))
        tipo = Urbana;
    // Tests the second to fourth characters, so "0333..." is checked as "333"; a match overrides
    // the local type.
    if (RegoleNumero::IsPrefissoCellulare(n.mid(1, 3)))
        tipo = Cellulare;
    return tipo;
}

std::optional<Currency> CostoChiamata(const AppState& s, const Tariffa& t, QString& numero,
                                      std::int32_t secondi) {
    Currency rate;
    Currency scatto;
    switch (TipoNumero(s, numero)) {
    case Cellulare:
        rate = t.CostoCellulari;
        scatto = t.ScattoRispostaCellulari;
        break;
    case Urbana:
        rate = t.CostoUrbane;
        scatto = t.ScattoRispostaUrbane;
        break;
    default:
        rate = t.CostoInterUrbane;
        scatto = t.ScattoRispostaInterUrbane;
        break;
    }
    // The rate is rounded per second before it is multiplied: 0,10 a minute gives 17
    // ten-thousandths, 90 seconds give 1530, cut to 0,15.
    const auto perSecond = rate.dividedBy(60);
    if (!perSecond)
        return std::nullopt;
    const auto timeCharge = perSecond->times(secondi);
    if (!timeCharge)
        return std::nullopt;
    const auto inCents = timeCharge->floorToCents();
    if (!inCents)
        return std::nullopt;
    return inCents->plus(scatto);
}

} // namespace CostoChiamate
