// What the phone window shows and sends as the operator uses it: the whole program in this
// process on the scripted voice engine, driven with real input events on its real windows.
#include "app/MessaggiApp.h"
#include "app/ProgrammaTelefono.h"
#include "ui/Frm_Answer.h"
#include "ui/Frm_Solo_Telefono.h"
#include "ui/PicAvvisaInternoPerPark.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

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
