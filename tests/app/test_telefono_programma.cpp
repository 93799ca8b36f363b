// Softphone mode as the operator meets it: the whole program in this process on the scripted
// voice engine, its windows driven with real input events, and what they show.
#include "app/ProgrammaTelefono.h"
#include "phone/LineeSoftphone.h"
#include "phone/TastieraTelefono.h"
#include "phone/ToniTelefono.h"
#include "support/Controllo.h"
#include "ui/Frm_Main_Asterisk.h"
#include "ui/Frm_Solo_Telefono.h"
#include "ui/TelefonoSkin.h"
#include "voice/MotoreVoce.h"

#include "shell/IniFile.h"
#include "ui/Frm_Monitor_Asterisk.h"
#include "ui/PicAvvisaInternoPerPark.h"
#include "ui/TastoSkin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMetaMethod>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// QObject::isSignalConnected is the object's own question; a member pointer taken through a
// derived class asks it of any object.
struct Accesso : QObject {
    using QObject::isSignalConnected;
};
constexpr auto kConnesso = &Accesso::isSignalConnected;

// The signals of `o` declared by the program's own classes (not by Qt's) that nothing
// receives.
QStringList segnaliSenzaRicevitore(const QObject* o) {
    QStringList out;
    for (const QMetaObject* m = o->metaObject(); m; m = m->superClass()) {
        if (QByteArray(m->className()).startsWith('Q'))
            break;
        for (int i = m->methodOffset(); i < m->methodCount(); ++i) {
            const QMetaMethod s = m->method(i);
            if (s.methodType() == QMetaMethod::Signal && !(o->*kConnesso)(s))
                out.append(QString::fromLatin1(m->className()) + QStringLiteral("::") +
                           QString::fromLatin1(s.methodSignature()));
        }
    }
    return out;
}

} // namespace

TEST(TelefonoProgramma, EverySignalOfThePhoneAndItsWindowHasAReceiver) {
    ProgrammaTelefono p;
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    PresentatoreTelefono& t = p.programma().telefono();
    const QList<const QObject*> oggetti{&t.linee(),       t.motoreIax(), t.voce(), t.telefono(),
                                        t.telefonoSkin(), t.tastiera(),  t.toni()};
    QStringList sordi;
    for (const QObject* o : oggetti) {
        ASSERT_NE(o, nullptr);
        sordi += segnaliSenzaRicevitore(o);
    }
    EXPECT_TRUE(sordi.isEmpty()) << sordi.join(QStringLiteral(", ")).toStdString();
}

TEST(TelefonoProgramma, TheMainWindowsTelKeyOpensThePhoneAndStartsTheEngine) {
    ProgrammaTelefono::Opzioni o;
    o.softphone = false;
    ProgrammaTelefono p(o);
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    EXPECT_EQ(p.telefono(), nullptr);
    Frm_Main_Asterisk& main = p.programma().finestra();
    main.show();
    auto* tel = controllo<QAbstractButton>(main, "cmd_TelefonoInterno");
    ASSERT_NE(tel, nullptr);
    QTest::mouseClick(tel, Qt::LeftButton);
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return p.telefono() != nullptr; }));
    EXPECT_FALSE(main.isVisible());
    ASSERT_NE(p.motore(), nullptr);
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        return p.motore()->elenco().join(u' ').contains(QStringLiteral("registerAccount"));
    }));
    // PQ71's dial is carried by the phone now.
    p.daPq71("DIAL:600\r\n");
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return p.aPq71("STAT:256").size() == 1; }))
        << p.motore()->elenco().join(u',').toStdString();
    EXPECT_TRUE(p.motore()->elenco().contains(QStringLiteral("call 600")));
}

TEST(TelefonoProgramma, EsciUnloadsThePhoneAnnouncesItAndGivesTheMainWindowBack) {
    ProgrammaTelefono p;
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    Frm_Solo_Telefono* tel = p.telefono();
    tel->move(120, 90);
    ASSERT_TRUE(p.scegliDalMenu(QStringLiteral("Esci")));
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return p.presenze(QStringLiteral("shutdown")); }))
        << p.broadcast().join(u'\n').toStdString();
    EXPECT_EQ(p.telefono(), nullptr);
    EXPECT_TRUE(p.programma().finestra().isVisible());
    EXPECT_FALSE(p.stato().UsaTelefonoInterno);
    EXPECT_TRUE(p.motore()->elenco().contains(QStringLiteral("shutdown")));
    // The position kept for the next load, in twips.
    QFile pref(p.home() + QStringLiteral("/pref_locali.ini"));
    ASSERT_TRUE(pref.open(QIODevice::ReadOnly));
    const QByteArray righe = pref.readAll();
    EXPECT_TRUE(righe.contains("top=1350")) << righe.constData();
    EXPECT_TRUE(righe.contains("left=1800")) << righe.constData();

    // And back: the tel. key loads the phone again and starts the engine once more.
    p.motore()->azzera();
    auto* telKey = controllo<QAbstractButton>(p.programma().finestra(), "cmd_TelefonoInterno");
    QTest::mouseClick(telKey, Qt::LeftButton);
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return p.telefono() != nullptr; }));
    EXPECT_TRUE(ProgrammaTelefono::attendi([&] {
        return p.motore()->elenco().contains(QStringLiteral("registerAccount"));
    })) << p.motore()->elenco().join(u',').toStdString();
    EXPECT_TRUE(
        ProgrammaTelefono::attendi([&] { return p.presenze(QStringLiteral("login")) == 2; }));
}

TEST(TelefonoProgramma, RecordingsFolderAndParkKindAreLoadedAndKept) {
    // Without the recordings' folder both menu items stay grey.
    {
        ProgrammaTelefono p;
        ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
        bool abilitata = true;
        ASSERT_TRUE(p.scegliDalMenu(QStringLiteral("Visualizza Registrazioni Orig"), &abilitata));
        EXPECT_FALSE(abilitata);
    }
    ProgrammaTelefono::Opzioni o;
    o.asterisk = "DirMonitor=registrazioni\r\n";
    o.prefLocali = "[Park]\r\nTipoPark=2\r\n";
    ProgrammaTelefono p(o);
    QDir().mkpath(p.home() + QStringLiteral("/registrazioni"));
    QFile wav(p.home() + QStringLiteral("/registrazioni/201-0612345678.wav"));
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    wav.write(QByteArray(1600, '\0'));
    wav.close();
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    EXPECT_EQ(p.stato().DirMonitor.isEmpty(), false);

    // The recordings list opens under the phone, centred on it.
    Frm_Solo_Telefono* tel = p.telefono();
    tel->move(300, 100);
    bool abilitata = false;
    ASSERT_TRUE(p.scegliDalMenu(QStringLiteral("Visualizza Registrazioni Orig"), &abilitata));
    EXPECT_TRUE(abilitata);
    QWidget* coda = nullptr;
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("Frm_Coda") && w->isVisible())
                coda = w;
        return coda != nullptr;
    }));
    const QRect t = tel->frameGeometry();
    const QRect c = coda->frameGeometry();
    EXPECT_EQ(c.top(), t.bottom() + 1) << c.top() << " " << t.bottom();
    EXPECT_NEAR(c.center().x(), t.center().x(), 1);

    // The park notice's kind chosen last time is selected; the operator's choice is kept.
    p.programma().messaggi().mostraPannello(MessaggiApp::Pannello::AvvisoPark);
    PicAvvisaInternoPerPark* pannello = p.programma().messaggi().pannello();
    ASSERT_NE(pannello, nullptr);
    EXPECT_TRUE(pannello->OptPark[2]->isChecked());
    ASSERT_TRUE(pannello->OptPark[1]->isVisible());
    // On the button's circle (the button is wider than its circle and caption).
    QTest::mouseClick(pannello->OptPark[1], Qt::LeftButton, {},
                      QPoint(8, pannello->OptPark[1]->height() / 2));
    EXPECT_TRUE(pannello->OptPark[1]->isChecked());
    EXPECT_EQ(LeggiIni(p.home() + QStringLiteral("/pref_locali.ini"), QStringLiteral("Park"),
                       QStringLiteral("TipoPark"), QString()),
              QStringLiteral("1"));
}

TEST(TelefonoProgramma, F7HidesTheMainWindowAndSlidesTheMonitorBesideThePhone) {
    ProgrammaTelefono p;
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    p.programma().finestra().show();
    Frm_Solo_Telefono* tel = p.telefono();
    tel->move(600, 200);
    QTest::keyClick(tel, Qt::Key_F7);
    EXPECT_FALSE(p.programma().finestra().isVisible());
    QWidget* monitor = nullptr;
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<Frm_Monitor_Asterisk*>(w) && w->isVisible())
                monitor = w;
        return monitor != nullptr && monitor->y() > 0;
    }));
    // Docked against the phone's left side (overlapping it by 100 twips).
    EXPECT_NEAR(monitor->x() + monitor->width(), tel->x() + 100 / 15, 1);
}
