#pragma once

#include "phonewindow/CaricatoreSkin.h"
#include "phonewindow/FinestraSkin.h"
#include "support/TempProgramFolder.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStringList>

// A temporary program folder with skins written by the test, a phone window's data and a loader
// on them that records its messages and progress texts.
struct SkinDiProva {
    TempProgramFolder tmp;
    FinestraSkin f;
    QStringList messaggi;
    QStringList progressi;
    QStringList tracce;
    CaricatoreSkin c{tmp.state(), f,
                     AvvisiSkin{[this](const QString& t) { messaggi << t; },
                                [this](const QString& t) { progressi << t; },
                                [this](const QString& t) { tracce << t; },
                                {}},
                     QStringLiteral("0.18.2")};

    // A picture of one colour at the design path `percorso` (format from the content, so a
    // ".jpg" name holds a PNG); the colour tells the tests which file a key shows.
    QString immagine(const QString& percorso, QColor colore, QSize dim = QSize(8, 6)) {
        QImage img(dim, QImage::Format_RGB32);
        img.fill(colore);
        const QString locale = tmp.map(percorso);
        QDir().mkpath(QFileInfo(locale).path());
        img.save(locale, "PNG");
        return locale;
    }
    // skin.ini of a skin folder, from "key=value" lines.
    QString ini(const QString& cartella, const QStringList& righe) {
        return tmp.write(cartella + QStringLiteral("\\skin.ini"),
                         (QStringLiteral("[skin]\r\n") + righe.join(QStringLiteral("\r\n")) +
                          QStringLiteral("\r\n"))
                             .toUtf8());
    }
    QString locale(const QString& nome) const {
        return tmp.paths().programFolder() + QStringLiteral("/skins/") + nome;
    }
    bool carica(const QString& cartella, bool aggiorna = false) {
        c.CaricaSkin(cartella, aggiorna);
        return aggiorna;
    }
    static QRgb colore(const QImage& img) { return img.isNull() ? 0 : img.pixel(0, 0) & 0xffffff; }
    QRgb mostrato(int i) const { return colore(f.tasti.at(static_cast<std::size_t>(i)).immagine); }
};

inline QRgb rgb(QColor c) {
    return c.rgb() & 0xffffff;
}
