// What the program does around a call and around the operator, on the assembled program and
// its real windows with the scripted voice engine: the tariff of the main settings charges the
// call to the budget and to the case's statistics, the phone's labels show the call's clock,
// automatic recording presses the record toggle, the login window's CONF opens the IAX profile,
// the manual-call password lets the phone call, and a budget operator left idle is locked out.
#include "app/ProgrammaTelefono.h"
#include "phone/Saldo.h"
#include "phone/ToniTelefono.h"
#include "support/Controllo.h"
#include "support/OrologioSpostabile.h"
#include "support/ScriptedAmiServer.h"
#include "support/TestDatabase.h"
#include "ui/Frm_Coda.h"
#include "ui/Frm_Config_IAX.h"
#include "ui/Frm_Main_Asterisk.h"
#include "ui/Frm_Solo_Telefono.h"
#include "ui/TastoSkin.h"
#include "ui/frm_Login.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

bool attendi(const std::function<bool()>& fatto, int ms = 5000) {
    return ProgrammaTelefono::attendi(fatto, ms);
}

constexpr int kTastoHang = 12;

bool scrivi(const QString& file, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
QByteArray leggi(const QString& file) {
    return ProgrammaTelefono::leggiFile(file);
}

template <class T> T* visibile() {
    return ProgrammaTelefono::visibile<T>();
}

void clicca(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// The lines of the list window (queue, recordings, budget) as the operator reads them.
QStringList righeCoda(Frm_Coda* f) {
    QStringList out;
    auto* lista = f ? f->findChild<QListWidget*>(QStringLiteral("LstCoda")) : nullptr;
    if (lista)
        for (int i = 0; i < lista->count(); ++i)
            out << lista->item(i)->text();
    return out;
}

// The operator at the login window: the code and password typed, Enter in the password.
void accedi(frm_Login* w, const QString& codice, const QString& password) {
    auto* utente = controllo<QLineEdit>(*w, "txtUserName");
    auto* pw = controllo<QLineEdit>(*w, "txtPassword");
    utente->clear();
    QTest::keyClicks(utente, codice);
    pw->clear();
    QTest::keyClicks(pw, password);
    QTest::keyClick(pw, Qt::Key_Return);
}

// A case row of today that the first outgoing call on the case fills.
bool rigaStatPc(const TestDatabase& db, int id) {
    return db.exec(R"(INSERT INTO "Stat_PC" ("contatore", "Data", "Flag1") VALUES (?, ?, 'T'))",
                   {id, QDateTime(QDate::currentDate(), QTime(0, 0))});
}

// The budget of operator A12 in PQ71's shared budget file.
QString fileSaldo(ProgrammaTelefono& p) {
    return Saldo::percorsoFile(p.stato());
}

} // namespace

// An answered call to a mobile number that PQ71 asked for on a case: the phone window's load
// read the tariff of section Tapi, so the call costs the connection charge and its seconds at
// the mobile rate; the cost reaches the case's Stat_PC row, the operator's consumption in
// Saldivox.ini and the budget window.
TEST(BudgetProgramma, AnAnsweredCallIsChargedAtTheTariffOfTheMainSettings) {
    QTemporaryDir cartellaDb;
    TestDatabase db(cartellaDb.path());
    ASSERT_TRUE(db.ok()) << db.errore().toStdString();
    ASSERT_TRUE(rigaStatPc(db, 4711));
    auto orologio = std::make_shared<OrologioSpostabile>();
    ProgrammaTelefono::Opzioni o;
    o.datiserver = "connstring=" + db.connstring().toUtf8() + "\r\n";
    o.altreSezioni = "[Tapi]\r\nCostoCellulari=0.15\r\nScattoRispostaCellulari=0.10\r\n";
    o.orologio = orologio;
    ProgrammaTelefono p(o);
    ASSERT_TRUE(scrivi(fileSaldo(p), "[A12]\r\nLimite=50\r\nConsumo=1\r\n"));
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();

    p.daPq71("DIAL:0335123456|CAMP1|4711\r\n");
    ASSERT_TRUE(attendi([&] { return p.aPq71("STAT:256").size() == 1; }))
        << p.motore()->elenco().join(u',').toStdString();
    EXPECT_TRUE(p.motore()->elenco().contains(QStringLiteral("call 0335123456")))
        << p.motore()->elenco().join(u',').toStdString();
    // A minute and five seconds of talk, then the operator hangs up.
    orologio->avanza(65000);
    clicca(p.telefono()->tasto(kTastoHang));
    ASSERT_TRUE(attendi([&] { return p.aPq71("STAT:1|").size() >= 2; }));

    QList<QVariantList> righe;
    ASSERT_TRUE(attendi([&] {
        righe = db.righe(R"(SELECT "Flag2", "Durata", "costo", "Interno" FROM "Stat_PC")");
        return righe.size() == 1 && righe[0][0].toString() == QLatin1String("+");
    })) << "Stat_PC not filled";
    const int secondi = righe[0][1].toInt();
    EXPECT_GE(secondi, 65);
    // 0.0025 a second, cut to whole cents, plus 0.10 on answer.
    const Currency atteso =
        *Currency::leadingValue(QString::number(0.10 + (secondi * 25 / 100) / 100.0, 'f', 2));
    const Currency costo = *Currency::leadingValue(righe[0][2].toString());
    EXPECT_EQ(costo.toText('.'), atteso.toText('.')) << secondi;
    EXPECT_GE(costo.toText('.').toDouble(), 0.26);
    EXPECT_EQ(righe[0][3].toString(), QStringLiteral("201"));

    const QString consumo =
        Currency::leadingValue(QStringLiteral("1"))->plus(atteso)->toText(QLatin1Char(','));
    EXPECT_TRUE(attendi([&] {
        return leggi(fileSaldo(p)).contains("Consumo=" + consumo.toLatin1() + "\r\n");
    })) << leggi(fileSaldo(p)).constData();
    // The budget window's lines tell the operator what the call cost (the window itself opens
    // with the phone's ready display).
    const QString addebito = QStringLiteral(" Ultimo addebito ") + atteso.toCurrencyText() +
                             QStringLiteral(" 00:0") + QString::number(secondi / 60) +
                             QLatin1Char(':') +
                             QStringLiteral("%1").arg(secondi % 60, 2, 10, QLatin1Char('0'));
    EXPECT_TRUE(attendi([&] {
        const QStringList r = p.programma().listaCoda().righe();
        return r.contains(QStringLiteral(" Ultima chiamata a 335123456")) && r.contains(addebito);
    })) << p.programma().listaCoda().righe().join(u'\n').toStdString();
}

// The call's clock on the phone's last two extra labels: the answer time, and the running
// duration with the engine's and the line's states; freeing the line stops it.
TEST(BudgetProgramma, ThePhoneShowsTheAnswerTimeAndTheRunningDuration) {
    auto orologio = std::make_shared<OrologioSpostabile>();
    ProgrammaTelefono::Opzioni o;
    o.orologio = orologio;
    ProgrammaTelefono p(o);
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    Frm_Solo_Telefono* tel = p.telefono();
    const int n = tel->skin().NumLabelAggiuntive;
    ASSERT_GE(n, 2);

    p.daPq71("DIAL:600\r\n");
    ASSERT_TRUE(attendi([&] { return p.aPq71("STAT:256").size() == 1; }));
    const QString risposta =
        p.stato().Linee[1].OraRispostaData.toString(QStringLiteral("hh:mm:ss")) + u' ';
    const QRegularExpression durata(
        QStringLiteral("^(\\d\\d:\\d\\d:\\d\\d)      iax\\[\\d+\\] st\\(2\\)$"));
    ASSERT_TRUE(attendi([&] { return durata.match(tel->testoEtichetta(n)).hasMatch(); }))
        << tel->testoEtichetta(n).toStdString();
    EXPECT_EQ(tel->testoEtichetta(n - 1), risposta);

    // An hour and a minute later the clock says so.
    orologio->avanza(3660000);
    EXPECT_TRUE(attendi([&] {
        return durata.match(tel->testoEtichetta(n))
            .captured(1)
            .startsWith(QStringLiteral("01:01:"));
    })) << tel->testoEtichetta(n).toStdString();
    EXPECT_EQ(tel->testoEtichetta(n - 1), risposta);

    clicca(tel->tasto(kTastoHang));
    EXPECT_TRUE(attendi([&] { return !p.programma().telefono().toni()->timerDurataAttivo(); }));
    EXPECT_TRUE(attendi([&] { return !durata.match(tel->testoEtichetta(n)).hasMatch(); }))
        << tel->testoEtichetta(n).toStdString();
}

// AutoRecord=1: a call found connected starts the recording with the PBX's feature code, the
// two tones on the call, once, and the record key shows it.
TEST(BudgetProgramma, AutoRecordStartsTheRecordingOfAConnectedCallOnce) {
    ProgrammaTelefono::Opzioni o;
    o.asterisk = "AutoRecord=1\r\n";
    ProgrammaTelefono p(o);
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    p.daPq71("DIAL:600\r\n");
    ASSERT_TRUE(attendi([&] { return p.aPq71("STAT:256").size() == 1; }));
    ASSERT_TRUE(attendi([&] {
        return p.motore()->elenco().filter(QRegularExpression(QStringLiteral("^sendDtmf"))) ==
               QStringList({QStringLiteral("sendDtmf *"), QStringLiteral("sendDtmf 1")});
    })) << p.motore()->elenco().join(u',').toStdString();
    EXPECT_TRUE(p.stato().SonoInRecord);
    EXPECT_TRUE(attendi([&] {
        return p.telefono()->testoEtichetta(0) == QStringLiteral("Reg.vocale in corso");
    })) << p.telefono()->testoEtichetta(0).toStdString();
    // Held and taken back: the same call, no second toggle.
    clicca(p.tasto(QStringLiteral("tog_hold")));
    clicca(p.tasto(QStringLiteral("tog_hold")));
    ProgrammaTelefono::pompa(300);
    EXPECT_EQ(p.motore()->elenco().filter(QRegularExpression(QStringLiteral("^sendDtmf"))).size(),
              2)
        << p.motore()->elenco().join(u',').toStdString();
}

namespace {

// The program started by the operator (not by PQ71): the login window asks for the code and
// password of Esattori. `allaLogin` runs once with the login window on screen, before the
// operator confirms.
class LoginProgramma : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(db.ok()) << db.errore().toStdString();
        ASSERT_TRUE(db.exec(R"(INSERT INTO "Esattori" ("COD_AGENT", "C_N_AGENT", "pw")
                               VALUES ('A12', 'Operatore Uno', 'segreta'))"));
    }
    void TearDown() override { p.reset(); }

    bool avvia(const QByteArray& saldo, const std::function<void(frm_Login*)>& allaLogin = {},
               const std::function<void(ProgrammaTelefono::Opzioni&)>& opzioni = {}) {
        ProgrammaTelefono::Opzioni o;
        o.rigaComando = QString();
        o.datiserver = "connstring=" + db.connstring().toUtf8() + "\r\n";
        o.asterisk = "ChiamataManualeNonPermessa=1\r\n";
        o.orologio = orologio;
        if (opzioni)
            opzioni(o);
        p = std::make_unique<ProgrammaTelefono>(o);
        if (!saldo.isEmpty() && !scrivi(fileSaldo(*p), saldo))
            return false;
        bool fatto = false;
        QTimer operatore;
        QObject::connect(&operatore, &QTimer::timeout, [&] {
            frm_Login* w = visibile<frm_Login>();
            if (fatto || !w || !w->isModal())
                return;
            fatto = true;
            if (allaLogin)
                allaLogin(w);
            accedi(w, QStringLiteral("A12"), QStringLiteral("segreta"));
        });
        operatore.start(20);
        const bool ok = p->avvia();
        EXPECT_TRUE(fatto) << "no login window";
        EXPECT_TRUE(ok) << p->errore.toStdString();
        return ok && fatto;
    }

    QTemporaryDir cartellaDb;
    TestDatabase db{cartellaDb.path()};
    std::shared_ptr<OrologioSpostabile> orologio = std::make_shared<OrologioSpostabile>();
    std::unique_ptr<ProgrammaTelefono> p;
};

} // namespace

// The login window's CONF, and "conf" typed as the extension, open the IAX profile form; a
// profile saved there gives the login its extension.
TEST_F(LoginProgramma, ConfOpensTheIaxProfileFormAndTheExtensionFollowsIt) {
    QStringList visti;
    ASSERT_TRUE(avvia({}, [&](frm_Login* w) {
        auto* interno = controllo<QLineEdit>(*w, "TxtInterno");
        EXPECT_EQ(interno->text(), QStringLiteral("201"));
        // The form, modal over the login: the profile's account; the operator saves another.
        QTimer::singleShot(0, [&] {
            attendi([&] { return visibile<Frm_Config_IAX>() != nullptr; }, 3000);
            Frm_Config_IAX* f = visibile<Frm_Config_IAX>();
            ASSERT_NE(f, nullptr);
            visti << f->txt_userid->text();
            f->txt_userid->setText(QStringLiteral("207"));
            f->txt_password->setText(QStringLiteral("altra"));
            clicca(f->cmdSalvaProfilo[2]);
        });
        clicca(controllo<QPushButton>(*w, "Command1_3"));
        EXPECT_EQ(visibile<Frm_Config_IAX>(), nullptr);
        EXPECT_EQ(interno->text(), QStringLiteral("207"));

        // "conf" typed: the form again, left with "Annulla".
        QTimer::singleShot(0, [&] {
            attendi([&] { return visibile<Frm_Config_IAX>() != nullptr; }, 3000);
            Frm_Config_IAX* f = visibile<Frm_Config_IAX>();
            ASSERT_NE(f, nullptr);
            visti << f->txt_userid->text();
            clicca(f->cmdSalvaProfilo[0]);
        });
        interno->clear();
        QTest::keyClicks(interno, QStringLiteral("conf"));
        EXPECT_EQ(visibile<Frm_Config_IAX>(), nullptr);
        interno->setText(QStringLiteral("207"));
    }));
    EXPECT_EQ(visti, QStringList({QStringLiteral("201"), QStringLiteral("207")}));
    EXPECT_EQ(p->stato().InternoLocale, QStringLiteral("207"));
    EXPECT_TRUE(leggi(p->home() + QStringLiteral("/profilo.ini")).startsWith("207\r\n"));
}

// Manual calls need a password: the main window's "Password per Chiamata Manuale" asks it with
// the operator's code filled in; the right password lets the phone call, which says so in bold.
TEST_F(LoginProgramma, TheManualCallPasswordLetsThePhoneCall) {
    ASSERT_TRUE(avvia({}));
    Frm_Main_Asterisk& main = p->programma().finestra();
    auto* voce = main.findChild<QAction*>(QStringLiteral("mnu_pwdxchman"));
    ASSERT_NE(voce, nullptr);
    ASSERT_TRUE(voce->isEnabled());
    voce->trigger();
    frm_Login* w = nullptr;
    ASSERT_TRUE(attendi([&] { return (w = visibile<frm_Login>()) != nullptr; }));
    EXPECT_EQ(controllo<QLineEdit>(*w, "txtUserName")->text(), QStringLiteral("A12"));
    EXPECT_EQ(controllo<QLabel>(*w, "lblcaption")->text(),
              QStringLiteral("Password x Chiamata Manuale"));
    auto* pw = controllo<QLineEdit>(*w, "txtPassword");
    QTest::keyClicks(pw, QStringLiteral("segreta"));
    QTest::keyClick(pw, Qt::Key_Return);

    auto* display = p->telefono()->findChild<QWidget*>(QStringLiteral("dispNum"));
    ASSERT_NE(display, nullptr);
    EXPECT_TRUE(attendi([&] {
        return p->telefono()->testoControllo(QStringLiteral("dispNum")) ==
               QStringLiteral("puoi chiamare");
    })) << p->telefono()->testoControllo(QStringLiteral("dispNum")).toStdString();
    EXPECT_TRUE(display->font().bold());
    EXPECT_TRUE(p->stato().ChiamataManualeAutorizzata);
    EXPECT_EQ(visibile<frm_Login>(), nullptr);
    EXPECT_EQ(p->stato().UtenteAttuale, QStringLiteral("A12"));
}

// An operator with a budget, idle on a free line: the budget window counts down the seconds
// left, and past 300 idle seconds the login window comes back, modal, until the operator logs
// in again, which starts the watch again.
TEST_F(LoginProgramma, AnIdleBudgetOperatorIsAskedToLogInAgain) {
    ASSERT_TRUE(avvia("[A12]\r\nLimite=50\r\nConsumo=1\r\n", [&](frm_Login*) {
        // The watch's minute, shortened.
        ToniTelefono::Intervalli iv;
        iv.inattivita = 100;
        p->programma().telefono().toni()->setIntervalli(iv);
    }));
    ToniTelefono& toni = *p->programma().telefono().toni();
    EXPECT_TRUE(toni.timerInattivitaAttivo());
    Frm_Coda* coda = nullptr;
    ASSERT_TRUE(attendi([&] { return (coda = visibile<Frm_Coda>()) != nullptr; }));
    EXPECT_EQ(controllo<QLabel>(*coda, "lblTime")->text(),
              QStringLiteral("Limiti Traffico Telefonico"));

    const QRegularExpression conto(QStringLiteral("^(\\d+) secondi al timeout$"));
    const auto ultimoConto = [&] {
        const QStringList r = righeCoda(coda).filter(conto);
        return r.isEmpty() ? -1 : conto.match(r.last()).captured(1).toInt();
    };
    ASSERT_TRUE(attendi([&] { return ultimoConto() >= 0; }))
        << righeCoda(coda).join(u'\n').toStdString();
    // Three idle minutes: two left.
    orologio->avanza(180000);
    EXPECT_TRUE(attendi([&] { return ultimoConto() >= 0 && ultimoConto() <= 120; }))
        << righeCoda(coda).join(u'\n').toStdString();
    EXPECT_EQ(visibile<frm_Login>(), nullptr);

    // Past five minutes: the login window, modal; the watch has stopped.
    orologio->avanza(121000);
    frm_Login* w = nullptr;
    ASSERT_TRUE(attendi([&] { return (w = visibile<frm_Login>()) != nullptr; }));
    EXPECT_EQ(w->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(controllo<QLineEdit>(*w, "txtUserName")->text().isEmpty());
    EXPECT_TRUE(controllo<QPushButton>(*w, "cmdOK")->isEnabled());
    EXPECT_FALSE(toni.timerInattivitaAttivo());

    accedi(w, QStringLiteral("A12"), QStringLiteral("segreta"));
    EXPECT_TRUE(attendi([&] { return visibile<frm_Login>() == nullptr; }));
    EXPECT_TRUE(toni.timerInattivitaAttivo());
    EXPECT_TRUE(attendi([&] {
        return righeCoda(visibile<Frm_Coda>())
                   .filter(QStringLiteral(" Traffico Residuo "))
                   .size() == 1;
    })) << righeCoda(visibile<Frm_Coda>()).join(u'\n').toStdString();
}

// Manager mode: while the desk phone has a call the lock waits, however long the call; the
// call's end counts as activity, and five idle minutes after it the login window comes back.
TEST_F(LoginProgramma, TheLockWaitsWhileTheDeskPhoneHasACall) {
    ScriptedAmiServer pbx;
    ASSERT_TRUE(pbx.avvia());
    ASSERT_TRUE(avvia(
        "[A12]\r\nLimite=50\r\nConsumo=1\r\n",
        [&](frm_Login*) {
            ToniTelefono::Intervalli iv;
            iv.inattivita = 100;
            p->programma().telefono().toni()->setIntervalli(iv);
        },
        [&](ProgrammaTelefono::Opzioni& o) {
            o.softphone = false;
            o.brevox = "127.0.0.1\r\n " + QByteArray::number(pbx.porta()) +
                       " \r\nbrevox\r\nsegreto\r\nIAX2/201\r\n201\r\ninternal\r\n\r\n 0 \r\n "
                       "0 \r\nFalse\r\nFalse\r\n\r\n";
            o.asterisk += "ConnettiMonitorAsterisk=1\r\n";
        }));
    ToniTelefono& toni = *p->programma().telefono().toni();
    ASSERT_TRUE(toni.timerInattivitaAttivo());
    ASSERT_TRUE(attendi([&] { return pbx.clientConnesso() && !pbx.azioni.isEmpty(); }));
    auto evento = [](std::initializer_list<QByteArray> righe) {
        QByteArray m;
        for (const QByteArray& r : righe)
            m += r + "\r\n";
        return m + "\r\n";
    };
    // A call from 0612345678 rings the desk phone and is answered.
    pbx.invia(
        evento({"Event: Newchannel", "Privilege: call,all", "Channel: IAX2/201-1", "State: Down",
                "CallerIDNum: <unknown>", "CallerIDName: <unknown>", "Uniqueid: u1"}) +
        evento({"Event: Dial", "Privilege: call,all", "Source: SIP/trunk-1",
                "Destination: IAX2/201-1", "CallerID: 0612345678", "CallerIDName: Rossi",
                "SrcUniqueID: s1", "DestUniqueID: u1"}) +
        evento({"Event: Link", "Privilege: call,all", "Channel1: SIP/trunk-1",
                "Channel2: IAX2/201-1", "Uniqueid1: s1", "Uniqueid2: u1"}));
    ASSERT_TRUE(attendi([&] { return !p->aPq71("STAT:256").isEmpty(); }));

    // Ten minutes of talk: no login window, the watch goes on.
    orologio->avanza(600000);
    ProgrammaTelefono::pompa(500);
    EXPECT_EQ(visibile<frm_Login>(), nullptr);
    EXPECT_TRUE(toni.timerInattivitaAttivo());

    // The call ends: that is activity; the login comes back only five idle minutes later.
    const qsizetype libere = p->aPq71("STAT:1|").size();
    pbx.invia(evento({"Event: Hangup", "Privilege: call,all", "Channel: IAX2/201-1", "Uniqueid: u1",
                      "Cause: 16", "Cause-txt: Normal Clearing"}));
    ASSERT_TRUE(attendi([&] { return p->aPq71("STAT:1|").size() > libere; }));
    ProgrammaTelefono::pompa(500);
    EXPECT_EQ(visibile<frm_Login>(), nullptr);
    orologio->avanza(301000);
    frm_Login* w = nullptr;
    EXPECT_TRUE(attendi([&] { return (w = visibile<frm_Login>()) != nullptr; }));
    if (w)
        accedi(w, QStringLiteral("A12"), QStringLiteral("segreta"));
}
