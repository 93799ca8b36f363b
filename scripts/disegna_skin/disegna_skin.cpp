// Draws the program's own skin (pictures and skin.ini) into a folder:
//   QT_QPA_PLATFORM=offscreen disegna_skin <folder>
// The skin in resources/skins/Orvalis is this program's output; draw it again after changing
// the layout or the pictures here.
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QTextStream>

#include <cstdio>
#include <vector>

namespace {

// Output folder, set once by main before the first picture is saved; salva puts it in front of
// each file name.
QString cartella;
// The lines of skin.ini in the order in which chiave receives them. They reach the disk only at
// the end of main, so a key added after that point would be lost.
QStringList righeIni;

// A design colour number: red + 256 x green + 65536 x blue.
int numeroColore(QColor c) {
    // The display's text colour (170, 255, 170) gives 170 + 65280 + 11141120 = 11206570.
    return c.red() + 256 * c.green() + 65536 * c.blue();
}

// The name's ending picks the format, and the test is case-sensitive: ".bmp" gives a BMP, any
// other ending a PNG. A picture that cannot be written is reported on stderr and the drawing goes
// on.
void salva(const QImage& img, const QString& nome) {
    const QString formato =
        nome.endsWith(QLatin1String(".bmp")) ? QStringLiteral("BMP") : QStringLiteral("PNG");
    if (!img.save(cartella + QLatin1Char('/') + nome, formato.toLatin1().constData()))
        std::fprintf(stderr, "non salvato: %s\n", qPrintable(nome));
}

enum class Variante { Normale, Sopra, Premuto, Spento };

// A rounded key with a caption: `base` is its colour; over is lighter, pressed darker and
// sunk by a pixel, disabled grey.
QImage tasto(QSize dim, QColor base, const QString& testo, Variante v, int punti = 0,
             QColor colTesto = QColor(20, 20, 20)) {
    // The alpha channel keeps the corners outside the rounded outline transparent, so the
    // background shows through them.
    QImage img(dim, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QColor c = base;
    int scosta = 0;
    if (v == Variante::Sopra)
        c = base.lighter(125);
    else if (v == Variante::Premuto) {
        c = base.darker(130);
        scosta = 1;
    } else if (v == Variante::Spento) {
        c = QColor(150, 150, 150);
        // Replaces the caller's text colour too, so a disabled key looks the same whatever colours
        // are passed.
        colTesto = QColor(105, 105, 105);
    }
    // The half-pixel inset puts the one-pixel pen on pixel centres: at width 64 the outline runs
    // from 0.5 to 63.5 and fills columns 0 and 63 without being clipped or blurred.
    const QRectF r(0.5, 0.5, dim.width() - 1.0, dim.height() - 1.0);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    // Normally light at the top and dark at the bottom, as if raised; a pressed key has the two
    // swapped, so it looks pushed in.
    g.setColorAt(0, v == Variante::Premuto ? c.darker(110) : c.lighter(130));
    g.setColorAt(1, v == Variante::Premuto ? c.lighter(110) : c.darker(115));
    p.setBrush(g);
    p.setPen(QPen(v == Variante::Sopra ? QColor(250, 250, 255) : c.darker(170), 1));
    p.drawRoundedRect(r, 6, 6);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    // Without a size the caption takes half the key's height, at least 8 pixels: a key 34 high
    // gets 17.
    f.setPixelSize(punti > 0 ? punti : qMax(8, dim.height() / 2));
    p.setFont(f);
    p.setPen(colTesto);
    // The rectangle keeps its size and only its origin moves, so a pressed caption shifts by one
    // pixel right and down.
    p.drawText(QRectF(scosta, scosta, dim.width(), dim.height()), Qt::AlignCenter, testo);
    return img;
}

// The endings _N, _O and _P must stay equal to those that main writes under the keypad_, Linee_
// and tog_ keys of skin.ini. There is no disabled picture here; main saves the one it needs by
// itself.
void tastoTreVarianti(const QString& radice, const QSize dim, QColor base, const QString& testo,
                      int punti = 0, QColor colTesto = QColor(20, 20, 20)) {
    salva(tasto(dim, base, testo, Variante::Normale, punti, colTesto), radice + "_N.png");
    salva(tasto(dim, base, testo, Variante::Sopra, punti, colTesto), radice + "_O.png");
    salva(tasto(dim, base, testo, Variante::Premuto, punti, colTesto), radice + "_P.png");
}

void chiave(const QString& k, const QString& v) {
    righeIni << k + QLatin1Char('=') + v;
}

void posiziona(const QString& controllo, int left, int top) {
    chiave(controllo + ".left", QString::number(left));
    chiave(controllo + ".top", QString::number(top));
}

// An icon key without hover or pressed pictures (the missed-call and voicemail keys).
QImage icona(QSize dim, QColor base, const QString& testo) {
    QImage img = tasto(dim, base, testo, Variante::Normale, 9, Qt::white);
    // Bitmaps carry no transparency: the corners take the body's colour.
    QImage bmp(dim, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the fill must come before the key is drawn. The colour
    // is the same as corpo in main; change both together, or the corners will show against the
    // body.
    bmp.fill(QColor(52, 58, 70));
    QPainter p(&bmp);
    p.drawImage(0, 0, img);
    return bmp;
}

} // namespace

int main(int argc, char** argv) {
    // Fonts and text drawing need the application object, so it is created before any picture.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "uso: disegna_skin <cartella>\n");
        return 2;
    }
    cartella = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(cartella);

    const int W = 260;
    const int H = 540;
    const QColor corpo(52, 58, 70);
    const QColor lcd(28, 44, 36);
    const QColor testoLcd(170, 255, 170);
    // Pixel (3, 3) keeps this colour because the body's corners have a radius of 26: the pixel
    // lies about 32 from the corner's centre at (26, 26), outside the arc. A radius small enough
    // to cover it would change the colour found there.
    const QColor fuori(255, 0, 255); // cut away: the colour of pixel (3, 3)

    // Background: the phone's body on the colour that the window's shape cuts away.
    {
        QImage img(W, H, QImage::Format_RGB32);
        img.fill(fuori);
        QPainter p(&img);
        QPainterPath corpoPath;
        corpoPath.addRoundedRect(QRectF(0, 0, W, H), 26, 26);
        // No antialiasing on the outline: every edge pixel is either the body or cut away.
        p.fillPath(corpoPath, corpo);
        // Switched on only after the outline is filled. Everything drawn from here on lies inside
        // the body, so the blended edge pixels mix with the body's colour and not with the
        // cut-away one.
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient lucido(0, 0, 0, 40);
        lucido.setColorAt(0, corpo.lighter(150));
        lucido.setColorAt(1, corpo);
        p.fillRect(QRectF(30, 2, W - 60, 26), lucido);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setBold(true);
        f.setPixelSize(13);
        p.setFont(f);
        p.setPen(QColor(220, 225, 235));
        p.drawText(QRect(22, 6, 150, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Brevoxtel"));
        p.setPen(QPen(corpo.darker(160), 2));
        p.setBrush(lcd);
        // The display spans y 32 to 128. The labels placed further down must fit in it: the last
        // one ends at 76 + 3 * 12 + 12 = 124.
        p.drawRoundedRect(QRectF(12, 32, W - 24, 96), 8, 8);
        p.setPen(QPen(corpo.lighter(130), 1));
        p.drawLine(18, 272, W - 18, 272);
        // The separators are part of the picture and do not follow the keys. The last keypad row
        // ends at 404 + 34 = 438, above this line, and the call row at 448 + 34 = 482, above the
        // next; moving keys means moving the lines.
        p.drawLine(18, 440, W - 18, 440);
        p.drawLine(18, 488, W - 18, 488);
        // The level meters and sliders: microphone on the left, speaker on the right.
        f.setPixelSize(9);
        p.setFont(f);
        p.setPen(QColor(200, 205, 215));
        p.drawText(QRect(14, 492, 32, 12), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("MIC"));
        p.drawText(QRect(134, 492, 32, 12), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("ALT"));
        // The painter would otherwise still be active on the image while it is being saved, as
        // both live to the end of this block.
        p.end();
        salva(img, QStringLiteral("sfondo.png"));
    }

    chiave("nomeskin", "Orvalis");
    chiave("versione", "3");
    chiave("background", "sfondo.png");
    chiave("doregion", "1");
    chiave("width", QString::number(W));
    chiave("height", QString::number(H));
    // Labels beyond label 0: the loop at the end places indices 0 to 3, four in all.
    chiave("LabelAggiuntive", "3");
    // Must agree with the loop that draws the line keys, which runs from 1 to 6.
    chiave("NumLines", "6");
    for (const char* f :
         {"TastoRedial", "TastoFlash", "TastoPopUpMenu", "TastoMinimize", "TastoNascondi",
          "TastoXfer", "TastoHOLD", "TastoDND", "TastoFreccia", "TastoMissedCall", "TastoMailBox",
          "TastoPARK", "TastoUNPARK", "TastoCODA", "TastoMUTE", "TastoRECORD"})
        chiave(f, "1");
    chiave("keypad_Normal", "_N.png");
    chiave("keypad_over", "_O.png");
    chiave("keypad_pressed", "_P.png");
    const char* varianti[] = {"Normal", "Over", "Pressed"};
    const char* lettere[] = {"N", "O", "P"};
    // The two arrays go in step: Normal with N, Over with O, Pressed with P.
    for (int v = 0; v < 3; ++v) {
        const QString var = QString::fromLatin1(varianti[v]);
        const QString l = QString::fromLatin1(lettere[v]);
        chiave("Linee_Free_" + var, "_" + l + ".png");
        // The state comes before the variant letter. Added to "line_1" this gives
        // "line_1_att_N.png", the name that tastoTreVarianti writes for the base "line_1_att".
        chiave("Linee_Attiva_" + var, "_att_" + l + ".png");
        chiave("Linee_Hold_" + var, "_hold_" + l + ".png");
        // The Conf keys point to the pictures captioned "Squilla".
        chiave("Linee_Conf_" + var, "_ring_" + l + ".png");
        chiave("Linee_XFER_" + var, "_xfer_" + l + ".png");
        chiave("tog_Free_" + var, "_" + l + ".png");
        chiave("tog_Attiva_" + var, "_on_" + l + ".png");
    }

    // Keypad: 1 2 3, 4 5 6, 7 8 9, * 0 #, then call, clear, hang-up.
    const QSize dimTasto(64, 34);
    const int colonne[] = {26, 98, 170};
    const int righe[] = {284, 324, 364, 404};
    const QColor grigio(206, 210, 218);
    for (int d = 0; d <= 9; ++d) {
        const QString nome = QStringLiteral("keypad_%1").arg(d);
        tastoTreVarianti(nome, dimTasto, grigio, QString::number(d), 18);
        // Cells are counted from 0, row by row. Digit 7 takes cell 6, column 0 and row 2, so (26,
        // 364); 0 takes cell 10, column 1 and row 3, so (98, 404). Cells 9 and 11 stay free for
        // star and pound.
        const int pos = d == 0 ? 10 : d - 1;
        posiziona(QStringLiteral("imgTasti(%1)").arg(d), colonne[pos % 3], righe[pos / 3]);
    }
    tastoTreVarianti("keypad_pound", dimTasto, grigio, "#", 18);
    // The index follows the key and not its place: pound is 10 on the right, star is 11 on the
    // left.
    posiziona("imgTasti(10)", colonne[2], righe[3]);
    tastoTreVarianti("keypad_star", dimTasto, grigio, "*", 20);
    posiziona("imgTasti(11)", colonne[0], righe[3]);
    tastoTreVarianti("hang", dimTasto, QColor(214, 64, 58), "Chiudi", 12, Qt::white);
    // The only disabled picture in the skin. The red passed here has no effect, since Spento puts
    // grey in its place.
    salva(tasto(dimTasto, QColor(214, 64, 58), "Chiudi", Variante::Spento, 12), "hang_D.png");
    posiziona("imgTasti(12)", colonne[2], 448);
    tastoTreVarianti("call", dimTasto, QColor(62, 170, 84), "Chiama", 12, Qt::white);
    posiziona("imgTasti(13)", colonne[0], 448);
    tastoTreVarianti("clear", dimTasto, QColor(232, 196, 92), "C", 16);
    posiziona("imgTasti(14)", colonne[1], 448);
    // Indices 15 and 16 get neither pictures nor a position, so they are hidden.
    chiave("imgTasti(15).visible", "false");
    chiave("imgTasti(16).visible", "false");

    // Line keys 17 to 22: two rows of three, with the pictures of each line's states.
    const QSize dimLinea(72, 24);
    // The suffix has to match the state part of the Linee_ endings above; the %1 in the caption
    // becomes the line's number.
    struct Stato {
        const char* suffisso;
        QColor colore;
        const char* testo;
        QColor colTesto;
    };
    const Stato stati[] = {{"", QColor(120, 128, 142), "Linea %1", QColor(235, 235, 240)},
                           {"_att", QColor(62, 170, 84), "%1 Attiva", Qt::white},
                           {"_hold", QColor(232, 150, 50), "%1 Attesa", QColor(30, 20, 0)},
                           {"_ring", QColor(240, 214, 60), "%1 Squilla", QColor(40, 30, 0)},
                           {"_xfer", QColor(140, 96, 200), "%1 Trasf.", Qt::white}};
    for (int L = 1; L <= 6; ++L) {
        for (const Stato& s : stati)
            tastoTreVarianti(QStringLiteral("line_%1").arg(L) + s.suffisso, dimLinea, s.colore,
                             QString::fromLatin1(s.testo).arg(L), 10, s.colTesto);
        posiziona(QStringLiteral("imgTasti(%1)").arg(16 + L), 18 + ((L - 1) % 3) * 76,
                  134 + ((L - 1) / 3) * 28);
    }

    // Title keys 25 to 27 at the top right.
    const QSize dimTitolo(20, 18);
    const QColor titolo(90, 100, 118);
    tastoTreVarianti("cmd_popupmenu", dimTitolo, titolo, QStringLiteral("\u2261"), 12, Qt::white);
    tastoTreVarianti("cmd_minimize", dimTitolo, titolo, QStringLiteral("_"), 11, Qt::white);
    tastoTreVarianti("cmd_nascondi", dimTitolo, titolo, QStringLiteral("x"), 11, Qt::white);
    posiziona("imgTasti(25)", 170, 7);
    posiziona("imgTasti(26)", 194, 7);
    posiziona("imgTasti(27)", 218, 7);

    // Function keys: three rows of five.
    const QSize dimFunz(44, 24);
    const QColor funz(96, 132, 176);
    const QColor bianco(Qt::white);
    tastoTreVarianti("cmd_redial", dimFunz, funz, "RICH", 9, bianco);
    tastoTreVarianti("cmd_flash", dimFunz, funz, "FLASH", 9, bianco);
    tastoTreVarianti("tog_XFER", dimFunz, funz, "XFER", 9, bianco);
    tastoTreVarianti("tog_HOLD", dimFunz, funz, "HOLD", 9, bianco);
    tastoTreVarianti("tog_DND", dimFunz, funz, "DND", 9, bianco);
    tastoTreVarianti("tog_PARK", dimFunz, funz, "PARK", 9, bianco);
    tastoTreVarianti("tog_UNPARK", dimFunz, funz, "PRENDI", 8, bianco);
    tastoTreVarianti("tog_UNPAR", dimFunz, funz, "PR. ..", 8, bianco);
    tastoTreVarianti("tog_CONF", dimFunz, funz, "CODA", 9, bianco);
    tastoTreVarianti("tog_MUTE", dimFunz, funz, "MUTO", 9, bianco);
    tastoTreVarianti("tog_RECORD", dimFunz, funz, "REC", 9, bianco);
    tastoTreVarianti("tog_mute_on", dimFunz, QColor(214, 64, 58), "MUTO", 9, bianco);
    tastoTreVarianti("tog_record_on", dimFunz, QColor(214, 64, 58), "REC \u25cf", 9, bianco);
    tastoTreVarianti("freccia_a_sx", dimFunz, funz, QStringLiteral("\u25c0"), 11, bianco);
    tastoTreVarianti("freccia_a_dx", dimFunz, funz, QStringLiteral("\u25b6"), 11, bianco);
    // The .bmp ending makes salva write a BMP, and one picture serves the key in all its states.
    salva(icona(dimFunz, QColor(214, 120, 40), "PERSE"), "missedcall.bmp");
    salva(icona(dimFunz, QColor(40, 150, 190), "MAIL"), "mailbox.bmp");
    const int riga[] = {194, 222, 250};
    // Key indices as they appear on screen, so changing the order here moves the keys. They cover
    // 23 to 40 except 25 to 27, the title keys placed above. The last column ends at 12 + 4 * 48 +
    // 44 = 248.
    const int funzioni[3][5] = {{23, 24, 28, 29, 30}, {35, 36, 37, 38, 39}, {40, 31, 33, 34, 32}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c)
            posiziona(QStringLiteral("imgTasti(%1)").arg(funzioni[r][c]), 12 + c * 48, riga[r]);

    // The display: number, messages and the extra labels in a column under label 0.
    const QString verde = QString::number(numeroColore(testoLcd));
    const QString fondo = QString::number(numeroColore(lcd));
    auto etichetta = [&](const QString& c, QRect g, int punti, bool grassetto) {
        posiziona(c, g.left(), g.top());
        chiave(c + ".width", QString::number(g.width()));
        chiave(c + ".height", QString::number(g.height()));
        chiave(c + ".fontname", "DejaVu Sans");
        chiave(c + ".fontsize", QString::number(punti));
        chiave(c + ".forecolor", verde);
        // The same colour as the display's fill in sfondo.png, so the label's rectangle does not
        // stand out.
        chiave(c + ".backcolor", fondo);
        // The key is written only for bold labels; the others have no fontbold line at all.
        if (grassetto)
            chiave(c + ".fontbold", "1");
    };
    etichetta("dispNum", QRect(20, 36, 220, 26), 14, true);
    etichetta("dispMex", QRect(20, 62, 220, 14), 8, false);
    // Four extra labels, so that the prompts and the caller on label 1 and the call's clock on
    // the last two each have a line of their own. The loader stacks labels 1 to 3 under label 0;
    // the skin places each.
    for (int n = 0; n < 4; ++n)
        etichetta(QStringLiteral("LabelAggiuntiva(%1)").arg(n), QRect(20, 76 + n * 12, 220, 12), 7,
                  false);
    // Input and output meters with the microphone and speaker sliders under them.
    auto barra = [&](const QString& c, QRect g) {
        posiziona(c, g.left(), g.top());
        chiave(c + ".width", QString::number(g.width()));
        chiave(c + ".height", QString::number(g.height()));
    };
    // The positions go with the MIC and ALT captions painted into the background at x 14 and 134:
    // each meter starts to the right of its caption, each slider below it.
    barra("ProgressBar1", QRect(44, 494, 76, 8));
    barra("ProgressBar2", QRect(164, 494, 76, 8));
    barra("oSliderMic", QRect(14, 508, 106, 18));
    barra("OSliderSpk", QRect(134, 508, 106, 18));

    QFile ini(cartella + QStringLiteral("/skin.ini"));
    // Opened without the Text flag, so the "\r\n" below is written as it stands on every platform.
    // An existing file is replaced.
    if (!ini.open(QIODevice::WriteOnly))
        return 1;
    // Declared after the file and so destroyed before it: the stream flushes its buffer while the
    // file is still open.
    QTextStream out(&ini);
    out << "; The program's own skin, drawn by scripts/disegna_skin.\r\n[skin]\r\n";
    for (const QString& r : righeIni)
        out << r << "\r\n";
    return 0;
}
