#include "SkinDiProva.h"

#include "phone/TastiTelefono.h"
#include "shell/IniFile.h"

#include <QDirIterator>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

const QString kCondivisa = QStringLiteral("Z:\\skins\\blu");

std::vector<QString> tags(const FinestraSkin& f) {
    std::vector<QString> out;
    for (const auto& k : f.tasti)
        out.push_back(k.tag);
    return out;
}

// Keys added by a skin follow the design's 17: the line keys, then the function keys whose
// flag is on, in their fixed order; the window's variables name them.
TEST(CaricaSkin, AddedKeysFollowTheDesignKeysInTheirOrder) {
    SkinDiProva p;
    p.tmp.state().InternoPARK = QStringLiteral("70");
    p.ini(kCondivisa, {"nomeskin=blu", "versione=1", "NumLines=4", "TastoRedial=1"});
    p.carica(kCondivisa);
    EXPECT_EQ(p.f.numTasti(), 22);
    EXPECT_EQ(p.f.PrimaImgLinee, 17);
    EXPECT_EQ(p.f.NumLinee, 4);
    EXPECT_EQ(p.f.tasti[20].tag, QStringLiteral("line_4"));
    EXPECT_EQ(p.f.cTastoRedial, 21);

    p.ini(kCondivisa,
          {"nomeskin=blu", "versione=2", "NumLines=6", "TastoRedial=1", "TastoFlash=1",
           "TastoPopUpMenu=1", "TastoMinimize=1", "TastoNascondi=1", "TastoXfer=1", "TastoHOLD=1",
           "TastoDND=1", "TastoFreccia=1", "TastoMissedCall=1", "TastoMailBox=1", "TastoPARK=1",
           "TastoUNPARK=1", "TastoCODA=1", "TastoMUTE=1", "TastoRECORD=1"});
    p.carica(kCondivisa);
    const std::vector<QString> attesi = {
        "line_1",     "line_2",     "line_3",        "line_4",       "line_5",       "line_6",
        "cmd_redial", "cmd_flash",  "cmd_popupmenu", "cmd_minimize", "cmd_nascondi", "tog_XFER",
        "tog_HOLD",   "tog_DND",    "freccia_a_sx",  "freccia_a_dx", "missedcall",   "mailbox",
        "tog_PARK",   "tog_UNPARK", "tog_UNPARK2",   "tog_CONF",     "tog_MUTE",     "tog_RECORD"};
    const auto t = tags(p.f);
    ASSERT_EQ(t.size(), 17 + attesi.size());
    for (std::size_t i = 0; i < attesi.size(); ++i)
        EXPECT_EQ(t[17 + i], attesi[i]) << i;
    EXPECT_EQ(p.f.cTastoRedial, 23);
    EXPECT_EQ(p.f.cTastoXFER, 28);
    EXPECT_EQ(p.f.cTastoMissedCall, 33);
    EXPECT_EQ(p.f.cTastoMailBox, 34);
    EXPECT_EQ(p.f.cTastoPARK, 35);
    EXPECT_EQ(p.f.cTastoUNPARK, 36);
    EXPECT_EQ(p.f.cTastoCODA, 38);
    EXPECT_EQ(p.f.cTastoMUTE, 39);
    EXPECT_EQ(p.f.cTastoRECORD, 40);
    EXPECT_EQ(p.f.tasti[36].tooltip, QStringLiteral("Prendi una chiamata parcheggiata al 71"));
    EXPECT_EQ(p.f.tasti[37].tooltip, QStringLiteral("Prendi una chiamata parcheggiata al .."));
    EXPECT_EQ(p.f.tasti[28].tooltip, QStringLiteral("Trasferisci la chiamata"));

    // The lines' view of the keys gets the same layout.
    TastiTelefono tasti;
    p.f.applicaA(tasti);
    EXPECT_EQ(tasti.PosizioneLinea(3), 19);
    EXPECT_EQ(tasti.cTastoRedial, 23);
    EXPECT_EQ(tasti.tag(40), QStringLiteral("tog_RECORD"));
}

// Nothing of an earlier skin leaks into the next: added keys, labels and pictures, the
// variables naming keys and lines, hidden keys.
TEST(CaricaSkin, EveryLoadStartsFromTheDesign) {
    SkinDiProva p;
    p.immagine(kCondivisa + "\\line_1_att_N.png", Qt::green);
    p.immagine(kCondivisa + "\\line_1_N.png", Qt::gray);
    p.ini(kCondivisa,
          {"nomeskin=blu", "versione=1", "NumLines=2", "TastoMUTE=1", "TastoRECORD=1",
           "LabelAggiuntive=3", "Linee_Free_Normal=_N.png", "Linee_Attiva_Normal=_att_N.png",
           "imgTasti(4).visible=false", "imgTasti(13).left=150", "dispNum.fontbold=1"});
    p.carica(kCondivisa);
    ASSERT_EQ(p.f.numTasti(), 21);
    EXPECT_EQ(p.f.etichette.size(), 4u);
    EXPECT_EQ(p.f.etichette[3].testo, QStringLiteral("Test 3"));
    EXPECT_EQ(p.f.etichette[2].geometria.top(),
              p.f.etichette[1].geometria.top() + p.f.etichette[1].geometria.height());
    EXPECT_FALSE(p.f.tasti[4].visibile);
    EXPECT_EQ(p.f.cTastoMUTEAgg, 72);
    EXPECT_EQ(p.f.cTastoRECORDAgg, 75);
    EXPECT_EQ(p.messaggi.size(), 6); // no mute or record active pictures

    const QString altra = QStringLiteral("Z:\\skins\\verde");
    p.ini(altra, {"nomeskin=verde", "versione=1", "TastoRECORD=1"});
    p.messaggi.clear();
    p.carica(altra);
    EXPECT_EQ(p.f.numTasti(), 18);
    EXPECT_EQ(p.f.tasti[17].tag, QStringLiteral("tog_RECORD"));
    EXPECT_EQ(p.f.cTastoRECORD, 17);
    EXPECT_EQ(p.f.cTastoMUTE, 0);
    EXPECT_EQ(p.f.cTastoRECORDAgg, 0);
    EXPECT_EQ(p.f.cTastoMUTEAgg, 0);
    EXPECT_EQ(p.f.NumLinee, 0);
    EXPECT_EQ(p.f.PrimaImgLinee, 0);
    EXPECT_EQ(p.f.NumLabelAggiuntive, 0);
    EXPECT_EQ(p.f.etichette.size(), 2u);
    EXPECT_TRUE(p.f.ImgArrayVarie.empty());
    EXPECT_TRUE(p.f.tasti[4].visibile);
    EXPECT_EQ(p.f.tasti[13].geometria.left(), p.f.progettoTasti()[13].geometria.left());
    EXPECT_FALSE(p.f.controllo("dispNum")->grassetto);
    EXPECT_TRUE(p.messaggi.isEmpty());

    // The same skin twice keeps one set of additions.
    p.carica(altra);
    EXPECT_EQ(p.f.numTasti(), 18);
}

// Which file a key shows: the class of its tag gives the suffixes and the folder; then the
// three candidates in order.
TEST(CaricaSkin, KeyPicturesComeFromTheirCandidates) {
    SkinDiProva p;
    const QString kp = QStringLiteral("Z:\\pics\\kp");
    const QString ln = QStringLiteral("Z:\\pics\\ln");
    const QString bt = QStringLiteral("Z:\\pics\\bt");
    const QString sy = QStringLiteral("Z:\\pics\\sy");
    const QColor cinque(5, 5, 5), cinqueOut(5, 5, 50), hang(12, 0, 0), hangD(12, 0, 99),
        star(11, 11, 11), unpar(37, 0, 0), linea(17, 17, 17), lineaOver(17, 17, 99), tog(28, 0, 0),
        togOver(28, 0, 99), mail(34, 34, 0), clear14(14, 14, 14), quindici(15, 15, 15);
    p.immagine(kp + "\\keypad_5_N.jpg", cinque);
    p.immagine(kp + "\\keypad_5_P.jpg", cinqueOut);
    p.immagine(sy + "\\hang_N.jpg", hang);
    p.immagine(sy + "\\hang_D.jpg", hangD);
    p.immagine(kp + "\\keypad_keypad_star_N.jpg", star); // candidate 2: keypad_<tag>
    p.immagine(kp + "\\keypad_14_N.jpg", clear14);       // candidate 3: keypad_<index>
    p.immagine(kp + "\\keypad_15_N.jpg", quindici);
    p.immagine(bt + "\\tog_UNPAR_N.jpg", unpar);
    p.immagine(ln + "\\line_1_N.jpg", linea);
    p.immagine(ln + "\\line_1_O.jpg", lineaOver);
    p.immagine(bt + "\\tog_XFER_N.jpg", tog);
    p.immagine(bt + "\\tog_XFER_O.jpg", togOver);
    p.immagine(sy + "\\MAILBOX.BMP", mail); // names match without regard to case
    p.ini(kCondivisa,
          {"nomeskin=blu", "versione=1", "NumLines=1", "TastoXfer=1", "TastoMailBox=1",
           "TastoUNPARK=1", "keypad_Normal=_N.jpg", "keypad_pressed=_P.jpg",
           "Linee_Free_Normal=_N.jpg", "Linee_Free_Over=_O.jpg", "tog_Free_Normal=_N.jpg",
           "tog_Free_Over=_O.jpg", "PathSkinKeyPad=" + kp, "PathSkinLines=" + ln,
           "PathSkinButtons=" + bt, "PathSkinButtons_System=" + sy});
    p.carica(kCondivisa);
    // keys: 17 line_1, 18 tog_XFER, 19 mailbox, 20 tog_UNPARK, 21 tog_UNPARK2
    EXPECT_EQ(p.mostrato(5), rgb(cinque));
    EXPECT_EQ(SkinDiProva::colore(p.f.imgTastiOut[5]), rgb(cinqueOut));
    EXPECT_EQ(p.mostrato(12), rgb(hang));
    EXPECT_EQ(SkinDiProva::colore(p.f.imgTastiDisa[12]), rgb(hangD));
    EXPECT_EQ(p.mostrato(11), rgb(star));
    EXPECT_EQ(p.mostrato(14), rgb(clear14));
    EXPECT_EQ(p.mostrato(15), rgb(quindici));
    EXPECT_EQ(p.mostrato(21), rgb(unpar));
    EXPECT_EQ(p.mostrato(20), 0u); // no tog_UNPARK picture
    EXPECT_EQ(p.mostrato(19), rgb(mail));
    EXPECT_FALSE(p.f.tasti[19].visibile); // shown when messages wait
    // keypad_over absent: plain keys get no hover picture, line and toggle keys theirs.
    EXPECT_TRUE(p.f.PicImageOver[5].isNull());
    EXPECT_EQ(SkinDiProva::colore(p.f.PicImageOver[17]), rgb(lineaOver));
    EXPECT_EQ(SkinDiProva::colore(p.f.PicImageOver[18]), rgb(togOver));
    EXPECT_EQ(SkinDiProva::colore(p.f.PicImageIn[17]), rgb(linea));
    // A key takes its picture's size.
    EXPECT_EQ(p.f.tasti[5].geometria.size(), QSize(8, 6));
}

// Line state pictures sit at (line - 1) * 12 + (picture - 1); the mute and record active
// pictures follow them.
TEST(CaricaSkin, LineAndToggleStatePictures) {
    SkinDiProva p;
    p.immagine(kCondivisa + "\\line_2_hold_O.png", QColor(2, 5, 0));
    p.immagine(kCondivisa + "\\line_6_xfer_P.png", QColor(6, 12, 0));
    for (const char* f : {"tog_mute_on_N.png", "tog_mute_on_O.png", "tog_mute_on_P.png",
                          "tog_record_on_N.png", "tog_record_on_O.png", "tog_record_on_P.png"})
        p.immagine(kCondivisa + "\\" + f, QColor(90, 90, 90));
    QStringList righe = {"nomeskin=blu", "versione=1", "NumLines=6", "TastoMUTE=1",
                         "Linee_Free_Normal=_N.png"};
    const char* stati[] = {"Attiva", "Hold", "Conf", "XFER"};
    const char* suff[] = {"att", "hold", "ring", "xfer"};
    const char* var[] = {"Normal", "Over", "Pressed"};
    const char* let[] = {"N", "O", "P"};
    for (int s = 0; s < 4; ++s)
        for (int v = 0; v < 3; ++v)
            righe
                << QStringLiteral("Linee_%1_%2=_%3_%4.png").arg(stati[s], var[v], suff[s], let[v]);
    for (int v = 0; v < 3; ++v)
        righe << QStringLiteral("tog_Attiva_%1=_on_%2.png").arg(var[v], let[v]);
    p.ini(kCondivisa, righe);
    p.carica(kCondivisa);
    ASSERT_EQ(p.f.ImgArrayVarie.size(), 78u);
    EXPECT_EQ(SkinDiProva::colore(p.f.ImgArrayVarie[TastiTelefono::CercaPosizioneInArray(2, 2, 1)]),
              rgb(QColor(2, 5, 0)));
    EXPECT_EQ(p.f.tagVarie[16], QStringLiteral("line_2_tipo_5"));
    EXPECT_EQ(SkinDiProva::colore(p.f.ImgArrayVarie[71]), rgb(QColor(6, 12, 0)));
    EXPECT_TRUE(p.f.ImgArrayVarie[0].isNull());
    EXPECT_EQ(p.f.cTastoMUTEAgg, 72);
    EXPECT_EQ(p.f.cTastoRECORDAgg, 75);
    EXPECT_EQ(p.f.tagVarie[77], QStringLiteral("TOG_tipo_3"));
    EXPECT_TRUE(p.messaggi.isEmpty());
}

// Per-control keys: each kind of control takes the properties it has; a key it cannot take
// ends that control's layout, and the next control goes on.
TEST(CaricaSkin, PerControlKeysApplyOnlyWhatTheControlHas) {
    SkinDiProva p;
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    p.ini(kCondivisa, {"nomeskin=blu",
                       "versione=1",
                       "dispNum.Left=33",
                       "dispNum.top=44",
                       "dispNum.width=120",
                       "DISPNUM.HEIGHT=12,5",
                       "dispNum.fontsize=14.5",
                       "dispNum.fontname=DejaVu Sans",
                       "dispNum.forecolor=65280",
                       "dispNum.backcolor=-2147483643",
                       "dispNum.fontbold=true",
                       "dispNum.ToolTipText=numero",
                       "imgTasti(6).visible=False",
                       "LabelAggiuntiva(0).visible=false",
                       "imgTasti(20).left=1",
                       "imgTasti(3).width=12,5",
                       "imgTasti(3).fontsize=9",
                       "imgTasti(3).ToolTipText=mai",
                       "imgTasti(4).height=abc",
                       "imgTasti(4).ToolTipText=mai",
                       "ProgressBar1.Orientation=1",
                       "dispNum0.fontbold=forse",
                       "dispMex.Orientation=1",
                       "dispMex.left=5",
                       "nessuno.left=3"});
    p.carica(kCondivisa);
    QLocale::setDefault(QLocale::c());
    const ControlloSkin& d = *p.f.controllo("dispNum");
    EXPECT_EQ(d.geometria, QRect(33, 44, 120, 12));
    EXPECT_DOUBLE_EQ(d.fontPunti, 14.5);
    EXPECT_EQ(d.fontNome, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(d.coloreTesto, 65280);
    EXPECT_EQ(ColoreDaNumero(d.coloreTesto), QColor(0, 255, 0));
    EXPECT_EQ(ColoreDaNumero(d.coloreSfondo), QColor(Qt::white));
    EXPECT_TRUE(d.grassetto);
    EXPECT_EQ(d.tooltip, QStringLiteral("numero"));
    EXPECT_TRUE(p.f.tasti[6].visibile); // only "false" hides
    EXPECT_FALSE(p.f.etichette[0].visibile);
    // An image: width stretches it; a font size ends its layout.
    EXPECT_EQ(p.f.tasti[3].geometria.width(), 12);
    EXPECT_TRUE(p.f.tasti[3].adatta);
    EXPECT_TRUE(p.f.tasti[3].tooltip.isEmpty());
    EXPECT_TRUE(p.f.tasti[4].tooltip.isEmpty());
    EXPECT_EQ(p.f.controllo("ProgressBar1")->orientamento, 1);
    // A failing key ends the layout before the control is brought to the front.
    EXPECT_FALSE(p.f.controllo("dispNum0")->grassetto);
    EXPECT_EQ(p.f.controllo("dispNum0")->z, 0);
    EXPECT_GT(p.f.controllo("dispNum")->z, 0);
    EXPECT_NE(p.f.controllo("dispMex")->geometria.left(), 5);
}

TEST(CaricaSkin, KeypadMarginsAndSpacing) {
    SkinDiProva p;
    p.ini(kCondivisa, {"nomeskin=blu", "versione=1", "margineLeft=20", "margineTop=3",
                       "imgTasti(1).left=10", "imgTasti(12).left=10", "imgTasti(0).left=77"});
    p.carica(kCondivisa);
    EXPECT_EQ(p.f.tasti[1].geometria.left(), 30);
    EXPECT_EQ(p.f.tasti[0].geometria.left(), 97);
    EXPECT_EQ(p.f.tasti[12].geometria.left(), 10);
    EXPECT_EQ(p.f.tasti[1].geometria.top(), p.f.progettoTasti()[1].geometria.top() + 3);
    EXPECT_EQ(p.f.tasti[12].geometria.top(), p.f.progettoTasti()[12].geometria.top());

    p.ini(kCondivisa,
          {"nomeskin=blu", "versione=2", "SpazioTraTasti=5", "default_keypad.width=40"});
    p.carica(kCondivisa);
    const auto& k = p.f.progettoTasti();
    EXPECT_EQ(p.f.tasti[2].geometria.left(), k[1].geometria.left() + 45);
    EXPECT_EQ(p.f.tasti[3].geometria.left(), k[1].geometria.left() + 90);
    EXPECT_EQ(p.f.tasti[0].geometria.left(), k[11].geometria.left() + 45);
    EXPECT_EQ(p.f.tasti[10].geometria.left(), k[11].geometria.left() + 90);
    EXPECT_EQ(p.f.tasti[7].geometria.left(), k[7].geometria.left());
}

// The local copy: made on the first load, read alone while current, refreshed by a higher
// version, by the caller or by ForzaEsisteLocaleFalse.
TEST(CaricaSkin, LocalCopyRefreshRule) {
    SkinDiProva p;
    const QColor sfondo(1, 2, 3), nuovo(4, 5, 6);
    p.immagine(kCondivisa + "\\sfondo.png", sfondo, QSize(40, 30));
    p.immagine(kCondivisa + "\\keypad_1_in.jpg", Qt::red);
    p.ini(kCondivisa, {"nomeskin=blu", "versione=3", "background=sfondo.png"});
    EXPECT_TRUE(p.carica(kCondivisa));
    const QString loc = p.locale("blu");
    EXPECT_TRUE(QFileInfo(loc + "/skin.ini").isFile());
    EXPECT_TRUE(QFileInfo(loc + "/sfondo.png").isFile());
    EXPECT_TRUE(QFileInfo(loc + "/keypad_1_in.jpg").isFile());
    EXPECT_EQ(p.f.PicSkin().geometria, QRect(0, 0, 40, 30));
    EXPECT_EQ(p.c.FileSkin(), loc + "/skin.ini");

    // Same version: nothing is copied, every picture comes from the local folder.
    p.immagine(kCondivisa + "\\sfondo.png", nuovo, QSize(40, 30));
    QFile::remove(p.tmp.map(kCondivisa + "\\keypad_1_in.jpg"));
    EXPECT_FALSE(p.carica(kCondivisa));
    EXPECT_EQ(SkinDiProva::colore(p.f.PicSkin().immagine), rgb(sfondo));
    EXPECT_EQ(p.mostrato(1), rgb(Qt::red));

    struct Caso {
        const char* nome;
        QStringList righe;
        bool aggiorna;
        bool rinfresca;
    } casi[] = {
        {"same version", {"nomeskin=blu", "versione=3", "background=sfondo.png"}, false, false},
        {"higher version", {"nomeskin=blu", "versione=4", "background=sfondo.png"}, false, true},
        {"asked", {"nomeskin=blu", "versione=4", "background=sfondo.png"}, true, true},
        {"forced",
         {"nomeskin=blu", "versione=4", "ForzaEsisteLocaleFalse=1", "background=sfondo.png"},
         false,
         true},
    };
    for (const auto& caso : casi) {
        p.immagine(kCondivisa + "\\sfondo.png", sfondo, QSize(40, 30));
        p.ini(kCondivisa, caso.righe);
        p.carica(kCondivisa, true); // the local copy now holds this skin.ini and picture
        p.immagine(kCondivisa + "\\sfondo.png", nuovo, QSize(40, 30));
        if (QString(caso.nome) == QLatin1String("higher version"))
            p.ini(kCondivisa, {"nomeskin=blu", "versione=5", "background=sfondo.png"});
        const bool fatto = p.carica(kCondivisa, caso.aggiorna);
        EXPECT_EQ(fatto, caso.rinfresca) << caso.nome;
        EXPECT_EQ(SkinDiProva::colore(p.f.PicSkin().immagine),
                  caso.rinfresca ? rgb(nuovo) : rgb(sfondo))
            << caso.nome;
    }
}

// A refresh never loses the only skin.ini: a missing shared file, or the local file loaded as
// the skin itself, leaves the local one as it is.
TEST(CaricaSkin, RefreshKeepsTheOnlySkinIni) {
    SkinDiProva p;
    p.ini(kCondivisa, {"nomeskin=blu", "versione=0", "NumLines=2"});
    p.carica(kCondivisa);
    const QString loc = p.locale("blu");
    const QByteArray prima = p.tmp.read(loc + "/skin.ini");
    ASSERT_FALSE(prima.isEmpty());
    // The local skin loaded as the skin (a preferred skin), version 0: refreshed onto itself.
    EXPECT_TRUE(p.carica(loc, true));
    EXPECT_EQ(p.tmp.read(loc + "/skin.ini"), prima);
    EXPECT_EQ(p.f.NumLinee, 2);
    // The shared file gone.
    QFile::remove(p.tmp.map(kCondivisa + "\\skin.ini"));
    p.carica(kCondivisa, true);
    EXPECT_EQ(p.tmp.read(loc + "/skin.ini"), prima);
}

// A skin's name names a folder only when it is one path component: anything else is read
// where it lies and copies nothing.
TEST(CaricaSkin, EscapingSkinNameIsRefused) {
    for (const char* nome : {"..\\..\\fuori", "../fuori", "a/b", "..", "", "C:fuori"}) {
        SkinDiProva p;
        p.immagine(kCondivisa + "\\keypad_1_in.jpg", Qt::red);
        p.ini(kCondivisa, {QStringLiteral("nomeskin=") + nome, "versione=1", "NumLines=1"});
        p.carica(kCondivisa);
        EXPECT_EQ(p.f.NumLinee, 1) << nome;
        EXPECT_EQ(p.mostrato(1), rgb(Qt::red)) << nome;
        EXPECT_TRUE(p.c.CartellaLocale().isEmpty()) << nome;
        EXPECT_FALSE(p.tracce.isEmpty()) << nome;
        // Nothing was written outside the shared folder: no skins folder, no stray file.
        QDirIterator it(p.tmp.paths().programFolder(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            EXPECT_TRUE(f.startsWith(p.tmp.map(QStringLiteral("Z:\\"))))
                << nome << " " << qPrintable(f);
        }
        EXPECT_FALSE(p.c.cartellaSkinLocale(QString::fromLatin1(nome)).has_value());
    }
}

// A skin configured on D: and found on J:, with its keypad pictures on D: too.
TEST(CaricaSkin, DriveFallbackFindsTheSkinAndItsPictures) {
    SkinDiProva p;
    p.ini(QStringLiteral("J:\\skins\\blu"),
          {"nomeskin=blu", "versione=1", "background=bg.png", "PathSkinKeyPad=D:\\pics"});
    p.immagine("J:\\skins\\blu\\bg.png", QColor(7, 7, 7), QSize(20, 20));
    p.immagine("J:\\pics\\keypad_2_in.jpg", QColor(2, 2, 2));
    p.tmp.write("Z:\\pq71.ini", "[Asterisk]\r\nSkinTelefonoInterno=D:\\skins\\blu\r\n");
    p.tmp.state().PathIni = p.tmp.map("Z:\\pq71.ini");
    p.carica(QString());
    EXPECT_EQ(p.c.PathSkin(), QStringLiteral("J:\\skins\\blu"));
    EXPECT_EQ(SkinDiProva::colore(p.f.PicSkin().immagine), rgb(QColor(7, 7, 7)));
    EXPECT_EQ(p.mostrato(2), rgb(QColor(2, 2, 2)));
}

// A missing skin that names the default skin falls back on the local default skin; without it
// the window has no skin: the three title keys in the top right corner and no shape.
TEST(CaricaSkin, DefaultSkinFallbackAndNoSkin) {
    SkinDiProva p;
    const QString configurata = QStringLiteral("Z:\\skins\\Orvalis");
    p.ini(p.locale("Orvalis"), {"nomeskin=Orvalis", "versione=1", "NumLines=3"});
    p.carica(configurata);
    EXPECT_EQ(p.f.NumLinee, 3);
    EXPECT_EQ(p.c.PathSkin(), p.locale("Orvalis"));
    EXPECT_TRUE(p.progressi.join('|').contains(" skin loc"));
    EXPECT_TRUE(p.messaggi.isEmpty());

    QDir(p.locale("Orvalis")).removeRecursively();
    p.f.regione = QRegion(0, 0, 5, 5);
    p.carica(configurata);
    EXPECT_EQ(p.messaggi, QStringList{"Non trovo neanche la skin locale.Uso quella di default"});
    EXPECT_TRUE(p.c.PathSkin().isEmpty());
    ASSERT_EQ(p.f.numTasti(), 20);
    EXPECT_EQ(p.f.tasti[17].tag, QStringLiteral("cmd_popupmenu"));
    EXPECT_EQ(p.f.tasti[19].tag, QStringLiteral("cmd_nascondi"));
    const int w = p.f.tasti[17].geometria.width();
    EXPECT_EQ(p.f.tasti[19].geometria.left(), p.f.dimensione.width() - w);
    EXPECT_EQ(p.f.tasti[17].geometria.left(), p.f.dimensione.width() - 3 * w);
    EXPECT_EQ(p.f.tasti[18].geometria.top(), 0);
    EXPECT_FALSE(p.f.regione.has_value());
    EXPECT_TRUE(p.progressi.last().startsWith("Caricamento completo [0.18.2]"));
}

// The layout saved from the window is the layout the next load gives, written into the
// skin.ini the load read; the shared copy is not touched.
TEST(SalvaSkin, SaveAndReloadGiveTheSameLayout) {
    SkinDiProva p;
    p.ini(kCondivisa, {"nomeskin=blu", "versione=1", "NumLines=2", "TastoMUTE=1",
                       "LabelAggiuntive=2", "imgTasti(18).left=70"});
    const QByteArray condivisa = p.tmp.read(kCondivisa + "\\skin.ini");
    p.carica(kCondivisa);
    p.messaggi.clear();
    p.f.tasti[5].geometria = QRect(80, -30, 41, 29);
    p.f.tasti[18].geometria.moveTo(3, 4);
    p.f.controllo("dispNum0")->fontPunti = 8.25;
    p.f.controllo("dispNum0")->fontNome = QStringLiteral("DejaVu Sans");
    p.f.controllo("dispNum0")->coloreTesto = 255;
    p.f.controllo("dispMex")->geometria = QRect(1, 2, 3, 4);
    p.f.etichette[2].geometria = QRect(9, 8, 7, 6);
    std::vector<QRect> prima;
    for (const ControlloSkin* c : p.f.ordine())
        prima.push_back(c->geometria);

    ASSERT_TRUE(p.c.SalvaSkin());
    const QString file = p.locale("blu") + "/skin.ini";
    const QByteArray salvato = p.tmp.read(file);
    EXPECT_TRUE(salvato.contains("imgTasti(5).Left= 80\r\n"));
    EXPECT_TRUE(salvato.contains("imgTasti(5).Top=-30\r\n"));
    EXPECT_TRUE(salvato.contains("dispNum0.FontSize= 8.25\r\n"));
    EXPECT_EQ(IniFile::readFrom(salvato, "skin", "dispNum0.Forecolor", {}), QStringLiteral("255"));
    EXPECT_FALSE(IniFile::readFrom(salvato, "skin", "dispNum.Fontname", {}).size() > 0);
    bool trovato = true;
    IniFile::readFrom(salvato, "skin", "TimerDurata.Top", {}, &trovato);
    EXPECT_FALSE(trovato);
    EXPECT_EQ(p.tmp.read(kCondivisa + "\\skin.ini"), condivisa);

    p.carica(kCondivisa);
    std::vector<QRect> dopo;
    for (const ControlloSkin* c : p.f.ordine())
        dopo.push_back(c->geometria);
    EXPECT_EQ(dopo, prima);
    EXPECT_EQ(p.f.controllo("dispNum0")->coloreTesto, 255);
    EXPECT_TRUE(p.messaggi.size() == 6); // the mute and record pictures are still missing
}

TEST(SalvaSkin, NothingIsWrittenWithoutALoadedSkin) {
    SkinDiProva p;
    p.carica(QStringLiteral("Z:\\skins\\manca"));
    EXPECT_FALSE(p.c.SalvaSkin());
    EXPECT_FALSE(QFileInfo(p.tmp.map("Z:\\skins\\manca\\skin.ini")).exists());
}

// The shape: doregion cuts the window to the background's outline; a skin without it (or a
// later load without it) gives the whole rectangle back.
TEST(CaricaSkin, WindowShapeFollowsDoregion) {
    SkinDiProva p;
    QImage bg(10, 8, QImage::Format_RGB32);
    bg.fill(Qt::magenta);
    for (int y = 2; y < 6; ++y)
        for (int x = 5; x < 10; ++x)
            bg.setPixel(x, y, qRgb(0, 0, 200));
    const QString file = p.tmp.map(kCondivisa + "\\bg.bmp");
    QDir().mkpath(QFileInfo(file).path());
    bg.save(file, "BMP");
    p.ini(kCondivisa, {"nomeskin=blu", "versione=1", "background=bg.bmp", "doregion=1"});
    p.carica(kCondivisa);
    ASSERT_TRUE(p.f.regione.has_value());
    EXPECT_TRUE((*p.f.regione ^ QRegion(5, 2, 5, 4)).isEmpty());
    p.ini(kCondivisa, {"nomeskin=blu", "versione=2", "background=bg.bmp", "doregion=0"});
    p.carica(kCondivisa);
    EXPECT_FALSE(p.f.regione.has_value());
    // A background of one colour has no inside: the shape stays, with the message.
    bg.fill(Qt::magenta);
    bg.save(file, "BMP");
    p.f.regione = QRegion(1, 1, 2, 2);
    p.ini(kCondivisa, {"nomeskin=blu", "versione=3", "background=bg.bmp", "doregion=1"});
    p.carica(kCondivisa);
    EXPECT_EQ(p.messaggi, QStringList{"WindowRegion Fallito"});
    EXPECT_TRUE((*p.f.regione ^ QRegion(1, 1, 2, 2)).isEmpty());
}

} // namespace

namespace {

// A shared settings file spelt otherwise still becomes the local skin.ini, and a later version
// replaces it.
TEST(CaricaSkin, SharedSkinIniSpeltOtherwise) {
    SkinDiProva p;
    p.tmp.write("Z:\\skins\\blu\\SKIN.INI",
                "[skin]\r\nnomeskin=blu\r\nversione=1\r\nNumLines=1\r\n");
    p.carica(kCondivisa);
    EXPECT_EQ(p.f.NumLinee, 1);
    const QString locale = p.locale("blu");
    EXPECT_EQ(QDir(locale).entryList(QDir::Files), QStringList{"skin.ini"});
    p.tmp.write("Z:\\skins\\blu\\SKIN.INI",
                "[skin]\r\nnomeskin=blu\r\nversione=2\r\nNumLines=3\r\n");
    EXPECT_TRUE(p.carica(kCondivisa));
    EXPECT_EQ(p.f.NumLinee, 3);
    EXPECT_EQ(QDir(locale).entryList(QDir::Files), QStringList{"skin.ini"});
}

} // namespace
