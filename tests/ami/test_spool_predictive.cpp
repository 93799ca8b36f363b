// Predictive dialling: the call file's bytes, its safe placement in the spool folder, the
// attempt count as the PBX rewrites the file, the watch and the withdrawal of a pending file.
#include "BancoChiamate.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Fixture with the predictive check box set and a spool folder made under the test's own root.
// What the watch tells the operator is recorded in two lists: line labels as "line:text", for
// example "0:fine tentativi", and status texts as they come.
struct Spool : ::testing::Test {
    BancoChiamate b{false};
    QString cartella;
    QStringList etichette, stati;
    void SetUp() override {
        b.st.pannello.TxtCodaOutgoing = QStringLiteral("\\\\pbx\\spool\\outgoing");
        b.st.pannello.chkPredictive = true;
        b.spool->intervalloMs = 20;
        // The setting stays a Windows share path; map() gives the local folder it stands for, so
        // the tests look where the code under test writes.
        cartella = b.dir.map(b.st.pannello.TxtCodaOutgoing);
        QDir().mkpath(cartella);
        QObject::connect(b.spool, &SpoolPredictive::etichettaLinea,
                         [this](std::int32_t i, const QString& t) {
                             etichette << QString::number(i) + u':' + t;
                         });
        QObject::connect(b.spool, &SpoolPredictive::testoStato,
                         [this](const QString& t) { stati << t; });
    }
    // A file that is missing or cannot be opened reads as empty, which then fails the comparison
    // with the expected bytes.
    QByteArray leggi(const QString& nome) {
        QFile f(QDir(cartella).filePath(nome));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(Spool, GoldenBytesForInternalAndExternalNumbers) {
    struct Caso {
        QString numero, trunk, nome;
        QByteArray testo;
        QString campo; // the dial field afterwards
    };
    // Without a trunk, 5000 goes to SIP/ and the ten-digit number to Zap/g0/. With one, the slash
    // is added only if the trunk lacks it: "SIP/trunk" gains one, "IAX2/out/" does not get a
    // second. The number 0081234567 loses one leading zero in the channel, the caller id and the
    // dial field, while the file name keeps it as typed.
    const Caso casi[] = {
        {"5000", "", "da_201_a_5000.txt",
         "LineaUsata: 1\r\nChannel: SIP/5000\r\nMaxRetries: 3\r\nRetryTime: 30\r\n"
         "WaitTime: 30\r\nContext: from-internal\r\nExtension: 201\r\nPriority: 1\r\n"
         "Callerid: pd x 5000<Int 201>\r\n",
         "5000"},
        {"0612345678", "", "da_201_a_0612345678.txt",
         "LineaUsata: 1\r\nChannel: Zap/g0/0612345678\r\nMaxRetries: 3\r\nRetryTime: 30\r\n"
         "WaitTime: 30\r\nContext: from-internal\r\nExtension: 201\r\nPriority: 1\r\n"
         "Callerid: pd x 0612345678<Int 201>\r\n",
         "0612345678"},
        {"0081234567", "SIP/trunk", "da_201_a_0081234567.txt",
         "LineaUsata: 1\r\nChannel: SIP/trunk/081234567\r\nMaxRetries: 3\r\nRetryTime: 30\r\n"
         "WaitTime: 30\r\nContext: from-internal\r\nExtension: 201\r\nPriority: 1\r\n"
         "Callerid: pd x 081234567<Int 201>\r\n",
         "081234567"},
        {"99999", "IAX2/out/", "da_201_a_99999.txt",
         "LineaUsata: 1\r\nChannel: IAX2/out/99999\r\nMaxRetries: 3\r\nRetryTime: 30\r\n"
         "WaitTime: 30\r\nContext: from-internal\r\nExtension: 201\r\nPriority: 1\r\n"
         "Callerid: pd x 99999<Int 201>\r\n",
         "99999"},
    };
    // This line number is what each file must carry as "LineaUsata: 1".
    b.st.LineaCorrenteAmi = 1;
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.numero.toStdString());
        b.st.GlobalChannelToDial = c.trunk;
        b.st.TxtNumeroDaChiamare = c.numero;
        EXPECT_TRUE(b.spool->CreaFilePerPredictive());
        EXPECT_EQ(leggi(c.nome), c.testo);
        EXPECT_EQ(b.st.TxtNumeroDaChiamare, c.campo);
        // Each case takes its own file away, so the listing after the loop can show only
        // leftovers.
        QFile::remove(QDir(cartella).filePath(c.nome));
    }
    // Nothing but the call files: the temporary names are gone.
    EXPECT_TRUE(QDir(cartella).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(Spool, RefusesWhatCouldLeaveTheFolderOrAddALine) {
    // Path separators of both kinds, a line break that would add a second Channel header, a blank,
    // a star code and an empty number. The loop checks the refusal, and the folder listings
    // further down check that none of them left a file.
    const QString numeri[] = {
        "5000/../../etc/x", "..\\5000", "5000\r\nChannel: SIP/999", "50 00", "*97", ""};
    for (const QString& n : numeri) {
        SCOPED_TRACE(n.toStdString());
        b.st.TxtNumeroDaChiamare = n;
        EXPECT_FALSE(b.spool->CreaFilePerPredictive());
    }
    // The own extension is part of the name too.
    b.st.IdTileInterno = QStringLiteral("../201");
    b.st.TxtNumeroDaChiamare = QStringLiteral("5000");
    EXPECT_FALSE(b.spool->CreaFilePerPredictive());
    EXPECT_TRUE(QDir(cartella).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // The top of the test root is searched as well, for a call file that landed outside the spool
    // folder.
    EXPECT_TRUE(QDir(b.dir.root()).entryList({"*.txt"}, QDir::Files).isEmpty());
    // The dial action refuses it before anything is written or sent.
    b.st.IdTileInterno = QStringLiteral("201");
    // With the prefix check off, the refusal has to come from the test of the number itself.
    b.azione->mnuNoCheckPrefissi = true;
    b.st.TxtNumeroDaChiamare = QStringLiteral("5000\r\nChannel: SIP/999");
    etichette.clear();
    QStringList azione;
    QObject::connect(b.azione, &AzioneChiamata::etichettaLinea,
                     [&](std::int32_t, const QString& t) { azione << t; });
    b.azione->cmdDialAsterisk_Click();
    // The whole list is compared, so the refusal must be the only label: no text of a call in
    // progress may come before or after it.
    EXPECT_EQ(azione, QStringList{"Numero non componibile"});
    // With the prefix check on, letters are refused too, not stripped into another number.
    b.azione->mnuNoCheckPrefissi = false;
    b.st.TxtNumeroDaChiamare = QStringLiteral("0612345678\r\nChannel: SIP/999");
    azione.clear();
    b.azione->cmdDialAsterisk_Click();
    EXPECT_EQ(azione, QStringList{"Numero non componibile"});
    EXPECT_TRUE(QDir(cartella).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(Spool, FileArrivesWholeWithThePresentTimeWithOrWithoutThePbxTemporaryFolder) {
    // The order of the rounds matters: the folder made in the second one is not removed, so the
    // round without it has to come first.
    for (bool accanto : {false, true}) {
        SCOPED_TRACE(accanto ? "temporary folder beside the spool" : "spool folder only");
        const QString tmpPbx = QDir(cartella).absoluteFilePath("../tmp");
        if (accanto)
            QDir().mkpath(tmpPbx);
        b.st.TxtNumeroDaChiamare = QStringLiteral("0612345678");
        ASSERT_TRUE(b.spool->CreaFilePerPredictive());
        const QFileInfo file(QDir(cartella).filePath("da_201_a_0612345678.txt"));
        ASSERT_TRUE(file.isFile());
        // A time in the future would make the PBX wait for it.
        EXPECT_LE(file.lastModified(), QDateTime::currentDateTime().addSecs(5));
        // Hidden files are listed too, so a temporary name starting with a dot would show up here.
        EXPECT_EQ(QDir(cartella).entryList(QDir::Files | QDir::Hidden),
                  QStringList{"da_201_a_0612345678.txt"});
        if (accanto) {
            EXPECT_TRUE(QDir(tmpPbx).entryList(QDir::Files | QDir::Hidden).isEmpty());
        }
        // Removed so that the second round cannot pass on the file of the first.
        QFile::remove(file.filePath());
    }
}

TEST_F(Spool, AttemptCountReadAsThePbxRewritesTheFile) {
    b.st.TxtNumeroDaChiamare = QStringLiteral("0612345678");
    ASSERT_TRUE(b.spool->CreaFilePerPredictive());
    const QString percorso = QDir(cartella).filePath("da_201_a_0612345678.txt");
    EXPECT_EQ(b.spool->FileChiamataCorrente, percorso);
    // The PBX appends its marks with bare LF after the program's last line.
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::Append));
    // Two StartRetry marks and one EndRetry mark give 1/3, where 3 is the file's MaxRetries. An
    // attempt that has started but not ended is not counted, as the texts with StartRetry alone
    // show further on: they give 0.
    f.write("StartRetry: 4711 1 (1767000000)\nEndRetry: 4711 1 (1767000030)\n"
            "StartRetry: 4711 2 (1767000060)\n");
    f.close();
    b.spool->Timer1_Timer();
    EXPECT_EQ(stati.last(), "Tentativo 1/3");
    EXPECT_EQ(etichette.last(), "0:Tentativo 1/3");
    // Two files pending: their count, no attempt count.
    QFile altro(QDir(cartella).filePath("da_201_a_5001.txt"));
    // An empty file is enough, because with more than one pending the files are counted and not
    // read for attempts.
    ASSERT_TRUE(altro.open(QIODevice::WriteOnly));
    altro.close();
    b.spool->Timer1_Timer();
    EXPECT_EQ(stati.last(), "2 in coda");
    // The PBX is done with both: the watch ends.
    QFile::remove(percorso);
    QFile::remove(altro.fileName());
    // With the folder empty, this tick reports the end and stops the timer, so no later tick
    // repeats the label.
    b.spool->Timer1_Timer();
    EXPECT_EQ(etichette.last(), "0:fine tentativi");
    EXPECT_FALSE(b.spool->Timer1.isActive());

    // The parser is called on a text directly, without a file: the line comes from LineaUsata and
    // the total from MaxRetries.
    const auto a = SpoolPredictive::analizzaTesto("LineaUsata: 2\r\nMaxRetries: 5\r\n"
                                                  "StartRetry: 1 (1)\r\nStartRetry: 2 (2)\r\n");
    EXPECT_EQ(a.linea, 2);
    EXPECT_EQ(a.testo, "Tentativo 0/5") << "CR LF lines are read one by one";
}

TEST_F(Spool, HangUpWithdrawsThePendingFileWithTheLinkDown) {
    b.st.TxtNumeroDaChiamare = QStringLiteral("5000");
    b.azione->mnuNoCheckPrefissi = true;
    b.azione->cmdDialAsterisk_Click();
    const QString percorso = QDir(cartella).filePath("da_201_a_5000.txt");
    ASSERT_TRUE(QFile::exists(percorso));
    // The link was never connected, so the hang-up cannot rely on the PBX's help: deleting the
    // file is what keeps the call from being dialled.
    ASSERT_EQ(b.link->statoSocket(), QAbstractSocket::UnconnectedState);
    b.azione->cmdHangUP_Click();
    EXPECT_FALSE(QFile::exists(percorso));
}

TEST_F(Spool, WatchSkipsWhileTheWindowIsHiddenAndMissingFolderIsShown) {
    b.spool->finestraAttiva = [] { return false; };
    QFile f(QDir(cartella).filePath("da_201_a_5000.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("LineaUsata: 0\r\nMaxRetries: 3\r\nStartRetry: 1\n");
    f.close();
    // The watch is switched on with a file already pending, so the silence checked below comes
    // from the hidden window and not from an empty folder.
    b.spool->chkPredictive_Click(true);
    b.spool->Timer1_Timer();
    EXPECT_TRUE(stati.isEmpty());
    // With no callback set the window counts as active, and the next tick reports the same file.
    b.spool->finestraAttiva = nullptr;
    b.spool->Timer1_Timer();
    EXPECT_EQ(stati.last(), "Tentativo 0/3");

    // SetUp made only the outgoing folder, so this share maps to one that does not exist. The
    // message shows the path as configured, not the local folder.
    b.st.pannello.TxtCodaOutgoing = QStringLiteral("\\\\pbx\\nessuna");
    b.spool->SettaFileListCodaOutGoing();
    EXPECT_EQ(stati.last(), "FileListCodaOutgoind Non esiste : \\\\pbx\\nessuna");
}

} // namespace
