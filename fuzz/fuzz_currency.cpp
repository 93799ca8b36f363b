// Money amounts and the dial-number rules on any text (rates of the shared settings files,
// budget files, numbers from PQ71 and the PBX). The input is the text, in Windows-1252, then
// cut at its first NUL into the amount and the number. Properties: an amount's shortest text
// reads back as the same amount; the arithmetic reports what leaves the range instead of
// wrapping; a cleaned number holds only dial characters and is accepted.
#include "FuzzSupport.h"
#include "phone/CostoChiamata.h"
#include "phone/Currency.h"
#include "phone/RegoleNumero.h"
#include "phone/StatoTelefono.h"
#include "shell/Cp1252.h"

#include <limits>

namespace {

__int128 largo(Currency c) {
    return c.raw();
}

bool nelRange(__int128 v) {
    return v >= std::numeric_limits<std::int64_t>::min() &&
           v <= std::numeric_limits<std::int64_t>::max();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::applicazione();
    const QByteArray dati(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype nul = dati.indexOf('\0');
    const QString importo = Cp1252::decode(nul < 0 ? dati : dati.left(nul));
    const QString numero = nul < 0 ? importo : Cp1252::decode(dati.mid(nul + 1));

    for (const QString& decimale : {QStringLiteral("."), QStringLiteral(".,")}) {
        const auto v = Currency::leadingValue(importo, decimale);
        if (!v)
            continue;
        for (QChar sep : {QLatin1Char('.'), QLatin1Char(',')}) {
            const auto indietro = Currency::leadingValue(v->toText(sep), QString(sep));
            FUZZ_CHECK(indietro && *indietro == *v);
        }
        (void)v->toCurrencyText();
        // Whole cents toward minus infinity, or nothing when they lie below the range.
        __int128 centesimi = largo(*v) / 100;
        if (largo(*v) % 100 < 0)
            centesimi -= 1;
        const auto c = v->floorToCents();
        FUZZ_CHECK(c.has_value() == nelRange(centesimi * 100));
        if (c)
            FUZZ_CHECK(c->raw() % 100 == 0 && *c <= *v && largo(*v) - largo(*c) < 100);
        const Currency w = Currency::fromRaw(static_cast<std::int64_t>(fuzz::seme(dati)));
        const auto somma = v->plus(w);
        FUZZ_CHECK(somma.has_value() == nelRange(largo(*v) + largo(w)));
        const auto differenza = v->minus(w);
        FUZZ_CHECK(differenza.has_value() == nelRange(largo(*v) - largo(w)));
        const std::int64_t fattore = static_cast<std::int8_t>(fuzz::seme(dati) >> 7);
        const auto prodotto = v->times(fattore);
        FUZZ_CHECK(prodotto.has_value() == nelRange(largo(*v) * fattore));
        (void)v->dividedBy(fattore);
        (void)v->dividedBy(-1);
    }
    if (const auto d = Currency::fromDigits(importo))
        FUZZ_CHECK(d->raw() >= 0 && d->raw() % 10000 == 0);

    using namespace RegoleNumero;
    const QString pulito = PulisciNumero(numero);
    for (QChar c : pulito)
        FUZZ_CHECK((c >= u'0' && c <= u'9') || c == u'*' || c == u'#');
    FUZZ_CHECK(NumeroAccettabile(pulito));
    FUZZ_CHECK(ValoreNumero(numero).raw() >= 0);
    FUZZ_CHECK(IsEsterno(numero) == (ValoreNumero(numero) > Currency::fromUnits(SogliaInterni)));
    (void)IsPrefissoCellulare(numero);
    (void)TogliPrefissi(numero);

    TempProgramFolder& cartella = fuzz::cartella();
    StatoTelefono& s = cartella.state();
    s.PrefissoFissi = QStringLiteral("0");
    s.PrefissoCellulari = QStringLiteral("0");
    s.EccezioniPrefisso = {QStringLiteral("0039"), QString()};
    s.AggiungiSemprePrefisso = fuzz::seme(dati) & 1;
    QString n = numero;
    const QString daComporre = NormalizzaNumero(s, n);
    FUZZ_CHECK(n == pulito);
    for (QChar c : daComporre)
        FUZZ_CHECK((c >= u'0' && c <= u'9') || c == u'*' || c == u'#');

    // The cost of a call at the rates read from the amount's text.
    Tariffa t;
    t.CostoCellulari = Currency::leadingValue(importo).value_or(Currency());
    t.CostoUrbane = t.CostoCellulari;
    t.CostoInterUrbane = t.CostoCellulari;
    QString perCosto = numero;
    (void)CostoChiamate::CostoChiamata(s, t, perCosto,
                                       static_cast<std::int32_t>(fuzz::seme(dati) % 100000));
    return 0;
}
