/*
 * Exercises the helpers for skin files and the code that turns a bitmap into a window outline. The
 * helpers run against real files in a temporary folder, including sources they must refuse, and
 * report failure through their return value. The outline tests draw small pictures in memory and
 * compare the horizontal runs found in them with lists worked out by hand.
 */
#include "phonewindow/RegioneDaBitmap.h"
#include "phonewindow/UtilitaSkin.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace UtilitaSkin;

// The file name is whatever follows the last separator, slash or backslash: 'a\b/' ends in one and
// gives an empty name, while 'abc' has none and comes back whole.
TEST(UtilitaSkin, FileNameFolderAndSkinName) {
    EXPECT_EQ(NomeFileDaPath("C:\\skins\\a\\keypad_1_in.jpg"), QStringLiteral("keypad_1_in.jpg"));
    EXPECT_EQ(NomeFileDaPath("pics/x.gif"), QStringLiteral("x.gif"));
    EXPECT_EQ(NomeFileDaPath("abc"), QStringLiteral("abc"));
    EXPECT_EQ(NomeFileDaPath(""), QString());
    EXPECT_EQ(NomeFileDaPath("a\\b/"), QString());

    QTemporaryDir d;
    QFile f(d.filePath("file"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The path exists but is a file, so mere existence is not enough for EsisteCartella.
    EXPECT_FALSE(EsisteCartella(d.filePath("file")));
    EXPECT_TRUE(EsisteCartella(d.path()));
    EXPECT_FALSE(EsisteCartella(""));
    EXPECT_FALSE(EsisteCartella(d.filePath("manca")));

    for (const char* buono : {"Orvalis", "blu 2", "skin.v3"})
        EXPECT_TRUE(NomeSkinValido(QString::fromUtf8(buono))) << buono;
    // Refused are names that could lead to another folder or drive, and those with a blank at
    // either end or a tab. A blank or a dot inside a name is fine, as in 'blu 2' and 'skin.v3'.
    for (const char* cattivo : {"", ".", "..", "a/b", "a\\b", "..\\x", "C:x", " x", "x ", "a\tb"})
        EXPECT_FALSE(NomeSkinValido(QString::fromUtf8(cattivo))) << cattivo;
}

// CopiaFileSkin returns an optional that is empty on success and holds a value on failure, so
// has_value() being false means that the copy worked.
TEST(UtilitaSkin, CopyReplacesWholeAndRefusesWhatIsNotAPlainFile) {
    QTemporaryDir d;
    QDir().mkpath(d.filePath("dst"));
    auto scrivi = [](const QString& p, const QByteArray& b) {
        QFile f(p);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(b);
    };
    auto leggi = [](const QString& p) {
        QFile f(p);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    scrivi(d.filePath("a.png"), "nuovo");
    // The old content is longer than the new, so a copy that overwrote it without truncating would
    // leave a visible tail.
    scrivi(d.filePath("dst/a.png"), "vecchio contenuto");
    EXPECT_FALSE(CopiaFileSkin(d.filePath("a.png"), d.filePath("dst")).has_value());
    EXPECT_EQ(leggi(d.filePath("dst/a.png")), QByteArray("nuovo"));
    // Onto itself: intact.
    EXPECT_FALSE(CopiaFileSkin(d.filePath("dst/a.png"), d.filePath("dst")).has_value());
    EXPECT_EQ(leggi(d.filePath("dst/a.png")), QByteArray("nuovo"));

    ASSERT_TRUE(QFile::link(d.filePath("a.png"), d.filePath("link.png")));
    QFile grande(d.filePath("grande.bmp"));
    ASSERT_TRUE(grande.open(QIODevice::WriteOnly));
    // One byte over the limit, reached by stretching the file without writing any data.
    ASSERT_TRUE(grande.resize(kMaxFileSkin + 1));
    grande.close();
    for (const QString& sorgente :
         {d.filePath("manca.png"), d.filePath("link.png"), d.filePath("grande.bmp"), d.path()})
        EXPECT_TRUE(CopiaFileSkin(sorgente, d.filePath("dst")).has_value()) << qPrintable(sorgente);
    EXPECT_TRUE(CopiaFileSkin(d.filePath("a.png"), d.filePath("manca")).has_value());
    // None of the refused copies may leave a partly written file in the listing.
    EXPECT_EQ(QDir(d.filePath("dst")).entryList(QDir::Files), QStringList{"a.png"});
}

// A picture whose header promises more than the decoding limit is not decoded.
TEST(UtilitaSkin, PicturesDecodeWithinTheLimit) {
    QTemporaryDir d;
    QImage piccola(4, 4, QImage::Format_RGB32);
    piccola.fill(Qt::red);
    // PNG data under a .jpg name: the format has to be recognised from the content and not from
    // the extension.
    ASSERT_TRUE(piccola.save(d.filePath("piccola.jpg"), "PNG"));
    EXPECT_EQ(CaricaImmagine(d.filePath("piccola.jpg")).size(), QSize(4, 4));

    // A bitmap header of 20000 x 20000 pixels at 24 bits, with almost no data behind it.
    QByteArray bmp(54, '\0');
    // Writes a value lowest byte first, as BMP header fields require: 54 becomes the bytes 36 00
    // 00 00 in hexadecimal.
    auto le32 = [&bmp](int pos, quint32 v) {
        for (int i = 0; i < 4; ++i)
            bmp[pos + i] = static_cast<char>((v >> (8 * i)) & 0xff);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    // The file size, 118, matches the data really present, headers plus 64 bytes. Only the width
    // and height promise more: 20000 x 20000 pixels at 3 bytes each need 1.2 billion bytes.
    le32(2, 54 + 64);
    le32(10, 54);
    le32(14, 40);
    le32(18, 20000);
    le32(22, 20000);
    bmp[26] = 1;
    bmp[28] = 24;
    bmp.append(QByteArray(64, '\x7f'));
    QFile f(d.filePath("enorme.bmp"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bmp);
    f.close();
    EXPECT_TRUE(CaricaImmagine(d.filePath("enorme.bmp")).isNull());
    EXPECT_TRUE(CaricaImmagine(d.filePath("manca.bmp")).isNull());
}

// The outline of a picture from a text map: '.' has the colour of pixel (3, 3), '#' another.
QImage mappa(const std::vector<const char*>& righe) {
    // The first row sets the width, so there must be at least one row and none may be shorter than
    // the first.
    const int w = static_cast<int>(strlen(righe.front()));
    QImage img(w, static_cast<int>(righe.size()), QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y,
                         righe[static_cast<std::size_t>(y)][x] == '#' ? qRgb(10, 20, 30)
                                                                      : qRgb(255, 0, 255));
    return img;
}

TEST(RegioneDaBitmap, RunsOfASmallPicture) {
    const QImage img = mappa({
        "..##..##",
        "........",
        "....####",
        "#......#",
        "########",
    });
    // Runs come row by row from left to right, each one pixel high. Rows that touch are not
    // merged: row 3 gives two single pixels and the full row 4 its own rectangle of width 8.
    const QList<QRect> attese = {QRect(2, 0, 2, 1), QRect(6, 0, 2, 1), QRect(4, 2, 4, 1),
                                 QRect(0, 3, 1, 1), QRect(7, 3, 1, 1), QRect(0, 4, 8, 1)};
    EXPECT_EQ(RegioneDaBitmap::strisce(img), attese);
    QRegion attesa;
    for (const QRect& r : attese)
        attesa += r;
    // The exclusive-or keeps the points that lie in only one region, so an empty result means
    // equal shapes however they are split into rectangles.
    EXPECT_TRUE((RegioneDaBitmap::regione(img) ^ attesa).isEmpty());

    // A single opaque pixel at (10, 20).
    QImage uno(30, 30, QImage::Format_RGB32);
    uno.fill(Qt::black);
    // This differs from the black reference pixel by one step per channel, so the colours must be
    // compared exactly.
    uno.setPixel(10, 20, qRgb(1, 1, 1));
    EXPECT_EQ(RegioneDaBitmap::strisce(uno), QList<QRect>{QRect(10, 20, 1, 1)});

    // Pixel (3, 3) part of the phone: every pixel of its colour is cut away all the same.
    const QImage dentro = mappa({"####", "####", "####", "####"});
    EXPECT_TRUE(RegioneDaBitmap::strisce(dentro).isEmpty());
    // Too small to have the reference pixel.
    EXPECT_TRUE(RegioneDaBitmap::strisce(QImage(3, 3, QImage::Format_RGB32)).isEmpty());
    EXPECT_TRUE(RegioneDaBitmap::regione(QImage()).isEmpty());
}

// With transparency, every fully transparent pixel is outside whatever colour it stores.
TEST(RegioneDaBitmap, TransparentPixelsAreOutside) {
    QImage img(6, 5, QImage::Format_ARGB32);
    img.fill(qRgba(0, 0, 0, 0));
    // Has a colour of its own but alpha 0, so it stays outside. The pixel at (2, 4) with alpha 128
    // counts as inside and joins its neighbour in a run of two.
    img.setPixel(5, 0, qRgba(200, 10, 10, 0));
    img.setPixel(1, 4, qRgba(0, 0, 0, 255));
    img.setPixel(2, 4, qRgba(50, 50, 50, 128));
    EXPECT_EQ(RegioneDaBitmap::strisce(img), QList<QRect>{QRect(1, 4, 2, 1)});
}

} // namespace
