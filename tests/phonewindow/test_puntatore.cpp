/*
 * Checks which picture a key of the skin window shows as the pointer moves and presses, and that
 * the program's own skin installs and loads with the pictures this needs. Most tests load a skin,
 * call the mouse handlers in the order a user would cause, and compare the key's picture with the
 * stored ones. The handlers remember the highlighted key between calls, so the order of calls
 * within a test matters. They work on the same telephone state and skin window that the fixture
 * exposes, which lets a test change a line or the recording flag directly.
 */
#include "SkinDiProva.h"

#include "phone/DatiLinea.h"
#include "phone/TastiTelefono.h"
#include "phonewindow/PuntatoreTasti.h"
#include "phonewindow/SkinPredefinita.h"

#include <gtest/gtest.h>

namespace {

using Pulsante = PuntatoreTasti::Pulsante;
using Azione = PuntatoreTasti::Azione;

// The program's own skin loaded, with the pointer handling on it and its outside calls recorded.
struct Puntatore : SkinDiProva {
    // The answer given when the handlers ask whether the monitor is visible. An opening only
    // raises the counter and leaves this false, so a test must set it by hand.
    bool monitor = false;
    int apertureMonitor = 0;
    QString caption;
    QString tray;
    // Declared after the fields its callbacks use, because members are built in order of
    // declaration. The callbacks capture this, so a copy of the fixture would still report to the
    // original.
    PuntatoreTasti pt{tmp.state(), f,
                      CollegamentiPuntatore{[this] { return monitor; },
                                            [this] { ++apertureMonitor; },
                                            [this](const QString& t) { caption = t; },
                                            [this](const QString& t) { tray = t; }}};
    // The skin has to be installed before it is loaded, since carica reads the folder that
    // installa fills. EXPECT is used because a fatal assertion returns from its function, which a
    // constructor does not allow.
    Puntatore() {
        EXPECT_TRUE(SkinPredefinita::installa(tmp.paths().programFolder()));
        carica(locale(QStringLiteral("Orvalis")));
    }
    // Copies of a QImage share their cache key until one is modified, so equal keys mean this very
    // picture and not just similar pixels. Null images all have key 0, so without the first test a
    // missing picture would match an empty key.
    bool mostra(int i, const QImage& img) const {
        return !img.isNull() &&
               f.tasti.at(static_cast<std::size_t>(i)).immagine.cacheKey() == img.cacheKey();
    }
    bool in(int i) const { return mostra(i, f.PicImageIn.at(static_cast<std::size_t>(i))); }
    bool over(int i) const { return mostra(i, f.PicImageOver.at(static_cast<std::size_t>(i))); }
    // i is a key, k a position in the separate array of state pictures; the two numberings do not
    // correspond.
    bool varie(int i, int k) const {
        return mostra(i, f.ImgArrayVarie.at(static_cast<std::size_t>(k)));
    }
};

TEST(PuntatoreTasti, OneKeyAtATimeShowsOverOrPressed) {
    Puntatore p;
    p.pt.imgTasti_MouseMove(5, false);
    EXPECT_TRUE(p.over(5));
    // UltimoTasto holds the key's index plus one, so that 0 can mean no key: hovering key 5 gives
    // 6.
    EXPECT_EQ(p.pt.UltimoTasto, 6);
    // The pointer may jump from one key to the next without touching the background, so entering
    // key 6 must also restore key 5.
    p.pt.imgTasti_MouseMove(6, false);
    EXPECT_TRUE(p.in(5));
    EXPECT_TRUE(p.over(6));
    p.pt.imgTasti_MouseDown(6, Pulsante::Sinistro);
    EXPECT_TRUE(p.mostra(6, p.f.imgTastiOut[6]));
    p.pt.imgTasti_MouseUp(6);
    // The pointer is still on the key after the release, so the over picture returns and not the
    // resting one.
    EXPECT_TRUE(p.over(6));
    // Onto the background: restored and forgotten.
    EXPECT_EQ(p.pt.PicSkin_MouseMove(false, false, QPoint(1, 1)), Azione::Nessuna);
    EXPECT_TRUE(p.in(6));
    EXPECT_EQ(p.pt.UltimoTasto, 0);
    // A move with the right button held changes nothing.
    p.pt.imgTasti_MouseMove(7, true);
    EXPECT_TRUE(p.in(7));
}

TEST(PuntatoreTasti, SkinWithoutOverPicturesOnlyShowsPressed) {
    SkinDiProva p;
    const QString s = QStringLiteral("Z:\\skins\\piatta");
    p.immagine(s + "\\keypad_5_in.jpg", Qt::red);
    p.immagine(s + "\\keypad_5_out.jpg", Qt::blue);
    p.ini(s, {"nomeskin=piatta", "versione=1"});
    p.carica(s);
    PuntatoreTasti pt(p.tmp.state(), p.f);
    pt.imgTasti_MouseMove(5, false);
    EXPECT_EQ(p.mostrato(5), rgb(Qt::red));
    // Without an over picture nothing was changed, so the move leaves no key remembered. The press
    // below does change the picture, and moving to key 6 must still undo it.
    EXPECT_EQ(pt.UltimoTasto, 0);
    pt.imgTasti_MouseDown(5, Pulsante::Sinistro);
    EXPECT_EQ(p.mostrato(5), rgb(Qt::blue));
    pt.imgTasti_MouseMove(6, false);
    EXPECT_EQ(p.mostrato(5), rgb(Qt::red));
}

// While disabled, the key ignores the pointer: neither entering nor leaving it may swap the
// picture. Enabling restores the resting picture and sends the caption through the callback.
TEST(PuntatoreTasti, HangUpKeyKeepsItsDisabledPicture) {
    Puntatore p;
    const int h = FinestraSkin::kTastoHang;
    p.pt.DisabilitaIconaHangup();
    EXPECT_TRUE(p.mostra(h, p.f.imgTastiDisa[h]));
    p.pt.imgTasti_MouseMove(h, false);
    EXPECT_TRUE(p.mostra(h, p.f.imgTastiDisa[h]));
    p.pt.imgTasti_MouseMove(5, false);
    EXPECT_TRUE(p.mostra(h, p.f.imgTastiDisa[h]));

    p.pt.AbilitaIconaHangUp();
    EXPECT_EQ(p.caption, QStringLiteral("Hangup"));
    EXPECT_TRUE(p.in(h));
    p.pt.imgTasti_MouseMove(h, false);
    EXPECT_TRUE(p.over(h));
    p.pt.imgTasti_MouseMove(5, false);
    EXPECT_TRUE(p.in(h));
}

// Line keys, the mute key and the record key go back to the picture of their state.
TEST(PuntatoreTasti, StateKeysReturnToTheirStatePicture) {
    Puntatore p;
    auto& linee = p.tmp.state().Linee;
    const int l2 = p.f.PrimaImgLinee + 1;
    linee[2].Icona = CodiceIcona::Hold;
    p.pt.imgTasti_MouseMove(l2, false);
    // The last argument picks the variant: 1 under the pointer, 0 at rest.
    EXPECT_TRUE(p.varie(l2, TastiTelefono::CercaPosizioneInArray(2, CodiceIcona::Hold, 1)));
    p.pt.imgTasti_MouseMove(5, false);
    EXPECT_TRUE(p.varie(l2, TastiTelefono::CercaPosizioneInArray(2, CodiceIcona::Hold, 0)));
    // A free line has no state picture to keep, so its key uses the ordinary over and resting
    // pictures again.
    linee[2].Icona = CodiceIcona::Libera;
    p.pt.imgTasti_MouseMove(l2, false);
    EXPECT_TRUE(p.over(l2));
    p.pt.imgTasti_MouseMove(5, false);
    EXPECT_TRUE(p.in(l2));

    const int m = p.f.cTastoMUTE;
    p.pt.MicrofonoMuto = true;
    p.pt.imgTasti_MouseMove(m, false);
    // The active pictures come in pairs: the resting one at cTastoMUTEAgg and the over one right
    // after it. The record key follows the same layout.
    EXPECT_TRUE(p.varie(m, p.f.cTastoMUTEAgg + 1));
    p.pt.imgTasti_MouseMove(5, false);
    EXPECT_TRUE(p.varie(m, p.f.cTastoMUTEAgg));
    p.pt.MicrofonoMuto = false;
    // Entering and leaving are played again because the picture to restore is chosen from the
    // flag's present value.
    p.pt.imgTasti_MouseMove(m, false);
    p.pt.imgTasti_MouseMove(5, false);
    EXPECT_TRUE(p.in(m));

    const int r = p.f.cTastoRECORD;
    p.tmp.state().SonoInRecord = true;
    p.pt.imgTasti_MouseMove(r, false);
    EXPECT_TRUE(p.varie(r, p.f.cTastoRECORDAgg + 1));
    p.pt.imgTasti_MouseMove(5, false);
    EXPECT_TRUE(p.varie(r, p.f.cTastoRECORDAgg));
}

TEST(PuntatoreTasti, RightPressDragsOnlyACallThatIsUp) {
    Puntatore p;
    StatoTelefono& s = p.tmp.state();
    const int x = p.f.cTastoXFER;
    EXPECT_EQ(p.pt.imgTasti_MouseDown(x, Pulsante::Destro), Azione::Nessuna);
    EXPECT_EQ(s.LineaCorrente, 1);
    EXPECT_EQ(s.Linee[1].Stato, StatoLineaSoftphone::Libera);
    EXPECT_EQ(p.apertureMonitor, 0);
    for (const int stato : {2, 4, 5, 7}) {
        s.Linee[1].Stato = stato;
        EXPECT_EQ(p.pt.imgTasti_MouseDown(p.f.PrimaImgLinee, Pulsante::Destro),
                  Azione::TrascinaChiamata);
    }
    // The flag stays false, so each of the four presses asks for the monitor again. Once it is
    // set, a drag still starts but the count stays at 4.
    EXPECT_EQ(p.apertureMonitor, 4);
    p.monitor = true;
    EXPECT_EQ(p.pt.imgTasti_MouseDown(x, Pulsante::Destro), Azione::TrascinaChiamata);
    EXPECT_EQ(p.apertureMonitor, 4);
    // Other keys are not dragged.
    EXPECT_EQ(p.pt.imgTasti_MouseDown(p.f.PrimaImgLinee + 1, Pulsante::Destro), Azione::Nessuna);
}

TEST(PuntatoreTasti, LabelsAndKeyPlacing) {
    Puntatore p;
    // Only label 0 is passed on to the tray text; a change of label 1 must leave it empty.
    p.f.etichette[1].testo = QStringLiteral("altro");
    p.pt.LabelAggiuntiva_Change(1);
    EXPECT_TRUE(p.tray.isEmpty());
    p.f.etichette[0].testo = QStringLiteral("Registrato 201");
    p.pt.LabelAggiuntiva_Change(0);
    EXPECT_EQ(p.tray, QStringLiteral("Registrato 201"));

    // Right-dragging on the background moves the key last clicked; the left button drags the
    // window.
    p.pt.UltimoTastoCliccato = 7;
    // Takes away the changes gathered so far, so that the 7 found below comes from this move.
    p.f.prendiCambiati();
    EXPECT_EQ(p.pt.PicSkin_MouseMove(false, true, QPoint(33, 44)), Azione::Nessuna);
    // UltimoTastoCliccato holds the index itself, so 7 moves tasti[7], whereas UltimoTasto is one
    // higher than its key.
    EXPECT_EQ(p.f.tasti[7].geometria.topLeft(), QPoint(33, 44));
    EXPECT_TRUE(p.f.prendiCambiati().contains(7));
    EXPECT_EQ(p.pt.PicSkin_MouseMove(true, false, QPoint(1, 1)), Azione::TrascinaFinestra);
    EXPECT_EQ(p.pt.PicSkin_MouseDown(Pulsante::Sinistro), Azione::TrascinaFinestra);
    EXPECT_EQ(p.pt.PicSkin_MouseDown(Pulsante::Destro), Azione::Nessuna);
}

// The program's own skin: every key the keypad knows has its pictures, the line keys their six
// lines' state pictures, the toggles their active pictures, and the window a shape.
TEST(SkinPredefinita, DrawsEveryKeyTheKeypadKnows) {
    Puntatore p;
    EXPECT_TRUE(p.messaggi.isEmpty()) << qPrintable(p.messaggi.join('\n'));
    QStringList tags;
    for (const auto& k : p.f.tasti)
        tags << k.tag.toLower();
    for (const char* t :
         {"tog_record", "tog_mute",     "tog_conf",      "tog_unpark2",  "tog_unpark",
          "tog_park",   "tog_dnd",      "mailbox",       "missedcall",   "tog_xfer",
          "tog_hold",   "freccia_a_sx", "freccia_a_dx",  "call",         "hang",
          "cmd_redial", "cmd_flash",    "cmd_popupmenu", "cmd_minimize", "cmd_nascondi",
          "clear",      "keypad_pound", "keypad_star",   "line_1",       "line_2",
          "line_3",     "line_4",       "line_5",        "line_6"})
        EXPECT_TRUE(tags.contains(QString::fromLatin1(t))) << t;
    // Indexes 15 and 16 are passed over. The mailbox and missed-call keys need a resting picture,
    // but may be hidden and lack the over and pressed ones.
    for (int i = 0; i < p.f.numTasti(); ++i) {
        if (i == 15 || i == 16)
            continue;
        const auto idx = static_cast<std::size_t>(i);
        EXPECT_FALSE(p.f.PicImageIn[idx].isNull()) << i;
        if (i != p.f.cTastoMailBox && i != p.f.cTastoMissedCall) {
            EXPECT_TRUE(p.f.tasti[idx].visibile) << i;
            EXPECT_FALSE(p.f.PicImageOver[idx].isNull()) << i;
            EXPECT_FALSE(p.f.imgTastiOut[idx].isNull()) << i;
        }
    }
    EXPECT_FALSE(p.f.imgTastiDisa[FinestraSkin::kTastoHang].isNull());
    // A fixed count keeps the loop below from passing on an empty array.
    ASSERT_EQ(p.f.ImgArrayVarie.size(), 78u);
    for (const QImage& img : p.f.ImgArrayVarie)
        EXPECT_FALSE(img.isNull());
    // Fatal because the lines below dereference the optional. The corner must be cut away, while a
    // point well inside must belong to the window.
    ASSERT_TRUE(p.f.regione.has_value());
    EXPECT_FALSE(p.f.regione->contains(QPoint(0, 0)));
    EXPECT_TRUE(p.f.regione->contains(QPoint(130, 250)));
    EXPECT_EQ(p.f.dimensione, p.f.PicSkin().immagine.size());
    // Every key lies inside the window.
    for (const auto& k : p.f.tasti) {
        if (k.visibile) {
            // QRect::contains demands the whole key rectangle, so a key that sticks out by one
            // pixel fails.
            EXPECT_TRUE(QRect(QPoint(0, 0), p.f.dimensione).contains(k.geometria)) << k.indice;
        }
    }
}

TEST(SkinPredefinita, InstalledOnceAndNeverOverwritten) {
    SkinDiProva p;
    const QString programma = p.tmp.paths().programFolder();
    ASSERT_TRUE(SkinPredefinita::installa(programma));
    const QString ini = p.locale("Orvalis") + "/skin.ini";
    EXPECT_TRUE(QFileInfo(p.locale("Orvalis") + "/sfondo.png").isFile());
    // The changed version marks the file as edited. The second installation must report success
    // and still leave it byte for byte as it is here.
    p.tmp.write(ini, "[skin]\r\nnomeskin=Orvalis\r\nversione=9\r\n");
    ASSERT_TRUE(SkinPredefinita::installa(programma));
    EXPECT_EQ(p.tmp.read(ini), QByteArray("[skin]\r\nnomeskin=Orvalis\r\nversione=9\r\n"));
}

} // namespace
