/*
 * Fills the shared list with recordings from the monitor folder or the copy folder, then acts on a
 * double-clicked entry. The entry is played or, when the list allows renaming, a new name is asked
 * for and passed through rinomina() to applica(), which renames the recording or copies it. The
 * settings in imp are shared by these steps: they are reread when the list is opened and before a
 * name is asked, and the later steps use them as they stand. Questions are answered through
 * callbacks, so control returns before the answer is known.
 */
#include "tools/BrowserRegistrazioni.h"

#include "crmlink/ConfermeOperatore.h"
#include "shell/AppState.h"
#include "shell/DialoghiUtente.h"
#include "tools/ListaCoda.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

namespace {

// Block size of both the copy and the comparison, which work piece by piece instead of loading a
// whole recording.
constexpr qint64 kBlocco = 64 * 1024;

// One component of a path: no separator, not "." or "..", no control character.
bool nomeSemplice(const QString& n) {
    if (n.isEmpty() || n.size() > 255 || n == QLatin1String(".") || n == QLatin1String(".."))
        return false;
    for (const QChar c : n)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 ||
            c.unicode() == 0x7f || c.category() == QChar::Other_Control)
            return false;
    return true;
}

// Looks for the extension anywhere in the name, not just at its end, so "a.wav.txt" counts as
// audio here.
bool contieneFormatoAudio(const QString& nome) {
    const QString n = nome.toLower();
    return n.contains(QLatin1String(".wav")) || n.contains(QLatin1String(".mp3")) ||
           n.contains(QLatin1String(".gsm"));
}

std::filesystem::path percorsoFs(const QString& p) {
    return std::filesystem::path(QFile::encodeName(p).toStdString());
}

// Renames `da` to `a`; `sostituisci` lets it replace a file already there (in one step).
bool sposta(const QString& da, const QString& a, bool sostituisci, QString* errore) {
    // std::filesystem::rename replaces an existing target, while QFile::rename refuses one.
    // Without consent to replace, a target that is already there makes the move fail.
    if (sostituisci) {
        std::error_code ec;
        std::filesystem::rename(percorsoFs(da), percorsoFs(a), ec);
        if (ec)
            *errore = QString::fromLocal8Bit(ec.message());
        return !ec;
    }
    QFile f(da);
    if (!f.rename(a)) {
        *errore = f.errorString();
        return false;
    }
    return true;
}

// The two files hold the same bytes.
bool stessoContenuto(const QString& a, const QString& b, QString* errore) {
    QFile fa(a);
    QFile fb(b);
    if (!fa.open(QIODevice::ReadOnly)) {
        *errore = fa.errorString();
        return false;
    }
    if (!fb.open(QIODevice::ReadOnly)) {
        *errore = fb.errorString();
        return false;
    }
    // A difference in size or bytes returns false without setting errore, and so does a read error
    // in the loop; applica() then supplies its own text.
    if (fa.size() != fb.size())
        return false;
    for (;;) {
        const QByteArray x = fa.read(kBlocco);
        const QByteArray y = fb.read(kBlocco);
        if (x != y)
            return false;
        // The blocks are equal here, so an empty one means that both reads ended or failed;
        // error() tells the two cases apart.
        if (x.isEmpty())
            return !fa.error() && !fb.error();
    }
}

} // namespace

BrowserRegistrazioni::BrowserRegistrazioni(AppState& stato, ListaCoda& lista, Collegamenti c,
                                           QObject* parent)
    : QObject(parent), s_(stato), lista_(lista), c_(std::move(c)) {}

// The text is logged in every case; without a dialog object the log is its only destination.
void BrowserRegistrazioni::avviso(const QString& testo) {
    s_.debugLog.Debugga(testo);
    if (c_.dialoghi)
        c_.dialoghi->avviso(testo);
}

// Writes the default back into f when it is zero or negative, so the caller can divide by the
// result.
qint64 BrowserRegistrazioni::fattore(qint64& f, qint64 predefinito) {
    if (f <= 0)
        f = predefinito;
    return f;
}

QString BrowserRegistrazioni::timbro(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

QString BrowserRegistrazioni::timbro() const {
    return timbro(s_.clock->now());
}

// "a" becomes "a.wav", but "a.wav.txt" stays as it is and is then refused by nomeValido(), which
// looks at the last extension.
QString BrowserRegistrazioni::completaNome(const QString& nuovo) {
    return contieneFormatoAudio(nuovo) ? nuovo : nuovo + QStringLiteral(".wav");
}

bool BrowserRegistrazioni::nomeValido(const QString& nome) {
    if (!nomeSemplice(nome) || nome.contains(QLatin1String("..")))
        return false;
    const qsizetype punto = nome.lastIndexOf(QLatin1Char('.'));
    // punto is -1 without a dot and 0 for a name such as ".wav"; something must stand before the
    // extension.
    if (punto <= 0)
        return false;
    const QString formato = nome.mid(punto + 1).toLower();
    return formato == QLatin1String("wav") || formato == QLatin1String("mp3") ||
           formato == QLatin1String("gsm");
}

void BrowserRegistrazioni::LeggiDirMonitor(bool copie) {
    imp = ImpostazioniRegistrazioni::leggi(s_);
    const QString cartella = copie ? imp.PathCopiaFileMonitor : imp.DirMonitor;
    // Used only in the list's hint; the names themselves are picked by the regular expression
    // further down.
    const QString modello = copie ? QString() : QStringLiteral("auto-*-") + s_.InternoLocale;
    // No folder set: no list to open; the notice names the setting that is missing.
    if (cartella.isEmpty()) {
        const QString chiave =
            copie ? QStringLiteral("PathCopiaFileMonitor") : QStringLiteral("DirMonitor");
        avviso(QStringLiteral("Cartella delle registrazioni non impostata: chiave ") + chiave +
               QStringLiteral(" della sezione [Asterisk] di ") +
               QDir::toNativeSeparators(s_.PathIni));
        return;
    }
    lista_.setTitolo(QStringLiteral("Ultime Registrazioni"));
    lista_.svuota();
    lista_.impostaRegistrazioni(cartella, !copie);
    lista_.setSuggerimento(cartella + QStringLiteral(" f=") + modello);
    lista_.mostra();

    const QFileInfo info(cartella);
    // The list is already open and empty at this point, and stays so beside the notice when the
    // folder cannot be read.
    if (!info.isDir() || !info.isReadable()) {
        avviso(QStringLiteral("Cartella delle registrazioni non raggiungibile: ") +
               QDir::toNativeSeparators(cartella));
        return;
    }
    // The own recordings carry "-" and the extension after "auto-"; both lists hold only
    // names with ".wav" in them. Letter case does not count, as on the PBX's share.
    const QString inizio =
        copie ? QString()
              : QStringLiteral("auto-.*-") + QRegularExpression::escape(s_.InternoLocale);
    // With InternoLocale 201, "auto-5-201-x.wav" passes and "auto-5-202-x.wav" does not. For the
    // copies inizio is empty, so ".wav" alone decides.
    const QRegularExpression filtro(QStringLiteral("^") + inizio + QStringLiteral(".*\\.wav.*$"),
                                    QRegularExpression::CaseInsensitiveOption |
                                        QRegularExpression::DotMatchesEverythingOption);
    const QStringList nomi = QDir(cartella).entryList(QDir::Files, QDir::Name);
    for (const QString& n : nomi)
        if (filtro.match(n).hasMatch())
            lista_.aggiungi(n);
}

std::optional<QString> BrowserRegistrazioni::percorsoRiproducibile(const QString& nome) const {
    const QString cartella = lista_.DirectoryUsata();
    if (cartella.isEmpty() || !nomeSemplice(nome))
        return std::nullopt;
    // Both paths are resolved through links, so real locations are compared below.
    // canonicalFilePath() is empty for a path that does not exist.
    const QString radice = QFileInfo(cartella).canonicalFilePath();
    const QString vero = QFileInfo(QDir(cartella).filePath(nome)).canonicalFilePath();
    if (radice.isEmpty() || vero.isEmpty())
        return std::nullopt;
    // A link that leads out of the folder plays nothing.
    const QFileInfo file(vero);
    if (!file.isFile() || file.absolutePath() != radice)
        return std::nullopt;
    const QMimeType tipo = QMimeDatabase().mimeTypeForFile(file);
    bool audio = tipo.name().startsWith(QLatin1String("audio/"));
    // A type can be audio through a parent type only, so its ancestors are tested as well.
    for (const QString& a : tipo.allAncestors())
        audio = audio || a.startsWith(QLatin1String("audio/"));
    if (!audio)
        return std::nullopt;
    return vero;
}

void BrowserRegistrazioni::Riproduci(const QString& nome) {
    if (!lista_.FunzioneMonitor() || nome.isEmpty())
        return;
    const auto percorso = percorsoRiproducibile(nome);
    // The path is checked before the opener gets it; a refused path, an absent opener and a failed
    // opening all end in the same notice.
    if (!percorso || !c_.apri || !c_.apri(*percorso))
        avviso(QStringLiteral("Registrazione non riproducibile: ") + nome);
}

void BrowserRegistrazioni::LstCoda_DblClick(const QString& old) {
    if (!lista_.FunzioneMonitor() || old.isEmpty())
        return;
    if (!lista_.rinominaAbilitata()) {
        Riproduci(old);
        return;
    }
    // One name question at a time: further double clicks are dropped until the callback clears the
    // flag, which it must do for a cancelled question too (an empty optional).
    if (attesaNomeFile_ || !c_.chiediNome)
        return;
    // NomeFile() and applica() both work from imp, so it is refreshed before the question.
    imp = ImpostazioniRegistrazioni::leggi(s_);
    attesaNomeFile_ = true;
    // The answer may come after this object is gone; the guarded pointer is then null and the
    // answer is dropped.
    QPointer<BrowserRegistrazioni> io(this);
    c_.chiediNome(NomeFile(old), [io, old](std::optional<QString> nuovo) {
        if (!io)
            return;
        io->attesaNomeFile_ = false;
        if (nuovo && !nuovo->isEmpty())
            io->rinomina(old, completaNome(*nuovo), false);
    });
}

// Builds the suggested name without an extension, normally as description, length figure and time
// stamp; completaNome() adds ".wav" if the answer still lacks a format.
QString BrowserRegistrazioni::NomeFile(const QString& old) {
    if (s_.IDLumicarta == 192)
        return QStringLiteral("_850_") + timbro();
    QString descrizione = c_.DescrizionePratica ? c_.DescrizionePratica() : QString();
    descrizione.replace(QLatin1Char('\''), QLatin1Char('_'));
    // A separator left in the description would make nomeSemplice() refuse the suggested name.
    descrizione.remove(QLatin1Char('/'));
    descrizione.remove(QLatin1Char('\\'));
    descrizione.replace(QLatin1Char('&'), QLatin1Char('_'));

    // Stays 0 when the recording cannot be found; a name is suggested all the same.
    qint64 durata = 0;
    const QFileInfo file(QDir(imp.DirMonitor).filePath(old));
    if (!imp.DirMonitor.isEmpty() && nomeSemplice(old) && file.isFile()) {
        // The size in bytes is divided by the factor of the format: 320000 bytes with a factor of
        // 16000 give 20, any remainder dropped.
        durata = file.size();
        const QString n = old.toLower();
        if (n.contains(QLatin1String(".wav")))
            durata /= fattore(imp.FattoreWAV, ImpostazioniRegistrazioni::kFattoreWavPredefinito);
        if (n.contains(QLatin1String(".mp3")))
            durata /= fattore(imp.FattoreMP3, ImpostazioniRegistrazioni::kFattoreMp3Predefinito);
        if (n.contains(QLatin1String(".gsm")))
            durata /= fattore(imp.FattoreGSM, ImpostazioniRegistrazioni::kFattoreGsmPredefinito);
    }
    return descrizione + QLatin1Char('_') + QString::number(durata) + QLatin1Char('_') + timbro();
}

void BrowserRegistrazioni::rinomina(const QString& old, const QString& nuovo, bool sostituisci) {
    // Without a copy folder an unchanged name leaves nothing to do; with one, the same name still
    // produces a copy.
    if (nuovo == old && imp.PathCopiaFileMonitor.isEmpty()) {
        lista_.chiudi();
        return;
    }
    if (!nomeValido(nuovo)) {
        // Nothing happened: the list stays open for another try.
        avviso(QStringLiteral("Nome file non valido: ") + nuovo);
        return;
    }
    QString errore;
    switch (applica(old, nuovo, sostituisci, &errore)) {
    case Esito::Esiste:
        if (c_.conferme) {
            QPointer<BrowserRegistrazioni> io(this);
            c_.conferme->chiediConferma(QStringLiteral("ATTENZIONE"),
                                        QStringLiteral("Il file ") + nuovo +
                                            QStringLiteral(" esiste già. Sostituirlo?"),
                                        [io, old, nuovo](bool si) {
                                            // The second call repeats all the checks of applica(),
                                            // since files may have changed meanwhile; with
                                            // sostituisci set it cannot end in Esiste, so the
                                            // question is not repeated.
                                            if (io && si)
                                                io->rinomina(old, nuovo, true);
                                        });
        } else {
            avviso(QStringLiteral("Il file ") + nuovo + QStringLiteral(" esiste già"));
        }
        // The list stays open while the question is pending, and also after a "no".
        return;
    case Esito::Errore:
        // Unlike an invalid name, a failed operation closes the list after the notice.
        avviso(errore);
        break;
    case Esito::Fatto:
    case Esito::Invariato:
        break;
    }
    lista_.chiudi();
}

// Without a copy folder the recording is renamed in place; with one it is copied there, and the
// original is removed only if the settings say so. errore may be null, and holds a text only when
// the result is Errore.
BrowserRegistrazioni::Esito BrowserRegistrazioni::applica(const QString& old, const QString& nuovo,
                                                          bool sostituisci, QString* errore) {
    QString scarto;
    if (!errore)
        errore = &scarto;
    errore->clear();
    if (!nomeValido(nuovo)) {
        *errore = QStringLiteral("Nome file non valido: ") + nuovo;
        return Esito::Errore;
    }
    const QFileInfo sorgente(QDir(imp.DirMonitor).filePath(old));
    if (imp.DirMonitor.isEmpty() || !nomeSemplice(old) || !sorgente.isFile()) {
        *errore = QStringLiteral("Registrazione non trovata: ") + old;
        return Esito::Errore;
    }
    const QString da = sorgente.absoluteFilePath();

    if (imp.PathCopiaFileMonitor.isEmpty()) {
        if (nuovo == old)
            return Esito::Invariato;
        const QFileInfo destinazione(QDir(imp.DirMonitor).filePath(nuovo));
        // exists() follows links and is false for a dangling one; isSymLink() makes that name
        // count as taken too.
        if ((destinazione.exists() || destinazione.isSymLink()) && !sostituisci)
            return Esito::Esiste;
        return sposta(da, destinazione.absoluteFilePath(), sostituisci, errore) ? Esito::Fatto
                                                                                : Esito::Errore;
    }

    const QFileInfo destinazione(QDir(imp.PathCopiaFileMonitor).filePath(nuovo));
    if (destinazione.exists() || destinazione.isSymLink()) {
        // Copying a recording onto itself would lose it once the original is removed.
        if (destinazione.canonicalFilePath() == sorgente.canonicalFilePath())
            return Esito::Invariato;
        if (!sostituisci)
            return Esito::Esiste;
    }

    // The copy is written beside its final name and compared with the recording first.
    QFile ingresso(da);
    if (!ingresso.open(QIODevice::ReadOnly)) {
        *errore = ingresso.errorString();
        return Esito::Errore;
    }
    // Being in the destination folder, the temporary file needs only a rename at the end. Its name
    // has no ".wav", so LeggiDirMonitor() does not list it.
    QTemporaryFile copia(QDir(imp.PathCopiaFileMonitor).filePath(QStringLiteral(".copia-XXXXXX")));
    // Each early return below thus deletes the unfinished copy.
    copia.setAutoRemove(true);
    if (!copia.open()) {
        *errore = copia.errorString();
        return Esito::Errore;
    }
    for (;;) {
        const QByteArray blocco = ingresso.read(kBlocco);
        // An empty block means either the end of the file or a failed read; only error() keeps a
        // failure from passing as the end.
        if (blocco.isEmpty()) {
            if (ingresso.error() != QFileDevice::NoError) {
                *errore = ingresso.errorString();
                return Esito::Errore;
            }
            break;
        }
        if (copia.write(blocco) != blocco.size()) {
            *errore = copia.errorString();
            return Esito::Errore;
        }
    }
    // The comparison opens the copy again by its name, so buffered bytes must reach the file
    // first.
    if (!copia.flush()) {
        *errore = copia.errorString();
        return Esito::Errore;
    }
    // A QTemporaryFile is created with access for its owner only, so the copy takes over the
    // recording's permissions.
    copia.setPermissions(ingresso.permissions());
    ingresso.close();
    if (!stessoContenuto(da, copia.fileName(), errore)) {
        if (errore->isEmpty())
            *errore = QStringLiteral("Copia non riuscita: ") + nuovo;
        return Esito::Errore;
    }
    const QString temporaneo = copia.fileName();
    copia.close();
    if (!sposta(temporaneo, destinazione.absoluteFilePath(), sostituisci, errore))
        return Esito::Errore;
    // Switched off only after the move has succeeded; until then a failure still removes the
    // temporary file.
    copia.setAutoRemove(false);

    // The original goes last, once the compared copy stands under its final name, so any earlier
    // failure leaves the recording in place. If the removal fails the result is Errore although
    // the copy exists.
    if (imp.CancellaFileMonitorDopoCopia) {
        QFile originale(da);
        if (!originale.remove()) {
            *errore = originale.errorString();
            return Esito::Errore;
        }
    }
    return Esito::Fatto;
}
