// Softphone mode on the program's own IAX2 engine against the real PBXes of the bundle (1.4 and
// 22 series): the whole program in this process registers as 201 while the bundle's phone holds
// 202. The operator answers a call from the PBX on the pop-up or with the call key, dials with
// the keypad, holds and resumes, sends keypad tones, transfers, takes up a call a colleague
// parked (from the colleague's park notice), and switches the engine from the phone's menu,
// with real clicks on the phone's keys; a call to the PBX's outside line is timed on the phone
// and charged, and automatic recording sends the PBX its code. The tests look at the phone's
// displays, at the notices PQ71 receives, at the files and rows the program writes and at what
// the PBX itself has. Skipped where the bundle is not on the machine.
#include "app/ProgrammaTelefono.h"
#include "integration/ManagerPbx.h"
#include "integration/PbxReale.h"
#include "phone/MotoreIax.h"
#include "phone/Saldo.h"
#include "phone/StatoTelefono.h"
#include "support/Pq71Listener.h"
#include "support/TestDatabase.h"
#include "ui/Frm_Answer.h"
#include "ui/Frm_Chiamate_Agenda.h"
#include "ui/Frm_Monitor_Asterisk.h"
#include "ui/Frm_Solo_Telefono.h"
#include "ui/TastoSkin.h"
#include "ui/UserMonitor.h"
#include "voice/MotoreIax2.h"
#include "voice/MotoreVoce.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

bool attendi(const std::function<bool()>& fatto, int ms = 5000) {
    return ProgrammaTelefono::attendi(fatto, ms);
}
void pompa(int ms) {
    ProgrammaTelefono::pompa(ms);
}

// The design's call and hang-up keys.
constexpr int kTastoChiama = 13;
constexpr int kTastoHang = 12;
// A caller of the centre, as the PBX presents it.
const QByteArray kChiamante = "\"Centro\" <5551234>";

struct Caso {
    const char* serie; // "14" or "22"
    bool dll;          // the engine DLL's personality, else the IAX2 control's
};

std::string nomeCaso(const ::testing::TestParamInfo<Caso>& i) {
    return std::string("Asterisk") + i.param.serie + (i.param.dll ? "Dll" : "ActiveX");
}

class TelefonoPbx : public ::testing::TestWithParam<Caso> {
protected:
    std::unique_ptr<PbxReale> pbx;
    std::unique_ptr<ProgrammaTelefono> p;
    qsizetype pq71Prima = 0;

    bool dll() const { return GetParam().dll; }
    bool serie22() const { return QLatin1String(GetParam().serie) == QLatin1String("22"); }

    void SetUp() override {
        if (const QString assente = PbxReale::nonDisponibile(QString::fromLatin1(GetParam().serie));
            !assente.isEmpty())
            GTEST_SKIP() << assente.toStdString();
        pbx = std::make_unique<PbxReale>(QStringLiteral("202"),
                                         QString::fromLatin1(GetParam().serie));
        ASSERT_TRUE(pbx->avvia()) << pbx->errore().toStdString();
        // Every frame the PBX receives goes to its full log.
        pbx->cli(serie22() ? QStringLiteral("iax2 set debug on")
                           : QStringLiteral("iax2 set debug"));

        ProgrammaTelefono::Opzioni o;
        // The IAX profile: user 201 on the PBX's own IAX2 port.
        o.profilo =
            "201\r\npw201\r\n\r\n127.0.0.1:" + pbx->valore(QStringLiteral("iax_port")).toLatin1() +
            "\r\n201\r\nOperatore\r\nGSM\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n";
        o.usaDll = dll();
        // The engine main() gives the program.
        o.fabbricaMotore = [] {
            return std::unique_ptr<MotoreIax>(std::make_unique<MotoreIax2>());
        };
        opzioni(o);
        p = std::make_unique<ProgrammaTelefono>(o);
        prepara();
        ASSERT_TRUE(p->avvia()) << p->errore.toStdString();
        ASSERT_NE(dynamic_cast<MotoreIax2*>(p->motoreIax()), nullptr);
        ASSERT_TRUE(attendi([&] { return registrato(); }, 10000)) << schermo().toStdString();
        // What the operator reads once registered, and the PBX knows where 201 is.
        EXPECT_TRUE(attendi([&] {
            return schermo().contains(QStringLiteral("il tuo Username è 201"));
        })) << schermo().toStdString();
        // The notices from here on (the start-up announces the free line).
        pq71Prima = p->aPq71("STAT:").size();
        const QString peers = pbx->cli(QStringLiteral("iax2 show peers"));
        EXPECT_TRUE(QRegularExpression(QStringLiteral("201\\S*\\s+127\\.0\\.0\\.1"))
                        .match(peers)
                        .hasMatch())
            << peers.toStdString();
    }
    // What a suite adds to the workstation's settings, and to its files before the start.
    virtual void opzioni(ProgrammaTelefono::Opzioni&) {}
    virtual void prepara() {}

    void TearDown() override {
        osservatore.stop();
        // The program first: it hangs up what is left while the PBX still answers.
        p.reset();
        pbx.reset();
    }

    MotoreVoce& voce() { return *p->programma().telefono().voce(); }
    bool registrato() {
        return dll() ? voce().DllRegistrato()
                     : voce().RegisterReply() == RispostaRegistrazione::Accettata;
    }

    // Everything the phone's displays show: the number, the message line and the extra labels.
    QString schermo() {
        Frm_Solo_Telefono* t = p->telefono();
        if (!t)
            return QString();
        QStringList righe{t->testoControllo(QStringLiteral("dispNum")),
                          t->testoControllo(QStringLiteral("dispMex"))};
        for (std::int32_t n = 0; n <= t->skin().NumLabelAggiuntive; ++n)
            righe << t->testoEtichetta(n);
        return righe.join(QStringLiteral(" | "));
    }
    // From now on what the displays show is looked at every few milliseconds while the test
    // waits, and every text seen is kept in `mostrati`.
    void registraSchermo() {
        QObject::connect(&osservatore, &QTimer::timeout, [this] {
            for (const QString& t : schermo().split(QStringLiteral(" | ")))
                if (!t.isEmpty() && (mostrati.isEmpty() || !mostrati.contains(t)))
                    mostrati << t;
        });
        osservatore.start(5);
    }
    QTimer osservatore;
    QStringList mostrati;
    bool mostrato(const QString& testo) const { return mostrati.contains(testo); }

    QString dispNum() { return p->telefono()->testoControllo(QStringLiteral("dispNum")); }

    // A click on the phone's key of this index, where the operator clicks it.
    void premi(int indice) {
        TastoSkin* t = p->telefono()->tasto(indice);
        ASSERT_NE(t, nullptr) << indice;
        ASSERT_TRUE(t->isVisible()) << indice;
        QTest::mouseClick(t, Qt::LeftButton, {}, t->rect().center());
        pompa(20);
    }
    void premi(const QString& tag) {
        const int i = p->indice(tag);
        ASSERT_GE(i, 0) << tag.toStdString();
        premi(i);
    }
    // A click on the key of this tag, and what the displays show seconds later, once the call's
    // clock has written its lines three more times.
    QString premiELeggi(const QString& tag) {
        TastoSkin* t = p->telefono()->tasto(p->indice(tag));
        if (!t || !t->isVisible())
            return QStringLiteral("no visible key ") + tag;
        QTest::mouseClick(t, Qt::LeftButton, {}, t->rect().center());
        Frm_Solo_Telefono* tel = p->telefono();
        const std::int32_t n = tel->skin().NumLabelAggiuntive;
        for (int scatto = 0; scatto < 3; ++scatto) {
            const QString prima = tel->testoEtichetta(n);
            if (!attendi([&] { return tel->testoEtichetta(n) != prima; }))
                return QStringLiteral("the call's clock stopped: ") + schermo();
        }
        return schermo();
    }
    // Digits on the keypad (keys 0 to 9).
    void componi(const QString& cifre) {
        for (QChar c : cifre)
            premi(c.digitValue());
    }

    // The status notices PQ71 received during the test, in order, as their codes.
    QStringList codiciPq71() {
        QStringList out;
        for (const QByteArray& d : p->aPq71("STAT:").mid(pq71Prima))
            out << QString::fromLatin1(d.mid(5, d.indexOf('|') - 5));
        return out;
    }
    bool notificato(const char* codice) { return codiciPq71().contains(QLatin1String(codice)); }

    // The first line's engine flags (what the engine reported last).
    std::int32_t flagsLinea1() { return p->stato().Linee[1].StatoIax; }

    // The shared call pop-up while on screen, or null.
    static Frm_Answer* popup() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<Frm_Answer*>(w); f && f->isVisible())
                return f;
        return nullptr;
    }

    QString canali() { return pbx->cli(QStringLiteral("core show channels")); }
    // 201's channel on the PBX, in the application `app`.
    bool canaleDi201In(const QString& app) {
        for (const QString& r : canali().split(u'\n'))
            if (r.startsWith(QStringLiteral("IAX2/201")) && r.contains(app))
                return true;
        return false;
    }
    bool senzaCanaleDi201() { return !canali().contains(QStringLiteral("IAX2/201")); }

    // A frame 201 sent that the PBX logged: type and subclass (patterns) as its IAX2 debug
    // shows them (1.4 spells the resume "UNQULCH").
    bool pbxHaRicevuto(const QString& tipo, const QString& sottoclasse) {
        const QRegularExpression r(QStringLiteral("Rx-Frame.*Type: ") + tipo +
                                   QStringLiteral("\\s+Subclass: ") + sottoclasse +
                                   QStringLiteral("\\s"));
        return r.match(QString::fromUtf8(pbx->log())).hasMatch();
    }

    // The lines of the PBX's full log about frames from a client that mention `testo`.
    std::string logPbx(const QString& testo) {
        QStringList righe;
        for (const QString& r : QString::fromUtf8(pbx->log()).split(u'\n'))
            if (r.contains(QStringLiteral("-Frame")) && r.contains(testo))
                righe << r;
        return righe.join(u'\n').toStdString();
    }

    // Hangs up with the hang-up key; the line is free, PQ71 told, and the PBX let the call go.
    void riaggancia() {
        premi(kTastoHang);
        EXPECT_TRUE(attendi([&] { return flagsLinea1() == 0; }, 8000)) << schermo().toStdString();
        EXPECT_TRUE(attendi([&] { return notificato("1"); }))
            << codiciPq71().join(u',').toStdString();
        EXPECT_EQ(p->stato().Linee[1].Stato, 0);
        EXPECT_TRUE(attendi([&] { return senzaCanaleDi201(); })) << canali().toStdString();
    }

    // An outgoing call dialled on the keypad and placed with the call key, answered.
    void chiamaDallaTastiera(const QString& numero) {
        componi(numero);
        EXPECT_EQ(dispNum(), numero);
        premi(kTastoChiama);
        ASSERT_TRUE(attendi([&] { return flagsLinea1() & StatoChiamataIax::Completa; }, 10000))
            << schermo().toStdString();
    }
};

using ChiamataEntrante = TelefonoPbx;

// A call from the PBX rings on the phone; the operator answers it with the call key. Both
// personalities show the caller's number and name on the pop-up; the control's tells PQ71 every
// step, the DLL's only of the freed line.
TEST_P(ChiamataEntrante, AnsweredWithTheCallKeyIsUpOnThePbxAndEndsCleanly) {
    ManagerPbx ami;
    ASSERT_TRUE(ami.apri(pbx->portaAmi()));
    ami.origina("IAX2/201", "Echo", "", kChiamante);
    ASSERT_TRUE(attendi(
        [&] { return flagsLinea1() == (StatoChiamataIax::Attiva | StatoChiamataIax::Squilla); },
        10000))
        << schermo().toStdString();
    pompa(200);
    ASSERT_NE(popup(), nullptr);
    EXPECT_EQ(popup()->Label1[0]->text(), QStringLiteral("Chiamata in entrata da:"));
    EXPECT_EQ(popup()->Label1[1]->text(), QStringLiteral("5551234 Centro"));
    if (dll()) {
        EXPECT_TRUE(codiciPq71().isEmpty()) << codiciPq71().join(u',').toStdString();
    } else {
        EXPECT_TRUE(schermo().contains(QStringLiteral("Chiamata in ingresso su Linea 1")))
            << schermo().toStdString();
        EXPECT_EQ(dispNum(), QStringLiteral("5551234"));
        EXPECT_EQ(codiciPq71(), QStringList{QStringLiteral("2")});
    }

    EXPECT_EQ(p->telefono()->skin().tasti[kTastoChiama].tag.toLower(), QStringLiteral("call"));
    premi(kTastoChiama);
    ASSERT_TRUE(attendi([&] { return flagsLinea1() & StatoChiamataIax::Completa; }, 8000))
        << schermo().toStdString();
    EXPECT_TRUE(attendi([&] { return canaleDi201In(QStringLiteral("Echo")); }))
        << canali().toStdString();
    EXPECT_TRUE(attendi([&] { return popup() == nullptr; }));
    if (dll()) {
        EXPECT_TRUE(codiciPq71().isEmpty()) << codiciPq71().join(u',').toStdString();
    } else {
        EXPECT_TRUE(attendi([&] { return notificato("256"); }))
            << codiciPq71().join(u',').toStdString();
        EXPECT_TRUE(schermo().contains(QStringLiteral("Connesso su Linea 1")))
            << schermo().toStdString();
    }

    riaggancia();
    if (dll()) {
        EXPECT_EQ(codiciPq71(), QStringList{QStringLiteral("1")});
    } else {
        EXPECT_EQ(codiciPq71(),
                  (QStringList{QStringLiteral("2"), QStringLiteral("256"), QStringLiteral("1")}));
    }
}

using PopupChiamata = TelefonoPbx;

// The control's personality: the operator answers on the pop-up's accept picture; the far end
// (the PBX's Wait) then ends the call.
TEST_P(PopupChiamata, AnsweredOnThePopupThenEndedByThePbx) {
    ManagerPbx ami;
    ASSERT_TRUE(ami.apri(pbx->portaAmi()));
    ami.origina("IAX2/201", "Wait", "3", kChiamante);
    Frm_Answer* pop = nullptr;
    ASSERT_TRUE(attendi([&] { return (pop = popup()) != nullptr; }, 10000))
        << schermo().toStdString();
    EXPECT_EQ(pop->Label1[0]->text(), QStringLiteral("Chiamata in entrata da:"));
    EXPECT_EQ(pop->Label1[1]->text(), QStringLiteral("5551234 Centro"));
    EXPECT_EQ(pop->NumeroEntrante, QStringLiteral("5551234"));
    ASSERT_TRUE(pop->Image1[0]->isVisible());
    EXPECT_TRUE(attendi([&] { return notificato("2"); }));

    QTest::mouseClick(pop->Image1[0], Qt::LeftButton);
    ASSERT_TRUE(attendi([&] { return flagsLinea1() & StatoChiamataIax::Completa; }, 8000))
        << schermo().toStdString();
    EXPECT_EQ(popup(), nullptr);
    EXPECT_TRUE(attendi([&] { return notificato("256"); }))
        << codiciPq71().join(u',').toStdString();
    EXPECT_TRUE(schermo().contains(QStringLiteral("Connesso su Linea 1")))
        << schermo().toStdString();
    EXPECT_TRUE(attendi([&] { return canaleDi201In(QStringLiteral("Wait")); }))
        << canali().toStdString();

    // Wait(3) ends: the PBX hangs up, the line is freed and PQ71 told.
    EXPECT_TRUE(attendi([&] { return flagsLinea1() == 0; }, 8000)) << schermo().toStdString();
    EXPECT_TRUE(attendi([&] { return notificato("1"); }));
    EXPECT_EQ(codiciPq71(),
              (QStringList{QStringLiteral("2"), QStringLiteral("256"), QStringLiteral("1")}));
    EXPECT_EQ(p->stato().Linee[1].Stato, 0);
    EXPECT_TRUE(attendi([&] { return senzaCanaleDi201(); })) << canali().toStdString();
    EXPECT_EQ(popup(), nullptr);
}

using InLinea = TelefonoPbx;

// On a call to the echo: the hold key holds and resumes it (the PBX is told each time), and
// keypad digits go to the PBX as tones.
TEST_P(InLinea, HoldResumeAndKeypadTonesReachThePbx) {
    chiamaDallaTastiera(QStringLiteral("600"));
    EXPECT_TRUE(attendi([&] { return canaleDi201In(QStringLiteral("Echo")); }))
        << canali().toStdString();
    if (!dll()) {
        EXPECT_TRUE(attendi([&] { return notificato("256"); }))
            << codiciPq71().join(u',').toStdString();

        const QString inAttesa = premiELeggi(QStringLiteral("tog_HOLD"));
        EXPECT_TRUE(inAttesa.contains(QStringLiteral("Linea 1 in attesa")))
            << inAttesa.toStdString();
        EXPECT_TRUE(attendi([&] {
            return pbxHaRicevuto(QStringLiteral("IAX"), QStringLiteral("QUELCH"));
        })) << logPbx(QStringLiteral("Type: IAX"));
        const QString ripresa = premiELeggi(QStringLiteral("tog_HOLD"));
        EXPECT_TRUE(ripresa.contains(QStringLiteral("In linea"))) << ripresa.toStdString();
        EXPECT_TRUE(attendi([&] {
            return pbxHaRicevuto(QStringLiteral("IAX"), QStringLiteral("UNQUE?LCH"));
        })) << logPbx(QStringLiteral("Type: IAX"));
    }

    componi(QStringLiteral("42"));
    EXPECT_EQ(dispNum(), QStringLiteral("60042"));
    EXPECT_TRUE(attendi([&] {
        return pbxHaRicevuto(QStringLiteral("DTMF_E"), QStringLiteral("4"));
    })) << logPbx(QStringLiteral("Type: DTMF_E"));
    EXPECT_TRUE(attendi([&] {
        return pbxHaRicevuto(QStringLiteral("DTMF_E"), QStringLiteral("2"));
    })) << logPbx(QStringLiteral("Type: DTMF_E"));
    // Still connected to the echo after all this.
    EXPECT_TRUE(flagsLinea1() & StatoChiamataIax::Completa);
    EXPECT_TRUE(canaleDi201In(QStringLiteral("Echo")));
    riaggancia();
}

using Trasferimento = TelefonoPbx;

// A blind transfer of a call with 202 to the echo: transfer key, the target on the keypad,
// transfer key again. The PBX takes 202 over and ends the phone's call.
TEST_P(Trasferimento, AcceptedHands202ToTheEchoAndFreesTheLine) {
    chiamaDallaTastiera(QStringLiteral("202"));
    EXPECT_TRUE(attendi([&] { return canaleDi201In(QStringLiteral("Dial")); }))
        << canali().toStdString();
    registraSchermo();
    const QString richiesta = premiELeggi(QStringLiteral("tog_XFER"));
    EXPECT_EQ(dispNum(), QString());
    EXPECT_TRUE(richiesta.contains(QStringLiteral("Interno x Trasfer [XFER/INVIO]")))
        << richiesta.toStdString();
    componi(QStringLiteral("600"));
    premi(QStringLiteral("tog_XFER"));

    EXPECT_TRUE(attendi([&] {
        return pbxHaRicevuto(QStringLiteral("IAX"), QStringLiteral("TRANSFE?R"));
    })) << logPbx(QStringLiteral("Type: IAX"));
    EXPECT_TRUE(attendi([&] { return flagsLinea1() == 0; }, 8000)) << schermo().toStdString();
    EXPECT_TRUE(attendi([&] {
        const QString c = canali();
        return c.contains(QStringLiteral("IAX2/202")) && c.contains(QStringLiteral("Echo")) &&
               !c.contains(QStringLiteral("IAX2/201"));
    })) << canali().toStdString();
    // The phone said so and never otherwise, and is ready with the call just ended, the
    // outcome still on the display beside it.
    EXPECT_FALSE(mostrato(QStringLiteral("Trasferimento a 600 NON effettuato")))
        << mostrati.join(u'\n').toStdString();
    EXPECT_TRUE(attendi([&] { return schermo().contains(QStringLiteral("last:202 Ok")); }))
        << schermo().toStdString();
    EXPECT_TRUE(schermo().contains(QStringLiteral("Trasferimento a 600 effettuato")))
        << schermo().toStdString();
    EXPECT_EQ(p->stato().Linee[1].Stato, 0);
    EXPECT_TRUE(attendi([&] { return notificato("1"); }));
}

// A transfer the PBX cannot carry out: the call is with the echo, so there is no far end to
// hand over, and the PBX keeps the call with the phone. The phone must say that the transfer
// was not made, and must never have said that it was.
TEST_P(Trasferimento, RefusedByThePbxSaysSoAndKeepsTheCall) {
    chiamaDallaTastiera(QStringLiteral("600"));
    EXPECT_TRUE(attendi([&] { return canaleDi201In(QStringLiteral("Echo")); }))
        << canali().toStdString();
    registraSchermo();
    premi(QStringLiteral("tog_XFER"));
    componi(QStringLiteral("202"));
    premi(QStringLiteral("tog_XFER"));
    EXPECT_TRUE(attendi([&] {
        return pbxHaRicevuto(QStringLiteral("IAX"), QStringLiteral("TRANSFE?R"));
    })) << logPbx(QStringLiteral("Type: IAX"));

    EXPECT_TRUE(attendi(
        [&] { return mostrato(QStringLiteral("Trasferimento a 202 NON effettuato")); }, 10000))
        << mostrati.join(u'\n').toStdString();
    EXPECT_FALSE(mostrato(QStringLiteral("Trasferimento a 202 effettuato")))
        << mostrati.join(u'\n').toStdString();
    // The call is still the phone's, on the echo.
    EXPECT_TRUE(flagsLinea1() & StatoChiamataIax::Completa) << flagsLinea1();
    EXPECT_TRUE(canaleDi201In(QStringLiteral("Echo"))) << canali().toStdString();
    riaggancia();
}

// A drag the program starts, as the control it dragged put it together: the mime data of the
// drag that pressing on `w` started. This platform ends a drag at once, so the test carries the
// same data to where the operator drops it.
std::unique_ptr<QMimeData> trascinato(QWidget* w) {
    auto* drag = w->findChild<QDrag*>();
    if (!drag || !drag->mimeData())
        return nullptr;
    auto copia = std::make_unique<QMimeData>();
    for (const QString& f : drag->mimeData()->formats())
        copia->setData(f, drag->mimeData()->data(f));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return copia;
}

// `mime` dragged over `su` and dropped there; true when the drop was taken.
bool rilascia(QWidget* su, QMimeData* mime) {
    const QPoint p = su->rect().center();
    QDragEnterEvent entra(p, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(su, &entra);
    if (!entra.isAccepted())
        return false;
    QDropEvent cade(QPointF(p), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(su, &cade);
    return cade.isAccepted();
}

// Transfers the operator starts outside the phone's keys: the extension monitor's tiles (600
// to 603) and the speed keys of the agenda (600 the echo, 602 busy). The call to transfer is
// dragged from the phone's transfer key or first line key with the right button, as the
// operator drags it.
class TrasferimentoDaiTool : public TelefonoPbx {
protected:
    void opzioni(ProgrammaTelefono::Opzioni& o) override {
        o.asterisk = "PrimoInterno=600\r\nInterni=4\r\n";
        o.prefLocali = "[SpeedButtons]\r\nSpeed0=600,Eco,Eco,true\r\nSpeed1=602,Occupato,"
                       "Occupato,true\r\n";
    }

    // The monitor, opened with F7 on the phone.
    Frm_Monitor_Asterisk* monitor() {
        Frm_Monitor_Asterisk* m = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<Frm_Monitor_Asterisk*>(w); f && f->isVisible())
                m = f;
        if (m)
            return m;
        QTest::keyClick(p->telefono(), Qt::Key_F7);
        attendi([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<Frm_Monitor_Asterisk*>(w); f && f->isVisible())
                    m = f;
            return m != nullptr;
        });
        return m;
    }
    UserMonitor* tessera(Frm_Monitor_Asterisk* m, const QString& id) {
        for (UserMonitor* t : m->findChildren<UserMonitor*>())
            if (t->tessera().id == id && t->isVisible())
                return t;
        return nullptr;
    }
    // The current call, dragged from the phone's key `tag` with the right button.
    std::unique_ptr<QMimeData> chiamataTrascinata(const QString& tag) {
        TastoSkin* t = p->tasto(tag);
        if (!t)
            return nullptr;
        QTest::mousePress(t, Qt::RightButton, {}, t->rect().center());
        std::unique_ptr<QMimeData> mime = trascinato(t);
        QTest::mouseRelease(t, Qt::RightButton, {}, t->rect().center());
        return mime;
    }
    // A call with 202 dialled on the keypad and answered, to be handed over at once. Only on
    // the 22 PBX: the 1.4 PBX, once it has handed 202 over, ends the phone's side only on the
    // phone's next frame, and the program sends none here (no audio device), so the engine may
    // find its call still up and rightly report the transfer as not done.
    void chiamaIl202() {
        chiamaDallaTastiera(QStringLiteral("202"));
        EXPECT_TRUE(attendi([&] { return canaleDi201In(QStringLiteral("Dial")); }))
            << canali().toStdString();
    }
    // 202 has been handed to the echo and the phone is free of it.
    void passatoAllEco(const QString& achi) {
        EXPECT_TRUE(attendi([&] {
            return pbxHaRicevuto(QStringLiteral("IAX"), QStringLiteral("TRANSFE?R"));
        })) << logPbx(QStringLiteral("Type: IAX"));
        EXPECT_TRUE(attendi([&] { return flagsLinea1() == 0; }, 8000)) << schermo().toStdString();
        EXPECT_TRUE(attendi([&] {
            const QString c = canali();
            return c.contains(QStringLiteral("IAX2/202")) && c.contains(QStringLiteral("Echo")) &&
                   !c.contains(QStringLiteral("IAX2/201"));
        })) << canali().toStdString();
        // The phone never said otherwise, and is ready with the call just ended.
        EXPECT_TRUE(attendi([&] { return schermo().contains(QStringLiteral("last:202 Ok")); }))
            << schermo().toStdString();
        EXPECT_FALSE(
            mostrato(QStringLiteral("Trasferimento a ") + achi + QStringLiteral(" NON effettuato")))
            << mostrati.join(u'\n').toStdString();
        EXPECT_EQ(p->stato().Linee[1].Stato, 0);
    }
};

// The monitor: a tile picked with the mouse shows on the phone and, dragged onto the number
// display, calls its extension (the echo); the call dragged from the transfer key onto the
// busy extension's tile is refused by the PBX (the echo has no far end to hand over) and the
// phone says so; then a call with 202 dragged onto the echo's tile is handed over.
TEST_P(TrasferimentoDaiTool, FromTheMonitorsTiles) {
    Frm_Monitor_Asterisk* m = monitor();
    ASSERT_NE(m, nullptr);
    UserMonitor* eco = nullptr;
    ASSERT_TRUE(attendi([&] { return (eco = tessera(m, QStringLiteral("600"))) != nullptr; }));
    UserMonitor* occupato = tessera(m, QStringLiteral("602"));
    ASSERT_NE(occupato, nullptr);
    registraSchermo();

    // Picked with the left button: the phone shows where a drop would go.
    QTest::mousePress(eco, Qt::LeftButton, {}, eco->rect().center());
    EXPECT_EQ(m->findChild<QLabel*>(QStringLiteral("lblstato_1"))->text(),
              QStringLiteral("--> 600"));
    EXPECT_EQ(p->telefono()->testoEtichetta(0), QStringLiteral("Rilascia per Call/XFER"));
    EXPECT_EQ(dispNum(), QStringLiteral("600"));
    // Dragged onto the number display: a call to 600.
    QTest::mouseMove(eco, eco->rect().center() + QPoint(QApplication::startDragDistance() + 4, 0));
    std::unique_ptr<QMimeData> mime = trascinato(eco);
    QTest::mouseRelease(eco, Qt::LeftButton);
    ASSERT_NE(mime, nullptr);
    QWidget* display = p->telefono()->findChild<QWidget*>(QStringLiteral("dispNum"));
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(rilascia(display, mime.get()));
    ASSERT_TRUE(attendi([&] { return flagsLinea1() & StatoChiamataIax::Completa; }, 10000))
        << schermo().toStdString();
    EXPECT_TRUE(attendi([&] { return canaleDi201In(QStringLiteral("Echo")); }))
        << canali().toStdString();

    // The echo has no far end to hand over: refused, said so, the call still here.
    mime = chiamataTrascinata(QStringLiteral("tog_XFER"));
    ASSERT_NE(mime, nullptr);
    ASSERT_TRUE(rilascia(occupato, mime.get()));
    EXPECT_TRUE(attendi(
        [&] { return mostrato(QStringLiteral("Trasferimento a 602 NON effettuato")); }, 10000))
        << mostrati.join(u'\n').toStdString();
    EXPECT_FALSE(mostrato(QStringLiteral("Trasferimento a 602 effettuato")))
        << mostrati.join(u'\n').toStdString();
    EXPECT_TRUE(flagsLinea1() & StatoChiamataIax::Completa) << flagsLinea1();
    EXPECT_TRUE(canaleDi201In(QStringLiteral("Echo"))) << canali().toStdString();
    riaggancia();

    // A call with 202 dropped on the echo's tile: 202 ends up at the echo.
    if (!serie22())
        return;
    chiamaIl202();
    mime = chiamataTrascinata(QStringLiteral("tog_XFER"));
    ASSERT_NE(mime, nullptr);
    ASSERT_TRUE(rilascia(eco, mime.get()));
    passatoAllEco(QStringLiteral("600"));
}

using TrasferimentoDaTastoRapido = TrasferimentoDaiTool;

// A speed key of the agenda: the call with 202, dragged from the first line key onto the echo's
// key, ends up at the echo.
TEST_P(TrasferimentoDaTastoRapido, FromASpeedKey) {
    registraSchermo();
    premi(QStringLiteral("freccia_a_dx"));
    Frm_Chiamate_Agenda* agenda = nullptr;
    ASSERT_TRUE(attendi(
        [&] { return (agenda = ProgrammaTelefono::visibile<Frm_Chiamate_Agenda>()) != nullptr; }));
    QTabBar* schede = agenda->SSTab1->tabBar();
    QTest::mouseClick(schede, Qt::LeftButton, {},
                      schede->tabRect(Frm_Chiamate_Agenda::PaginaTasti).center());
    ASSERT_TRUE(attendi([&] {
        return agenda->paginaCorrente() == Frm_Chiamate_Agenda::PaginaTasti &&
               agenda->quantiTasti() > 1 && agenda->ImgSpeed[0]->isVisible();
    }));
    ASSERT_EQ(agenda->lblSpeedNumber[0]->text(), QStringLiteral("600"));

    chiamaIl202();
    std::unique_ptr<QMimeData> mime = chiamataTrascinata(QStringLiteral("line_1"));
    ASSERT_NE(mime, nullptr);
    ASSERT_TRUE(rilascia(agenda->ImgSpeed[0], mime.get()));
    passatoAllEco(QStringLiteral("600"));
}

using SceltaMotore = TelefonoPbx;

// The operator switches the engine from the phone's menu to the DLL and back to the control;
// the engine starts again each time, registers, and carries the next call.
TEST_P(SceltaMotore, SwitchedToTheDllAndBackThenCarriesACall) {
    bool abilitata = false;
    ASSERT_TRUE(p->scegliDalMenu(QStringLiteral("Usa DLL"), &abilitata));
    ASSERT_TRUE(abilitata);
    EXPECT_TRUE(p->stato().UsaDLL);
    EXPECT_FALSE(p->stato().UsaActiveX);
    ASSERT_TRUE(attendi([&] { return voce().DllRegistrato(); }, 10000)) << schermo().toStdString();

    ASSERT_TRUE(p->scegliDalMenu(QStringLiteral("Usa ActiveX"), &abilitata));
    ASSERT_TRUE(abilitata);
    EXPECT_TRUE(p->stato().UsaActiveX);
    EXPECT_FALSE(p->stato().UsaDLL);
    ASSERT_TRUE(
        attendi([&] { return voce().RegisterReply() == RispostaRegistrazione::Accettata; }, 10000))
        << schermo().toStdString();

    chiamaDallaTastiera(QStringLiteral("600"));
    EXPECT_TRUE(attendi([&] { return canaleDi201In(QStringLiteral("Echo")); }))
        << canali().toStdString();
    EXPECT_TRUE(attendi([&] { return notificato("256"); }))
        << codiciPq71().join(u',').toStdString();
    riaggancia();
}

// An operator with a call budget and the tariff of the main settings: PQ71 asks for a call to a
// mobile number on a case, the PBX's outside line answers it. While it lasts the phone's last
// two labels show the answer time and the running duration; hung up, the call's cost reaches
// the case's Stat_PC row and the operator's consumption in Saldivox.ini.
class Addebito : public TelefonoPbx {
protected:
    void opzioni(ProgrammaTelefono::Opzioni& o) override {
        ASSERT_TRUE(db.ok()) << db.errore().toStdString();
        ASSERT_TRUE(
            db.exec(R"(INSERT INTO "Stat_PC" ("contatore", "Data", "Flag1") VALUES (4711, ?, 'T'))",
                    {QDateTime(QDate::currentDate(), QTime(0, 0))}));
        o.datiserver = "connstring=" + db.connstring().toUtf8() + "\r\n";
        o.altreSezioni = "[Tapi]\r\nCostoCellulari=0.15\r\nScattoRispostaCellulari=0.10\r\n";
    }
    void prepara() override {
        const QString f = Saldo::percorsoFile(p->stato());
        QDir().mkpath(QFileInfo(f).absolutePath());
        QFile saldo(f);
        ASSERT_TRUE(saldo.open(QIODevice::WriteOnly));
        saldo.write("[A12]\r\nLimite=50\r\nConsumo=1\r\n");
    }
    QByteArray saldivox() {
        QFile f(Saldo::percorsoFile(p->stato()));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir cartellaDb;
    TestDatabase db{cartellaDb.path()};
};

TEST_P(Addebito, AnOutsideCallShowsItsClockAndIsCharged) {
    p->daPq71("DIAL:0335123456|CAMP1|4711\r\n");
    ASSERT_TRUE(attendi([&] { return flagsLinea1() & StatoChiamataIax::Completa; }, 10000))
        << schermo().toStdString();
    EXPECT_TRUE(attendi([&] { return canaleDi201In(QStringLiteral("Echo")); }))
        << canali().toStdString();

    // The clock: the answer time, then the duration running second by second.
    Frm_Solo_Telefono* t = p->telefono();
    const int n = t->skin().NumLabelAggiuntive;
    ASSERT_GE(n, 2);
    const QRegularExpression durata(
        QStringLiteral("^00:00:(\\d\\d)      iax\\[\\d+\\] st\\(2\\)$"));
    const auto secondi = [&] {
        const QRegularExpressionMatch m = durata.match(t->testoEtichetta(n));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    ASSERT_TRUE(attendi([&] { return secondi() >= 0; })) << schermo().toStdString();
    const int primo = secondi();
    EXPECT_TRUE(attendi([&] { return secondi() >= primo + 2; })) << schermo().toStdString();
    EXPECT_EQ(t->testoEtichetta(n - 1),
              p->stato().Linee[1].OraRispostaData.toString(QStringLiteral("hh:mm:ss")) + u' ');

    riaggancia();
    QList<QVariantList> riga;
    ASSERT_TRUE(attendi([&] {
        riga = db.righe(R"(SELECT "Flag2", "Durata", "costo" FROM "Stat_PC")");
        return riga.size() == 1 && riga[0][0].toString() == QLatin1String("+");
    })) << "Stat_PC not filled";
    const int durataSecondi = riga[0][1].toInt();
    EXPECT_GE(durataSecondi, 2);
    // 0.0025 a second, cut to whole cents, plus 0.10 on answer.
    const Currency costo = *Currency::leadingValue(riga[0][2].toString());
    const Currency atteso =
        *Currency::leadingValue(QString::number(0.10 + (durataSecondi / 4) / 100.0, 'f', 2));
    EXPECT_EQ(costo.toText(u'.'), atteso.toText(u'.')) << durataSecondi;
    EXPECT_GT(costo, Currency());
    const QByteArray consumo =
        Currency::leadingValue(QStringLiteral("1"))->plus(atteso)->toText(u',').toLatin1();
    EXPECT_TRUE(attendi([&] { return saldivox().contains("Consumo=" + consumo + "\r\n"); }))
        << saldivox().constData();
}

// AutoRecord=1: once the call is connected, the PBX receives the one-touch recording code, "*"
// and "1", and the phone shows the recording.
class RegistrazioneAutomatica : public TelefonoPbx {
protected:
    void opzioni(ProgrammaTelefono::Opzioni& o) override { o.asterisk = "AutoRecord=1\r\n"; }
};

TEST_P(RegistrazioneAutomatica, TheRecordingCodeReachesThePbxOnceTheCallIsConnected) {
    chiamaDallaTastiera(QStringLiteral("600"));
    EXPECT_TRUE(attendi([&] { return canaleDi201In(QStringLiteral("Echo")); }))
        << canali().toStdString();
    EXPECT_TRUE(attendi([&] {
        return pbxHaRicevuto(QStringLiteral("DTMF_E"), QStringLiteral("\\*"));
    })) << logPbx(QStringLiteral("Type: DTMF_E"));
    EXPECT_TRUE(attendi([&] {
        return pbxHaRicevuto(QStringLiteral("DTMF_E"), QStringLiteral("1"));
    })) << logPbx(QStringLiteral("Type: DTMF_E"));
    EXPECT_TRUE(p->stato().SonoInRecord);
    EXPECT_TRUE(schermo().contains(QStringLiteral("Reg.vocale in corso")))
        << schermo().toStdString();
    riaggancia();
}

// A colleague parked a call from 202 in slot 701 of the PBX and tells this operator with a park
// notice, as the colleague's station sends it, from another host. The notice's pop-up says the
// slot it will dial; its accept picture dials it and the PBX hands the parked call over.
class Parcheggio : public TelefonoPbx {
protected:
    void opzioni(ProgrammaTelefono::Opzioni& o) override {
        o.asterisk = "InternoPARK=700\r\n";
        o.sito = "[Messaging]\r\nParkSlots=701-720\r\n";
    }
    QString parcheggiate() {
        return pbx->cli(serie22() ? QStringLiteral("parking show")
                                  : QStringLiteral("show parkedcalls"));
    }
};

TEST_P(Parcheggio, AColleaguesParkNoticePicksTheParkedCallUp) {
    ManagerPbx ami;
    ASSERT_TRUE(ami.apri(pbx->portaAmi()));
    ami.origina("IAX2/202", "Park", "", kChiamante);
    ASSERT_TRUE(attendi([&] { return parcheggiate().contains(QStringLiteral("701")); }, 10000))
        << parcheggiate().toStdString();

    ASSERT_TRUE(Pq71Listener::send("MESS:201|202|Operatore Due|Chiamata in PARK su 701|701|"
                                   "4325057|5551234|Centro",
                                   QHostAddress(QStringLiteral("127.0.0.2")),
                                   QHostAddress::LocalHost, p->stato().PortaComandi));
    Frm_Answer* pop = nullptr;
    ASSERT_TRUE(attendi([&] { return (pop = popup()) != nullptr; }));
    EXPECT_EQ(pop->Label1[0]->text(), QStringLiteral("Msg da 202 Operatore Due"));
    EXPECT_EQ(pop->Label1[1]->text(), QStringLiteral("Chiamata in PARK su 701"));
    EXPECT_EQ(pop->lblOfferta->text(),
              QStringLiteral("Chiamata parcheggiata per te:\n✔ chiama 701"));
    QTest::mouseClick(pop->Image1[0], Qt::LeftButton);

    ASSERT_TRUE(attendi([&] { return flagsLinea1() & StatoChiamataIax::Completa; }, 10000))
        << schermo().toStdString();
    EXPECT_TRUE(attendi([&] { return !parcheggiate().contains(QStringLiteral("701")); }))
        << parcheggiate().toStdString();
    // 201 and the parked 202 are one call on the PBX.
    EXPECT_TRUE(attendi([&] {
        const QString c = canali();
        return c.contains(QStringLiteral("IAX2/201")) && c.contains(QStringLiteral("IAX2/202"));
    })) << canali().toStdString();
    EXPECT_EQ(dispNum(), QStringLiteral("701"));
    riaggancia();
}

const Caso k14[] = {{"14", false}};
const Caso kActiveX[] = {{"14", false}, {"22", false}};
const Caso k22[] = {{"22", false}};
const Caso kEntrambi[] = {{"14", false}, {"22", false}, {"14", true}, {"22", true}};

INSTANTIATE_TEST_SUITE_P(Pbx, ChiamataEntrante, ::testing::ValuesIn(kEntrambi), nomeCaso);
INSTANTIATE_TEST_SUITE_P(Pbx, PopupChiamata, ::testing::ValuesIn(kActiveX), nomeCaso);
INSTANTIATE_TEST_SUITE_P(Pbx, InLinea, ::testing::ValuesIn(kEntrambi), nomeCaso);
INSTANTIATE_TEST_SUITE_P(Pbx, Trasferimento, ::testing::ValuesIn(kActiveX), nomeCaso);
INSTANTIATE_TEST_SUITE_P(Pbx, SceltaMotore, ::testing::ValuesIn(kActiveX), nomeCaso);
INSTANTIATE_TEST_SUITE_P(Pbx, Addebito, ::testing::ValuesIn(kActiveX), nomeCaso);
INSTANTIATE_TEST_SUITE_P(Pbx, RegistrazioneAutomatica, ::testing::ValuesIn(kActiveX), nomeCaso);
INSTANTIATE_TEST_SUITE_P(Pbx, TrasferimentoDaiTool, ::testing::ValuesIn(kActiveX), nomeCaso);
INSTANTIATE_TEST_SUITE_P(Pbx, TrasferimentoDaTastoRapido, ::testing::ValuesIn(k22), nomeCaso);
INSTANTIATE_TEST_SUITE_P(Pbx, Parcheggio, ::testing::ValuesIn(k14), nomeCaso);

} // namespace
