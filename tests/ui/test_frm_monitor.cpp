// The extension monitor window: its grid, repaints, timer, find box, commands and drops.
#include "crmlink/ConfermeOperatore.h"
#include "phone/StatoTelefono.h"
#include "support/ManualClock.h"
#include "support/TempProgramFolder.h"
#include "support/TestDatabase.h"
#include "ui/Frm_Monitor_Asterisk.h"
#include "ui/UserMonitor.h"

#include <QCheckBox>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The result label's whole text: as shown, or (cut to fit the label, the extension found at its
// end still in view) its tooltip.
// The whole status text: the tooltip of a label that shows a shorter form of it.
QString statoIntero(const QLabel* l) {
    // The label may cut a long result such as "Trovato bianchi Int.3004"; the tooltip then holds
    // all of it, and an empty tooltip means that nothing was cut.
    return l->toolTip().isEmpty() ? l->text() : l->toolTip();
}

// Stores each question with its callback instead of answering, so a test can look at the state
// while the question is open and then reply by calling risposte.at(n) with true or false. Notices
// are dropped and their callback is not run.
struct Conferme : ConfermeOperatore {
    QStringList testi;
    std::vector<std::function<void(bool)>> risposte;
    void chiediConferma(const QString&, const QString& testo,
                        std::function<void(bool)> risposta) override {
        testi << testo;
        risposte.push_back(std::move(risposta));
    }
    void avvisa(const QString&, const QString&, std::function<void()>) override {}
};

// A monitor window beside a stand-in main window, with its outside actions recorded.
struct Monitor {
    explicit Monitor(int quanti = 30, std::function<QString()> connstring = {})
        : lettore(std::move(connstring), tmp.paths()) {
        // The number of tiles is set before the window is built, and the callbacks are connected
        // before it is shown, so nothing the window does from then on finds them unset.
        tmp.state().QuantiInterni = quanti;
        principale.resize(300, 80);
        principale.move(50, 50);
        w = new Frm_Monitor_Asterisk(tmp.state(), lettore);
        // Closing the window also deletes it, which is why w is a QPointer: it turns null by
        // itself and the destructor can delete it in either case.
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->finestraPrincipale = [this]() -> QWidget* { return &principale; };
        w->sonoConnesso = [this] { return connesso; };
        w->chiama = [this](const QString& n) { chiamati << n; };
        w->trasferisci = [this](const QString& n) { trasferiti << n; };
        w->MessPhone = [this](const QString& t) { messaggi << t; };
        w->chiudiMonitor = [this] { ++chiusure; };
        w->show();
        w->CaricaGraficaInterni();
    }
    // The window uses tmp's state and lettore by reference. Deleting it in the destructor body
    // makes it go before those members are destroyed.
    ~Monitor() { delete w.data(); }

    template <typename T> T* c(const char* nome) const {
        // findChild matches both type and object name and gives null when either differs, so a
        // widget renamed in the window has to be renamed in these tests too.
        return w->findChild<T*>(QString::fromLatin1(nome));
    }
    // Looks a tile up by its own index, not by its position among the children. Indexes start at 0
    // and tile i stands for extension 3000 + i; an index with no tile gives null.
    UserMonitor* tessera(int i) const {
        for (UserMonitor* t : w->findChildren<UserMonitor*>())
            if (t->indice() == i)
                return t;
        return nullptr;
    }
    StatoTelefono& s() { return tmp.state(); }

    TempProgramFolder tmp;
    LettoreCtMonitor lettore;
    QMainWindow principale;
    QPointer<Frm_Monitor_Asterisk> w;
    bool connesso = false;
    QStringList chiamati, trasferiti, messaggi;
    int chiusure = 0;
};

RigaCtMonitor riga(const QString& interno, const QString& descr, const QString& statolog,
                   const QString& linea) {
    // Sets only the four fields the tests depend on; the rest of the row keeps its defaults.
    RigaCtMonitor r;
    r.Interno = interno;
    r.Descrizione = descr;
    r.statolog = statolog;
    r.statoLinea = linea;
    return r;
}

TEST(Frm_Monitor_Asterisk, GridOfTilesDockedUnderTheMainWindow) {
    Monitor m(35);
    ASSERT_EQ(m.w->findChildren<UserMonitor*>().size(), 35);
    // The main window is never shown here, so it has no frame: its height is 80 and the monitor is
    // expected at 50, 130.
    EXPECT_EQ(m.w->pos(), QPoint(50, 50 + m.principale.frameGeometry().height()));
    // Tiles keep their order and their places: tile 10 opens the second row.
    const QRect t0 = m.tessera(0)->geometry();
    // Ten tiles fill a row, so 35 make three full rows and one of five. Tile 9 is therefore the
    // rightmost to fit in the width and tile 34 the lowest to fit in the height.
    const QRect t10 = m.tessera(10)->geometry();
    EXPECT_EQ(t10.left(), t0.left());
    EXPECT_GT(t10.top(), t0.bottom());
    EXPECT_GT(m.tessera(1)->geometry().left(), t0.right());
    EXPECT_EQ(m.tessera(34)->tessera().id, "3034");
    EXPECT_GE(m.w->width(), m.tessera(9)->geometry().right());
    EXPECT_GE(m.w->height(), m.tessera(34)->geometry().bottom());
    // Nobody has been picked yet, so there is no number to call or to transfer to.
    EXPECT_FALSE(m.c<QPushButton>("cmdOper_0")->isEnabled());
    EXPECT_FALSE(m.c<QPushButton>("cmdOper_1")->isEnabled());
    // Building again adds no tiles.
    m.w->CaricaGraficaInterni();
    EXPECT_EQ(m.w->findChildren<UserMonitor*>().size(), 35);
}

TEST(Frm_Monitor_Asterisk, RepaintsAreCoalescedWhateverTheEventRate) {
    Monitor m(30);
    // Paints once before counting, so the repaints owed to the building of the window are not
    // charged to the burst.
    m.w->ridisegna();
    const int prima = m.w->ridisegni();
    // A reference into the shared phone state: the loop changes the line in place, and DumpMonitor
    // takes the new text from there.
    DatiLinea& e = m.s().TabellaInterni[0];
    e.Interno = "3003";
    e.IndirizzoIP = "10.0.0.3";
    QElapsedTimer tempo;
    tempo.start();
    int eventi = 0;
    const char* stati[] = {"Ringing", "Link", "Hangup", "UP"};
    while (tempo.elapsed() < 500) {
        e.StatoTesto = QString::fromLatin1(stati[eventi % 4]);
        m.w->DumpMonitor();
        ++eventi;
        // Repaints come from a timer, so the loop has to let events through; otherwise none would
        // happen during the burst.
        QCoreApplication::processEvents();
    }
    // Longer than one 100 ms interval, so that the repaint still pending after the last event is
    // done before the checks.
    QTest::qWait(150);
    // At most ten a second (and one more for the interval the last event fell in).
    EXPECT_GT(eventi, 100);
    // The burst and the wait last about 650 ms, which is six intervals of 100 ms, plus one for the
    // last event. The check on eventi above makes sure there were far more events than that, or
    // the limit would prove nothing.
    EXPECT_LE(m.w->ridisegni() - prima, 7);
    // Merging repaints must not lose the last change: the tile on screen has to agree with the
    // grid's data.
    EXPECT_EQ(m.tessera(3)->tessera().Stato_Interno, m.w->griglia().tessera(3).Stato_Interno);
    EXPECT_TRUE(m.c<QLabel>("lblstato_0")->text().startsWith("Mon "));

    // Hidden, nothing is repainted; shown again, the last state is.
    m.w->hide();
    const int nascosta = m.w->ridisegni();
    e.StatoTesto = "Link";
    // Updates the grid's data directly, so the state changes while the window is hidden and only
    // showing it again can bring it to the tile. "Link" is displayed as TALKING.
    m.w->griglia().DumpMonitor("ora");
    QTest::qWait(150);
    EXPECT_EQ(m.w->ridisegni(), nascosta);
    m.w->show();
    QTest::qWait(150);
    EXPECT_EQ(m.tessera(3)->tessera().Stato_Interno, "TALKING");
}

TEST(Frm_Monitor_Asterisk, TimerIntervalZeroStopsItAndTheDbSwitchSetsTheSlowerPace) {
    Monitor m(5);
    // The pace that the check box applies; until it is clicked the timer keeps its initial 1000
    // ms.
    m.s().TimerDB = 3000;
    m.s().SenzaDB = true; // the passes themselves are not under test here
    EXPECT_TRUE(m.w->timerAttivo());
    EXPECT_EQ(m.w->intervallo(), 1000);
    m.w->impostaIntervallo(0);
    EXPECT_FALSE(m.w->timerAttivo());
    // Checking the box both sets the interval to TimerDB and starts the stopped timer again.
    m.c<QCheckBox>("chkUSADB")->click();
    EXPECT_TRUE(m.w->timerAttivo());
    EXPECT_EQ(m.w->intervallo(), 3000);
    // Unchecking changes nothing.
    m.c<QCheckBox>("chkUSADB")->click();
    EXPECT_EQ(m.w->intervallo(), 3000);

    // The slow day of the site settings slows the polling, and it stays slow afterwards.
    Monitor lento(5);
    lento.s().SenzaDB = true;
    lento.tmp.write("site.ini", "[Monitor]\r\nSlowDay=15/02\r\nSlowIntervalMs=30000\r\n");
    // The settings are loaded again because the window was built before site.ini was written.
    lento.w->griglia().impostazioni = ImpostazioniMonitor::carica(lento.s());
    lento.w->Timer1_Timer();
    EXPECT_EQ(lento.w->intervallo(), 1000);
    // SlowDay holds only day and month, so 15/02 matches in 2031 as in another year. The earlier
    // call, made before the clock was moved, left the interval at 1000.
    lento.tmp.clock().set(QDateTime(QDate(2031, 2, 15), QTime(8, 0)));
    lento.w->Timer1_Timer();
    EXPECT_EQ(lento.w->intervallo(), 30000);
    // One day later the date no longer matches, but a pass does not put the old interval back.
    lento.tmp.clock().set(QDateTime(QDate(2031, 2, 16), QTime(8, 0)));
    lento.w->Timer1_Timer();
    EXPECT_EQ(lento.w->intervallo(), 30000);
}

TEST(Frm_Monitor_Asterisk, AnUnreachableDatabaseStopsThePolling) {
    Monitor m(5, [] { return QString(); });
    // The pass shows its "D." text at once, while the failure arrives later through the event
    // loop. The loop below gives it up to 100 waits of 20 ms, two seconds in all.
    m.w->Timer1_Timer();
    EXPECT_TRUE(m.c<QLabel>("lblstato_0")->text().startsWith("D."));
    for (int i = 0; i < 100 && m.w->timerAttivo(); ++i)
        QTest::qWait(20);
    EXPECT_FALSE(m.w->timerAttivo());
    // A stopped timer is reported as interval 0, the same value that stops it when passed to
    // impostaIntervallo.
    EXPECT_EQ(m.w->intervallo(), 0);
}

TEST(Frm_Monitor_Asterisk, FindBoxPicksAnOperatorToCallOrTransferTo) {
    Monitor m(5);
    // Rows go straight into the grid, so the search runs on known names without a database.
    m.w->griglia().DumpDaDb({riga("3001", "Mario Rossi", "LOGGED_IN", "IDLE"),
                             riga("3002", "Anna Rossini", "LOGGED_IN", "IDLE"),
                             riga("3004", "Luca Bianchi", "LOGGED_IN", "IDLE")});
    QLineEdit* find = m.c<QLineEdit>("TxtFind");
    QPushButton* ch = m.c<QPushButton>("cmdOper_0");
    QPushButton* tr = m.c<QPushButton>("cmdOper_1");
    // The hint is the box's real text and not a Qt placeholder, so it has to be removed before
    // typing; F7, sent to the window, does that.
    EXPECT_EQ(find->text(), "scrivere qui per cercare");
    m.w->activateWindow();
    find->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClick(m.w, Qt::Key_F7);
    EXPECT_EQ(find->text(), "");

    // Matches two of the three names regardless of case. With more than one match there is no
    // single number, so the buttons stay disabled and Enter calls nobody.
    QTest::keyClicks(find, "ros");
    EXPECT_EQ(m.c<QLabel>("lblstato_1")->text(), "Trovati 2");
    EXPECT_FALSE(ch->isEnabled());
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_TRUE(m.chiamati.isEmpty());

    find->setText("bianchi");
    EXPECT_EQ(statoIntero(m.c<QLabel>("lblstato_1")), "Trovato bianchi Int.3004");
    EXPECT_TRUE(m.c<QLabel>("lblstato_1")->text().endsWith(QStringLiteral("3004")));
    EXPECT_TRUE(ch->isEnabled());
    EXPECT_TRUE(tr->isEnabled());
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(m.chiamati, QStringList({"3004"}));
    // With a connected call Enter transfers it instead; the transfer button too.
    m.connesso = true;
    QTest::keyClick(find, Qt::Key_Return);
    tr->click();
    EXPECT_EQ(m.trasferiti, QStringList({"3004", "3004"}));
    m.connesso = false;
    // The button is still enabled because an operator is picked, but without a connected call the
    // click must transfer nothing: the count stays at 2.
    tr->click();
    EXPECT_EQ(m.trasferiti.size(), 2);
    // The highlight reaches the tiles with the next merged repaint, so it is waited for. Tile 1
    // matched the earlier search and must no longer be marked.
    QTest::qWait(150);
    EXPECT_TRUE(m.tessera(4)->tessera().Evidenzia);
    EXPECT_FALSE(m.tessera(1)->tessera().Evidenzia);
}

TEST(Frm_Monitor_Asterisk, DropsOnTilesTransferTheCurrentCall) {
    Monitor m(5);
    UserMonitor* t2 = m.tessera(2);
    // Delivers a drag enter and a drop straight to tile 2, with no real drag under way. The
    // payload is a control name, a bar and an optional argument. sendEvent returns when the event
    // has been handled, so the local mime data lives long enough.
    auto rilascia = [&](const QByteArray& controllo) {
        QMimeData mime;
        mime.setData(UserMonitor::kMimeControllo, controllo);
        QDragEnterEvent entra(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(t2, &entra);
        QDropEvent ev(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(t2, &ev);
    };
    // Without a connected call the drop is answered with a message, and no transfer is asked for.
    rilascia("dispNum|");
    EXPECT_EQ(m.messaggi, QStringList({"Nessuna telefonata da trasferire"}));
    m.connesso = true;
    rilascia("imgTasti|line2");
    rilascia("imgTasti|TOG_XFER");
    rilascia("imgTasti|tog_mute");
    rilascia("user_Monitor|");
    // Four drops must give exactly two transfers, both to 3002, the extension of tile 2: what was
    // dragged decides whether a drop counts.
    EXPECT_EQ(m.trasferiti, QStringList({"3002", "3002"}));

    // A tile picked with the mouse names itself in the result line.
    QTest::mousePress(t2, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(t2, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(m.c<QLabel>("lblstato_1")->text(), "--> 3002");
    // The right button shows the tile's details without waiting for the operator.
    m.w->griglia().DumpDaDb({riga("3002", "Anna", "LOGGED_IN", "IDLE")});
    // The press alone must open the box and come back. A box that waited for the operator in its
    // own loop would hold the test here.
    QTest::mousePress(t2, Qt::RightButton, {}, QPoint(5, 5));
    auto* box = m.w->findChild<QWidget*>("dettaglioTessera");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
}

TEST(Frm_Monitor_Asterisk, ListAndCloseButtons) {
    Monitor m(5);
    m.s().SenzaDB = true;
    QListWidget* lista = m.c<QListWidget>("List");
    EXPECT_FALSE(lista->isVisible());
    m.c<QPushButton>("cmdOper_2")->click();
    EXPECT_TRUE(lista->isVisible());
    // The list opens over the tiles, starting at the same height as the first row.
    EXPECT_EQ(lista->geometry().top(), m.tessera(0)->geometry().top());
    // With the list open Esc closes only the list, and F1 opens it again.
    QTest::keyClick(m.w, Qt::Key_Escape);
    EXPECT_FALSE(lista->isVisible());
    QTest::keyClick(m.w, Qt::Key_F1);
    EXPECT_TRUE(lista->isVisible());

    // An entry without a bar holds no extension, so taking it calls nobody.
    lista->addItem("senza barra");
    lista->setCurrentRow(0);
    m.w->PrendiDaLista();
    EXPECT_TRUE(m.chiamati.isEmpty());
    // The number is what follows the bar, without its leading space: "| 3001" gives a call to
    // 3001. Space on the list takes the entry just as PrendiDaLista does.
    lista->addItem("Mario Rossi                    | 3001");
    lista->setCurrentRow(1);
    QTest::keyClick(lista, Qt::Key_Space);
    EXPECT_EQ(m.chiamati, QStringList({"3001"}));

    m.c<QPushButton>("cmdOper_3")->click();
    EXPECT_EQ(m.chiusure, 1);
    // The closed window is deleted by a posted event, which is delivered here so that the QPointer
    // can be seen to turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m.w.isNull());
}

// Reads CT_Monitor for real (SQLite; PostgreSQL through ODBC in the second run).
TEST(DbFrm_Monitor_Asterisk, DatabasePassFillsTilesListAndTheResetEmptiesTheTable) {
    TempProgramFolder cartella;
    // Declared before the monitor, whose connection callback captures db by reference, so the
    // database outlives the window that reads it.
    TestDatabase db(cartella.root());
    ASSERT_TRUE(db.ok()) << db.errore().toStdString();
    for (const auto& [interno, nome, log] :
         {std::tuple{"3001", "Mario Rossi", "LOGGED_IN"}, std::tuple{"3002", "Anna", "LOGGED_OUT"},
          std::tuple{"3003", "Luca", "LOGGED_IN"}})
        ASSERT_TRUE(db.exec(R"(INSERT INTO "CT_Monitor" ("Interno", "Descrizione", "statolog",
                               "statoLinea") VALUES (?, ?, ?, 'TALKING'))",
                            {interno, nome, log}));
    Monitor m(5, [&db] { return db.connstring(); });
    QListWidget* lista = m.c<QListWidget>("List");
    // The read finishes in the background, so the list is polled for up to 250 waits of 20 ms,
    // five seconds, and filled only when the result arrives.
    m.w->DumpDaDb();
    for (int i = 0; i < 250 && lista->count() == 0; ++i)
        QTest::qWait(20);
    // Three rows are read but two are listed, since 3002 is logged out; the status label still
    // counts all three.
    ASSERT_EQ(lista->count(), 2);
    EXPECT_TRUE(m.c<QLabel>("lblstato_0")->text().endsWith(" 3"));
    QTest::qWait(150);
    EXPECT_EQ(m.tessera(1)->tessera().Operatore, "Mario Rossi");
    EXPECT_EQ(m.tessera(1)->tessera().Stato_Interno, "TALKING");
    EXPECT_EQ(m.tessera(2)->tessera().StatoLogin, "LOGGED_OUT");

    // Emptying the shared table is refused without the site setting, then asked, and traced
    // with who did it.
    QStringList traccia;
    Conferme conferme;
    m.w->traccia = [&traccia](const QString& t) { traccia << t; };
    m.s().UtenteAttuale = "A12";
    m.s().InternoLocale = "204";
    // The find box also takes commands: this text asks to empty the table, and is compared without
    // regard to case.
    m.c<QLineEdit>("TxtFind")->setText("AzzeraDB");
    EXPECT_EQ(statoIntero(m.c<QLabel>("lblstato_1")), "azzeradb non abilitato");
    EXPECT_EQ(traccia, QStringList{"CT_Monitor: azzeradb non abilitato da A12 (204)"});
    EXPECT_EQ(db.righe(R"(SELECT "Interno" FROM "CT_Monitor")").size(), 3);
    m.s().sito.messagingAllowDirectoryChanges = true;
    m.w->conferme = &conferme;
    // QLineEdit signals no change when it is given the text it already has, so the box is cleared
    // before the command is entered again.
    m.c<QLineEdit>("TxtFind")->clear();
    m.c<QLineEdit>("TxtFind")->setText("AzzeraDB");
    ASSERT_EQ(conferme.risposte.size(), 1u);
    EXPECT_EQ(conferme.testi.at(0),
              "Cancellare da CT_Monitor tutti gli interni per tutte le postazioni?");
    conferme.risposte.at(0)(false);
    // Gives a deletion started in spite of the No enough time to show up in the count below.
    QTest::qWait(100);
    EXPECT_EQ(db.righe(R"(SELECT "Interno" FROM "CT_Monitor")").size(), 3);
    m.c<QLineEdit>("TxtFind")->clear();
    m.c<QLineEdit>("TxtFind")->setText("AzzeraDB");
    ASSERT_EQ(conferme.risposte.size(), 2u);
    // Only this answer starts the deletion, which also runs in the background; its end is
    // recognised by the "Azz." text written into the find box.
    conferme.risposte.at(1)(true);
    for (int i = 0; i < 250 && !m.c<QLineEdit>("TxtFind")->text().startsWith("Azz."); ++i)
        QTest::qWait(20);
    EXPECT_EQ(m.c<QLineEdit>("TxtFind")->text(), "Azz. DB 3 rek");
    // The result written into the find box is searched for like typed text, hence the "NON
    // trovato" in front of it.
    EXPECT_EQ(statoIntero(m.c<QLabel>("lblstato_1")), "NON trovato Azz. DB 3 rek");
    EXPECT_TRUE(db.righe(R"(SELECT "Interno" FROM "CT_Monitor")").isEmpty());
    for (int i = 0; i < 250 && lista->count() != 0; ++i)
        QTest::qWait(20);
    EXPECT_EQ(lista->count(), 0);
    // A tile whose row has disappeared goes back to LOGGED_OUT instead of keeping the last state
    // read.
    EXPECT_EQ(m.w->griglia().tessera(1).StatoLogin, "LOGGED_OUT");
    // The refusal, the confirmation and the number of rows deleted each leave a line; the question
    // answered with No leaves none.
    EXPECT_EQ(traccia, (QStringList{"CT_Monitor: azzeradb non abilitato da A12 (204)",
                                    "CT_Monitor: azzeradb confermato da A12 (204)",
                                    "CT_Monitor: azzeradb 3 righe cancellate da A12 (204)"}));
}

// A monitor of 40 tiles in several states under a real X display, saved for reviewers.
TEST(Frm_Monitor_Asterisk, ScreenshotOfAMonitorOfFortyTiles) {
    // Runs only when the variable names an output file and Qt is on X11; elsewhere it is skipped
    // and does not fail.
    const QString uscita = qEnvironmentVariable("BREVOXTEL_MONITOR_SCREENSHOT");
    if (uscita.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "no X display for the screenshot";
    Monitor m(40);
    m.s().SenzaDB = true;
    // Stops the timer so that no periodic pass changes the tiles before the picture is taken.
    m.w->impostaIntervallo(0);
    const char* nomi[] = {"Mario Rossi",  "Anna Bianchi", "Luca Verdi",  "Sara Neri",
                          "Paolo Gialli", "Giulia Blu",   "Marco Viola", "Elena Rosa"};
    const char* linee[] = {"IDLE", "TALKING", "IN USE", "3", "4", "OFF", "IDLE", "5"};
    QList<RigaCtMonitor> righe;
    for (int i = 0; i < 40; ++i) {
        // Leaves out 8, 17, 26 and 35, so 36 of the 40 tiles get a row. Tiles 6, 13, 20, 27 and 34
        // are logged out.
        if (i % 9 == 8)
            continue; // no row: the tile stays as built
        righe << riga(QString::number(3000 + i), QString::fromLatin1(nomi[i % 8]),
                      i % 7 == 6 ? "LOGGED_OUT" : "LOGGED_IN", QString::fromLatin1(linee[i % 8]));
    }
    m.w->griglia().DumpDaDb(righe);
    // Two extensions followed on the PBX.
    m.s().TabellaInterni[0].Interno = "3012";
    m.s().TabellaInterni[0].IndirizzoIP = "10.0.0.12";
    m.s().TabellaInterni[0].StatoTesto = "Ringing";
    m.s().TabellaInterni[0].Numero = "3355551234";
    m.s().TabellaInterni[1].Interno = "3013";
    m.s().TabellaInterni[1].IndirizzoIP = "10.0.0.13";
    m.s().TabellaInterni[1].StatoTesto = "Link";
    m.w->DumpMonitor();
    m.c<QLineEdit>("TxtFind")->setText("bianchi");
    m.principale.setWindowTitle("Brevoxtel");
    m.principale.show();
    // Once shown, the main window may have a frame and another place, so the monitor is docked to
    // it again.
    m.w->AllineaMonitor();
    // Leaves time for the X server to show both windows and for the pending repaints to be drawn.
    QTest::qWait(800);
    // Window 0 stands for the whole screen, so both windows are in the picture. The image format
    // follows from the suffix of the output path.
    const QImage schermo = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    ASSERT_FALSE(schermo.isNull());
    EXPECT_TRUE(schermo.save(uscita));
}

} // namespace
