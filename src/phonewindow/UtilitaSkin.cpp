/*
 * File helpers for skins: name checks, lookup, copying, renaming and picture loading.
 * CopiaFileSkin() is the central one: it vets source and destination, writes a temporary file in
 * the destination folder and renames it into place. Failures come back as values: an error text,
 * false or a null image. The size limit kMaxFileSkin holds for copied files and for pictures read
 * from disk.
 */
#include "phonewindow/UtilitaSkin.h"

#include "shell/PathMapper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryFile>

#include <filesystem>

namespace UtilitaSkin {

QString NomeFileDaPath(const QString& Percorso) {
    for (qsizetype i = Percorso.size() - 1; i >= 0; --i) {
        const QChar c = Percorso.at(i);
        // Both separators count, whichever the path uses. A path ending in one gives an empty
        // name, which CopiaFileSkin() refuses.
        if (c == QLatin1Char('\\') || c == QLatin1Char('/'))
            return Percorso.mid(i + 1);
    }
    return Percorso;
}

bool EsisteCartella(const QString& Percorso) {
    if (Percorso.isEmpty())
        return false;
    // isDir() follows links, so a link to a folder counts as a folder.
    return QFileInfo(Percorso).isDir();
}

bool NomeSkinValido(const QString& nome) {
    if (nome.isEmpty() || nome == QLatin1String(".") || nome == QLatin1String(".."))
        return false;
    // Blanks at either end are refused, blanks inside are allowed.
    if (nome.trimmed() != nome)
        return false;
    for (const QChar c : nome) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
            c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

std::optional<QString> CopiaFileSkin(const QString& Sorgente, const QString& CartellaDestinazione) {
    const QString nome = NomeFileDaPath(Sorgente);
    if (nome.isEmpty() || nome == QLatin1String(".") || nome == QLatin1String(".."))
        return QStringLiteral("Nome di file non valido: ") + Sorgente;
    const QFileInfo src(Sorgente);
    if (!src.exists())
        return QStringLiteral("File non trovato: ") + Sorgente;
    if (src.isSymLink() || !src.isFile())
        return QStringLiteral("Non è un file normale: ") + Sorgente;
    if (src.size() > kMaxFileSkin)
        return QStringLiteral("File troppo grande: ") + Sorgente;
    if (!EsisteCartella(CartellaDestinazione))
        return QStringLiteral("Cartella non trovata: ") + CartellaDestinazione;
    const QString destinazione = CartellaDestinazione + QLatin1Char('/') + nome;
    // canonicalFilePath() resolves links, so a destination that is a link to the source also
    // counts as the same file. Hence this test stands before the one that refuses links.
    const QFileInfo dst(destinazione);
    // A file onto itself stays as it is.
    if (dst.exists() && dst.canonicalFilePath() == src.canonicalFilePath())
        return std::nullopt;
    // A dangling link does not "exist", so isSymLink() is asked separately.
    if (dst.isSymLink() || (dst.exists() && !dst.isFile()))
        return QStringLiteral("Destinazione non valida: ") + destinazione;

    QFile in(Sorgente);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString() + QStringLiteral(": ") + Sorgente;
    // Written beside the destination and renamed over it: a reader sees the old file or the
    // new one, never half of one.
    QTemporaryFile out(CartellaDestinazione + QStringLiteral("/.copia-XXXXXX"));
    if (!out.open())
        return out.errorString() + QStringLiteral(": ") + destinazione;
    qint64 copiati = 0;
    while (!in.atEnd()) {
        const QByteArray pezzo = in.read(64 * 1024);
        // A failed read gives an empty block while atEnd() may stay false; leaving here avoids an
        // endless loop, and in.error() is checked after it.
        if (pezzo.isEmpty())
            break;
        copiati += pezzo.size();
        // Counted again while reading, since the source may have grown after its size was checked.
        if (copiati > kMaxFileSkin)
            return QStringLiteral("File troppo grande: ") + Sorgente;
        if (out.write(pezzo) != pezzo.size())
            return out.errorString() + QStringLiteral(": ") + destinazione;
    }
    if (in.error() != QFileDevice::NoError)
        return in.errorString() + QStringLiteral(": ") + Sorgente;
    // Buffered bytes must reach the file before the rename, and a full disk may show only now.
    if (!out.flush())
        return out.errorString() + QStringLiteral(": ") + destinazione;
    // QTemporaryFile creates its file for the owner alone; other accounts must be able to read the
    // skin too.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                       QFileDevice::ReadOther);
    std::error_code errore;
    // Unlike QFile::rename(), this replaces an existing file.
    std::filesystem::rename(QFile::encodeName(out.fileName()).toStdString(),
                            QFile::encodeName(destinazione).toStdString(), errore);
    if (errore)
        return QString::fromStdString(errore.message()) + QStringLiteral(": ") + destinazione;
    // Until here every return leaves automatic removal on, so a failed copy deletes its temporary
    // file. After the rename the content belongs to the destination.
    out.setAutoRemove(false);
    return std::nullopt;
}

bool Rinomina(const QString& da, const QString& a) {
    std::error_code errore;
    // The error_code form reports failure without throwing. A move to another file system fails,
    // as nothing is copied.
    std::filesystem::rename(QFile::encodeName(da).toStdString(), QFile::encodeName(a).toStdString(),
                            errore);
    return !errore;
}

QImage CaricaImmagine(const QString& percorso) {
    const QFileInfo info(percorso);
    if (!info.isFile() || info.size() > kMaxFileSkin)
        return {};
    QImageReader reader(percorso);
    // The file size says little about the decoded size, so that has its own limit: 4000 x 4000
    // pixels of 4 bytes take about 61 MB and pass, 5000 x 4000 take about 76 MB and give a null
    // image.
    reader.setAllocationLimit(kLimiteDecodificaMb);
    // The content decides the format, so a PNG named .bmp still loads.
    reader.setDecideFormatFromContent(true);
    QImage img = reader.read();
    return img;
}

QString FileInCartella(const QString& cartella, const QString& nome) {
    QString resto = nome;
    // Skin files may write "img\sfondo.bmp"; with slashes it splits into two components.
    resto.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return PathMapper::resolveBelow(QDir::cleanPath(cartella), resto);
}

} // namespace UtilitaSkin
