#include "support/ManualClock.h"
#include "support/TempProgramFolder.h"
#include "tools/ListaCoda.h"
#include "tools/VistaCoda.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The state files the PBX server writes, as the tests' fixtures hold them.
QByteArray fixture(const char* nome) {
    QFile f(QStringLiteral(BREVOXTEL_FIXTURES_CODA "/") + QLatin1String(nome));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nome;
    return f.readAll();
}

const QString kShare = QStringLiteral("\\\\pbx\\share\\");
const QString kFileCoda = QStringLiteral("\\\\pbx\\share\\tmp\\ramdisk0\\coda1.txt");
const QString kFileParcheggio = QStringLiteral("\\\\pbx\\share\\tmp\\ramdisk0\\parkedcalls.txt");

const QStringList kParcheggio = {
    QString(),
    QStringLiteral("Chiamate in PARK"),
    QStringLiteral(" Num                   Channel"),
    QStringLiteral("702                     202-801"),
    QStringLiteral("701                    201-3909"),
    QStringLiteral("2 parked calls."),
    // The piece after the file's last LF.
    QString(),
};

struct Banco {
    TempProgramFolder tmp;
    ListaCoda lista;
    VistaCoda vista{tmp.state(), lista};
    Banco() {
        tmp.state().TxtCoda = QStringLiteral("1");
        tmp.state().pannello.TxtCodaOutgoing = QStringLiteral("\\\\pbx\\share\\spool\\outgoing");
        tmp.clock().set(QDateTime(QDate(2026, 3, 2), QTime(10, 15, 4)));
        EXPECT_TRUE(vista.preparaPathShareServer());
    }
};

TEST(VistaCoda, ShareRootIsTheSpoolPathUpToItsFourthBackslash) {
    const struct {
        const char* spool;
        const char* radice;
    } casi[] = {
        {"\\\\pbx\\share\\spool\\outgoing", "\\\\pbx\\share\\"},
        {"\\\\pbx\\share\\", "\\\\pbx\\share\\"},
        {"\\\\pbx\\share", ""},
        {"Z:\\a\\b\\c\\d", "Z:\\a\\b\\c\\"},
        {"", ""},
    };
    for (const auto& c : casi)
        EXPECT_EQ(VistaCoda::radiceCondivisione(QLatin1String(c.spool)), QLatin1String(c.radice))
            << c.spool;

    // Without a share root the view has nothing to read and does not start.
    TempProgramFolder tmp;
    ListaCoda lista;
    VistaCoda vista(tmp.state(), lista);
    tmp.state().pannello.TxtCodaOutgoing = QStringLiteral("C:\\spool");
    EXPECT_FALSE(vista.preparaPathShareServer());
    tmp.state().pannello.TxtCodaOutgoing = QStringLiteral("\\\\pbx\\share\\spool");
    EXPECT_TRUE(vista.preparaPathShareServer());
    EXPECT_EQ(vista.fileCoda(), QStringLiteral("\\\\pbx\\share\\tmp\\ramdisk0\\coda.txt"));
    EXPECT_EQ(vista.fileParcheggio(), kFileParcheggio);
}

TEST(VistaCoda, ShorteningDropsTechnologiesAndTheChannelSuffix) {
    const struct {
        const char* riga;
        const char* corta;
    } casi[] = {
        {"1. SIP/3050-0816a2d8 (wait: 0:05)", "1. 3050   (wait: 0:05)"},
        // Exact case only; no "(" after the "-": the suffix stays.
        {"IAX2/201-3 IAX/202 ZAP/1 sip/7", "201-3 202 1 sip/7"},
        {"701 IAX2/201-10223 (internal", "701 201   (internal"},
        // A "-" with no "(" after it stays.
        {"702 SIP/3050-0816", "702 3050-0816"},
        {"(a) 3-4", "(a) 3-4"},
    };
    for (const auto& c : casi)
        EXPECT_EQ(VistaCoda::Accorcia(QLatin1String(c.riga)), QLatin1String(c.corta)) << c.riga;
}

// The five kinds of queue file, each with the parked calls beside it.
TEST(VistaCoda, QueueFilesShowMembersOrCallersThenTheParkedCalls) {
    const QString m1 = QStringLiteral("3001 (dynamic) (not in use) has taken no calls yet   "
                                      "3002 (dynamic) (busy) has taken 4 calls (last was 35 secs "
                                      "ago)   3003 (not in use) has taken no calls yet   3004   "
                                      "3005 (unavailable) has taken no calls yet   3006 (not in "
                                      "use) has taken 1 calls (last was 610 secs ago)   ");
    const QString m2 = QStringLiteral("3007 (not in use) has taken no calls yet   3008   ");
    const struct {
        const char* file;
        QStringList attese;
    } casi[] = {
        // No callers: the time line, "MEMBRI:", a row of six members and a row of two; the
        // "No Callers" line is no member.
        {"coda_membri.txt",
         QStringList{QStringLiteral("\t thu mar  1 10:15:02 "), QStringLiteral("MEMBRI:"), m1, m2} +
             kParcheggio},
        {"coda_chiamanti.txt",
         QStringList{QStringLiteral("CHIAMANTI IN CODA:"),
                     QStringLiteral("      1. 3050   (WAIT: 0:05, PRIO: 0)"),
                     QStringLiteral("      2. 0612345678   (WAIT: 0:02, PRIO: 0)")} +
             kParcheggio},
        {"coda_entrambi.txt", QStringList{QStringLiteral("CHIAMANTI IN CODA:"),
                                          QStringLiteral("      1. 2   (WAIT: 0:41, PRIO: 0)")} +
                                  kParcheggio},
        // Neither marker (an empty file, a file caught while being written): nothing changes,
        // not even the parked calls.
        {"coda_vuota.txt", {QStringLiteral("prima")}},
        {"coda_danneggiata.txt", {QStringLiteral("prima")}},
    };
    for (const auto& c : casi) {
        Banco b;
        b.tmp.write(kFileCoda, fixture(c.file));
        b.tmp.write(kFileParcheggio, fixture("parkedcalls.txt"));
        b.lista.aggiungi(QStringLiteral("prima"));
        b.vista.Lavora();
        EXPECT_EQ(b.lista.righe(), c.attese) << c.file;
        EXPECT_EQ(b.lista.titolo(), QStringLiteral("Coda 1 10:15:04")) << c.file;

        // The same text with CR LF line ends shows the same.
        Banco crlf;
        crlf.tmp.write(kFileCoda, fixture(c.file).replace("\n", "\r\n"));
        crlf.tmp.write(kFileParcheggio, fixture("parkedcalls.txt").replace("\n", "\r\n"));
        crlf.lista.aggiungi(QStringLiteral("prima"));
        crlf.vista.Lavora();
        EXPECT_EQ(crlf.lista.righe(), c.attese) << c.file << " CR LF";
    }
}

// A parked call shows its number and its whole channel, whether the PBX aligns the channel
// under the heading (the number in four columns) or not (in ten).
TEST(VistaCoda, ParkedCallKeepsItsWholeChannel) {
    const struct {
        const char* riga;
        const char* mostrata;
    } casi[] = {
        {" 701         SIP/3050-0816a2d8 (from-pstn       s            1   )     42s",
         " 701         3050-0816a2d8"},
        {"701                    IAX2/201-3909 (internal        s            1   )     37s",
         "701                    201-3909"},
        {"2 parked calls.", "2 parked calls."},
        {"0123456789012345678901234567890123456789", "012345678901234567890123456789"},
    };
    for (const auto& c : casi)
        EXPECT_EQ(VistaCoda::Accorcia(VistaCoda::rigaParcheggio(QLatin1String(c.riga))),
                  QLatin1String(c.mostrata))
            << c.riga;
}

TEST(VistaCoda, MissingFilesGiveTheParkedHeadingAloneEveryRefresh) {
    Banco b;
    for (int i = 0; i < 5; ++i) {
        b.vista.Lavora();
        EXPECT_EQ(b.lista.righe(), (QStringList{QString(), QStringLiteral("Chiamate in PARK")}));
    }
    // A parked-calls file of one line (only its time stamp) adds nothing either.
    b.tmp.write(kFileParcheggio, "Thu Mar  1 10:15:02 CET 2007");
    b.vista.Lavora();
    EXPECT_EQ(b.lista.righe(), (QStringList{QString(), QStringLiteral("Chiamate in PARK")}));
    // A queue file with a parked-calls file missing: the callers, then the heading alone.
    b.tmp.write(kFileCoda, fixture("coda_entrambi.txt"));
    QFile::remove(b.tmp.map(kFileParcheggio));
    b.vista.Lavora();
    EXPECT_EQ(b.lista.righe().mid(2), (QStringList{QString(), QStringLiteral("Chiamate in PARK")}));
}

TEST(VistaCoda, MembersFormEdges) {
    Banco b;
    // A member line with neither "/" nor an at sign shows its whole trimmed text; an empty
    // member ends the members.
    EXPECT_TRUE(b.vista.DumpMembri(QStringLiteral("T CET 2007\nsummary\nMembers:\n  3001  \n"
                                                  "   \nSIP/3009\n")));
    EXPECT_EQ(b.lista.righe(), (QStringList{QStringLiteral("\t t "), QStringLiteral("MEMBRI:"),
                                            QStringLiteral("3001   ")}));
    // Exactly six members: the row goes out after the sixth and an empty row follows.
    EXPECT_TRUE(b.vista.DumpMembri(QStringLiteral("t\ns\nm\na/1\nb/2\nc/3\nd/4\ne/5\nf/6\n")));
    EXPECT_EQ(b.lista.righe().mid(2),
              (QStringList{QStringLiteral("1   2   3   4   5   6   "), QString()}));
    // Fewer than three lines: the list is not touched.
    b.lista.svuota();
    b.lista.aggiungi(QStringLiteral("prima"));
    EXPECT_FALSE(b.vista.DumpMembri(QStringLiteral("NO CALLERS\nx")));
    EXPECT_EQ(b.lista.righe(), QStringList{QStringLiteral("prima")});
    // Through a refresh, too short a no-callers text still gives the parked part.
    b.tmp.write(kFileCoda, "No Callers\n");
    b.vista.Lavora();
    EXPECT_EQ(b.lista.righe(), (QStringList{QString(), QStringLiteral("Chiamate in PARK")}));
}

// The queue number names one file of the server's folder; anything else reads no queue file,
// even where the path it would make leads to one.
TEST(VistaCoda, QueueNumberThatIsNoFileNameReadsNoQueue) {
    for (const char* numero :
         {"\\..\\..\\..\\altrove\\coda1", "/../../../altrove/coda1", "1 2", "1*"}) {
        Banco b;
        b.tmp.state().TxtCoda = QLatin1String(numero);
        EXPECT_TRUE(b.vista.fileCoda().isEmpty()) << numero;
        b.tmp.write(QStringLiteral("\\\\pbx\\share\\tmp\\ramdisk0\\coda\\x"), "x");
        b.tmp.write(QStringLiteral("\\\\pbx\\share\\altrove\\coda1.txt"),
                    fixture("coda_membri.txt"));
        b.vista.Lavora();
        EXPECT_EQ(b.lista.righe(), (QStringList{QString(), QStringLiteral("Chiamate in PARK")}))
            << numero;
    }
    // A queue name of letters, digits, "-" and "_" is read.
    Banco b;
    b.tmp.state().TxtCoda = QStringLiteral("vendite_2-a");
    b.tmp.write(QStringLiteral("\\\\pbx\\share\\tmp\\ramdisk0\\codavendite_2-a.txt"),
                fixture("coda_entrambi.txt"));
    b.vista.Lavora();
    EXPECT_EQ(b.lista.righe().value(0), QStringLiteral("CHIAMANTI IN CODA:"));
}

// A queue "file" that is a pipe with no writer would keep the refresh waiting for ever.
TEST(VistaCoda, PipeInPlaceOfTheQueueFileIsNotOpened) {
    Banco b;
    const QString locale = b.tmp.write(kFileCoda, "x");
    QFile::remove(locale);
    ASSERT_EQ(mkfifo(QFile::encodeName(locale).constData(), 0600), 0);
    b.vista.Lavora();
    EXPECT_EQ(b.lista.righe(), (QStringList{QString(), QStringLiteral("Chiamate in PARK")}));
}

TEST(ListaCoda, WindowStandsUnderThePhoneOrLiftsItOffTheScreenBottom) {
    const QRect schermo(0, 0, 1920, 1080);
    const struct {
        QRect telefono;
        QSize coda;
        QRect schermo;
        QPoint attesa;
        std::optional<int> topTelefono;
    } casi[] = {
        // Centred under the phone.
        {{100, 50, 300, 400}, {200, 150}, schermo, {150, 450}, std::nullopt},
        // Exactly at the bottom edge: no move.
        {{100, 530, 300, 400}, {200, 150}, schermo, {150, 930}, std::nullopt},
        // Past it: the window sits on the bottom edge and the phone stands on the window.
        {{100, 700, 300, 400}, {200, 150}, schermo, {150, 930}, 530},
        // A window wider than the phone overhangs on both sides.
        {{100, 50, 200, 400}, {300, 100}, schermo, {50, 450}, std::nullopt},
        // A screen lower than phone and window: the window beside the phone, its bottom level
        // with the phone's, where it fits (the left here); the phone does not move.
        {{600, 0, 260, 540}, {282, 266}, QRect(0, 0, 1024, 768), {318, 274}, std::nullopt},
        {{600, 100, 260, 540}, {282, 266}, QRect(0, 0, 1024, 768), {318, 374}, std::nullopt},
        {{100, 100, 260, 540}, {282, 266}, QRect(0, 0, 1024, 768), {360, 374}, std::nullopt},
        // The phone partly below the screen's bottom moves up as far as it stands whole on it.
        {{600, 400, 260, 540}, {282, 266}, QRect(0, 0, 1024, 768), {318, 502}, 228},
        // Near a side of the screen the window stays whole on it.
        {{0, 50, 260, 400}, {282, 100}, QRect(0, 0, 1024, 768), {0, 450}, std::nullopt},
        {{764, 50, 260, 400}, {282, 100}, QRect(0, 0, 1024, 768), {742, 450}, std::nullopt},
    };
    for (const auto& c : casi) {
        const ListaCoda::Posizione p = ListaCoda::SettaPosizioneForm(c.telefono, c.coda, c.schermo);
        EXPECT_EQ(p.coda, c.attesa) << c.telefono.x() << "," << c.telefono.y();
        EXPECT_EQ(p.topTelefono, c.topTelefono) << c.telefono.x() << "," << c.telefono.y();
    }
}

// Beside the phone the window keeps clear of the windows already there (the agenda docked at the
// phone's right); the phone that may not move (the operator drags it) keeps its place and the
// window goes beside it.
TEST(ListaCoda, BesideThePhoneTheWindowKeepsClearOfTheOthers) {
    const QRect schermo(0, 0, 1024, 768);
    const QRect telefono(300, 0, 260, 540);
    const QRect agenda(547, 0, 477, 472);
    const ListaCoda::Posizione p =
        ListaCoda::SettaPosizioneForm(telefono, {282, 266}, schermo, {agenda});
    EXPECT_EQ(p.coda, QPoint(18, 274));
    EXPECT_FALSE(p.topTelefono);
    // Every place taken: still whole on the screen, and off the phone.
    const ListaCoda::Posizione q = ListaCoda::SettaPosizioneForm(telefono, {282, 266}, schermo,
                                                                 {agenda, QRect(0, 0, 300, 768)});
    EXPECT_TRUE(schermo.contains(QRect(q.coda, QSize(282, 266))));
    EXPECT_FALSE(QRect(q.coda, QSize(282, 266)).intersects(telefono));

    // Near the bottom of a high screen: the phone stands on the window, unless it may not move.
    const QRect alto(0, 0, 1600, 1000);
    const QRect basso(600, 400, 260, 540);
    const ListaCoda::Posizione r = ListaCoda::SettaPosizioneForm(basso, {282, 266}, alto);
    EXPECT_EQ(r.coda, QPoint(589, 734));
    EXPECT_EQ(r.topTelefono, 194);
    const ListaCoda::Posizione fermo =
        ListaCoda::SettaPosizioneForm(basso, {282, 266}, alto, {}, false);
    EXPECT_EQ(fermo.coda, QPoint(860, 674));
    EXPECT_FALSE(fermo.topTelefono);
}

TEST(ListaCoda, ClearingOrClosingLeavesTheRecordingsMode) {
    ListaCoda lista;
    lista.impostaRegistrazioni(QStringLiteral("/r"), true);
    EXPECT_TRUE(lista.FunzioneMonitor());
    lista.chiudi();
    EXPECT_FALSE(lista.FunzioneMonitor());
    lista.impostaRegistrazioni(QStringLiteral("/r"), true);
    lista.aggiungi(QStringLiteral("auto-1-3001.wav"));
    // The queue view or the call budget fills the list anew: it holds no recordings any more.
    lista.svuota();
    EXPECT_FALSE(lista.FunzioneMonitor());
}

} // namespace
