/*
 * Checks the fixed-point money type, the cleaning and prefixing of dialled numbers, and the call
 * cost built on both. Most tests are tables of inputs and exact expected results, so rounding is
 * pinned to the last place. Number functions that normalise or classify a number also rewrite the
 * string they are given, so the tests hand over a copy and then check both the result and the
 * changed copy. Phone settings live in the state of a TempProgramFolder, which each test or table
 * row needing them creates afresh.
 */
#include "phone/CostoChiamata.h"
#include "phone/Currency.h"
#include "phone/RegoleNumero.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace RegoleNumero;

// Dereferences the result unchecked, so it may only be given text whose amount fits the range;
// text out of range yields an empty optional.
Currency cur(const char* text) {
    return *Currency::leadingValue(QString::fromLatin1(text));
}

TEST(Currency, ParsesTextStraightToFixedPoint) {
    struct Case {
        const char* text;
        // Amount in ten-thousandths, so 0.15 is 1500. Digits beyond the fourth decimal round half
        // to even: 1.23455 is 12345.5 and becomes 12346, while 1.23445 is 12344.5 and becomes
        // 12344.
        std::int64_t raw;
    } cases[] = {
        {"0.15", 1500},
        {"  12.3456", 123456},
        {"-0.5", -5000},
        {"0.00005", 0},
        {"0.00015", 2},
        {"0.000151", 2},
        {"1.23455", 12346},
        {"1.23445", 12344},
        {"7abc", 70000},
        {"abc", 0},
        {"", 0},
        {"0,15", 0},
        {"1e2", 1000000},
        {"2.5e-3", 25},
        {"922337203685477.5807", INT64_MAX},
        {"0.1 5", 1500},
    };
    for (const Case& c : cases) {
        const auto v = Currency::leadingValue(QString::fromLatin1(c.text));
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_EQ(v->raw(), c.raw) << c.text;
    }
    // The second argument names the characters taken as decimal separator. Without it a comma ends
    // the number, which is why "0,15" gives 0 in the table above.
    EXPECT_EQ(Currency::leadingValue("12,35", ".,")->raw(), 123500);
    // One ten-thousandth above the largest amount gives no value instead of wrapping to a negative
    // one.
    EXPECT_FALSE(Currency::leadingValue("922337203685477.5808").has_value());
    EXPECT_FALSE(Currency::leadingValue("1e30").has_value());
}

// Exponents and digit runs far outside the money range: every digit read lies inside the text,
// and the result is 0 (below half of the last place), the rounded value, or nothing.
TEST(Currency, HostileTextStaysInsideItsDigits) {
    // Long enough that digits and exponent must be weighed together: "0.", 10000 zeros and "1" is
    // 10^-10001, and with e10003 it becomes 100, raw 1000000. Judging either part alone would give
    // 0 or an overflow.
    const QString manyZeros(10000, QLatin1Char('0'));
    struct Case {
        QString text;
        std::optional<std::int64_t> raw;
    } cases[] = {
        {"1e-20", 0},
        {"1e-999", 0},
        {"-1e-999", 0},
        {"1e-99999999999999999999", 0},
        {"1e99999999999999999999", std::nullopt},
        {"0e99999999999999999999", 0},
        {"1e-5", 0},
        {"5e-5", 0},  // half of the last place, to even
        {"15e-5", 2}, // 1.5 -> 2
        {"25e-5", 2}, // 2.5 -> 2
        {"6e-5", 1},
        {".5e-4", 0},
        {"1.00005e0", 10000},
        {"1.000050001", 10001},
        {"1e", 10000},
        {"1e+", 10000},
        {"1e-", 10000},
        {"-", 0},
        {".", 0},
        {"e5", 0},
        {"-922337203685477.5808", INT64_MIN},
        {"0." + manyZeros + "1", 0},
        {"0." + manyZeros + "1e10003", 1000000},
        {"1" + manyZeros, std::nullopt},
        {"1" + manyZeros + "e-10000", 10000},
    };
    for (const Case& c : cases) {
        const auto v = Currency::leadingValue(c.text);
        // Presence is compared first and fatally, so the dereference of c.raw below happens only
        // when both sides hold a value.
        ASSERT_EQ(v.has_value(), c.raw.has_value()) << c.text.left(40).toStdString();
        if (v) {
            EXPECT_EQ(v->raw(), *c.raw) << c.text.left(40).toStdString();
        }
    }
}

TEST(Currency, ArithmeticDetectsOverflowAndRoundsHalfEven) {
    EXPECT_FALSE(Currency::max().plus(Currency::fromRaw(1)).has_value());
    EXPECT_FALSE(Currency::max().times(2).has_value());
    // The quotient is rounded to a ten-thousandth before anything multiplies it: 1900 / 60 = 31.67
    // becomes 32. The per-second rate used for call costs carries this rounding.
    EXPECT_EQ(cur("0.19").dividedBy(60)->raw(), 32);        // 0.0031666 -> 0.0032
    EXPECT_EQ(cur("0.15").dividedBy(60)->raw(), 25);        // exact
    EXPECT_EQ(Currency::fromRaw(3).dividedBy(2)->raw(), 2); // 1.5 -> 2
    EXPECT_EQ(Currency::fromRaw(5).dividedBy(2)->raw(), 2); // 2.5 -> 2
    EXPECT_EQ(cur("0.1525").floorToCents(), cur("0.15"));
    // The cut goes towards minus infinity, not towards zero, so a negative amount grows in size:
    // -0.1525 becomes -0.16.
    EXPECT_EQ(cur("-0.1525").floorToCents(), cur("-0.16"));
    // The last cents before the lowest amount have no whole cent below them in range.
    struct Floor {
        const char* text;
        // Empty where the floor leaves the range. The lowest amount ends in .5808, so flooring
        // .5801 would need .59, which does not fit, whereas .5799 floors to .58, which does.
        std::optional<const char*> cents;
    } floors[] = {
        {"-922337203685477.5807", std::nullopt},
        {"-922337203685477.5808", std::nullopt},
        {"-922337203685477.5801", std::nullopt},
        {"-922337203685477.58", "-922337203685477.58"},
        {"-922337203685477.5799", "-922337203685477.58"},
        {"922337203685477.5807", "922337203685477.58"},
        {"-0.0001", "-0.01"},
        {"0", "0"},
    };
    for (const Floor& f : floors) {
        const auto c = cur(f.text).floorToCents();
        ASSERT_EQ(c.has_value(), f.cents.has_value()) << f.text;
        if (c) {
            EXPECT_EQ(*c, cur(*f.cents)) << f.text;
        }
    }
    // Plain text drops trailing zeros and uses a decimal comma; the currency form below pads to
    // two decimals and groups thousands with dots.
    EXPECT_EQ(cur("12.35").toText(), "12,35");
    EXPECT_EQ(cur("12").toText(), "12");
    EXPECT_EQ(cur("-0.5").toText(), "-0,5");
    EXPECT_EQ(cur("1234.5").toCurrencyText(), QString::fromUtf8("€ 1.234,50"));
    EXPECT_EQ(cur("-0.5").toCurrencyText(), QString::fromUtf8("-€ 0,50"));
}

TEST(RegoleNumero, CleaningValueAndMobilePrefixes) {
    EXPECT_EQ(PulisciNumero("*97"), "*97");
    EXPECT_EQ(PulisciNumero("+39 (06) 123-45/6#"), "3906123456#");
    EXPECT_EQ(PulisciNumero("abc"), "");
    EXPECT_EQ(ValoreNumero("*97"), Currency::fromUnits(97));
    // The # is skipped rather than ending the number, so the digits on both sides join into 12.
    EXPECT_EQ(ValoreNumero("1#2"), Currency::fromUnits(12));
    EXPECT_EQ(ValoreNumero(""), Currency());
    // Too large for the money type: never an extension, always external.
    EXPECT_EQ(ValoreNumero("1234567890123456"), Currency::max());
    // Twenty digits do not fit the money type; the value is held at the maximum, which still lies
    // above the extension limit of 9999.
    EXPECT_TRUE(IsEsterno("12345678901234567890"));
    EXPECT_FALSE(IsEsterno("9999"));
    EXPECT_TRUE(IsEsterno("10000"));
    EXPECT_FALSE(IsEsterno("*9999#"));
    EXPECT_FALSE(IsEsterno(""));
    EXPECT_TRUE(NumeroAccettabile("+39 (06) 555-12.34/5*#"));
    // Line breaks and letters cause refusal, while the usual dialling punctuation passes.
    EXPECT_FALSE(NumeroAccettabile("0612345678\r\nChannel: SIP/999"));
    EXPECT_FALSE(NumeroAccettabile("06abc"));
    EXPECT_TRUE(IsPrefissoCellulare("335"));
    EXPECT_FALSE(IsPrefissoCellulare("3351"));
    EXPECT_FALSE(IsPrefissoCellulare("035"));
    // A leading 0 or 9 is dropped when what follows is itself a full number, starting with 0 or
    // with a mobile prefix. "0811" keeps its 0 because that digit belongs to the landline number.
    EXPECT_EQ(TogliPrefissi("00812"), "0812");
    EXPECT_EQ(TogliPrefissi("0335"), "335");
    EXPECT_EQ(TogliPrefissi("90812"), "0812");
    EXPECT_EQ(TogliPrefissi("93351"), "3351");
    EXPECT_EQ(TogliPrefissi("0811"), "0811");
    EXPECT_EQ(TogliPrefissi("0"), "0");
}

TEST(RegoleNumero, NormalizzaNumeroTable) {
    struct Case {
        const char* in;
        const char* fissi;
        const char* cell;
        // When true, the prefix is added even if the number seems to carry it already: 03355551234
        // becomes 003355551234 instead of staying as it is.
        bool sempre;
        const char* out;
        const char* cleaned;
    } cases[] = {
        {"081 555 1234", "0", "0", false, "00815551234", "0815551234"},
        {"3355551234", "0", "0", false, "03355551234", "3355551234"},
        {"03355551234", "0", "0", false, "03355551234", "03355551234"},
        {"03355551234", "0", "0", true, "003355551234", "03355551234"},
        {"0000125551", "0", "0", false, "00125551", "0000125551"},
        {"201", "0", "0", false, "201", "201"},
        {"+39 06 5551234", "0", "0", false, "039065551234", "39065551234"},
        {"003355551234", "", "", false, "03355551234", "003355551234"},
        {"0815551234", "", "", false, "0815551234", "0815551234"},
        {"*9712345", "0", "0", false, "*9712345", "*9712345"},
        {"", "0", "0", false, "", ""},
        {"0", "0", "0", false, "0", "0"},
        {"95551234", "0", "0", false, "95551234", "95551234"},
    };
    for (const Case& c : cases) {
        TempProgramFolder tmp;
        StatoTelefono& s = tmp.state();
        s.PrefissoFissi = c.fissi;
        s.PrefissoCellulari = c.cell;
        s.AggiungiSemprePrefisso = c.sempre;
        // The call cleans this string in place, without adding the prefix, so it is checked only
        // after the call has returned the number to dial.
        QString n = c.in;
        EXPECT_EQ(NormalizzaNumero(s, n), c.out) << c.in;
        EXPECT_EQ(n, c.cleaned) << c.in;
    }
}

TEST(RegoleNumero, PrefixExceptionsFromFile) {
    TempProgramFolder tmp;
    StatoTelefono& s = tmp.state();
    s.PrefissoFissi = "0";
    s.PrefissoCellulari = "0";
    // Only the local copy exists; the final CR LF leaves an empty entry that never matches.
    tmp.write("c:\\work\\pq71\\dati\\EccezioniPrefisso.txt", "0039\r\n800\r\n");
    CaricaEccezioniPrefisso(s);
    EXPECT_EQ(s.EccezioniPrefisso, QStringList({"0039", "800", ""}));
    QString n = "800 123 456";
    EXPECT_EQ(NormalizzaNumero(s, n), "800123456");
    // Also proves that the empty entry is ignored: if it matched as a prefix, every number would
    // be an exception and this one would not gain its leading 0.
    n = "0815551234";
    EXPECT_EQ(NormalizzaNumero(s, n), "00815551234");

    // The c: copy is still there, so this shows that the Z: copy takes precedence and that loading
    // replaces the earlier list instead of adding to it.
    tmp.write("Z:\\work\\pq71\\dati\\EccezioniPrefisso.txt", "081");
    CaricaEccezioniPrefisso(s);
    EXPECT_EQ(s.EccezioniPrefisso, QStringList({"081"}));
    EXPECT_TRUE(IsEccezionePrefisso(s, "0815551234"));
}

TEST(CostoChiamata, TypesAndCosts) {
    TempProgramFolder tmp;
    StatoTelefono& s = tmp.state();
    tmp.write("Asterisk.ini", "[Tapi]\r\nCostoCellulari=0.15\r\nScattoRispostaCellulari=0.10\r\n"
                              "CostoUrbane=0,15\r\nCostoInterUrbane=0.19\r\n"
                              "ScattoRispostaInterUrbane=0.05\r\n");
    s.PathIni = tmp.map("Asterisk.ini");
    s.PrefissoFissi = "0";
    s.PrefissoCellulari = "0";
    // Rates are read from the file named by PathIni, so that path must be set before this call.
    const Tariffa t = CostoChiamate::CaricaCostiChiamate(s);
    EXPECT_EQ(t.CostoUrbane, Currency()); // decimal comma counts 0

    struct Case {
        const char* number;
        int seconds;
        int type;
        const char* stripped;
        // Rate per second times seconds, cut to whole cents, with the answer charge included. For
        // 61 mobile seconds, 0.15 / 60 = 0.0025, times 61 is 0.1525, cut to 0.15, plus 0.10 gives
        // 0.25. A call of 0 seconds still costs the answer charge.
        const char* cost;
    } cases[] = {
        {"03355551234", 60, 0, "3355551234", "0.25"},
        {"03355551234", 61, 0, "3355551234", "0.25"},
        {"03355551234", 0, 0, "3355551234", "0.10"},
        {"00815551234", 60, 1, "0815551234", "0"},
        {"0815551234", 60, 1, "815551234", "0"},
        {"003355551234", 60, 0, "03355551234", "0.25"},
        {"0065551234", 60, 2, "065551234", "0.24"},
        {"0065551234", 100, 2, "065551234", "0.37"}, // 100 x 0.0032 = 0.32 + 0.05
    };
    for (const Case& c : cases) {
        QString n = c.number;
        // Both functions strip the prefix from their argument, so each needs its own copy. Sharing
        // one would strip twice: 00815551234 would become 0815551234 and then 815551234.
        QString n2 = c.number;
        EXPECT_EQ(CostoChiamate::TipoNumero(s, n), c.type) << c.number;
        EXPECT_EQ(n, c.stripped) << c.number;
        EXPECT_EQ(CostoChiamate::CostoChiamata(s, t, n2, c.seconds), cur(c.cost)) << c.number;
        EXPECT_EQ(n2, c.stripped);
    }
    // A two-character mobile prefix is taken off; a longer landline prefix never is.
    s.PrefissoCellulari = "00";
    s.PrefissoFissi = "00";
    QString n = "003355551234";
    EXPECT_EQ(CostoChiamate::TipoNumero(s, n), 0);
    EXPECT_EQ(n, "3355551234");
}

TEST(CostoChiamata, ChargeBelowTheLowestAmountIsNoCost) {
    // A negative rate whose charge for 73 seconds is the lowest amount but one,
    // -922337203685477.5807: its whole cents lie below the range, and the cost is refused instead
    // of turning positive.
    TempProgramFolder tmp;
    StatoTelefono& s = tmp.state();
    Tariffa t;
    // Divides by 60 without remainder, to -12634756214869.5559 a second; times 73 that is exactly
    // the amount named above. At 60 seconds the product is the rate itself, whose floor to cents,
    // .36, still fits.
    t.CostoInterUrbane = cur("-758085372892173.354");
    QString n = "0215551234";
    EXPECT_EQ(CostoChiamate::CostoChiamata(s, t, n, 73), std::nullopt);
    // Set again because the previous call may have changed the string.
    n = "0215551234";
    EXPECT_EQ(CostoChiamate::CostoChiamata(s, t, n, 60), cur("-758085372892173.36"));
}

TEST(CostoChiamata, MissingTariffCostsNothing) {
    TempProgramFolder tmp;
    StatoTelefono& s = tmp.state();
    s.PathIni = tmp.map("missing.ini");
    const Tariffa t = CostoChiamate::CaricaCostiChiamate(s);
    QString n = "3355551234";
    // A missing file yields a tariff of zeros, and the result is a real cost of 0, distinct from
    // the empty result of a refused charge.
    EXPECT_EQ(CostoChiamate::CostoChiamata(s, t, n, 3600), Currency());
}

} // namespace
