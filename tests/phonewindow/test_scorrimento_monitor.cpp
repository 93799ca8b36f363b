#include "phonewindow/ScorrimentoMonitor.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace ScorrimentoMonitor;

TEST(ScorrimentoMonitor, StepAndDockByExtensions) {
    const struct {
        std::int32_t top, interni, passo, finale;
    } casi[] = {
        {3000, 20, 60, 4250},
        {3000, 31, 85, 4000},
        {3000, 50, 110, 3750},
        {3000, 61, 135, 3500},
        {3000, 30, 60, 4250},
        {10, 20, kPassoMinimo, 1260},  // a phone at the top edge still slides
        {-500, 20, kPassoMinimo, 750}, // above the screen: a floor for the step
        {-2000, 20, kPassoMinimo, 0},  // the dock never lies above the screen
    };
    for (const auto& c : casi) {
        const Apertura a = apertura(c.top, c.interni);
        EXPECT_EQ(a.passo, c.passo) << c.top << " " << c.interni;
        EXPECT_EQ(a.topFinale, c.finale) << c.top << " " << c.interni;
    }
}

TEST(ScorrimentoMonitor, SlidesEndExactlyAtTheirTarget) {
    const QList<std::int32_t> giu = posizioni(0, 4250, 60);
    ASSERT_FALSE(giu.isEmpty());
    EXPECT_EQ(giu.first(), 0);
    EXPECT_EQ(giu[1], 60);
    EXPECT_EQ(giu.last(), 4250);
    EXPECT_EQ(giu.size(), 72); // 0, 60, ... 4200, then 4250
    EXPECT_TRUE(std::is_sorted(giu.begin(), giu.end()));

    // Closing with a phone at 3000: step raised to 100, moves of 200.
    const QList<std::int32_t> su = chiusura(4250, 5000, 3000);
    EXPECT_EQ(su[1], 4050);
    EXPECT_EQ(su.last(), -5000);
    EXPECT_TRUE(std::is_sorted(su.rbegin(), su.rend()));

    EXPECT_EQ(posizioni(500, 500, 60), QList<std::int32_t>{500});
    EXPECT_EQ(posizioni(0, 30, 0).last(), 30); // a zero step still ends
    // A dock far below a phone at the screen's top: the slide still ends in a hundred moves.
    const QList<std::int32_t> lontano = posizioni(0, 8100, 0);
    EXPECT_LE(lontano.size(), kPassiMassimi + 1);
    EXPECT_EQ(lontano.last(), 8100);
}

} // namespace
