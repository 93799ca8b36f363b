#include "shell/PostoAccanto.h"

#include <gtest/gtest.h>

namespace {

using namespace PostoAccanto;

const QRect kSchermo(0, 0, 1024, 768);

// A window is slid into the screen along the side of the phone it stands at, never across it.
TEST(PostoAccanto, PlacesBesideThePhoneSlideAlongItsSideIntoTheScreen) {
    const QRect telefono(500, 300, 260, 540);
    const QSize d(300, 200);
    EXPECT_EQ(aSinistra(telefono, d, 700, 7, kSchermo), QRect(207, 568, 300, 200));
    EXPECT_EQ(aDestra(telefono, d, 100, 13, kSchermo), QRect(747, 100, 300, 200));
    EXPECT_EQ(sotto(QRect(900, 0, 100, 400), d, 900, kSchermo), QRect(724, 400, 300, 200));
    EXPECT_EQ(sopra(telefono, d, -50, kSchermo), QRect(0, 100, 300, 200));
    EXPECT_EQ(dentro(QRect(-20, 700, 300, 200), kSchermo), QRect(0, 568, 300, 200));
    // Larger than the screen: its top-left corner on it.
    EXPECT_EQ(dentro(QRect(-20, -30, 2000, 1000), kSchermo).topLeft(), QPoint(0, 0));
}

TEST(PostoAccanto, TheFirstFreePlaceElseTheOneThatCoversLeast) {
    const QRect telefono(400, 0, 260, 540);
    const QRect agenda(100, 0, 300, 500);
    const QRect a(100, 100, 200, 100); // over the agenda
    const QRect b(700, 100, 200, 100); // free
    const QRect c(700, 700, 200, 100); // off the screen's bottom
    const struct {
        QList<QRect> posti;
        QList<QRect> ingombri;
        QRect atteso;
    } casi[] = {
        // The first free one, in the order given.
        {{a, b}, {}, a},
        {{a, b}, {agenda}, b},
        // Off the screen: slid in, when nothing whole is free.
        {{c}, {}, QRect(700, 668, 200, 100)},
        {{c, b}, {}, b},
        // Nothing free: what covers the others least; the phone weighs more than they (a
        // sliver of its edge against a fifth of the agenda, then a wider strip of it).
        {{a, QRect(655, 100, 200, 100)}, {agenda}, QRect(655, 100, 200, 100)},
        {{a, QRect(640, 100, 200, 100)}, {agenda}, a},
        {{}, {}, QRect()},
    };
    for (const auto& k : casi) {
        EXPECT_EQ(scegli(k.posti, telefono, k.ingombri, kSchermo), k.atteso)
            << k.atteso.x() << "," << k.atteso.y();
    }
}

} // namespace
