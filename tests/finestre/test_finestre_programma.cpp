// The program's windows as a new operator meets them, on the screen this run was given (the
// offscreen platform's screens of tests/fixtures/schermi): the whole program in manager mode in
// this process, its windows driven with real input events, and where and what they show.
#include "app/ProgrammaTelefono.h"
#include "shell/AppState.h"
#include "support/Controllo.h"
#include "support/TestDatabase.h"
#include "ui/Frm_Chiamate_Agenda.h"
#include "ui/Frm_Main_Asterisk.h"
#include "ui/Frm_Solo_Telefono.h"
#include "ui/TwipsFinestra.h"

#include "SchermoFinestre.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

using namespace schermo;

namespace {

// An operator profile as earlier versions wrote it for a new operator: no server, port 0.
QByteArray profilo(const char* interno = "SIP/201", const char* mini = " 1 ") {
    return QByteArray("\r\n 0 \r\nbrevox\r\n\r\n") + interno + "\r\n201\r\nfrom-internal\r\n\r\n" +
           mini + "\r\n 0 \r\nFalse\r\nFalse\r\n\r\n";
}

bool scrivi(const QString& file, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray leggi(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QList<QByteArray> righe(const QString& file) {
    return leggi(file).split('\n');
}

// The window's frame, title bar included, lies whole on the screen.
::testing::AssertionResult sulloSchermo(const QWidget* w) {
    if (!w)
        return ::testing::AssertionFailure() << "no window";
    const QRect f = w->frameGeometry();
    if (area().contains(f) && f.top() <= w->geometry().top())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << w->objectName().toStdString() << " at " << f.x() << "," << f.y() << " " << f.width()
           << "x" << f.height() << " on a screen of " << area().width() << "x" << area().height();
}

QMessageBox* avvisoVisibile() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMessageBox*>(w); m && m->isVisible())
            return m;
    return nullptr;
}

// The program in manager mode, its main window brought back by PQ71's "SHOW:" (as a second
// start does), its operator profile `brevox`.
struct Banco {
    explicit Banco(const QByteArray& brevox = profilo(), const QByteArray& asterisk = {}) {
        ProgrammaTelefono::Opzioni o;
        o.softphone = false;
        o.asterisk = "server=127.0.0.9\r\nporta=5039\r\n" + asterisk;
        p = std::make_unique<ProgrammaTelefono>(o);
        file = p->home() + QStringLiteral("/Brevox.ini");
        scrivi(file, brevox);
    }
    bool avvia() {
        if (!p->avvia())
            return false;
        p->daPq71("SHOW:");
        return ProgrammaTelefono::attendi(
            [this] { return main().isVisible() && !main().isMinimized(); });
    }
    Frm_Main_Asterisk& main() { return p->programma().finestra(); }
    QComboBox* campo() { return controllo<QComboBox>(main(), "TxtNumeroDaChiamare"); }
    QFrame* pannello() { return main().findChild<QFrame*>(QStringLiteral("Frame1")); }

    // The operator types into the dial field.
    void digita(const QString& testo) {
        campo()->lineEdit()->setFocus();
        QTest::keyClicks(campo()->lineEdit(), testo);
    }
    // The popup menu opened with the right button on the window's surface, and an item of it
    // clicked.
    bool scegli(const QString& voce) {
        QWidget* c = main().centralWidget();
        QPoint libero(-1, -1);
        for (int y = 2; y < c->height() && libero.x() < 0; y += 3)
            for (int x = 2; x < c->width() && libero.x() < 0; x += 3)
                if (!c->childAt(x, y))
                    libero = QPoint(x, y);
        if (libero.x() < 0)
            return false;
        QTest::mouseClick(c, Qt::RightButton, {}, libero);
        QMenu* menu = nullptr;
        ProgrammaTelefono::attendi([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible())
                    menu = m;
            return menu != nullptr;
        });
        if (!menu)
            return false;
        for (QAction* a : menu->actions())
            if (a->text() == voce && a->isEnabled()) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                return true;
            }
        menu->close();
        return false;
    }

    std::unique_ptr<ProgrammaTelefono> p;
    QString file;
};

} // namespace

// The settings panel opened by its code in the mini view: a window of its own, opaque, whole on
// the screen with every control; it shows the server and port in force (from the main settings
// file, the profile having none), the code leaves the dial field, and saving writes into the
// profile only what the operator gave.
TEST(Finestre, TheSettingsPanelShowsAndSavesTheSettingsInForce) {
    Banco b;
    ASSERT_TRUE(b.avvia()) << b.p->errore.toStdString();
    ASSERT_TRUE(b.main().VisualizzazioneMini);

    b.digita(QStringLiteral("407381"));
    QFrame* pannello = b.pannello();
    ASSERT_NE(pannello, nullptr);
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        return pannello->isVisible() && b.campo()->currentText().isEmpty();
    })) << "the code left in the dial field";
    EXPECT_TRUE(b.p->stato().TxtNumeroDaChiamare.isEmpty())
        << b.p->stato().TxtNumeroDaChiamare.toStdString();
    EXPECT_TRUE(pannello->isWindow());
    EXPECT_TRUE(pannello->autoFillBackground());
    EXPECT_TRUE(sulloSchermo(pannello));
    // Every control of the panel shows, whole, inside it.
    for (QWidget* c : pannello->findChildren<QWidget*>()) {
        if (c->objectName() == QLatin1String("lblEsito") || c->parentWidget() != pannello)
            continue;
        EXPECT_TRUE(c->isVisible()) << c->objectName().toStdString();
        EXPECT_TRUE(pannello->rect().contains(c->geometry())) << c->objectName().toStdString();
    }
    EXPECT_EQ(controllo<QLineEdit>(*pannello, "TxtServer")->text(), QStringLiteral("127.0.0.9"));
    EXPECT_EQ(controllo<QLineEdit>(*pannello, "TxtPorta")->text(), QStringLiteral("5039"));
    EXPECT_EQ(controllo<QLineEdit>(*pannello, "TxtLogin")->text(), QStringLiteral("brevox"));
    EXPECT_EQ(controllo<QLineEdit>(*pannello, "TxtQuantiInterni")->text(), QStringLiteral("30"));

    // "Salva Config.Interno/Coda": the server and port the operator never gave stay out of the
    // profile; the rest is as it was.
    const QByteArray prima = leggi(b.file);
    ASSERT_TRUE(b.scegli(QStringLiteral("Salva Config.Interno/Coda")));
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return !pannello->isVisible(); }));
    EXPECT_EQ(righe(b.file).mid(0, 2), (QList<QByteArray>{"\r", "\r"}));
    EXPECT_EQ(righe(b.file).mid(2), prima.split('\n').mid(2));

    // The operator gives a server of their own and saves it with the panel's button.
    b.digita(QStringLiteral("407381"));
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return pannello->isVisible(); }));
    auto* server = controllo<QLineEdit>(*pannello, "TxtServer");
    server->setFocus();
    server->selectAll();
    QTest::keyClicks(server, QStringLiteral("10.1.2.3"));
    QTest::mouseClick(controllo<QPushButton>(*pannello, "Command1_2"), Qt::LeftButton);
    EXPECT_FALSE(pannello->isVisible());
    EXPECT_EQ(righe(b.file).mid(0, 2), (QList<QByteArray>{"10.1.2.3\r", "\r"}));
    EXPECT_EQ(b.p->stato().pannello.wsRemoteHost, QStringLiteral("10.1.2.3"));
    EXPECT_EQ(b.p->stato().pannello.wsRemotePort, 5039);
}

// The spool folder kept in the profile (line 8) where the main settings file names none: in force
// after a start, shown by the settings panel, its files listed without a complaint, and kept by
// a save that did not touch it. A folder the operator types is saved and used.
TEST(Finestre, TheSpoolFolderOfTheProfileStandsAndSavingKeepsIt) {
    QTemporaryDir spool;
    ASSERT_TRUE(spool.isValid());
    const QByteArray cartella = QDir::toNativeSeparators(spool.path()).toLocal8Bit();
    ASSERT_TRUE(scrivi(spool.filePath(QStringLiteral("da_201_1.txt")), "Channel: SIP/201\r\n"));
    const QByteArray brevox = "\r\n 0 \r\nbrevox\r\n\r\nSIP/201\r\n201\r\nfrom-internal\r\n" +
                              cartella + "\r\n 0 \r\n 0 \r\nFalse\r\nFalse\r\n\r\n";
    Banco b(brevox);
    ASSERT_TRUE(b.avvia()) << b.p->errore.toStdString();
    EXPECT_EQ(b.p->stato().pannello.TxtCodaOutgoing, QString::fromLocal8Bit(cartella));
    const QString stato = controllo<QLabel>(b.main(), "lblstato")->text();
    EXPECT_FALSE(stato.contains(QStringLiteral("Non esiste"))) << stato.toStdString();

    b.digita(QStringLiteral("407381"));
    QFrame* pannello = b.pannello();
    ASSERT_TRUE(ProgrammaTelefono::attendi(
        [&] { return pannello && pannello->isVisible() && b.campo()->currentText().isEmpty(); }));
    auto* coda = controllo<QLineEdit>(*pannello, "TxtCodaOutgoing");
    EXPECT_EQ(coda->text(), QString::fromLocal8Bit(cartella));
    QTest::mouseClick(controllo<QPushButton>(*pannello, "Command1_2"), Qt::LeftButton);
    EXPECT_FALSE(pannello->isVisible());
    EXPECT_EQ(righe(b.file).value(7), cartella + "\r");

    // The operator types another folder: saved and in force.
    b.digita(QStringLiteral("407381"));
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return pannello->isVisible(); }));
    coda->setFocus();
    coda->selectAll();
    QTest::keyClicks(coda, QStringLiteral("/srv/spool"));
    QTest::mouseClick(controllo<QPushButton>(*pannello, "Command1_2"), Qt::LeftButton);
    EXPECT_EQ(righe(b.file).value(7), QByteArray("/srv/spool\r"));
    EXPECT_EQ(b.p->stato().pannello.TxtCodaOutgoing, QStringLiteral("/srv/spool"));
}

// The start-up takes the view the profile keeps (line 9), and writes nothing back.
TEST(Finestre, TheMainWindowStartsInTheProfilesView) {
    for (const char* mini : {" 0 ", " 1 "}) {
        SCOPED_TRACE(mini);
        const QByteArray brevox = profilo("SIP/201", mini);
        Banco b(brevox);
        ASSERT_TRUE(b.avvia()) << b.p->errore.toStdString();
        const bool atteso = QByteArray(mini) == " 1 ";
        EXPECT_EQ(b.main().VisualizzazioneMini, atteso);
        const double tpp = Twips::perPixel(&b.main());
        const int alto = atteso ? Twips::inPixel(1320, tpp)
                                : std::min(area().height(),
                                           QGuiApplication::primaryScreen()->geometry().height() -
                                               Twips::inPixel(1400, tpp));
        EXPECT_EQ(b.main().height(), alto);
        EXPECT_TRUE(sulloSchermo(&b.main()));
        EXPECT_EQ(leggi(b.file), brevox);
    }
}

// The help window, its feature page, the agenda and a notice open whole on the screen, the
// notice over the window it belongs to; the agenda writes its day the Italian way.
TEST(Finestre, WindowsAndNoticesOpenWholeOnTheScreen) {
    // The screen is the one this run was given ("...schermi/1024x768.json").
    const QString piattaforma = qEnvironmentVariable("QT_QPA_PLATFORM");
    const QRegularExpressionMatch dato =
        QRegularExpression(QStringLiteral("(\\d+)x(\\d+)\\.json")).match(piattaforma);
    if (dato.hasMatch()) {
        EXPECT_EQ(QGuiApplication::primaryScreen()->geometry().size(),
                  QSize(dato.captured(1).toInt(), dato.captured(2).toInt()));
    }
    Banco b;
    ASSERT_TRUE(b.avvia()) << b.p->errore.toStdString();
    EXPECT_TRUE(sulloSchermo(&b.main()));

    ASSERT_TRUE(b.scegli(QStringLiteral("Help")));
    QWidget* help = nullptr;
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return (help = finestraVisibile("Frm_Help")); }));
    EXPECT_TRUE(sulloSchermo(help));
    // The feature page makes the window 12000 x 12240 twips, or as large as the screen allows.
    ASSERT_TRUE(scrivi(b.p->stato().percorso(QStringLiteral("Z:\\work\\pq71\\dati\\features.html")),
                       "<BODY onload=body_loaded();>Funzioni</BODY>"));
    QTest::mouseClick(controllo<QPushButton>(*help, "cmdFeatures"), Qt::LeftButton);
    ProgrammaTelefono::pompa(50);
    EXPECT_TRUE(sulloSchermo(help));
    const double tpp = Twips::perPixel(help);
    EXPECT_EQ(help->width(),
              std::min(Twips::inPixel(12000, tpp), area().width() - Twips::cornice(help).left() -
                                                       Twips::cornice(help).right()));
    help->close();

    QTest::mouseClick(controllo<QPushButton>(b.main(), "cmdLanciaAgenda"), Qt::LeftButton);
    QWidget* agenda = nullptr;
    ASSERT_TRUE(ProgrammaTelefono::attendi(
        [&] { return (agenda = finestraVisibile("Frm_Chiamate_Agenda")); }));
    ProgrammaTelefono::pompa(50);
    EXPECT_TRUE(sulloSchermo(agenda));
    EXPECT_EQ(controllo<QLabel>(*agenda, "lblDATA")->text(),
              QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    agenda->close();

    // A notice of the main window's menu: over the main window, whole on the screen; it names
    // the setting that is missing.
    ASSERT_TRUE(b.scegli(QStringLiteral("Registrazioni Vocali")));
    QMessageBox* box = nullptr;
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return (box = avvisoVisibile()); }));
    ProgrammaTelefono::pompa(50);
    EXPECT_TRUE(sulloSchermo(box));
    EXPECT_TRUE(box->frameGeometry().intersects(b.main().frameGeometry()));
    EXPECT_TRUE(box->text().contains(QStringLiteral("DirMonitor"))) << box->text().toStdString();
    EXPECT_EQ(finestraVisibile("Frm_Coda"), nullptr) << "no empty list of recordings";
    box->close();
}

// No tray on this screen: the main window of manager mode is on the screen once the start-up is
// over, with a task bar entry; its minimise bar puts it in the task bar, and PQ71's "SHOW:" (a
// second start) brings it back whole on the screen. On X, the window manager shows it so.
TEST(FinestreX, WithoutATrayTheMainWindowIsOnTheScreenAfterTheStartUp) {
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    Banco b;
    ASSERT_TRUE(b.p->avvia()) << b.p->errore.toStdString();
    Frm_Main_Asterisk& m = b.main();
    EXPECT_FALSE(m.windowFlags().testFlag(Qt::Tool)) << "a tool window has no task bar entry";
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return m.isVisible() && !m.isMinimized(); }));
    EXPECT_TRUE(sulloSchermo(&m));
    if (suX()) {
        EXPECT_TRUE(ProgrammaTelefono::attendi([&] { return vistaSuX(&m); }))
            << statoX(&m).toStdString();
        EXPECT_FALSE(statoX(&m).contains(QStringLiteral("SKIP_TASKBAR")));
    }
    for (int volta = 0; volta < 2; ++volta) {
        // The minimise bar of the window's title pictures.
        QTest::mouseClick(controllo<QLabel>(m, "ImgMinimizza_1"), Qt::LeftButton);
        ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return m.isMinimized(); }));
        EXPECT_FALSE(m.windowFlags().testFlag(Qt::Tool));
        b.p->daPq71("SHOW:");
        ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return m.isVisible() && !m.isMinimized(); }));
        EXPECT_TRUE(sulloSchermo(&m));
        if (suX()) {
            EXPECT_TRUE(ProgrammaTelefono::attendi([&] { return vistaSuX(&m); }));
        }
    }
}

// Help (F1) on the phone window, then "Funzioni Centralino" without the feature page: the
// notice opens above the help window, which stays on top of every window, and closes with its
// button; the program answers again. On X, the window manager stacks it above.
TEST(FinestreX, ANoticeOpensAboveTheHelpWindowThatStaysOnTop) {
    ProgrammaTelefono p;
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    Frm_Solo_Telefono* telefono = p.telefono();
    ASSERT_NE(telefono, nullptr);
    QTest::keyClick(telefono, Qt::Key_F1);
    QWidget* help = nullptr;
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return (help = finestraVisibile("Frm_Help")); }));
    ASSERT_TRUE(help->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    if (suX()) {
        // Shown, and with the focus it takes as it opens.
        ASSERT_TRUE(ProgrammaTelefono::attendi(
            [&] { return vistaSuX(help) && QApplication::activeWindow() == help; }));
    }

    // The operator looks while the notice holds the program.
    struct {
        QString testo;
        bool sopraFlag = false;
        bool sopraX = false;
        QList<WId> pila;
    } visto;
    QTimer operatore;
    QObject::connect(&operatore, &QTimer::timeout, [&] {
        QMessageBox* box = avvisoVisibile();
        if (!box)
            return;
        if (suX() && !vistaSuX(box))
            return;
        operatore.stop();
        visto.testo = box->text();
        visto.sopraFlag =
            box->windowHandle() && box->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
        if (suX()) {
            visto.pila = pilaX();
            visto.sopraX = visto.pila.indexOf(idX(box)) > visto.pila.indexOf(idX(help));
        }
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    operatore.start(20);
    QTest::mouseClick(controllo<QPushButton>(*help, "cmdFeatures"), Qt::LeftButton);
    operatore.stop();
    EXPECT_TRUE(visto.testo.contains(QStringLiteral("mancante"))) << visto.testo.toStdString();
    EXPECT_TRUE(visto.sopraFlag);
    if (suX()) {
        EXPECT_TRUE(visto.sopraX) << visto.pila.size();
    }
    EXPECT_EQ(avvisoVisibile(), nullptr);
    // The help window answers: Esc closes it.
    help->activateWindow();
    QTest::keyClick(help, Qt::Key_Escape);
    EXPECT_TRUE(ProgrammaTelefono::attendi([&] { return !finestraVisibile("Frm_Help"); }));
}

// The help window opens with the keyboard, from the main window's menu and from the phone's F1:
// Esc, typed as it opens, closes it at once. On X, where the window manager gives the focus,
// the help window has it and the key goes where the keyboard's keys go.
TEST(FinestreX, TheHelpTakesTheKeyboardAndItsEscClosesIt) {
    auto escLaChiude = [](QWidget* help) -> ::testing::AssertionResult {
        QWidget* destinatario = help;
        if (suX()) {
            if (!ProgrammaTelefono::attendi([&] { return QApplication::activeWindow() == help; }))
                return ::testing::AssertionFailure() << "the help window has not the focus";
            destinatario = QApplication::focusWidget() ? QApplication::focusWidget() : help;
        }
        QTest::keyClick(destinatario, Qt::Key_Escape);
        if (!ProgrammaTelefono::attendi([] { return !finestraVisibile("Frm_Help"); }))
            return ::testing::AssertionFailure() << "Esc left the help window open";
        return ::testing::AssertionSuccess();
    };
    {
        Banco b;
        ASSERT_TRUE(b.avvia()) << b.p->errore.toStdString();
        ASSERT_TRUE(b.scegli(QStringLiteral("Help")));
        QWidget* help = nullptr;
        ASSERT_TRUE(
            ProgrammaTelefono::attendi([&] { return (help = finestraVisibile("Frm_Help")); }));
        EXPECT_TRUE(escLaChiude(help));
    }
    ProgrammaTelefono p;
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    ASSERT_NE(p.telefono(), nullptr);
    QTest::keyClick(p.telefono(), Qt::Key_F1);
    QWidget* help = nullptr;
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return (help = finestraVisibile("Frm_Help")); }));
    EXPECT_TRUE(escLaChiude(help));
}

namespace {

// The window shows whole at its size: every control it shows lies inside it. On X, a window of
// fixed size is framed with no strip under it (the resize border the window manager puts under
// a window the operator may resize).
::testing::AssertionResult intera(const QWidget* w, bool ridimensionabile = false) {
    if (!w)
        return ::testing::AssertionFailure() << "no window";
    for (const QWidget* c : w->findChildren<QWidget*>()) {
        if (c->isWindow() || !c->isVisibleTo(w))
            continue;
        const QRect r(c->mapTo(w, QPoint(0, 0)), c->size());
        if (!w->rect().contains(r))
            return ::testing::AssertionFailure()
                   << w->objectName().toStdString() << " " << w->width() << "x" << w->height()
                   << ": " << c->metaObject()->className() << " " << c->objectName().toStdString()
                   << " at " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    }
    if (suX() && !ridimensionabile) {
        // left, right, top, bottom
        static const QRegularExpression numeri(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"));
        // (As the window manager has it once it has taken the window's last size hints.)
        QRegularExpressionMatch m;
        ProgrammaTelefono::attendi([&] {
            m = numeri.match(xprop({QStringLiteral("-id"), QString::number(idX(w)),
                                    QStringLiteral("_NET_FRAME_EXTENTS")}));
            return m.hasMatch() && m.captured(4) == m.captured(1);
        });
        if (!m.hasMatch())
            return ::testing::AssertionFailure() << w->objectName().toStdString() << " not framed";
        if (m.captured(4).toInt() != m.captured(1).toInt())
            return ::testing::AssertionFailure()
                   << w->objectName().toStdString() << ": a strip of " << m.captured(4).toInt()
                   << " under a border of " << m.captured(1).toInt();
    }
    return ::testing::AssertionSuccess();
}

} // namespace

// The login, help, agenda, command-link trace and IAX set-up windows open whole at their size
// (the trace window at any size the operator gives it),
// with nothing of theirs cut at their bottom edge; so does the help window grown to the feature
// page, and the agenda on each of its pages, its speed keys in more rows than its designed
// size holds.
TEST(FinestreX, TheWindowsShowWholeWithNothingCutAtTheirBottom) {
    {
        Banco b(profilo(), "[SpeedButtons]\r\nNumeroSpeedButtons=42\r\n");
        ASSERT_TRUE(b.avvia()) << b.p->errore.toStdString();
        auto apri = [&](const QString& voce, const char* nome) -> QWidget* {
            if (!b.scegli(voce))
                return nullptr;
            QWidget* w = nullptr;
            ProgrammaTelefono::attendi([&] { return (w = finestraVisibile(nome)); });
            ProgrammaTelefono::pompa(50);
            return w;
        };
        QWidget* login = apri(QStringLiteral("Password per Chiamata Manuale"), "frm_Login");
        EXPECT_TRUE(intera(login));
        if (login)
            login->close();

        QWidget* help = apri(QStringLiteral("Help"), "Frm_Help");
        EXPECT_TRUE(intera(help));
        if (help) {
            ASSERT_TRUE(
                scrivi(b.p->stato().percorso(QStringLiteral("Z:\\work\\pq71\\dati\\features.html")),
                       "<BODY onload=body_loaded();>Funzioni</BODY>"));
            QTest::mouseClick(controllo<QPushButton>(*help, "cmdFeatures"), Qt::LeftButton);
            ProgrammaTelefono::pompa(50);
            EXPECT_TRUE(intera(help));
            help->close();
        }

        // The trace window lays its text out on every resize: the operator may resize it, and
        // it shows whole at any size.
        QWidget* traccia = apri(QStringLiteral("FrmVortiq"), "Frm_Vortiq");
        EXPECT_TRUE(intera(traccia, true));
        if (traccia) {
            traccia->resize(700, 500);
            ProgrammaTelefono::pompa(50);
            EXPECT_TRUE(intera(traccia, true));
            traccia->resize(300, 200);
            ProgrammaTelefono::pompa(50);
            EXPECT_TRUE(intera(traccia, true));
            traccia->close();
        }

        QTest::mouseClick(controllo<QPushButton>(b.main(), "cmdLanciaAgenda"), Qt::LeftButton);
        auto* agenda = qobject_cast<Frm_Chiamate_Agenda*>(finestraVisibile("Frm_Chiamate_Agenda"));
        ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
            return (agenda = qobject_cast<Frm_Chiamate_Agenda*>(
                        finestraVisibile("Frm_Chiamate_Agenda")));
        }));
        // In the screen's bottom right corner: grown for the speed keys' rows, it stays whole on
        // the screen.
        const QRect area = agenda->screen()->availableGeometry();
        agenda->move(area.right() - agenda->frameGeometry().width(),
                     area.bottom() - agenda->frameGeometry().height());
        ProgrammaTelefono::pompa(50);
        QTabBar* schede = agenda->SSTab1->tabBar();
        for (int pagina = 0; pagina < schede->count(); ++pagina) {
            QTest::mouseClick(schede, Qt::LeftButton, {}, schede->tabRect(pagina).center());
            ProgrammaTelefono::pompa(50);
            EXPECT_EQ(agenda->paginaCorrente(), pagina);
            EXPECT_TRUE(intera(agenda)) << schede->tabText(pagina).toStdString();
        }
        EXPECT_EQ(agenda->quantiTasti(), 42);
        EXPECT_TRUE(ProgrammaTelefono::attendi([&] { return bool(sulloSchermo(agenda)); }))
            << sulloSchermo(agenda).message();
        agenda->close();
    }
    ProgrammaTelefono p;
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    ASSERT_TRUE(p.scegliDalMenu(QStringLiteral("IAX Setup")));
    QWidget* iax = nullptr;
    ASSERT_TRUE(
        ProgrammaTelefono::attendi([&] { return (iax = finestraVisibile("Frm_Config_IAX")); }));
    ProgrammaTelefono::pompa(50);
    EXPECT_TRUE(intera(iax));
    iax->close();
}

// A profile without the own channel: the start-up asks for the extension while its splash
// stays on top of every window; the prompt opens above the splash, and the extension typed there
// is the station's. On X, the window manager stacks it above.
TEST(FinestreX, TheExtensionPromptOpensAboveTheSplash) {
    Banco b(profilo(""));
    struct {
        QString etichetta;
        bool sopraFlag = false;
        bool sopraX = false;
    } visto;
    QTimer operatore;
    QObject::connect(&operatore, &QTimer::timeout, [&] {
        QInputDialog* d = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* i = qobject_cast<QInputDialog*>(w); i && i->isVisible())
                d = i;
        QWidget* splash = finestraVisibile("frm_Login");
        if (!d || !splash || (suX() && (!vistaSuX(d) || !vistaSuX(splash))))
            return;
        operatore.stop();
        visto.etichetta = d->labelText();
        visto.sopraFlag =
            d->windowHandle() && d->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
        if (suX()) {
            const QList<WId> pila = pilaX();
            visto.sopraX = pila.indexOf(idX(d)) > pila.indexOf(idX(splash));
        }
        d->setTextValue(QStringLiteral("202"));
        QTimer::singleShot(0, d, [d] { QTest::keyClick(d, Qt::Key_Return); });
    });
    operatore.start(20);
    ASSERT_TRUE(b.p->avvia()) << b.p->errore.toStdString();
    operatore.stop();
    EXPECT_EQ(visto.etichetta, QStringLiteral("Numero Interno"));
    EXPECT_TRUE(visto.sopraFlag);
    if (suX()) {
        EXPECT_TRUE(visto.sopraX);
    }
    EXPECT_EQ(b.p->stato().IdTileInterno, QStringLiteral("202"));
}

// The own channel shows whole in its box, technology prefix included; what the operator types
// there is the own channel the profile saves.
TEST(Finestre, TheOwnChannelShowsWholeAndTypedIsKept) {
    Banco b(profilo("IAX2/201"));
    ASSERT_TRUE(b.avvia()) << b.p->errore.toStdString();
    auto* interno = controllo<QLineEdit>(b.main(), "TxtInterno");
    EXPECT_EQ(interno->text(), QStringLiteral("IAX2/201"));
    EXPECT_EQ(interno->cursorPosition(), 0);
    EXPECT_LE(QFontMetrics(interno->font()).horizontalAdvance(interno->text()),
              interno->contentsRect().width());

    interno->setFocus();
    interno->selectAll();
    QTest::keyClicks(interno, QStringLiteral("SIP/202"));
    EXPECT_EQ(b.p->stato().pannello.TxtInterno, QStringLiteral("SIP/202"));
    ASSERT_TRUE(b.scegli(QStringLiteral("Salva Config.Interno/Coda")));
    EXPECT_EQ(righe(b.file).value(4), QByteArray("SIP/202\r"));
}

// The login at start-up, typed as an operator types it: the code, Enter, the password, Enter,
// each key to the widget that has the focus. Enter in the code moves to the password; the check
// runs once, with the password, and no notice comes up on the way. The window shows the
// program's own version.
TEST(Finestre, TheLoginTakesTheCodeEnterThePasswordEnter) {
    QTemporaryDir dir;
    TestDatabase db(dir.path());
    ASSERT_TRUE(db.ok()) << db.errore().toStdString();
    ASSERT_TRUE(
        db.exec(R"(INSERT INTO "Esattori" ("COD_AGENT", "C_N_AGENT", "pw") VALUES (?, ?, ?))",
                {"A12", "Operatore Uno", "segreta"}));
    ProgrammaTelefono::Opzioni o;
    o.softphone = false;
    o.rigaComando = QString();
    o.datiserver = "connstring=" + db.connstring().toLatin1() + "\r\n";
    ProgrammaTelefono p(o);

    // What the operator types, key by key, once the login window has the focus.
    QList<std::pair<int, QChar>> tasti;
    for (const QChar c : QStringLiteral("A12"))
        tasti.append({0, c});
    tasti.append({Qt::Key_Return, QChar()});
    for (const QChar c : QStringLiteral("segreta"))
        tasti.append({0, c});
    tasti.append({Qt::Key_Return, QChar()});
    QStringList avvisi;
    QString campoPassword;
    QString versione;
    QTimer operatore;
    QObject::connect(&operatore, &QTimer::timeout, [&] {
        if (QMessageBox* m = avvisoVisibile()) {
            // A notice on the way: seen, closed, and the login given up.
            avvisi << m->windowTitle() + QStringLiteral(": ") + m->text();
            m->close();
            tasti.clear();
        }
        QWidget* login = finestraVisibile("frm_Login");
        if (login)
            versione = controllo<QLabel>(*login, "lblVers")->text();
        if (login && !avvisi.isEmpty()) {
            QTest::mouseClick(controllo<QPushButton>(*login, "cmdCancel"), Qt::LeftButton);
            return;
        }
        QWidget* fuoco = QApplication::focusWidget();
        if (!login || !fuoco || fuoco->window() != login || tasti.isEmpty())
            return;
        const auto [tasto, carattere] = tasti.takeFirst();
        if (tasto == Qt::Key_Return)
            campoPassword = controllo<QLineEdit>(*login, "txtPassword")->text();
        // The key arrives from the event loop, as a typed one does (a box it opens runs its own
        // loop, in which this timer goes on).
        QTimer::singleShot(0, fuoco, [fuoco, tasto, carattere] {
            if (tasto != 0)
                QTest::keyClick(fuoco, static_cast<Qt::Key>(tasto));
            else
                QTest::keyClicks(fuoco, QString(carattere));
        });
    });
    operatore.start(20);
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString() << " " << avvisi.join('|').toStdString();
    operatore.stop();
    EXPECT_TRUE(avvisi.isEmpty()) << avvisi.join('|').toStdString();
    EXPECT_EQ(campoPassword, QStringLiteral("segreta"));
    // The window names the program's own version.
    EXPECT_EQ(versione, QStringLiteral(BREVOXTEL_VERSIONE_PROGETTO));
    EXPECT_EQ(p.stato().UtenteAttuale, QStringLiteral("A12"));
    EXPECT_EQ(p.stato().DescrizioneUtente, QStringLiteral("Operatore Uno"));
    // The first status notice of a login run.
    EXPECT_TRUE(ProgrammaTelefono::attendi([&] { return !p.aPq71("STAT:").isEmpty(); }));
}

// A dial refused before the manager login: the line's label says so within its bounds (in a
// smaller font, or cut with the whole text as its tooltip). The command-link window and the
// monitor docked under the main window in its full view stay whole on the screen.
TEST(Finestre, TheLineLabelAndTheWindowsUnderAFullViewFitTheScreen) {
    Banco b(profilo("SIP/201", " 0 "));
    ASSERT_TRUE(b.avvia()) << b.p->errore.toStdString();
    ASSERT_FALSE(b.main().VisualizzazioneMini);
    b.digita(QStringLiteral("0612345678"));
    QTest::mouseClick(controllo<QAbstractButton>(b.main(), "cmdDialAsterisk"), Qt::LeftButton);
    QLabel* linea = controllo<QLabel>(b.main(), "lblStatoLINEA_0");
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        const QString t = linea->text().contains(QChar(0x2026)) ? linea->toolTip() : linea->text();
        return t.contains(QStringLiteral("Non ancora autenticato - Riprova"));
    })) << linea->text().toStdString();
    const QRect r = linea->contentsRect();
    const QRect serve =
        QFontMetrics(linea->font())
            .boundingRect(r, static_cast<int>(linea->alignment()) | Qt::TextWordWrap,
                          linea->text());
    EXPECT_LE(serve.width(), r.width());
    EXPECT_LE(serve.height(), r.height()) << linea->text().toStdString();

    ASSERT_TRUE(b.scegli(QStringLiteral("FrmVortiq")));
    QWidget* comandi = nullptr;
    ASSERT_TRUE(
        ProgrammaTelefono::attendi([&] { return (comandi = finestraVisibile("Frm_Vortiq")); }));
    EXPECT_TRUE(sulloSchermo(comandi));
    comandi->close();

    QTest::mouseClick(controllo<QAbstractButton>(b.main(), "chkMonitor"), Qt::LeftButton);
    QWidget* monitor = nullptr;
    ASSERT_TRUE(ProgrammaTelefono::attendi(
        [&] { return (monitor = finestraVisibile("Frm_Monitor_Asterisk")); }));
    ProgrammaTelefono::pompa(50);
    EXPECT_TRUE(sulloSchermo(monitor));
    EXPECT_LE(monitor->frameGeometry().top(), b.main().frameGeometry().bottom() + 1);
}
