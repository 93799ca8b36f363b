// Manager mode against the real 1.4 PBX: the operator's desk phone (the bundle's phone 201,
// which rings 2 s and answers) gets calls through the PBX's dialplan, and the program shows
// each on its call pop-up: the incoming call with its number, the call connected, the missed
// calls' notice; a call that ends takes its pop-up with it, so a later call is announced to
// PQ71, to the other stations and to the call log like the first. Skipped where the PBX bundle
// is not on the machine.
#include "app/ProgrammaTelefono.h"
#include "integration/ManagerPbx.h"
#include "integration/PbxReale.h"
#include "phone/StatoTelefono.h"
#include "support/Pq71Listener.h"
#include "ui/Frm_Answer.h"

#include <QApplication>
#include <QFile>
#include <QHostAddress>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

bool attendi(const std::function<bool()>& fatto, int ms = 10000) {
    return ProgrammaTelefono::attendi(fatto, ms);
}

class PopupManager : public ::testing::Test {
protected:
    void SetUp() override {
        if (PbxReale::launcher().isEmpty())
            GTEST_SKIP() << "../shared/pbx not found: the real-PBX manager-mode test was skipped";
        pbx = std::make_unique<PbxReale>(QStringLiteral("201,202"), QStringLiteral("14"));
        ASSERT_TRUE(pbx->avvia()) << pbx->errore().toStdString();
        ProgrammaTelefono::Opzioni o;
        o.softphone = false;
        // The desk phone IAX2/201 on the PBX's manager interface, dialplan context internal.
        o.brevox = "127.0.0.1\r\n " + QByteArray::number(pbx->portaAmi()) + " \r\n" +
                   pbx->valore(QStringLiteral("ami_user")).toLatin1() + "\r\n" +
                   pbx->valore(QStringLiteral("ami_secret")).toLatin1() +
                   "\r\nIAX2/201\r\n201\r\ninternal\r\n\r\n 0 \r\n 0 \r\nFalse\r\nFalse\r\n\r\n";
        o.asterisk = "ConnettiMonitorAsterisk=1\r\n";
        p = std::make_unique<ProgrammaTelefono>(o);
        ASSERT_TRUE(p->avvia()) << p->errore.toStdString();
        ASSERT_TRUE(attendi([&] {
            return pbx->cli(QStringLiteral("manager show connected"))
                .contains(pbx->valore(QStringLiteral("ami_user")));
        }));
        ASSERT_TRUE(ami.apri(pbx->portaAmi()));
        // The notices from here on.
        ProgrammaTelefono::pompa(300);
        prima = p->aPq71("STAT:").size();
    }
    void TearDown() override {
        p.reset();
        pbx.reset();
    }

    // A call to the desk phone through the dialplan's extension 201 (Dial(IAX2/201)) from
    // `chiamante`, which waits `secondi` once answered and then hangs up; `squilloMs`: how long
    // the PBX lets it ring before giving up (the phone answers after 2 s).
    void chiamaIlTelefono(const QByteArray& chiamante, int secondi, int squilloMs = 15000) {
        ami.scrivi("Action: Originate\r\nChannel: Local/201@internal\r\nApplication: Wait\r\n"
                   "Data: " +
                   QByteArray::number(secondi) + "\r\nCallerID: " + chiamante + "\r\nTimeout: " +
                   QByteArray::number(squilloMs) + "\r\nAsync: true\r\nActionID: c\r\n\r\n");
    }

    // The shared call pop-up while on screen, or null.
    Frm_Answer* popup() {
        Frm_Answer* f = p->programma().popup().aperto();
        return f && f->isVisible() ? f : nullptr;
    }
    bool popupMostra(const QString& titolo, const QString& testo) {
        Frm_Answer* f = popup();
        return f && f->Label1[0]->text() == titolo && f->Label1[1]->text() == testo;
    }
    std::string popupTesto() {
        Frm_Answer* f = popup();
        return f ? (f->Label1[0]->text() + " | " + f->Label1[1]->text()).toStdString()
                 : std::string("(no pop-up)");
    }

    // The status notices PQ71 received during the test, as their codes. (The 1.4 PBX reports
    // the desk phone ringing before the Dial that makes the call an incoming one: that ring is
    // no ring-back, 32.)
    QStringList codici() {
        QStringList out;
        for (const QByteArray& d : p->aPq71("STAT:").mid(prima))
            out << QString::fromLatin1(d.mid(5, d.indexOf('|') - 5));
        return out;
    }
    QString chiamate() {
        QFile f(p->home() + QStringLiteral("/chiamate.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    bool ilTelefonoELibero() {
        return !pbx->cli(QStringLiteral("core show channels")).contains(QStringLiteral("IAX2/201"));
    }

    std::unique_ptr<PbxReale> pbx;
    std::unique_ptr<ProgrammaTelefono> p;
    ManagerPbx ami;
    qsizetype prima = 0;
};

// A call from 202 rings the desk phone: the pop-up names the caller by number, on top; the
// operator accepts it (the desk phone answers, and the program hangs nothing up); the pop-up
// then shows the call in progress, and the call's end closes it.
TEST_F(PopupManager, AnIncomingCallShowsItsNumberAndTheAnsweredCallFollows) {
    chiamaIlTelefono("202", 4);
    ASSERT_TRUE(attendi([&] { return popupMostra("Chiamata in entrata", "202"); })) << popupTesto();
    Frm_Answer* f = popup();
    EXPECT_EQ(f->NumeroEntrante, QStringLiteral("202"));
    EXPECT_TRUE(f->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(p->stato().PostiAnswer.aperti(), 1);
    EXPECT_TRUE(attendi([&] { return codici().contains(QStringLiteral("2")); }))
        << codici().join(u',').toStdString();
    EXPECT_TRUE(attendi([&] { return p->presenze(QStringLiteral("ring in 202")) == 1; }));

    QTest::mouseClick(f->Image1[0], Qt::LeftButton);
    EXPECT_TRUE(attendi([&] { return popup() == nullptr; }));
    EXPECT_EQ(p->stato().PostiAnswer.aperti(), 0);
    // The desk phone answers: the call is connected, and the pop-up says so.
    ASSERT_TRUE(attendi([&] { return codici().contains(QStringLiteral("256")); }))
        << codici().join(u',').toStdString();
    EXPECT_TRUE(attendi([&] {
        return popup() && popup()->Label1[0]->text() == "Comunicazione in corso";
    })) << popupTesto();
    EXPECT_TRUE(popup()->Label1[1]->text().startsWith(QStringLiteral("202"))) << popupTesto();

    // The caller hangs up after its wait: the call's pop-up goes, no missed call to tell.
    EXPECT_TRUE(attendi([&] { return codici().contains(QStringLiteral("1")); }, 15000))
        << codici().join(u',').toStdString();
    EXPECT_TRUE(attendi([&] { return popup() == nullptr; })) << popupTesto();
    EXPECT_EQ(p->stato().PostiAnswer.aperti(), 0);
    EXPECT_EQ(codici(), (QStringList{"2", "256", "1"}));
    // The other stations heard the call ring in, never ring out.
    EXPECT_EQ(p->presenze(QStringLiteral("ring out 201")) + p->presenze(QStringLiteral("ring out")),
              0);
    EXPECT_TRUE(attendi([&] { return chiamate().contains(QStringLiteral(",202,Ok,Rx,")); }))
        << chiamate().toStdString();
}

// A call that stops ringing before the desk phone answers is a missed call: the notice
// "chiamate perse" with the count and the last caller, whose accept picture opens the agenda on
// its call list and clears the count.
TEST_F(PopupManager, AMissedCallShowsTheMissedCallsNotice) {
    chiamaIlTelefono("\"Rossi\" <203>", 5, 1000);
    ASSERT_TRUE(attendi([&] { return popupMostra("Chiamata in entrata", "203 Rossi"); }))
        << popupTesto();
    ASSERT_TRUE(attendi([&] { return popupMostra("chiamate perse", "1 (203 Rossi)"); }))
        << popupTesto();
    EXPECT_EQ(popup()->tagAccetta, QStringLiteral("missedcall"));
    EXPECT_EQ(p->stato().ChiamatePerse, 1);
    EXPECT_EQ(codici(), (QStringList{"2", "1"}));
    EXPECT_TRUE(attendi([&] {
        return chiamate().contains(QStringLiteral(",Rossi,203,non risposto,Rx,"));
    })) << chiamate().toStdString();
    QTest::mouseClick(popup()->Image1[0], Qt::LeftButton);
    EXPECT_TRUE(attendi([&] { return popup() == nullptr; }));
    EXPECT_EQ(p->stato().ChiamatePerse, 0);
}

// During a connected call a second call rings and is abandoned: it is in the call log and on
// the missed calls' notice, and PQ71 hears the operator's call is still connected. Once the
// first call has ended, a third call rings: PQ71 is told it rings, the other stations hear it,
// and, missed, it is in the call log and on the notice, which counts two.
TEST_F(PopupManager, ACallAbandonedDuringAnotherIsLoggedAndTheNextCallAnnounced) {
    chiamaIlTelefono("202", 6);
    ASSERT_TRUE(attendi([&] { return codici().contains(QStringLiteral("256")); }))
        << codici().join(u',').toStdString();
    ASSERT_TRUE(attendi([&] {
        return popup() && popup()->Label1[0]->text() == "Comunicazione in corso";
    })) << popupTesto();

    chiamaIlTelefono("203", 5, 1000);
    ASSERT_TRUE(attendi([&] { return popupMostra("Chiamata in entrata", "203"); })) << popupTesto();
    EXPECT_TRUE(attendi([&] { return p->presenze(QStringLiteral("ring in 203")) == 1; }));
    // Abandoned: its pop-up goes, the notice counts it, the call log has it, while the first
    // call goes on.
    EXPECT_TRUE(attendi([&] { return popupMostra("chiamate perse", "1 (203)"); }))
        << popupTesto();
    EXPECT_TRUE(attendi([&] {
        return chiamate().contains(QStringLiteral(",203,non risposto,Rx,"));
    })) << chiamate().toStdString();
    EXPECT_TRUE(attendi([&] {
        return codici() == QStringList{"2", "256", "2", "256"};
    })) << codici().join(u',').toStdString();

    // The first call ends.
    ASSERT_TRUE(attendi([&] { return codici().endsWith(QStringLiteral("1")); }, 15000))
        << codici().join(u',').toStdString();
    ASSERT_TRUE(attendi([&] { return ilTelefonoELibero(); }));
    EXPECT_TRUE(attendi([&] { return chiamate().contains(QStringLiteral(",202,Ok,Rx,")); }))
        << chiamate().toStdString();
    const qsizetype avvisiPrima = codici().size();

    chiamaIlTelefono("204", 5, 1000);
    ASSERT_TRUE(attendi([&] { return popupMostra("Chiamata in entrata", "204"); })) << popupTesto();
    EXPECT_TRUE(attendi([&] { return codici().mid(avvisiPrima).contains(QStringLiteral("2")); }))
        << codici().join(u',').toStdString();
    EXPECT_TRUE(attendi([&] { return p->presenze(QStringLiteral("ring in 204")) == 1; }));
    ASSERT_TRUE(attendi([&] { return popupMostra("chiamate perse", "2 (204)"); }))
        << popupTesto();
    EXPECT_EQ(codici().mid(avvisiPrima), (QStringList{"2", "1"}));
    EXPECT_TRUE(attendi([&] {
        return chiamate().contains(QStringLiteral(",204,non risposto,Rx,"));
    })) << chiamate().toStdString();
}

// A colleague parked a call from 202 in slot 701 and tells this operator with a park notice,
// from another host. At the desk phone the accept picture has the PBX ring the phone and connect
// it to the slot: the parked call is the operator's, and the colleague hears ACKM once the PBX
// accepted it.
TEST_F(PopupManager, AParkNoticeAcceptedAtTheDeskPhoneTakesTheParkedCall) {
    auto parcheggiate = [&] { return pbx->cli(QStringLiteral("show parkedcalls")); };
    ami.scrivi("Action: Originate\r\nChannel: IAX2/202\r\nApplication: Park\r\n"
               "CallerID: \"Centro\" <5551234>\r\nAsync: true\r\nActionID: p\r\n\r\n");
    ASSERT_TRUE(attendi([&] { return parcheggiate().contains(QStringLiteral("701")); }))
        << parcheggiate().toStdString();

    const qsizetype prima = p->broadcast().size();
    ASSERT_TRUE(Pq71Listener::send("MESS:201|202|Operatore Due|Chiamata in PARK su 701|701|"
                                   "4325057|5551234|Centro",
                                   QHostAddress(QStringLiteral("127.0.0.2")),
                                   QHostAddress::LocalHost, p->stato().PortaComandi));
    Frm_Answer* avviso = nullptr;
    ASSERT_TRUE(attendi([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<Frm_Answer*>(w);
                f && f->isVisible() && f->lblOfferta && f->lblOfferta->isVisible())
                avviso = f;
        return avviso != nullptr;
    }));
    EXPECT_EQ(avviso->lblOfferta->text(),
              QStringLiteral("Chiamata parcheggiata per te:\n✔ chiama 701"));
    QTest::mouseClick(avviso->Image1[0], Qt::LeftButton);

    // The desk phone has the parked call; the colleague is answered ACKM, once.
    EXPECT_TRUE(attendi([&] { return !parcheggiate().contains(QStringLiteral("701")); }, 15000))
        << parcheggiate().toStdString();
    EXPECT_TRUE(attendi([&] {
        const QString c = pbx->cli(QStringLiteral("core show channels"));
        return c.contains(QStringLiteral("IAX2/201")) && c.contains(QStringLiteral("IAX2/202"));
    })) << pbx->cli(QStringLiteral("core show channels")).toStdString();
    QStringList risposte;
    EXPECT_TRUE(attendi(
        [&] {
            risposte.clear();
            for (const QString& b : p->broadcast().mid(prima))
                if (b.startsWith(QStringLiteral("ACKM:")) || b.startsWith(QStringLiteral("NACK:")))
                    risposte << b;
            return !risposte.isEmpty();
        },
        15000));
    EXPECT_EQ(risposte, QStringList{QStringLiteral("ACKM:4325057|201|Operatore Uno")});
}

} // namespace
