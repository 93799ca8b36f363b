// The windows that go with the phone window (the message and park panel, the extension monitor,
// the agenda, the list window with the call budget) and the notice of a second start, on the
// screen this run was given: whole on the screen, beside the phone and not under it, following
// it where PQ71's "SHOW:" or the operator's drag takes it.
#include "app/MessaggiApp.h"
#include "app/ProgrammaTelefono.h"
#include "phone/Saldo.h"
#include "support/Controllo.h"
#include "ui/Frm_Monitor_Asterisk.h"
#include "ui/Frm_Solo_Telefono.h"
#include "ui/PicAvvisaInternoPerPark.h"
#include "ui/TastoSkin.h"

#include "SchermoFinestre.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace schermo;

namespace {

void clic(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

QRect globale(const QWidget* w) {
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// The phone's frame less what a window docked at its side overlaps (200 twips at most).
QRect nucleo(const QWidget* tel) {
    return tel->frameGeometry().adjusted(14, 0, -14, 0);
}

// The window stands beside the phone: whole on the screen, touching the phone's frame (a window
// placed before the window manager has told its frame's width may stand a pixel or two off),
// not over the phone (beyond a docked edge's overlap).
::testing::AssertionResult accanto(const QWidget* w, const QWidget* tel) {
    if (!w || !tel)
        return ::testing::AssertionFailure() << "no window";
    const QRect f = w->frameGeometry();
    const QRect t = tel->frameGeometry();
    if (area().contains(f) && f.intersects(t.adjusted(-3, -3, 3, 3)) && !f.intersects(nucleo(tel)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << w->objectName().toStdString() << " at " << f.x() << "," << f.y() << " " << f.width()
           << "x" << f.height() << ", phone at " << t.x() << "," << t.y() << " " << t.width() << "x"
           << t.height() << ", screen " << area().width() << "x" << area().height();
}

::testing::AssertionResult separate(const QWidget* a, const QWidget* b) {
    if (!a->frameGeometry().intersects(b->frameGeometry()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << a->objectName().toStdString() << " covers " << b->objectName().toStdString();
}

Frm_Monitor_Asterisk* monitorVisibile() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<Frm_Monitor_Asterisk*>(w); m && m->isVisible())
            return m;
    return nullptr;
}

// PQ71's "SHOW:": the phone in the top right corner of the screen.
bool nellAngolo(ProgrammaTelefono& p) {
    p.daPq71("SHOW:");
    return ProgrammaTelefono::attendi([&] {
        const QRect t = p.telefono()->frameGeometry();
        return t.right() == area().right() && t.top() == area().top();
    });
}

// The operator drags the phone by its surface by `di`.
void trascina(Frm_Solo_Telefono* tel, QPoint di) {
    auto* fondo = tel->findChild<QLabel*>(QStringLiteral("PicSkin"));
    ASSERT_NE(fondo, nullptr);
    const QPoint presa(fondo->width() / 2, 4);
    QTest::mousePress(fondo, Qt::LeftButton, {}, presa);
    QMouseEvent mossa(QEvent::MouseMove, QPointF(presa + di),
                      QPointF(fondo->mapToGlobal(presa + di)), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(fondo, &mossa);
    QTest::mouseRelease(fondo, Qt::LeftButton, {}, presa + di);
}

// Every control the panel shows lies whole on the screen.
::testing::AssertionResult controlliSulloSchermo(const PicAvvisaInternoPerPark* p) {
    for (const QWidget* c : p->findChildren<QWidget*>())
        if (c->isVisible() && !area().contains(globale(c)))
            return ::testing::AssertionFailure()
                   << c->metaObject()->className() << " " << c->objectName().toStdString()
                   << " off the screen at " << globale(c).x() << "," << globale(c).y() << " "
                   << c->width() << "x" << c->height() << (c->isWindow() ? " (a window)" : "");
    return ::testing::AssertionSuccess();
}

} // namespace

// The phone in the top right corner ("SHOW:"): the message panel (F2) shows its "invia" and
// close buttons on the screen, the slot choice all eight park slots; dragged with the panel
// open, the phone takes the panel along, whole on the screen.
TEST(FinestreX, TheMessagePanelStaysWholeOnTheScreenWhereverThePhoneIs) {
    ProgrammaTelefono::Opzioni o;
    o.asterisk = "InternoPARK=700\r\n";
    ProgrammaTelefono p(o);
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    Frm_Solo_Telefono* tel = p.telefono();
    ASSERT_TRUE(nellAngolo(p));

    QTest::keyClick(tel, Qt::Key_F2);
    PicAvvisaInternoPerPark* pannello = p.programma().messaggi().pannello();
    ASSERT_NE(pannello, nullptr);
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return pannello->isVisible(); }));
    ASSERT_TRUE(pannello->CmdSendMsg->isVisible());
    // Whole on the screen and over the phone, where the screen leaves it room (once the window
    // manager has framed it where it was put).
    EXPECT_TRUE(ProgrammaTelefono::attendi([&] {
        return area().contains(pannello->frameGeometry()) &&
               pannello->frameGeometry().intersects(tel->frameGeometry());
    }));
    EXPECT_TRUE(controlliSulloSchermo(pannello));
    EXPECT_TRUE(area().contains(globale(pannello->CmdSendMsg)));
    EXPECT_TRUE(area().contains(globale(pannello->cmdTastiMsgPark)));
    fotografa(QStringLiteral("pannello-messaggio"));
    clic(pannello->cmdTastiMsgPark);
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return !pannello->isVisible(); }));

    // The slot choice, from the phone's second unpark key: the panel widens with the slots.
    clic(p.tasto(QStringLiteral("tog_unpark2")));
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return pannello->isVisible(); }));
    // (Once the window manager has framed the widened panel where it was put.)
    EXPECT_TRUE(ProgrammaTelefono::attendi([&] {
        for (QPushButton* b : pannello->cmdNumInternoPark)
            if (!b->isVisible() || !area().contains(globale(b)))
                return false;
        return bool(controlliSulloSchermo(pannello));
    }));
    for (QPushButton* b : pannello->cmdNumInternoPark) {
        ASSERT_TRUE(b->isVisible());
        EXPECT_TRUE(area().contains(globale(b))) << b->text().toStdString();
    }
    EXPECT_EQ(pannello->cmdNumInternoPark[7]->text(), QStringLiteral("708"));
    EXPECT_TRUE(controlliSulloSchermo(pannello));
    fotografa(QStringLiteral("pannello-caselle"));

    // Dragged left and down, the phone takes the panel to its own place over it.
    trascina(tel, QPoint(-300, 120));
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        return pannello->pos() == tel->mapToGlobal(QPoint(37, 48));
    })) << pannello->pos().x()
        << "," << pannello->pos().y();
    EXPECT_TRUE(ProgrammaTelefono::attendi([&] { return bool(controlliSulloSchermo(pannello)); }))
        << controlliSulloSchermo(pannello).message();
    // A slot picked still dials it and closes the panel.
    clic(pannello->cmdNumInternoPark[7]);
    EXPECT_TRUE(ProgrammaTelefono::attendi([&] { return !pannello->isVisible(); }));
}

// F7 slides the monitor down beside its phone, the right-arrow key docks the agenda: neither
// covers the phone nor the other (the monitor stays on top, the agenda's speed keys stay in
// sight). "SHOW:" puts the phone in the top right corner and both follow it; so they do when
// the operator drags the phone. Closed and opened again there, the monitor docks beside it.
TEST(FinestreX, DockedWindowsFollowThePhoneAndCoverNothing) {
    ProgrammaTelefono p;
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    Frm_Solo_Telefono* tel = p.telefono();
    QTest::keyClick(tel, Qt::Key_F7);
    Frm_Monitor_Asterisk* m = nullptr;
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        m = monitorVisibile();
        return m && accanto(m, tel);
    })) << accanto(monitorVisibile(), tel).message();
    EXPECT_TRUE(m->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    clic(p.tasto(QStringLiteral("freccia_a_dx")));
    QWidget* agenda = nullptr;
    const auto dispostiBene = [&] {
        return agenda && accanto(agenda, tel) && accanto(m, tel) && separate(m, agenda);
    };
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        agenda = finestraVisibile("Frm_Chiamate_Agenda");
        return dispostiBene();
    })) << accanto(agenda, tel).message()
        << " / " << accanto(m, tel).message() << " / "
        << (agenda ? separate(m, agenda).message() : "");
    // The speed keys' page in sight, none of its keys under the monitor.
    auto* schede = controllo<QTabWidget>(*agenda, "SSTab1");
    QTest::keyClick(agenda, Qt::Key_T, Qt::AltModifier);
    ASSERT_EQ(schede->currentIndex(), 3);
    EXPECT_FALSE(globale(schede->currentWidget()).intersects(m->frameGeometry()));

    ASSERT_TRUE(nellAngolo(p));
    EXPECT_TRUE(ProgrammaTelefono::attendi(dispostiBene))
        << accanto(agenda, tel).message() << " / " << accanto(m, tel).message() << " / "
        << separate(m, agenda).message();
    fotografa(QStringLiteral("telefono-nell-angolo"));

    trascina(tel, QPoint(-200, 0));
    EXPECT_TRUE(ProgrammaTelefono::attendi(dispostiBene))
        << accanto(agenda, tel).message() << " / " << accanto(m, tel).message() << " / "
        << separate(m, agenda).message();

    // The phone's monitor key slides it out of sight; F7 docks it beside the phone again.
    ASSERT_TRUE(nellAngolo(p));
    clic(p.tasto(QStringLiteral("freccia_a_sx")));
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return monitorVisibile() == nullptr; }));
    QTest::keyClick(tel, Qt::Key_F7);
    EXPECT_TRUE(ProgrammaTelefono::attendi([&] {
        m = monitorVisibile();
        return m && dispostiBene();
    })) << accanto(monitorVisibile(), tel).message();
}

// An operator with a call budget makes a priced call: the budget window opens with its lines,
// whole on the screen and beside the phone, not under it, its title and lines shown whole; its
// recordings buttons are there but do nothing in this view.
TEST(FinestreX, TheBudgetWindowOpensWholeBesideThePhone) {
    ProgrammaTelefono::Opzioni o;
    o.altreSezioni = "[Tapi]\r\nCostoCellulari=0.15\r\nScattoRispostaCellulari=0.10\r\n";
    ProgrammaTelefono p(o);
    const QString saldivox = Saldo::percorsoFile(p.stato());
    QDir().mkpath(QFileInfo(saldivox).path());
    {
        QFile f(saldivox);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[A12]\r\nLimite=5\r\nConsumo=0\r\n");
    }
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    Frm_Solo_Telefono* tel = p.telefono();
    ASSERT_TRUE(nellAngolo(p));

    p.daPq71("DIAL:0335123456\r\n");
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return p.aPq71("STAT:256").size() == 1; }));
    p.daPq71("HANG:\r\n");
    QWidget* coda = nullptr;
    QListWidget* lista = nullptr;
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        coda = finestraVisibile("Frm_Coda");
        lista = coda ? controllo<QListWidget>(*coda, "LstCoda") : nullptr;
        return lista && !lista->findItems(QStringLiteral(" Traffico Residuo"), Qt::MatchStartsWith)
                             .isEmpty();
    }));
    auto* titolo = controllo<QLabel>(*coda, "lblTime");
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        return titolo->text() == QStringLiteral("Limiti Traffico Telefonico") && accanto(coda, tel);
    })) << titolo->text().toStdString()
        << " " << accanto(coda, tel).message();
    ProgrammaTelefono::pompa(50);
    EXPECT_TRUE(accanto(coda, tel));
    // The title and every line whole, none of it under the phone.
    EXPECT_LE(QFontMetrics(titolo->font()).horizontalAdvance(titolo->text()),
              titolo->contentsRect().width());
    EXPECT_FALSE(globale(titolo).intersects(tel->frameGeometry()));
    EXPECT_FALSE(globale(lista).intersects(tel->frameGeometry()));
    for (int i = 0; i < lista->count(); ++i)
        EXPECT_LE(lista->visualItemRect(lista->item(i)).left() +
                      QFontMetrics(lista->font()).horizontalAdvance(lista->item(i)->text()),
                  lista->viewport()->width())
            << lista->item(i)->text().toStdString();
    EXPECT_FALSE(controllo<QPushButton>(*coda, "Command1_0")->isEnabled());
    EXPECT_FALSE(controllo<QPushButton>(*coda, "Command1_1")->isEnabled());
    fotografa(QStringLiteral("limiti-traffico"));
}

// A second start while the phone runs with the monitor (on top of the other windows) open: the
// running phone comes to the top right corner, and the second start's notice
// "BREVOXTEL già in esecuzione" opens above every window that stays on top, where the operator
// sees it. On X, the window manager stacks it so.
TEST(FinestreX, ASecondStartsNoticeOpensAboveTheWindowsOnTop) {
    ProgrammaTelefono p;
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    Frm_Solo_Telefono* tel = p.telefono();
    QTest::keyClick(tel, Qt::Key_F7);
    Frm_Monitor_Asterisk* m = nullptr;
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return (m = monitorVisibile()); }));
    tel->move(area().topLeft() + QPoint(120, 100));

    // The second start runs in the same session (the environment the program runs in here).
    QProcess seconda;
    seconda.setProgram(QStringLiteral(BREVOXTEL_EXE));
    seconda.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    seconda.start();
    ASSERT_TRUE(seconda.waitForStarted());
    EXPECT_TRUE(ProgrammaTelefono::attendi([&] {
        const QRect t = tel->frameGeometry();
        return t.right() == area().right() && t.top() == area().top();
    }));
    if (suX()) {
        // The notice's window: the window of the second start that the window manager shows.
        WId box = 0;
        QList<WId> pila;
        EXPECT_TRUE(ProgrammaTelefono::attendi(
            [&] {
                pila = pilaX();
                for (WId id : pila)
                    if (xprop({QStringLiteral("-id"), QString::number(id),
                               QStringLiteral("_NET_WM_PID")})
                            .contains(QStringLiteral(" = ") + QString::number(seconda.processId())))
                        box = id;
                return box != 0 && vistaSuX(box);
            },
            20000));
        if (box) {
            EXPECT_TRUE(statoX(box).contains(QStringLiteral("_NET_WM_STATE_ABOVE")))
                << statoX(box).toStdString();
            EXPECT_GT(pila.indexOf(box), pila.indexOf(idX(m)));
            EXPECT_GT(pila.indexOf(box), pila.indexOf(idX(tel)));
        }
    }
    // The second start waits on its notice: ended here.
    seconda.kill();
    seconda.waitForFinished();
}
