// What the phone window shows and sends as the operator uses it: the whole program in this
// process on the scripted voice engine, driven with real input events on its real windows.
#include "app/MessaggiApp.h"
#include "app/ProgrammaTelefono.h"
#include "phone/Saldo.h"
#include "phone/ToniTelefono.h"
#include "support/OrologioSpostabile.h"
#include "support/TestDatabase.h"
#include "ui/Frm_Answer.h"
#include "ui/Frm_Config_IAX.h"
#include "ui/Frm_Solo_Telefono.h"
#include "ui/ListaTraccia.h"
#include "ui/PicAvvisaInternoPerPark.h"
#include "ui/TastoSkin.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The pop-ups on screen.
QList<Frm_Answer*> popupAperti() {
    QList<Frm_Answer*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<Frm_Answer*>(w); f && f->isVisible())
            out << f;
    return out;
}

} // namespace

// A colleague refuses this operator's park notice: the slot is offered back on a pop-up, and
// the operator's answer there names the notice it answers. That answer comes back to this
// station with the broadcast and is no colleague's: it opens nothing more.
TEST(SchermoTelefono, TheRefusedParkNoticeIsAnsweredWithItsIdentifier) {
    for (const bool accetta : {true, false}) {
        SCOPED_TRACE(accetta ? "accepted" : "refused");
        ProgrammaTelefono::Opzioni o;
        o.asterisk = "InternoPARK=700\r\n";
        ProgrammaTelefono p(o);
        ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
        MessaggiApp& messaggi = p.programma().messaggi();
        messaggi.mostraPannello(MessaggiApp::Pannello::AvvisoPark);
        PicAvvisaInternoPerPark* pannello = messaggi.pannello();
        ASSERT_NE(pannello, nullptr);
        pannello->OptPark[0]->setChecked(true);
        pannello->TxtMessaggioPer->lineEdit()->selectAll();
        QTest::keyClicks(pannello->TxtMessaggioPer->lineEdit(), QStringLiteral("202"));
        QTest::mouseClick(pannello->cmdNumInternoPark[0], Qt::LeftButton);
        QString id;
        ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
            for (const QString& b : p.broadcast())
                if (b.startsWith(QStringLiteral("MESS:202|201|")))
                    id = b.section(QLatin1Char('|'), 5, 5);
            return !id.isEmpty();
        })) << p.broadcast().join(u'\n').toStdString();

        p.daPq71("NACK:" + id.toLatin1() + "|202|Anna");
        Frm_Answer* rifiuto = nullptr;
        ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
            const QList<Frm_Answer*> aperti = popupAperti();
            rifiuto = aperti.isEmpty() ? nullptr : aperti.first();
            return rifiuto != nullptr;
        }));
        EXPECT_EQ(rifiuto->Label1[0]->text(), QStringLiteral("Rifiuto da 202 x 701"));
        // The answers among the broadcasts (presence lines go out too).
        auto risposte = [&p] {
            QStringList out;
            for (const QString& b : p.broadcast())
                if (b.startsWith(QStringLiteral("ACKM:")) || b.startsWith(QStringLiteral("NACK:")))
                    out << b;
            return out;
        };
        p.motore()->azzera();
        QTest::mouseClick(rifiuto->Image1[accetta ? 0 : 1], Qt::LeftButton);
        const QString atteso = (accetta ? QStringLiteral("ACKM:") : QStringLiteral("NACK:")) + id +
                               QStringLiteral("|201|Operatore Uno");
        ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return !risposte().isEmpty(); }));
        EXPECT_EQ(risposte().join(u'\n').toStdString(), atteso.toStdString());
        EXPECT_EQ(p.motore()->elenco().contains(QStringLiteral("call 701")), accetta)
            << p.motore()->elenco().join(u',').toStdString();
        ASSERT_TRUE(ProgrammaTelefono::attendi([] { return popupAperti().isEmpty(); }));

        // The station hears its own answer.
        p.daPq71(atteso.toLatin1());
        ProgrammaTelefono::pompa(100);
        EXPECT_TRUE(popupAperti().isEmpty());
    }
}

// The do-not-disturb key shows the phone's trace list over the phone, above the key, with the
// lines the phone and the engine traced, the last one selected; the key or Esc hides it, and
// the next Esc is the display's again.
// Right after the start the display shows the welcome text: what the operator types on the
// keyboard, letters or digits, takes its place, as the keypad's keys do.
TEST(SchermoTelefono, TypingAfterTheWelcomeTextReplacesIt) {
    for (const QString& battuta : {QStringLiteral("tosmo"), QStringLiteral("0612")}) {
        ProgrammaTelefono p;
        ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
        Frm_Solo_Telefono* tel = p.telefono();
        ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
            return tel->testoControllo(QStringLiteral("dispNum")) == QStringLiteral("benvenuto");
        })) << tel->testoControllo(QStringLiteral("dispNum")).toStdString();
        QTest::keyClicks(tel, battuta);
        EXPECT_EQ(tel->testoControllo(QStringLiteral("dispNum")), battuta);
    }
}

TEST(SchermoTelefono, TheDoNotDisturbKeyShowsTheTraceListAndEscHidesIt) {
    ProgrammaTelefono p;
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    Frm_Solo_Telefono* tel = p.telefono();
    auto* lista = tel->findChild<ListaTraccia*>(QStringLiteral("ListDebug"));
    ASSERT_NE(lista, nullptr);
    EXPECT_FALSE(lista->isVisible());
    TastoSkin* dnd = p.tasto(QStringLiteral("tog_dnd"));
    ASSERT_NE(dnd, nullptr);
    ASSERT_TRUE(dnd->isVisible());

    QTest::mouseClick(dnd, Qt::LeftButton, {}, dnd->rect().center());
    ASSERT_TRUE(lista->isVisible());
    const QRect r = lista->geometry();
    EXPECT_EQ(r.topLeft(), QPoint(0, 0));
    EXPECT_EQ(r.width(), tel->width());
    EXPECT_LE(r.bottom(), dnd->geometry().top());
    // The lines shown: the start-up's are there.
    auto mostrate = [lista] {
        QStringList out;
        for (int i = 0; i < lista->model()->rowCount(); ++i)
            out << lista->model()->index(i, 0).data().toString();
        return out;
    };
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        return mostrate().join(u'\n').contains(QStringLiteral(" ut=A12 Operatore Uno"));
    })) << mostrate().join(u'\n').toStdString();
    // A line traced while the list shows is its last line, in sight.
    const qsizetype prima = mostrate().size();
    p.daPq71("DIAL:600\r\n");
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return mostrate().size() > prima; }));
    ProgrammaTelefono::pompa(50);
    const QModelIndex ultima = lista->model()->index(lista->model()->rowCount() - 1, 0);
    EXPECT_TRUE(lista->viewport()->rect().intersects(lista->visualRect(ultima)))
        << lista->visualRect(ultima).y() << " " << lista->viewport()->height();

    // Esc hides the list and nothing else; the next Esc empties the display.
    p.daPq71("HANG:\r\n");
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return p.aPq71("STAT:1|").size() >= 1; }));
    QTest::keyClicks(tel, QStringLiteral("12"));
    const QString numero = tel->testoControllo(QStringLiteral("dispNum"));
    ASSERT_TRUE(numero.endsWith(QStringLiteral("12"))) << numero.toStdString();
    QTest::keyClick(tel, Qt::Key_Escape);
    EXPECT_FALSE(lista->isVisible());
    EXPECT_EQ(tel->testoControllo(QStringLiteral("dispNum")), numero);
    QTest::keyClick(tel, Qt::Key_Escape);
    EXPECT_TRUE(tel->testoControllo(QStringLiteral("dispNum")).isEmpty());

    // The key shows it and hides it again.
    QTest::mouseClick(dnd, Qt::LeftButton, {}, dnd->rect().center());
    EXPECT_TRUE(lista->isVisible());
    QTest::mouseClick(dnd, Qt::LeftButton, {}, dnd->rect().center());
    EXPECT_FALSE(lista->isVisible());
}

// A call that rings in and ends unanswered is a missed call: the missed-call key shows, with
// the count as its tooltip, each time a call is missed.
TEST(SchermoTelefono, EachMissedCallShowsTheKeyWithTheCount) {
    ProgrammaTelefono p;
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    Frm_Solo_Telefono* tel = p.telefono();
    TastoSkin* perse = p.tasto(QStringLiteral("missedcall"));
    ASSERT_NE(perse, nullptr);
    EXPECT_FALSE(perse->isVisible());
    for (int n = 1; n <= 2; ++n) {
        const QString testo = QStringLiteral("%1 chiamate perse").arg(n);
        p.motore()->emitCallState(0, 10, QStringLiteral("0612345678"), QStringLiteral("Rossi"));
        ASSERT_TRUE(ProgrammaTelefono::attendi([] { return !popupAperti().isEmpty(); }));
        p.motore()->emitCallState(0, 0);
        ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return perse->toolTip() == testo; }))
            << perse->toolTip().toStdString() << " / " << tel->testoEtichetta(0).toStdString();
        EXPECT_TRUE(perse->isVisible());
    }
}

// The first start's profile form left with "Annulla": the phone opens without an engine and
// says so, where the operator looks; a profile saved later from the phone's menu starts it.
TEST(SchermoTelefono, APhoneLeftWithoutProfileSaysItHasNoEngine) {
    ProgrammaTelefono::Opzioni o;
    o.profilo.clear();
    ProgrammaTelefono p(o);
    QTimer operatore;
    bool annullato = false;
    QObject::connect(&operatore, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<Frm_Config_IAX*>(w); f && f->isVisible() && !annullato) {
                annullato = true;
                QTest::mouseClick(f->cmdSalvaProfilo[0], Qt::LeftButton);
            }
    });
    operatore.start(50);
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    ASSERT_TRUE(annullato);
    Frm_Solo_Telefono* tel = p.telefono();
    EXPECT_EQ(tel->testoEtichetta(0), QStringLiteral("Non Pronto"));
    EXPECT_EQ(tel->testoControllo(QStringLiteral("dispMex")),
              QStringLiteral("Profilo IAX non configurato: telefono interno senza motore"));
    ProgrammaTelefono::pompa(100);
    EXPECT_FALSE(p.motore()->elenco().join(u' ').contains(QStringLiteral("registerAccount")));

    ASSERT_TRUE(p.scegliDalMenu(QStringLiteral("IAX Setup")));
    Frm_Config_IAX* f = nullptr;
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<Frm_Config_IAX*>(w); c && c->isVisible())
                f = c;
        return f != nullptr;
    }));
    f->txt_hostname->setText(QStringLiteral("pbx.sede.lan"));
    f->txt_userid->setText(QStringLiteral("205"));
    f->txt_password->setText(QStringLiteral("segreta"));
    QTest::mouseClick(f->cmdSalvaProfilo[2], Qt::LeftButton);
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        return p.motore()->elenco().join(u' ').contains(QStringLiteral("registerAccount"));
    })) << p.motore()->elenco().join(u',').toStdString();
    EXPECT_EQ(p.motore()->account().userid, QStringLiteral("205"));
    EXPECT_TRUE(ProgrammaTelefono::attendi([&] {
        return tel->testoEtichetta(0).startsWith(QStringLiteral("Pronto"));
    })) << tel->testoEtichetta(0).toStdString();
}

// "Esci" unloads the phone and with it the windows that work for it: the speed-key editor and
// the file-name dialog of a recording being renamed.
TEST(SchermoTelefono, UnloadingThePhoneClosesTheSpeedKeyEditorAndTheFileNameDialog) {
    QTemporaryDir registrazioni;
    ASSERT_TRUE(registrazioni.isValid());
    {
        QFile f(
            QDir(registrazioni.path()).filePath(QStringLiteral("auto-20260302-085500-201.wav")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(48000, 'r'));
    }
    ProgrammaTelefono::Opzioni o;
    o.asterisk = "DirMonitor=" + registrazioni.path().toLocal8Bit() + "\r\n";
    ProgrammaTelefono p(o);
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    auto visibile = [](const char* nome) -> QWidget* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(nome) && w->isVisible())
                return w;
        return nullptr;
    };

    // The speed-key editor, from an empty speed key of the agenda.
    TastoSkin* freccia = p.tasto(QStringLiteral("freccia_a_dx"));
    ASSERT_NE(freccia, nullptr);
    QTest::mouseClick(freccia, Qt::LeftButton, {}, freccia->rect().center());
    QWidget* agenda = nullptr;
    ASSERT_TRUE(
        ProgrammaTelefono::attendi([&] { return (agenda = visibile("Frm_Chiamate_Agenda")); }));
    auto* schede = agenda->findChild<QTabWidget*>(QStringLiteral("SSTab1"));
    ASSERT_NE(schede, nullptr);
    QTest::mouseClick(schede->tabBar(), Qt::LeftButton, {}, schede->tabBar()->tabRect(3).center());
    auto* tasto = agenda->findChild<QToolButton*>(QStringLiteral("ImgSpeed_0"));
    ASSERT_NE(tasto, nullptr);
    QTest::mouseClick(tasto, Qt::LeftButton);
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return visibile("Frm_Tasti_Rapidi"); }));

    // The file-name dialog, from the recordings list.
    ASSERT_TRUE(p.scegliDalMenu(QStringLiteral("Visualizza Registrazioni Orig")));
    QListWidget* elenco = nullptr;
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        QWidget* coda = visibile("Frm_Coda");
        elenco = coda ? coda->findChild<QListWidget*>(QStringLiteral("LstCoda")) : nullptr;
        return elenco && elenco->count() > 0;
    }));
    const QPoint riga = elenco->visualItemRect(elenco->item(0)).center();
    QTest::mouseClick(elenco->viewport(), Qt::LeftButton, {}, riga);
    QTest::mouseDClick(elenco->viewport(), Qt::LeftButton, {}, riga);
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return visibile("Frm_Nomefile"); }));

    ASSERT_TRUE(p.scegliDalMenu(QStringLiteral("Esci")));
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return p.telefono() == nullptr; }));
    EXPECT_TRUE(ProgrammaTelefono::attendi(
        [&] { return !visibile("Frm_Tasti_Rapidi") && !visibile("Frm_Nomefile"); }));
    // The recording kept its name.
    EXPECT_EQ(QDir(registrazioni.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("auto-20260302-085500-201.wav")});
}

// After a call the ready screen counts the operators logged in again (the phone's "About" shows
// the count), and for an operator with a call budget it brings up the budget window.
TEST(SchermoTelefono, TheReadyScreenCountsTheOperatorsAndShowsTheBudget) {
    QTemporaryDir cartellaDb;
    TestDatabase db(cartellaDb.path());
    ASSERT_TRUE(db.ok()) << db.errore().toStdString();
    auto collega = [&db](const char* interno) {
        return db.exec(R"(INSERT INTO "CT_Monitor" ("Interno", "Descrizione", "statolog",
                          "statoLinea", "KeepAlive") VALUES (?, 'Collega', 'LOGGED_IN', 'IDLE', ?))",
                       {QString::fromLatin1(interno), QDateTime::currentDateTime()});
    };
    ASSERT_TRUE(collega("301"));
    ProgrammaTelefono::Opzioni o;
    o.datiserver = "connstring=" + db.connstring().toUtf8() + "\r\n";
    ProgrammaTelefono p(o);
    // The operator A12 has a budget.
    const QString saldivox = Saldo::percorsoFile(p.stato());
    QDir().mkpath(QFileInfo(saldivox).path());
    {
        QFile f(saldivox);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[A12]\r\nLimite=50\r\nConsumo=10\r\n");
    }
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    Frm_Solo_Telefono* tel = p.telefono();
    QWidget* coda = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("Frm_Coda"))
            coda = w;
    ASSERT_NE(coda, nullptr);
    coda->close();

    // Two more colleagues log in; a call is made and ends.
    ASSERT_TRUE(collega("302"));
    ASSERT_TRUE(collega("303"));
    const QList<QVariantList> righe =
        db.righe(R"(SELECT COUNT(*) FROM "CT_Monitor" WHERE "statolog" = 'LOGGED_IN')");
    ASSERT_EQ(righe.size(), 1);
    const QString atteso = QStringLiteral(" UC=") + righe.first().first().toString();
    p.daPq71("DIAL:600\r\n");
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return p.aPq71("STAT:256").size() == 1; }));
    p.daPq71("HANG:\r\n");
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return p.aPq71("STAT:1|").size() >= 1; }));

    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return coda->isVisible(); }));
    auto* titolo = coda->findChild<QLabel*>(QStringLiteral("lblTime"));
    ASSERT_NE(titolo, nullptr);
    EXPECT_TRUE(ProgrammaTelefono::attendi([&] {
        return titolo->text() == QStringLiteral("Limiti Traffico Telefonico");
    })) << titolo->text().toStdString();
    EXPECT_TRUE(ProgrammaTelefono::attendi([&] {
        p.scegliDalMenu(QStringLiteral("About"));
        return tel->testoEtichetta(2).endsWith(atteso);
    })) << tel->testoEtichetta(2).toStdString()
        << " / " << atteso.toStdString();
}

// During a call the call's clock writes the answer time and the running duration every second.
// What the hold and transfer keys ask or tell on the line under the status stays there while
// the clock ticks, until the next key.
TEST(SchermoTelefono, TheKeysPromptsStayWhileTheCallClockTicks) {
    auto orologio = std::make_shared<OrologioSpostabile>();
    ProgrammaTelefono::Opzioni o;
    o.orologio = orologio;
    ProgrammaTelefono p(o);
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    // The clock ticks often; the program's time moves a second on for each tick the test
    // waits for.
    ToniTelefono& toni = *p.programma().telefono().toni();
    ToniTelefono::Intervalli iv = toni.intervalli();
    iv.durata = 20;
    toni.setIntervalli(iv);
    Frm_Solo_Telefono* tel = p.telefono();
    const int n = tel->skin().NumLabelAggiuntive;
    ASSERT_GE(n, 2);

    p.daPq71("DIAL:600\r\n");
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return p.aPq71("STAT:256").size() == 1; }));
    const QString risposta =
        p.stato().Linee[1].OraRispostaData.toString(QStringLiteral("hh:mm:ss")) + u' ';
    const QRegularExpression durata(
        QStringLiteral("^(\\d\\d:\\d\\d:\\d\\d)      iax\\[\\d+\\] st\\(\\d+\\)$"));
    const auto orologioMostrato = [&] { return durata.match(tel->testoEtichetta(n)).captured(1); };
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return !orologioMostrato().isEmpty(); }))
        << tel->testoEtichetta(n).toStdString();
    // Three ticks: each shows a later duration than the one read before it.
    const auto treScatti = [&] {
        for (int i = 0; i < 3; ++i) {
            const QString prima = orologioMostrato();
            orologio->avanza(1000);
            if (!ProgrammaTelefono::attendi([&] {
                    const QString ora = orologioMostrato();
                    return !ora.isEmpty() && ora != prima;
                }))
                return false;
        }
        return true;
    };

    struct Caso {
        const char* tasto;
        const char* testo;
    };
    for (const Caso& c : {Caso{"tog_hold", "Linea 1 in attesa"}, Caso{"tog_hold", "In linea"},
                          Caso{"tog_xfer", "Interno x Trasfer [XFER/INVIO]"}}) {
        SCOPED_TRACE(c.testo);
        TastoSkin* tasto = p.tasto(QLatin1String(c.tasto));
        ASSERT_NE(tasto, nullptr);
        QTest::mouseClick(tasto, Qt::LeftButton, {}, tasto->rect().center());
        EXPECT_EQ(tel->testoEtichetta(1).toStdString(), c.testo);
        ASSERT_TRUE(treScatti()) << tel->testoEtichetta(n).toStdString();
        EXPECT_EQ(tel->testoEtichetta(1).toStdString(), c.testo);
        EXPECT_EQ(tel->testoEtichetta(n - 1).toStdString(), risposta.toStdString());
    }
    // The engine renews its registration meanwhile (about once a minute): the prompt stays.
    p.motore()->emitRegistration(1, 18);
    ProgrammaTelefono::pompa(50);
    EXPECT_EQ(tel->testoEtichetta(1).toStdString(), "Interno x Trasfer [XFER/INVIO]");
    // The transfer key again with no number: the transfer is called off, and says so there.
    TastoSkin* xfer = p.tasto(QStringLiteral("tog_xfer"));
    QTest::mouseClick(xfer, Qt::LeftButton, {}, xfer->rect().center());
    EXPECT_EQ(tel->testoEtichetta(1).toStdString(), "Trasferimento annullato");
    ASSERT_TRUE(treScatti()) << tel->testoEtichetta(n).toStdString();
    EXPECT_EQ(tel->testoEtichetta(1).toStdString(), "Trasferimento annullato");
}

// The program names its own version where it is read: the phone's "About" and, from the
// presence line the program broadcasts, its row in a versions list of the site.
TEST(SchermoTelefono, TheProgramsOwnVersionOnThePhoneAndInTheVersionsList) {
    ProgrammaTelefono p;
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    const QString versione = QStringLiteral(BREVOXTEL_VERSIONE_PROGETTO);
    Frm_Solo_Telefono* tel = p.telefono();
    ASSERT_TRUE(p.scegliDalMenu(QStringLiteral("About")));
    EXPECT_TRUE(tel->testoEtichetta(2).startsWith(QStringLiteral("Vers.") + versione +
                                                  QStringLiteral(" UC=")))
        << tel->testoEtichetta(2).toStdString();

    // The start's presence line, as the site's stations receive it.
    QString presenza;
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        for (const QString& r : p.broadcast())
            if (r.startsWith(QStringLiteral("MESS:vers|")) && r.contains(QStringLiteral("|login|")))
                presenza = r;
        return !presenza.isEmpty();
    }));
    // The versions list, opened by its word typed into the phone, lists it.
    QTest::keyClick(tel, Qt::Key_Escape);
    QTest::keyClicks(tel, p.programma().finestra().parole.versioni);
    QListWidget* lista = nullptr;
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("Frm_Versioni") && w->isVisible())
                lista = w->findChild<QListWidget*>(QStringLiteral("List1"));
        return lista != nullptr;
    }));
    p.daPq71(presenza.toLatin1());
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return lista->count() == 3; })) << lista->count();
    EXPECT_TRUE(
        lista->item(2)->text().contains(QStringLiteral(" | ") + versione + QStringLiteral(" | ")))
        << lista->item(2)->text().toStdString();
}
