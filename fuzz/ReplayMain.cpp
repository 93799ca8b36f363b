// Replays inputs through a fuzz target without libFuzzer: every file of the folders (and every
// file) named on the command line, in name order. The normal build runs the saved regression
// inputs and the seed corpus this way as a test.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    int eseguiti = 0;
    for (int i = 1; i < argc; ++i) {
        const QFileInfo info(QString::fromLocal8Bit(argv[i]));
        QStringList file;
        if (info.isDir()) {
            for (const QFileInfo& f :
                 QDir(info.filePath()).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
                file << f.filePath();
        } else if (info.isFile()) {
            file << info.filePath();
        }
        for (const QString& percorso : file) {
            QFile f(percorso);
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(percorso));
                return 1;
            }
            const QByteArray dati = f.readAll();
            std::fprintf(stderr, "%s\n", qPrintable(percorso));
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(dati.constData()),
                                   static_cast<std::size_t>(dati.size()));
            ++eseguiti;
        }
    }
    std::fprintf(stderr, "%d inputs replayed\n", eseguiti);
    return eseguiti > 0 ? 0 : 1;
}
