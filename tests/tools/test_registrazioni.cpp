/*
 * Exercises a browser of phone recordings against real files in a temporary folder: listing an
 * extension's recordings, proposing a name, renaming or copying a file, and playing one. Banco
 * joins the browser to a real ListaCoda and to fakes that gather notices, hold questions and keep
 * the answer callback of the name dialog, so a test can look at the state while an answer is still
 * pending. The usual path is LeggiDirMonitor to fill the list, LstCoda_DblClick on a row, then the
 * stored answer, after which the tests check file names, contents, notices and whether the list is
 * still open. Network paths such as \\pbx\monitor are mapped to local ones by the folder fixture.
 */
#include "crmlink/AzioniFinte.h"
#include "shell/DialoghiUtente.h"
#include "support/ManualClock.h"
#include "support/TempProgramFolder.h"
#include "tools/BrowserRegistrazioni.h"
#include "tools/ListaCoda.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Message boxes and notices land in the same list, so a check on its size counts both kinds
// together. The input box answers as if it had been cancelled.
class DialoghiFinti : public DialoghiUtente {
public:
    QStringList avvisi;
    void msgBox(const QString& testo, const QString&) override { avvisi << testo; }
    void avviso(const QString& testo, const QString&) override { avvisi << testo; }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
};

// The closing backslash lets a file name be appended directly; the same folder stands in the
// settings file without it.
const QString kMonitor = QStringLiteral("\\\\pbx\\monitor\\");
const QString kCopie = QStringLiteral("\\\\pbx\\copie\\");
const QString kRec = QStringLiteral("auto-20260302-085500-3001.wav");

// A program folder whose main settings file names a recordings folder (and, when given, a copy
// folder), with a file-name dialog and a player that the test drives.
struct Banco {
    TempProgramFolder tmp;
    ListaCoda lista;
    DialoghiFinti dlg;
    ConfermeFinte conferme;
    QStringList proposte;
    // The answer callback of the name dialog last opened, kept so that the test decides when and
    // what to answer. It is empty while no dialog waits.
    std::function<void(std::optional<QString>)> risposta;
    QStringList suonati;
    // Read through the callback at the moment a name is proposed, so a test may change it after
    // the browser is built.
    QString descrizione = QStringLiteral("ROSSI MARIO");
    // Declared last because it is built from tmp, lista, dlg and conferme, and members are built
    // in declaration order. Its callbacks capture this, so a Banco must stay where it was built: a
    // copy's browser would write into the first object.
    BrowserRegistrazioni reg{tmp.state(), lista,
                             BrowserRegistrazioni::Collegamenti{&dlg, &conferme,
                                                                [this](const QString& p, auto r) {
                                                                    proposte << p;
                                                                    risposta = std::move(r);
                                                                },
                                                                [this](const QString& percorso) {
                                                                    suonati << percorso;
                                                                    return true;
                                                                },
                                                                [this] { return descrizione; }}};

    explicit Banco(const QByteArray& altro = {}) {
        // The browser already exists when this body runs, so it meets these settings only when it
        // reads them later. The extra lines land in the [Asterisk] section because they follow its
        // last key.
        tmp.state().PathIni = tmp.write(QStringLiteral("Asterisk.ini"),
                                        "[Asterisk]\r\nDirMonitor=\\\\pbx\\monitor\r\n" + altro);
        tmp.state().InternoLocale = QStringLiteral("3001");
        // Makes the recordings folder reachable even in a test that writes no recording. The copy
        // folder is left to each test, since a missing one is a case of its own.
        QDir().mkpath(cartella());
    }
    QString cartella() const { return tmp.map(kMonitor); }
    QString copie() const { return tmp.map(kCopie); }
    QString registrazione(const QString& nome, const QByteArray& byte = QByteArray(100, 'a')) {
        return tmp.write(kMonitor + nome, byte);
    }
    // The double click on `nome` in the own list, answered with `nuovo` (nothing: closed).
    void rinomina(const QString& nome, std::optional<QString> nuovo) {
        // Fills the list again each time, because a confirmed rename closes it and ends the
        // recordings mode that the double click relies on.
        reg.LeggiDirMonitor(false);
        reg.LstCoda_DblClick(nome);
        // A failed ASSERT leaves this helper only, not the calling test, which goes on with its
        // own checks.
        ASSERT_TRUE(risposta);
        auto r = std::move(risposta);
        // A moved-from std::function may still hold something, so it is emptied by hand. Otherwise
        // the check above could pass on the next call with the answer of an old dialog.
        risposta = nullptr;
        r(std::move(nuovo));
    }
    QStringList nomi(const QString& dir) const {
        // Hidden files are included so that a leftover temporary file with a leading dot would
        // show up in the comparisons. Folders are left out.
        return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

TEST(BrowserRegistrazioni, OwnListHoldsOnlyTheOwnExtensionsRecordings) {
    Banco b;
    // The first three names belong to extension 3001: letter case does not matter and text may
    // follow the number or ".wav". The others fail on one point each: extension 3002, 13001 merely
    // ending in 3001, the .mp3 ending, and the missing "auto-" start.
    for (const char* n : {"auto-1-3001.wav", "AUTO-2-3001-b.WAV", "auto-3-3001.wav.part",
                          "auto-4-3002.wav", "auto-5-13001.wav", "auto-6-3001.mp3", "x-3001.wav"})
        b.registrazione(QLatin1String(n));
    // A folder whose name fits the pattern must not be listed as a recording.
    QDir().mkpath(b.cartella() + QStringLiteral("/auto-7-3001.wav"));
    b.reg.LeggiDirMonitor(false);
    // Capitals sort before small letters, hence AUTO-2 ahead of auto-1.
    EXPECT_EQ(b.lista.righe(),
              (QStringList{"AUTO-2-3001-b.WAV", "auto-1-3001.wav", "auto-3-3001.wav.part"}));
    EXPECT_EQ(b.lista.titolo(), QStringLiteral("Ultime Registrazioni"));
    EXPECT_TRUE(b.lista.visibile());
    EXPECT_TRUE(b.lista.FunzioneMonitor());
    EXPECT_TRUE(b.lista.rinominaAbilitata());
    EXPECT_EQ(b.lista.DirectoryUsata(), b.cartella());
    EXPECT_TRUE(b.dlg.avvisi.isEmpty());
}

TEST(BrowserRegistrazioni, UnreachableFolderOpensAnEmptyListAndSaysSoOnce) {
    // The copy folder is not created, while the recordings folder does hold a file: an empty list
    // shows that the copies view does not fall back on the recordings.
    Banco b("PathCopiaFileMonitor=\\\\pbx\\assente\r\n");
    b.registrazione(kRec);
    b.reg.LeggiDirMonitor(true);
    EXPECT_TRUE(b.lista.righe().isEmpty());
    EXPECT_TRUE(b.lista.visibile());
    EXPECT_FALSE(b.lista.rinominaAbilitata());
    ASSERT_EQ(b.dlg.avvisi.size(), 1);
    EXPECT_TRUE(b.dlg.avvisi[0].startsWith("Cartella delle registrazioni non raggiungibile: "));
}

// No recordings folder set (a new installation): the notice says which setting of which file
// is missing, and no empty list is opened.
TEST(BrowserRegistrazioni, FolderNotSetNamesTheSettingAndOpensNoList) {
    Banco b;
    // Overwrites the file written by Banco, so that neither folder key is present.
    b.tmp.write(QStringLiteral("Asterisk.ini"), "[Asterisk]\r\nUsaTelefonoInterno=0\r\n");
    for (const bool copie : {false, true}) {
        b.dlg.avvisi.clear();
        b.reg.LeggiDirMonitor(copie);
        EXPECT_FALSE(b.lista.visibile());
        EXPECT_FALSE(b.lista.FunzioneMonitor());
        ASSERT_EQ(b.dlg.avvisi.size(), 1);
        const QString atteso =
            QStringLiteral("Cartella delle registrazioni non impostata: chiave ") +
            (copie ? "PathCopiaFileMonitor" : "DirMonitor") + " della sezione [Asterisk] di " +
            QDir::toNativeSeparators(b.tmp.state().PathIni);
        EXPECT_EQ(b.dlg.avvisi[0], atteso);
    }
}

TEST(BrowserRegistrazioni, ProposalIsCaseLengthAndTimeStamp) {
    Banco b("FattoreMP3=0\r\nFattoreGSM=800\r\n");
    b.tmp.clock().set(QDateTime(QDate(2026, 3, 2), QTime(9, 5, 7)));
    // The apostrophe and the "&" become "_", while the slash and the backslash are dropped: "s/a
    // c\o" gives "sa co".
    b.descrizione = QStringLiteral("D'Amico & Figli s/a c\\o");
    // 63999 bytes are one short of 4 times 16000, and the expected length is 3: a started second
    // is cut off, not rounded.
    b.registrazione(QStringLiteral("a.wav"), QByteArray(48000 + 15999, 'x'));
    b.registrazione(QStringLiteral("b.mp3"), QByteArray(16000, 'x'));
    b.registrazione(QStringLiteral("c.GSM"), QByteArray(8000, 'x'));
    // No list is opened in this test, so the settings are loaded by hand before NomeFile needs the
    // factors.
    b.reg.imp = ImpostazioniRegistrazioni::leggi(b.tmp.state());
    const struct {
        const char* old;
        // For b.mp3, 16000 bytes at 1600 give 10; for c.GSM, 8000 at 800 give 10, whatever the
        // case of the ending. A file that is gone counts as 0 and still gets a name.
        const char* durata;
    } casi[] = {{"a.wav", "3"}, {"b.mp3", "10"}, {"c.GSM", "10"}, {"sparita.wav", "0"}};
    for (const auto& c : casi)
        EXPECT_EQ(b.reg.NomeFile(QLatin1String(c.old)), QStringLiteral("D_Amico _ Figli sa co_") +
                                                            QLatin1String(c.durata) +
                                                            QStringLiteral("_20260302_090507"))
            << c.old;
    // The factor of 0 took its default, and keeps it.
    EXPECT_EQ(b.reg.imp.FattoreMP3, 1600);
    // One site proposes the time stamp alone.
    b.tmp.state().IDLumicarta = 192;
    EXPECT_EQ(b.reg.NomeFile(QStringLiteral("a.wav")), QStringLiteral("_850_20260302_090507"));
}

TEST(BrowserRegistrazioni, RenameInPlace) {
    {
        // The proposal confirmed as it stands: ".wav" is added and the list closes.
        Banco b;
        b.registrazione(kRec, QByteArray(32000, 'r'));
        b.reg.LeggiDirMonitor(false);
        b.rinomina(kRec, std::nullopt);
        EXPECT_TRUE(b.lista.visibile());
        b.rinomina(kRec, b.proposte.value(0));
        // 32000 bytes make 2 seconds, and the time is the one the test clock starts with. The
        // proposal carries no ending.
        EXPECT_EQ(b.proposte.value(0), QStringLiteral("ROSSI MARIO_2_20260302_090000"));
        EXPECT_EQ(b.nomi(b.cartella()), QStringList{"ROSSI MARIO_2_20260302_090000.wav"});
        EXPECT_FALSE(b.lista.visibile());
        EXPECT_FALSE(b.lista.FunzioneMonitor());
        EXPECT_TRUE(b.dlg.avvisi.isEmpty());
        // After that rename, a dialog closed without confirming leaves the next one alone.
        b.registrazione(QStringLiteral("auto-2-3001.wav"));
        b.rinomina(QStringLiteral("auto-2-3001.wav"), std::nullopt);
        EXPECT_EQ(b.nomi(b.cartella()),
                  (QStringList{"ROSSI MARIO_2_20260302_090000.wav", "auto-2-3001.wav"}));
        EXPECT_TRUE(b.lista.visibile());
        EXPECT_FALSE(b.reg.AttesaNomeFile());
    }
    {
        // A name of another audio format keeps it; the old name unchanged changes nothing.
        Banco b;
        b.registrazione(kRec);
        b.rinomina(kRec, QStringLiteral("pratica 12.MP3"));
        EXPECT_EQ(b.nomi(b.cartella()), QStringList{"pratica 12.MP3"});
        // The renamed file no longer fits the own list's pattern, but the double click takes the
        // name directly. The list closing shows that the file was not treated as an obstacle to
        // itself, since a pending question would keep it open.
        b.rinomina(QStringLiteral("pratica 12.MP3"), QStringLiteral("pratica 12.MP3"));
        EXPECT_EQ(b.nomi(b.cartella()), QStringList{"pratica 12.MP3"});
        EXPECT_FALSE(b.lista.visibile());
        EXPECT_TRUE(b.dlg.avvisi.isEmpty());
    }
}

// A new name is one file name of an audio format; anything else is refused, the recording
// stays as it was and the list stays open for another try.
TEST(BrowserRegistrazioni, NamesThatAreNotOneAudioFileAreRefused) {
    for (const char* nuovo :
         {"../fuori.wav", "..\\fuori.wav", "sotto/dentro.wav", "a\\b.wav", "a..wav", "x.wav.sh",
          "due\nrighe.wav", "tab\t.wav", ".wav", "nome.gsm.txt"}) {
        Banco b;
        b.registrazione(kRec);
        b.rinomina(kRec, QLatin1String(nuovo));
        EXPECT_EQ(b.nomi(b.cartella()), QStringList{kRec}) << nuovo;
        // The notice quotes the name after completion, not as typed, so the expected text goes
        // through completaNome too. value(0) yields an empty string when there is no notice, which
        // fails the check without crashing.
        EXPECT_EQ(b.dlg.avvisi.value(0), QStringLiteral("Nome file non valido: ") +
                                             BrowserRegistrazioni::completaNome(nuovo))
            << nuovo;
        EXPECT_TRUE(b.lista.visibile()) << nuovo;
        // A "../fuori.wav" that got through would land in the parent of the recordings folder, so
        // that is where to look.
        EXPECT_TRUE(QDir(b.tmp.map("\\\\pbx")).entryList({"fuori*"}).isEmpty());
    }
    EXPECT_TRUE(BrowserRegistrazioni::nomeValido(QStringLiteral("Rossi_0_20260302_090000.wav")));
    EXPECT_TRUE(BrowserRegistrazioni::nomeValido(QStringLiteral("a b.GSM")));
}

TEST(BrowserRegistrazioni, ExistingFileIsReplacedOnlyWhenTheOperatorSaysSo) {
    for (const bool copia : {false, true}) {
        Banco b(copia ? "PathCopiaFileMonitor=\\\\pbx\\copie\r\n" : "");
        b.registrazione(kRec, "nuova");
        // Writing this file also creates the copy folder in the second round.
        const QString occupato =
            b.tmp.write((copia ? kCopie : kMonitor) + QStringLiteral("occupato.wav"), "vecchia");
        b.rinomina(kRec, QStringLiteral("occupato.wav"));
        ASSERT_EQ(b.conferme.domande.size(), 1u) << copia;
        EXPECT_EQ(b.conferme.domande[0].testo,
                  QStringLiteral("Il file occupato.wav esiste già. Sostituirlo?"));
        // While the question is open the old file must be intact: the replacement may start only
        // from the answer.
        EXPECT_EQ(b.tmp.read((copia ? kCopie : kMonitor) + "occupato.wav"), "vecchia");
        EXPECT_TRUE(b.lista.visibile());

        b.conferme.domande[0].risposta(false);
        EXPECT_EQ(b.tmp.read((copia ? kCopie : kMonitor) + "occupato.wav"), "vecchia");
        EXPECT_TRUE(QFileInfo::exists(b.cartella() + "/" + kRec));
        EXPECT_TRUE(b.lista.visibile());

        b.rinomina(kRec, QStringLiteral("occupato.wav"));
        // Answered questions stay in the list, so the second one has index 1.
        ASSERT_EQ(b.conferme.domande.size(), 2u);
        b.conferme.domande[1].risposta(true);
        QFile f(occupato);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "nuova");
        // In place, the rename takes the old name away. With a copy folder and no
        // CancellaFileMonitorDopoCopia setting, the recording stays beside its copy.
        EXPECT_EQ(QFileInfo::exists(b.cartella() + "/" + kRec), copia);
        EXPECT_FALSE(b.lista.visibile());
        EXPECT_TRUE(b.dlg.avvisi.isEmpty());
        if (copia) {
            EXPECT_EQ(b.nomi(b.copie()), QStringList{"occupato.wav"});
        }
    }
}

TEST(BrowserRegistrazioni, CopyToTheCopyFolderAndRemoveTheRecordingOnlyAfterIt) {
    // The seven different bytes at the end expose a copy that lost its tail or repeated an earlier
    // part.
    const QByteArray audio = QByteArray(200000, 'a') + QByteArray(7, 'z');
    {
        Banco b("PathCopiaFileMonitor=\\\\pbx\\copie\r\nCancellaFileMonitorDopoCopia=1\r\n");
        QDir().mkpath(b.copie());
        b.registrazione(kRec, audio);
        b.rinomina(kRec, QStringLiteral("pratica"));
        EXPECT_TRUE(b.nomi(b.cartella()).isEmpty());
        EXPECT_EQ(b.nomi(b.copie()), QStringList{"pratica.wav"});
        EXPECT_EQ(b.tmp.read(kCopie + "pratica.wav"), audio);
        EXPECT_FALSE(b.lista.visibile());
    }
    {
        Banco b("PathCopiaFileMonitor=\\\\pbx\\copie\r\nCancellaFileMonitorDopoCopia=0\r\n");
        QDir().mkpath(b.copie());
        b.registrazione(kRec, audio);
        b.rinomina(kRec, QStringLiteral("pratica.wav"));
        EXPECT_EQ(b.nomi(b.cartella()), QStringList{kRec});
        EXPECT_EQ(b.tmp.read(kCopie + "pratica.wav"), audio);
    }
    {
        // The copy cannot be written: the error is shown, the recording stays and the list
        // closes all the same.
        Banco b("PathCopiaFileMonitor=\\\\pbx\\assente\r\nCancellaFileMonitorDopoCopia=1\r\n");
        b.registrazione(kRec, audio);
        b.rinomina(kRec, QStringLiteral("pratica.wav"));
        EXPECT_EQ(b.nomi(b.cartella()), QStringList{kRec});
        EXPECT_EQ(b.dlg.avvisi.size(), 1);
        EXPECT_FALSE(b.lista.visibile());
    }
    {
        // The copy folder is the recordings folder and the name stays: copying the recording
        // onto itself and then removing it would lose it.
        Banco b("PathCopiaFileMonitor=\\\\pbx\\monitor\r\nCancellaFileMonitorDopoCopia=1\r\n");
        b.registrazione(kRec, audio);
        b.rinomina(kRec, kRec);
        EXPECT_EQ(b.nomi(b.cartella()), QStringList{kRec});
        EXPECT_EQ(b.tmp.read(kMonitor + kRec), audio);
        // The target exists, being the recording itself, yet no replacement question is asked.
        EXPECT_TRUE(b.conferme.domande.empty());
    }
}

TEST(BrowserRegistrazioni, CopiesListPlaysOnDoubleClickAndOffersNoRename) {
    Banco b("PathCopiaFileMonitor=\\\\pbx\\copie\r\n");
    const QString copia = b.tmp.write(kCopie + QStringLiteral("pratica.wav"), "RIFF");
    b.reg.LeggiDirMonitor(true);
    // The name lacks the "auto-" start and the extension, so the own list's filter does not apply
    // to copies.
    EXPECT_EQ(b.lista.righe(), QStringList{"pratica.wav"});
    EXPECT_FALSE(b.lista.rinominaAbilitata());
    b.reg.LstCoda_DblClick(QStringLiteral("pratica.wav"));
    EXPECT_TRUE(b.proposte.isEmpty());
    EXPECT_EQ(b.suonati, QStringList{QFileInfo(copia).canonicalFilePath()});
    // Opening the own list afterwards offers the rename again.
    b.reg.LeggiDirMonitor(false);
    EXPECT_TRUE(b.lista.rinominaAbilitata());
}

// Only a regular audio file lying in the listed folder itself is handed to the player.
TEST(BrowserRegistrazioni, PlaysOnlyAudioFilesInsideTheListedFolder) {
    Banco b;
    const QString fuori = b.tmp.write(QStringLiteral("\\\\pbx\\segreto.wav"), "RIFF");
    b.registrazione(kRec, "RIFF");
    // The own list's pattern lets text follow ".wav", so a name like this can appear as a row; the
    // player needs a check of its own on the ending.
    b.registrazione(QStringLiteral("auto-1-3001.wav.desktop"), "[Desktop Entry]\nExec=sh\n");
    QFile::link(fuori, b.cartella() + QStringLiteral("/auto-2-3001.wav"));
    QFile::link(b.cartella() + "/" + kRec, b.cartella() + QStringLiteral("/auto-3-3001.wav"));
    QDir().mkpath(b.cartella() + QStringLiteral("/sotto"));
    b.reg.LeggiDirMonitor(false);
    const struct {
        const char* nome;
        bool suona;
    } casi[] = {
        {"auto-20260302-085500-3001.wav", true},
        {"auto-3-3001.wav", true},  // a link to a recording of the folder
        {"auto-2-3001.wav", false}, // a link out of the folder
        {"../segreto.wav", false},
        {"auto-1-3001.wav.desktop", false},
        {"sotto", false},
        {"sparita.wav", false},
    };
    for (const auto& c : casi) {
        b.suonati.clear();
        b.dlg.avvisi.clear();
        // Called directly because a double click in the own list opens the rename dialog instead
        // of playing.
        b.reg.Riproduci(QLatin1String(c.nome));
        EXPECT_EQ(b.suonati.size(), c.suona ? 1 : 0) << c.nome;
        EXPECT_EQ(b.dlg.avvisi.size(), c.suona ? 0 : 1) << c.nome;
        if (c.suona) {
            // Both playable rows lead to the same path: the link auto-3 is resolved, and the
            // player receives the recording it points to.
            EXPECT_EQ(b.suonati[0], QFileInfo(b.cartella() + "/" + kRec).canonicalFilePath());
        }
    }
    // Outside the recordings mode nothing plays.
    b.lista.chiudi();
    b.suonati.clear();
    b.reg.Riproduci(kRec);
    EXPECT_TRUE(b.suonati.isEmpty());
}

} // namespace
