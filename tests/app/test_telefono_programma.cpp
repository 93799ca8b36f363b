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

#include <QAbstractButton>
#include <QMetaMethod>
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
