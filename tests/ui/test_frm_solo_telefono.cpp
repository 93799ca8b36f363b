/*
 * Checks the skinned phone window against the skin installed in a temporary program folder. The
 * fixture installs the skin and loads it once; the tests then compare what the window shows with
 * the data held by its skin object, such as key geometry, pictures and shape mask. Keys are
 * counted in the widget tree, so posted deletions are flushed before a count that follows a
 * reload. The last test grabs a real screen and runs under xcb when the environment names an
 * output file.
 */
#include "phone/DatiLinea.h"
#include "phonewindow/SkinPredefinita.h"
#include "support/TempProgramFolder.h"
#include "ui/Frm_Solo_Telefono.h"
#include "ui/TastoSkin.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// tmp stands before w because the window is built on its state; members are destroyed in reverse
// order, so the state outlives the window.
struct FinestraProva {
    TempProgramFolder tmp;
    Frm_Solo_Telefono w{tmp.state()};
    QString orvalis;
    FinestraProva() {
        EXPECT_TRUE(SkinPredefinita::installa(tmp.paths().programFolder()));
        orvalis = tmp.paths().programFolder() + QStringLiteral("/skins/Orvalis");
        bool aggiorna = false;
        w.CaricaSkin(orvalis, aggiorna);
    }
    // The window's background picture, which holds the keys.
    QWidget* picSkin() const { return w.findChild<QWidget*>(QStringLiteral("PicSkin")); }
    // Counts children of the picture rather than asking tasto(), so keys left behind by an earlier
    // skin are counted too.
    int tastiMostrati() const {
        return static_cast<int>(picSkin()->findChildren<TastoSkin*>().size());
    }
};

TEST(Frm_Solo_Telefono, ShowsTheLoadedSkin) {
    FinestraProva p;
    FinestraSkin& f = p.w.skin();
    EXPECT_EQ(p.w.size(), QSize(260, 540));
    EXPECT_FALSE(p.w.mask().isEmpty());
    // A mask that is not empty but misses the corner shows that the window is cut to a shape. In
    // Qt an empty mask means the plain rectangle, which the bare skin gives at the end of this
    // test.
    EXPECT_FALSE(p.w.mask().contains(QPoint(0, 0)));
    EXPECT_EQ(p.tastiMostrati(), f.numTasti());
    for (int i = 0; i < f.numTasti(); ++i) {
        TastoSkin* t = p.w.tasto(i);
        ASSERT_NE(t, nullptr) << i;
        EXPECT_EQ(t->geometry(), f.tasti[static_cast<std::size_t>(i)].geometria) << i;
        // Equal cache keys mean both pixmaps share the same contents, so no pixels need comparing.
        EXPECT_EQ(t->immagine().cacheKey(),
                  f.tasti[static_cast<std::size_t>(i)].immagine.cacheKey())
            << i;
    }
    auto* numero = qobject_cast<QLabel*>(p.w.widgetDi(*f.controllo("dispNum")));
    ASSERT_NE(numero, nullptr);
    EXPECT_TRUE(numero->font().bold());
    EXPECT_EQ(numero->palette().color(QPalette::WindowText), QColor(170, 255, 170));
    EXPECT_EQ(p.w.tasto(f.cTastoXFER)->toolTip(), QStringLiteral("Trasferisci la chiamata"));

    // Reloading keeps one set of keys; a skin with fewer keys leaves no stray ones.
    bool aggiorna = false;
    p.w.CaricaSkin(p.orvalis, aggiorna);
    // Deferred deletions wait for an event loop and none runs here; without this flush, replaced
    // keys could still be found as children.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(p.tastiMostrati(), f.numTasti());
    p.tmp.write("Z:\\skins\\nuda\\skin.ini", "[skin]\r\nnomeskin=nuda\r\nversione=1\r\n");
    p.w.CaricaSkin(p.tmp.map("Z:\\skins\\nuda"), aggiorna);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The skin.ini written above names no keys, yet 17 are there: that number does not come from
    // the file.
    EXPECT_EQ(p.tastiMostrati(), 17);
    EXPECT_TRUE(p.w.mask().isEmpty());
}

TEST(Frm_Solo_Telefono, PointerOverKeysClicksAndKeyPlacing) {
    FinestraProva p;
    FinestraSkin& f = p.w.skin();
    p.w.show();
    QSignalSpy clic(&p.w, &Frm_Solo_Telefono::imgTasti_Click);
    TastoSkin* cinque = p.w.tasto(5);
    QMouseEvent sopra(QEvent::MouseMove, QPointF(3, 3), cinque->mapToGlobal(QPointF(3, 3)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(cinque, &sopra);
    EXPECT_EQ(cinque->immagine().cacheKey(), f.PicImageOver[5].cacheKey());
    QTest::mouseClick(cinque, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(clic.size(), 1);
    EXPECT_EQ(clic.at(0).at(0).value<std::int32_t>(), 5);
    EXPECT_EQ(p.w.puntatore().UltimoTastoCliccato, 5);

    // Onto the background: key 5 rests again; right-dragging places it.
    QMouseEvent sfondo(QEvent::MouseMove, QPointF(2, 200),
                       p.picSkin()->mapToGlobal(QPointF(2, 200)), Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
    QApplication::sendEvent(p.picSkin(), &sfondo);
    EXPECT_EQ(cinque->immagine().cacheKey(), f.PicImageIn[5].cacheKey());
    QMouseEvent destro(QEvent::MouseMove, QPointF(40, 150),
                       p.picSkin()->mapToGlobal(QPointF(40, 150)), Qt::NoButton, Qt::RightButton,
                       Qt::NoModifier);
    // The drag itself names no key; key 5 is the one clicked last. Widget and skin data must move
    // together, hence the two checks.
    QApplication::sendEvent(p.picSkin(), &destro);
    EXPECT_EQ(cinque->pos(), QPoint(40, 150));
    EXPECT_EQ(f.tasti[5].geometria.topLeft(), QPoint(40, 150));

    // A click whose handler reloads the skin (a typed reload word) finds its key gone safely.
    QObject::connect(&p.w, &Frm_Solo_Telefono::imgTasti_Click, &p.w, [&p](std::int32_t) {
        bool aggiorna = false;
        p.w.CaricaSkin(p.orvalis, aggiorna);
    });
    // The handler reloads the skin while the clicked key is still inside its own mouse handling,
    // so that key must outlive the call. The flush comes once mouseClick has returned.
    QTest::mouseClick(p.w.tasto(f.cTastoMUTE), Qt::LeftButton, {}, QPoint(5, 5));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(p.tastiMostrati(), f.numTasti());
}

// Under a real X display (scripts/screenshot-skin.sh): the program's own skin at rest and with
// its state pictures, shaped by the X server, saved for reviewers.
TEST(Frm_Solo_Telefono, ScreenshotOfTheDefaultSkin) {
    const QString uscita = qEnvironmentVariable("BREVOXTEL_SKIN_SCREENSHOT");
    if (uscita.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "no X display for the screenshot";
    FinestraProva riposo;
    FinestraProva stati;
    riposo.w.move(40, 40);
    stati.w.move(340, 40);
    FinestraSkin& f = stati.w.skin();
    StatoTelefono& s = stati.tmp.state();
    s.Linee[1].Icona = CodiceIcona::Attiva;
    s.Linee[2].Icona = CodiceIcona::Hold;
    s.Linee[3].Icona = CodiceIcona::Squilla;
    s.Linee[4].Icona = CodiceIcona::Trasferimento;
    for (int n = 1; n <= 4; ++n)
        f.mostra(
            f.PrimaImgLinee + n - 1,
            f.ImgArrayVarie[static_cast<std::size_t>((n - 1) * 12 + (s.Linee[n].Icona - 1) * 3)]);
    stati.w.mostraMuto(true);
    stati.w.mostraRecord(true);
    stati.w.mostraHangup(true);
    stati.w.puntatore().TastoOver(5);
    stati.w.SettaIconaMailBox(3);
    stati.w.MostraLivelli(-35, -55);
    stati.w.aggiornaTasti();
    riposo.w.aggiornaTasti();
    f.controllo(QStringLiteral("dispNum"))->testo = QStringLiteral("3355551234");
    f.controllo(QStringLiteral("dispMex"))->testo = QStringLiteral("Linea 1 connessa 00:42");
    f.etichette[1].testo = QStringLiteral("Coda: 2 in attesa");
    f.etichette[2].testo = QStringLiteral("Saldo: 12,50");
    stati.w.sincronizza();
    stati.w.setTestoEtichetta(0, QStringLiteral("Registrato 201"));
    riposo.w.show();
    stati.w.show();
    // Gives the X server time to map and shape both windows before the grab.
    QTest::qWait(800);
    const QImage schermo = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    ASSERT_FALSE(schermo.isNull());
    EXPECT_TRUE(schermo.save(uscita));
    // The X server cut the corners away: the screen's own colour shows there.
    const QRgb fondo = schermo.pixel(5, 5);
    EXPECT_EQ(schermo.pixel(40, 40), fondo);
    EXPECT_NE(schermo.pixel(40 + 130, 40 + 250), fondo);
}

} // namespace
