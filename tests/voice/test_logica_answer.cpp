// The pop-up's rules without its window: modes by tag, the offer's reply, the caller line and
// the places of the open pop-ups.
#include "voice/LogicaAnswer.h"

#include <gtest/gtest.h>

using LogicaAnswer::Modo;

TEST(LogicaAnswer, ModeByTagAndParkingExtension) {
    struct Caso {
        const char* tag;
        const char* park;
        Modo modo;
    } casi[] = {
        {"missedcall", "70", Modo::ChiamatePerse},
        {"*", "70", Modo::Messaggio},
        {"", "70", Modo::Chiamata},
        {"70", "70", Modo::Chiamata},
        {"71", "70", Modo::NumeroOfferto},
        {"71", "800", Modo::Chiamata},
        {"801", "800", Modo::NumeroOfferto},
        {"71", "", Modo::NumeroOfferto},
        {"3331234567", "70", Modo::NumeroOfferto},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(LogicaAnswer::modo(c.tag, c.park), c.modo) << c.tag << " " << c.park;
}

// An offered number is dialled only when it is a parking slot of the site: the PBX's range, or
// the slots of the park panel's buttons (the parking extension plus 1 to 8).
TEST(LogicaAnswer, AnOfferedNumberIsDialledOnlyWhenItIsAParkingSlot) {
    struct Caso {
        const char* tag;
        const char* park;
        bool valida;
        const char* testo;
    } casi[] = {
        {"701", "700", true, "Chiamata parcheggiata per te:\n✔ chiama 701"},
        {"0720", "700", true, "Chiamata parcheggiata per te:\n✔ chiama 720"},
        {"78", "70", true, "Chiamata parcheggiata per te:\n✔ chiama 78"},
        {"721", "700", false,
         "Chiamata parcheggiata per te: 721 non è una casella di parcheggio (701-720):\n✔ non "
         "chiama"},
        {"79", "70", false,
         "Chiamata parcheggiata per te: 79 non è una casella di parcheggio (701-720, 71-78):\n✔ "
         "non chiama"},
        {"0699887766", "700", false,
         "Chiamata parcheggiata per te: 0699887766 non è una casella di parcheggio (701-720):\n✔ "
         "non chiama"},
        {"701.5", "700", false,
         "Chiamata parcheggiata per te: 701.5 non è una casella di parcheggio (701-720):\n✔ non "
         "chiama"},
        {"1e300", "700", false,
         "Chiamata parcheggiata per te: 1e300 non è una casella di parcheggio (701-720):\n✔ non "
         "chiama"},
    };
    for (const Caso& c : casi) {
        const LogicaAnswer::CasellaOfferta o =
            LogicaAnswer::casellaOfferta(QString::fromUtf8(c.tag), c.park, 701, 720);
        EXPECT_EQ(o.valida, c.valida) << c.tag;
        EXPECT_EQ(o.testo, QString::fromUtf8(c.testo)) << c.tag;
        if (c.valida) {
            EXPECT_EQ(o.numero, QString::number(QString::fromUtf8(c.tag).toInt())) << c.tag;
        }
    }
}

TEST(LogicaAnswer, Reply) {
    EXPECT_EQ(LogicaAnswer::risposta(true, "42", "201", "Operatore Uno"),
              "ACKM:42|201|Operatore Uno");
    EXPECT_EQ(LogicaAnswer::risposta(false, "42", "201", "Operatore Uno"),
              "NACK:42|201|Operatore Uno");
    // A "|" in the name never shifts the fields the sender reads.
    EXPECT_EQ(LogicaAnswer::risposta(true, "42", "201", "Rossi|Mario|"), "ACKM:42|201|RossiMario");
}

TEST(LogicaAnswer, EachPopUpTakesTheFirstFreePlace) {
    LogicaAnswer::Posti p;
    EXPECT_EQ(p.occupa(), 0);
    EXPECT_EQ(p.occupa(), 1);
    EXPECT_EQ(p.occupa(), 2);
    p.libera(1);
    EXPECT_EQ(p.aperti(), 2);
    // The middle one closed: the next takes its place, not a fourth.
    EXPECT_EQ(p.occupa(), 1);
    EXPECT_EQ(p.occupa(), 3);
    p.libera(3);
    p.libera(2);
    p.libera(1);
    p.libera(0);
    EXPECT_EQ(p.aperti(), 0);
    EXPECT_EQ(p.occupa(), 0);
    // The first at the right edge, the third three widths and 1.5 % from it.
    EXPECT_EQ(LogicaAnswer::Posti::sinistra(1280, 200, 0), 1280 - 201);
    EXPECT_EQ(LogicaAnswer::Posti::sinistra(1280, 200, 2), 1280 - 603);
}

// The row of pop-ups on screens with and without a task bar: 400 twips (27 px) above the
// screen's bottom as long as that leaves the task bar and the tray free, right at the available
// area's bottom otherwise; the right edge is the available area's.
TEST(LogicaAnswer, PlaceOnScreensWithAndWithoutATaskBar) {
    const QRect schermo(0, 0, 1280, 800);
    const QSize finestra(260, 120);
    struct Caso {
        const char* nome;
        QRect disponibile;
        std::int32_t posto;
        QPoint atteso;
    };
    const QList<Caso> casi = {
        {"no task bar", schermo, 0, {1280 - 261, 800 - 27 - 120}},
        {"thin task bar below", QRect(0, 0, 1280, 780), 0, {1280 - 261, 800 - 27 - 120}},
        {"task bar below", QRect(0, 0, 1280, 760), 1, {1280 - 523, 760 - 120}},
        {"task bar at the right", QRect(0, 0, 1220, 800), 0, {1220 - 261, 800 - 27 - 120}},
        {"second screen", QRect(1280, 0, 1920, 1040), 2, {3200 - 784, 1040 - 120}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const QRect intero = c.disponibile.left() >= 1280 ? QRect(1280, 0, 1920, 1080) : schermo;
        EXPECT_EQ(LogicaAnswer::posizione(intero, c.disponibile, finestra, c.posto, 27), c.atteso);
    }
}
