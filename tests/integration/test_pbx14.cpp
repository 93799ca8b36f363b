// The program in manager mode against a real Asterisk 1.4 PBX with phones that answer: the
// manager login and the peer list, a call placed from PQ71's "DIAL:" that really rings the
// operator's phone and reaches the dialled extension, "HANG:" that really ends it, the notices
// PQ71 receives on the way, both call logs and the CT_Monitor row, and a manager link that comes
// back after the PBX went away. Skipped where the PBX bundle is not on the machine.
#include "PbxReale.h"
#include "Postazione.h"
#include "RelayAmi.h"

#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Phone 201 rings 2 s, answers and stays (echo) until the far end hangs up; 202 rings 3 s,
// answers and hangs up 15 s after the call arrived.
constexpr int kRispostaMs = 25000;
constexpr int kAvvisoMs = 10000;

QString testo(const QList<QByteArray>& lista) {
    QString s;
    for (const QByteArray& b : lista)
        s += QString::fromLatin1(b).replace(QLatin1String("\r\n"), QLatin1String("\\r\\n")) + u'\n';
    return s;
}

// The first message of `lista` from index `da` that holds every one of `righe` as a whole line.
qsizetype trova(const QList<QByteArray>& lista, std::initializer_list<QByteArray> righe,
                qsizetype da = 0) {
    for (qsizetype i = da; i < lista.size(); ++i) {
        const QByteArray m = "\r\n" + lista[i];
        bool tutte = true;
        for (const QByteArray& r : righe)
            tutte = tutte && m.contains("\r\n" + r + "\r\n");
        if (tutte)
            return i;
    }
    return -1;
}

// A database row as text, for readable failures.
std::string testi(const QVariantList& riga) {
    QStringList t;
    for (const QVariant& v : riga)
        t << (v.isNull() ? QStringLiteral("NULL") : v.toString());
    return t.join(u'|').toStdString();
}

QByteArray campo(const QByteArray& messaggio, const QByteArray& nome) {
    for (const QByteArray& riga : messaggio.split('\n'))
        if (riga.startsWith(nome + ": "))
            return riga.mid(nome.size() + 2).trimmed();
    return {};
}

class Pbx14 : public ::testing::Test {
protected:
    void SetUp() override {
        if (PbxReale::launcher().isEmpty())
            GTEST_SKIP() << "no PBX bundle at " PBX_BUNDLE
                            ": the integration tests against the real PBX are skipped";
        pbx = std::make_unique<PbxReale>();
        ASSERT_TRUE(pbx->avvia()) << pbx->errore().toStdString();
        ASSERT_EQ(pbx->valore(QStringLiteral("context")), QStringLiteral("internal"));
        postazione = std::make_unique<Postazione>();
        ASSERT_TRUE(postazione->errore().isEmpty()) << postazione->errore().toStdString();
    }

    void TearDown() override {
        // The program goes first, so that it does not hammer a PBX that is going away.
        postazione.reset();
        relay.reset();
        if (pbx) {
            EXPECT_TRUE(pbx->ferma()) << pbx->errore().toStdString();
            pbx.reset();
        }
    }

    // The program, its manager link through the recording relay (or straight to the PBX).
    void avvia(const QString& canale, bool conRelay = true) {
        quint16 porta = pbx->portaAmi();
        if (conRelay) {
            relay = std::make_unique<RelayAmi>(porta);
            ASSERT_TRUE(relay->ok());
            porta = relay->porta();
        }
        ASSERT_TRUE(postazione->configura(porta, pbx->valore(QStringLiteral("ami_user")),
                                          pbx->valore(QStringLiteral("ami_secret")), canale,
                                          pbx->valore(QStringLiteral("context"))))
            << postazione->errore().toStdString();
        ASSERT_TRUE(postazione->avvia()) << postazione->errore().toStdString();
    }

    // Waits until the PBX's messages on relay connection `sessione` hold one with `righe`.
    qsizetype attendiDalPbx(qsizetype sessione, std::initializer_list<QByteArray> righe,
                            int ms = kAvvisoMs, qsizetype da = 0) {
        qsizetype i = -1;
        attendi(
            [&] {
                i = trova(relay->messaggiDalPbx(sessione), righe, da);
                return i >= 0;
            },
            ms);
        return i;
    }

    bool managerCollegato() {
        return pbx->cli(QStringLiteral("manager show connected"))
            .contains(pbx->valore(QStringLiteral("ami_user")));
    }

    std::unique_ptr<PbxReale> pbx;
    std::unique_ptr<RelayAmi> relay;
    std::unique_ptr<Postazione> postazione;
};

// The notices PQ71 reads, one per state change of the operator's line.
const QByteArray kSquillo = "STAT:32|ring-back \r\n";
const QByteArray kConnesso = "STAT:256|connesso\r\n";
const QByteArray kAttesa = "STAT:1|in attesa\r\n";
const QByteArray kLogout = "STAT:-1|LOGOUT\r\n";

TEST_F(Pbx14, ManagerLoginAcceptedAndPeerListAskedAgainAfterADroppedLink) {
    ASSERT_NO_FATAL_FAILURE(avvia(QStringLiteral("IAX2/201")));
    ASSERT_GE(attendiDalPbx(0, {"Response: Success", "Message: Authentication accepted"}), 0)
        << testo(relay->messaggiDalPbx(0)).toStdString();
    const QList<QByteArray> prime = relay->azioni();
    ASSERT_FALSE(prime.isEmpty());
    EXPECT_TRUE(prime[0].startsWith("Action: login\r\n")) << prime[0].toStdString();
    EXPECT_EQ(campo(prime[0], "Username"), "brevox");
    EXPECT_TRUE(managerCollegato())
        << pbx->cli(QStringLiteral("manager show connected")).toStdString();

    // The link drops under the program: the one-second tick logs in again and asks for the
    // peers. This PBX has no SIP channel driver: it refuses Sippeers, and the IAX2 list follows
    // once the wait for the end of the SIP list is over.
    relay->taglia();
    ASSERT_TRUE(attendi([&] { return relay->sessioni().size() >= 2; }, kAvvisoMs))
        << "no new connection after the drop";
    ASSERT_GE(attendiDalPbx(1, {"Response: Success", "Message: Authentication accepted"}), 0)
        << testo(relay->messaggiDalPbx(1)).toStdString();
    ASSERT_GE(attendiDalPbx(1, {"Response: Error", "Message: Invalid/unknown command"}), 0)
        << testo(relay->messaggiDalPbx(1)).toStdString();
    ASSERT_TRUE(
        attendi([&] { return relay->sessioni()[1]->dalPbx.contains(" iax2 peers ["); }, 15000))
        << testo(relay->messaggiDalPbx(1)).toStdString();
    const QList<QByteArray> azioni = RelayAmi::messaggi(relay->sessioni()[1]->versoPbx);
    ASSERT_EQ(azioni.size(), 3) << testo(azioni).toStdString();
    EXPECT_TRUE(azioni[0].startsWith("Action: login\r\n")) << azioni[0].toStdString();
    EXPECT_EQ(azioni[1], "Action: Sippeers\r\n");
    EXPECT_EQ(azioni[2], "Action: IAXPeers\r\n");
    const QByteArray elenco = relay->sessioni()[1]->dalPbx;
    EXPECT_TRUE(elenco.contains("\r\n201/201 ")) << elenco.toStdString();
    EXPECT_TRUE(elenco.contains("2 iax2 peers [2 online")) << elenco.toStdString();

    // A link that is up stays alone: no further connection on the following ticks.
    postazione->pq71().settle(2500);
    EXPECT_EQ(relay->sessioni().size(), 2);
    EXPECT_TRUE(managerCollegato());
}

TEST_F(Pbx14, DialRingsTheOperatorsPhoneReachesEchoAndHangEndsIt) {
    ASSERT_NO_FATAL_FAILURE(avvia(QStringLiteral("IAX2/201")));
    ASSERT_GE(attendiDalPbx(0, {"Message: Authentication accepted"}), 0);
    postazione->pq71().settle(200);
    postazione->pq71().clear();

    ASSERT_TRUE(postazione->comando("DIAL:600|CAMP7|4711\r\n"));
    // The Originate leaves for the operator's own phone, into the dialled extension.
    ASSERT_TRUE(
        attendi([&] { return trova(relay->azioni(), {"Action: Originate"}) >= 0; }, kAvvisoMs))
        << testo(relay->azioni()).toStdString();
    const QByteArray azione = relay->azioni()[trova(relay->azioni(), {"Action: Originate"})];
    EXPECT_EQ(campo(azione, "Channel"), "IAX2/201") << azione.toStdString();
    EXPECT_EQ(campo(azione, "Context"), "internal") << azione.toStdString();
    EXPECT_EQ(campo(azione, "Exten"), "600") << azione.toStdString();
    ASSERT_TRUE(postazione->attendiAvvisi(1, kAvvisoMs));
    EXPECT_EQ(postazione->avvisi()[0], kSquillo);

    // The phone rings and answers, and its channel runs the echo of extension 600.
    ASSERT_GE(attendiDalPbx(0, {"Event: Newstate", "State: Ringing"}, kRispostaMs), 0);
    ASSERT_GE(
        attendiDalPbx(0, {"Event: Newexten", "Extension: 600", "Application: Echo"}, kRispostaMs),
        0)
        << testo(relay->messaggiDalPbx(0)).toStdString();
    const QByteArray canale =
        campo(relay->messaggiDalPbx(0)[trova(relay->messaggiDalPbx(0), {"Application: Echo"})],
              "Channel");
    ASSERT_TRUE(canale.startsWith("IAX2/201-")) << canale.toStdString();
    const QString canali = pbx->cli(QStringLiteral("core show channels"));
    EXPECT_TRUE(canali.contains(QString::fromLatin1(canale)) &&
                canali.contains(QStringLiteral("Echo")))
        << canali.toStdString();
    // The echo answers within the dialplan, with no bridge to a second channel: the program
    // keeps the call at ring-back, as it has no Link to tell it the call is connected.
    postazione->pq71().settle(500);
    EXPECT_EQ(postazione->avvisi(), (QList<QByteArray>{kSquillo}));

    // "HANG:" hangs up the operator's channel, and the PBX ends the call.
    ASSERT_TRUE(postazione->comando("HANG:\r\n"));
    ASSERT_GE(attendiDalPbx(0, {"Event: Hangup", "Channel: " + canale}), 0)
        << testo(relay->messaggiDalPbx(0)).toStdString();
    EXPECT_GE(trova(relay->azioni(), {"Action: Hangup", "Channel: " + canale}), 0)
        << testo(relay->azioni()).toStdString();
    ASSERT_TRUE(postazione->attendiAvvisi(2, kAvvisoMs));
    EXPECT_TRUE(pbx->cli(QStringLiteral("core show channels"))
                    .contains(QStringLiteral("0 active channels")));

    ASSERT_TRUE(postazione->esci()) << postazione->errore().toStdString();
    postazione->pq71().settle(100);
    EXPECT_EQ(postazione->avvisi(), (QList<QByteArray>{kSquillo, kAttesa, kLogout}));
    // Both logs hold the call, as one never connected.
    const QByteArray chiamate = postazione->chiamate();
    EXPECT_EQ(chiamate.count("\r\n"), 1) << chiamate.toStdString();
    EXPECT_TRUE(chiamate.contains(",600,600,non risposto,Tx,")) << chiamate.toStdString();
    const auto giornalieri = postazione->registriGiornalieri();
    ASSERT_EQ(giornalieri.size(), 1);
    EXPECT_EQ(giornalieri[0].second.count("\r\n"), 1) << giornalieri[0].second.toStdString();
    EXPECT_TRUE(giornalieri[0].second.contains(",600,600,non risposto,Tx,"))
        << giornalieri[0].second.toStdString();
    EXPECT_TRUE(giornalieri[0].second.contains(",IAX2/201,A12,Operatore Uno,0,CAMP7, 4711"))
        << giornalieri[0].second.toStdString();
}

// A call to the other phone: the PBX dials it from the operator's channel and bridges the two
// (Dial, then Link). Ended by "HANG:" from PQ71, or by the far end, which hangs up 15 s after
// the call reached it.
struct Chiusura {
    const char* nome;
    bool daPq71;
};

void PrintTo(const Chiusura& c, std::ostream* os) {
    *os << c.nome;
}

class Pbx14Chiamata : public Pbx14, public ::testing::WithParamInterface<Chiusura> {};

TEST_P(Pbx14Chiamata, DialToAPhoneIsConnectedLoggedAndEnded) {
    // Today's telephone row of case 4711, which the outgoing call on the case fills.
    ASSERT_TRUE(postazione->db().exec(
        R"(INSERT INTO "Stat_PC" ("contatore", "Data", "Flag1") VALUES (?,?,?))",
        {4711, QDateTime(QDate::currentDate(), QTime(0, 0, 1)), "T"}));
    ASSERT_NO_FATAL_FAILURE(avvia(QStringLiteral("IAX2/201")));
    ASSERT_GE(attendiDalPbx(0, {"Message: Authentication accepted"}), 0);
    postazione->pq71().settle(200);
    postazione->pq71().clear();

    ASSERT_TRUE(postazione->comando("DIAL:202|CAMP7|4711\r\n"));
    const qsizetype link = attendiDalPbx(0, {"Event: Link"}, kRispostaMs);
    ASSERT_GE(link, 0) << testo(relay->messaggiDalPbx(0)).toStdString();
    const QByteArray mio = campo(relay->messaggiDalPbx(0)[link], "Channel1");
    const QByteArray suo = campo(relay->messaggiDalPbx(0)[link], "Channel2");
    ASSERT_TRUE(mio.startsWith("IAX2/201-")) << mio.toStdString();
    ASSERT_TRUE(suo.startsWith("IAX2/202-")) << suo.toStdString();
    EXPECT_GE(
        trova(relay->messaggiDalPbx(0), {"Event: Dial", "Source: " + mio, "Destination: " + suo}),
        0);
    ASSERT_TRUE(postazione->attendiAvvisi(2, kAvvisoMs))
        << testo(postazione->avvisi()).toStdString();
    EXPECT_EQ(postazione->avvisi(), (QList<QByteArray>{kSquillo, kConnesso}));
    // The operator's row follows the call, from the program's own writer thread.
    const QString sqlRiga =
        R"(SELECT "Interno", "ID_Agent", "statoLinea", "statoACD" FROM "CT_Monitor")";
    EXPECT_TRUE(attendi(
        [&] {
            const auto r = postazione->db().righe(sqlRiga);
            return r.size() == 1 && testi(r[0]) == "201|A12|TALKING|AST";
        },
        kAvvisoMs))
        << testi(postazione->db().righe(sqlRiga).value(0));

    if (GetParam().daPq71) {
        postazione->pq71().settle(1000);
        ASSERT_TRUE(postazione->comando("HANG:\r\n"));
        ASSERT_TRUE(attendi(
            [&] {
                return trova(relay->azioni(), {"Action: Hangup", "Channel: " + mio}) >= 0;
            },
            kAvvisoMs))
            << testo(relay->azioni()).toStdString();
    }
    // Both channels end on the PBX, whichever side hung up first.
    ASSERT_GE(attendiDalPbx(0, {"Event: Hangup", "Channel: " + suo}, kRispostaMs), 0)
        << testo(relay->messaggiDalPbx(0)).toStdString();
    ASSERT_GE(attendiDalPbx(0, {"Event: Hangup", "Channel: " + mio}), 0)
        << testo(relay->messaggiDalPbx(0)).toStdString();
    ASSERT_TRUE(postazione->attendiAvvisi(3, kAvvisoMs));
    EXPECT_TRUE(pbx->cli(QStringLiteral("core show channels"))
                    .contains(QStringLiteral("0 active channels")));

    ASSERT_TRUE(postazione->esci()) << postazione->errore().toStdString();
    postazione->pq71().settle(100);
    EXPECT_EQ(postazione->avvisi(), (QList<QByteArray>{kSquillo, kConnesso, kAttesa, kLogout}))
        << testo(postazione->avvisi()).toStdString();

    // One line each in the station's recent calls and the centre's daily log, answered.
    const QByteArray chiamate = postazione->chiamate();
    EXPECT_EQ(chiamate.count("\r\n"), 1) << chiamate.toStdString();
    EXPECT_TRUE(chiamate.contains(",202,202,Ok,Tx,")) << chiamate.toStdString();
    const auto giornalieri = postazione->registriGiornalieri();
    ASSERT_EQ(giornalieri.size(), 1);
    const QByteArray giornaliero = giornalieri[0].second;
    EXPECT_EQ(giornaliero.count("\r\n"), 1) << giornaliero.toStdString();
    EXPECT_TRUE(giornaliero.contains(",202,202,Ok,Tx,")) << giornaliero.toStdString();
    EXPECT_TRUE(giornaliero.contains(",IAX2/201,A12,Operatore Uno,0,CAMP7, 4711"))
        << giornaliero.toStdString();

    const auto stat = postazione->db().righe(R"(SELECT "Flag2", "Interno" FROM "Stat_PC")");
    ASSERT_EQ(stat.size(), 1);
    // The own extension keeps an "IAX2/" prefix (only "SIP/" and "IAX/" are taken off).
    EXPECT_EQ(testi(stat[0]), "+|IAX2/201");
    const auto righe = postazione->db().righe(sqlRiga);
    ASSERT_EQ(righe.size(), 1);
    EXPECT_EQ(testi(righe[0]), "201|A12|OFF|OFF");
}

INSTANTIATE_TEST_SUITE_P(, Pbx14Chiamata,
                         ::testing::Values(Chiusura{"HangFromPq71", true},
                                           Chiusura{"FarEndHangsUp", false}),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST_F(Pbx14, ManagerLinkLogsInAgainAfterThePbxRestarts) {
    // Straight to the PBX, with no relay in between.
    ASSERT_NO_FATAL_FAILURE(avvia(QStringLiteral("IAX2/201"), false));
    ASSERT_TRUE(attendi([&] { return managerCollegato(); }, kAvvisoMs))
        << pbx->cli(QStringLiteral("manager show connected")).toStdString();

    // The PBX goes away and comes back on the same ports: the reconnect tick, backing off
    // meanwhile (1, 2, 4, 8 s ... between tries), logs in again.
    ASSERT_TRUE(pbx->ferma()) << pbx->errore().toStdString();
    postazione->pq71().settle(1500);
    ASSERT_TRUE(pbx->avvia()) << pbx->errore().toStdString();
    ASSERT_TRUE(attendi([&] { return managerCollegato(); }, 35000))
        << pbx->cli(QStringLiteral("manager show connected")).toStdString();
    EXPECT_TRUE(postazione->inEsecuzione());

    // And the link carries calls again.
    postazione->pq71().clear();
    ASSERT_TRUE(postazione->comando("DIAL:600|CAMP7|4711\r\n"));
    ASSERT_TRUE(postazione->attendiAvvisi(1, kAvvisoMs));
    EXPECT_EQ(postazione->avvisi()[0], kSquillo);
    ASSERT_TRUE(attendi(
        [&] {
            const QString c = pbx->cli(QStringLiteral("core show channels"));
            return c.contains(QStringLiteral("IAX2/201-")) && c.contains(QStringLiteral("Echo("));
        },
        kRispostaMs))
        << pbx->cli(QStringLiteral("core show channels")).toStdString();
    ASSERT_TRUE(postazione->comando("HANG:\r\n"));
    ASSERT_TRUE(postazione->attendiAvvisi(2, kAvvisoMs));
    EXPECT_EQ(postazione->avvisi()[1], kAttesa);
    EXPECT_TRUE(attendi(
        [&] {
            return pbx->cli(QStringLiteral("core show channels"))
                .contains(QStringLiteral("0 active channels"));
        },
        kAvvisoMs));
    ASSERT_TRUE(postazione->esci()) << postazione->errore().toStdString();
}

// Softphone mode against the same PBX: the program's own IAX2 engine registers as 201 (the
// PBX has only 202 as a phone), and PQ71's "DIAL:" is carried on the program's own line into the
// echo of 600, connected, and ended by "HANG:"; the manager is never asked to dial.
class Pbx14Softphone : public Pbx14 {
protected:
    void SetUp() override {
        if (PbxReale::launcher().isEmpty())
            GTEST_SKIP() << "no PBX bundle at " PBX_BUNDLE
                            ": the integration tests against the real PBX are skipped";
        pbx = std::make_unique<PbxReale>(QStringLiteral("202"));
        ASSERT_TRUE(pbx->avvia()) << pbx->errore().toStdString();
        postazione = std::make_unique<Postazione>();
        ASSERT_TRUE(postazione->errore().isEmpty()) << postazione->errore().toStdString();
    }
    // The program's engine registered 201 from this machine; then PQ71's listener starts afresh.
    void attendiRegistrato() {
        ASSERT_TRUE(attendi(
            [&] {
                const QString r = pbx->cli(QStringLiteral("iax2 show peers"));
                return r.contains(QStringLiteral("201")) && r.contains(QStringLiteral("127.0.0.1"));
            },
            kRispostaMs))
            << pbx->cli(QStringLiteral("iax2 show peers")).toStdString();
        postazione->pq71().settle(300);
        postazione->pq71().clear();
    }
};

TEST_F(Pbx14Softphone, DialFromPq71IsCarriedByTheProgramsOwnEngine) {
    relay = std::make_unique<RelayAmi>(pbx->portaAmi());
    ASSERT_TRUE(relay->ok());
    ASSERT_TRUE(postazione->configura(relay->porta(), pbx->valore(QStringLiteral("ami_user")),
                                      pbx->valore(QStringLiteral("ami_secret")),
                                      QStringLiteral("IAX2/201"),
                                      pbx->valore(QStringLiteral("context"))));
    ASSERT_TRUE(postazione->configuraSoftphone(pbx->valore(QStringLiteral("iax_port")).toUShort(),
                                               QStringLiteral("201"), QStringLiteral("pw201")))
        << postazione->errore().toStdString();
    ASSERT_TRUE(postazione->avvia()) << postazione->errore().toStdString();
    // Registered from this machine.
    ASSERT_NO_FATAL_FAILURE(attendiRegistrato());

    ASSERT_TRUE(postazione->comando("DIAL:600|CAMP7|4711\r\n"));
    ASSERT_TRUE(attendi([&] { return postazione->avvisi().contains(kConnesso); }, kRispostaMs))
        << testo(postazione->avvisi()).toStdString();
    const QString canali = pbx->cli(QStringLiteral("core show channels"));
    EXPECT_TRUE(canali.contains(QStringLiteral("IAX2/201")) &&
                canali.contains(QStringLiteral("Echo")))
        << canali.toStdString();

    ASSERT_TRUE(postazione->comando("HANG:\r\n"));
    ASSERT_TRUE(attendi([&] { return postazione->avvisi().contains(kAttesa); }, kAvvisoMs))
        << testo(postazione->avvisi()).toStdString();
    EXPECT_TRUE(attendi(
        [&] {
            return pbx->cli(QStringLiteral("core show channels"))
                .contains(QStringLiteral("0 active channels"));
        },
        kAvvisoMs));
    EXPECT_LT(trova(relay->azioni(), {"Action: Originate"}), 0)
        << testo(relay->azioni()).toStdString();
    ASSERT_TRUE(postazione->esci()) << postazione->errore().toStdString();
}
} // namespace

namespace {

// The lines of a call log, without their CR LF.
QList<QByteArray> righeLog(const QByteArray& file) {
    QList<QByteArray> out;
    for (const QByteArray& r : file.split('\n'))
        if (!r.trimmed().isEmpty())
            out.append(r.trimmed());
    return out;
}

// The engine DLL's personality reports no state to PQ71 while a call runs: the test follows the
// call on the PBX's channels.
class Pbx14SoftphoneDll : public Pbx14Softphone {
protected:
    bool inEco() {
        return pbx->cli(QStringLiteral("core show channels")).contains(QStringLiteral("Echo"));
    }
    bool senzaCanali() {
        return pbx->cli(QStringLiteral("core show channels"))
            .contains(QStringLiteral("0 active channels"));
    }
};

// 600 answers at once (no ringing): the engine reports the call placed, then answered. 202
// rings first, then answers. Each call is in both logs once, whoever ends it.
TEST_F(Pbx14SoftphoneDll, ACallAnsweredAtOnceAndOneThatRangAreEachLoggedOnce) {
    relay = std::make_unique<RelayAmi>(pbx->portaAmi());
    ASSERT_TRUE(relay->ok());
    ASSERT_TRUE(postazione->configura(relay->porta(), pbx->valore(QStringLiteral("ami_user")),
                                      pbx->valore(QStringLiteral("ami_secret")),
                                      QStringLiteral("IAX2/201"),
                                      pbx->valore(QStringLiteral("context"))));
    ASSERT_TRUE(postazione->configuraSoftphone(pbx->valore(QStringLiteral("iax_port")).toUShort(),
                                               QStringLiteral("201"), QStringLiteral("pw201"),
                                               true));
    ASSERT_TRUE(postazione->avvia()) << postazione->errore().toStdString();
    ASSERT_NO_FATAL_FAILURE(attendiRegistrato());

    ASSERT_TRUE(postazione->comando("DIAL:600\r\n"));
    ASSERT_TRUE(attendi([&] { return inEco(); }, kRispostaMs));
    attendi([] { return false; }, 1500);
    ASSERT_TRUE(postazione->comando("HANG:\r\n"));
    // The freed line sends its notice.
    ASSERT_TRUE(attendi([&] { return postazione->avvisi().contains(kAttesa); }, kAvvisoMs))
        << testo(postazione->avvisi()).toStdString();
    ASSERT_TRUE(attendi([&] { return senzaCanali(); }, kAvvisoMs));
    postazione->pq71().clear();

    ASSERT_TRUE(postazione->comando("DIAL:202\r\n"));
    ASSERT_TRUE(attendi(
        [&] {
            const QString c = pbx->cli(QStringLiteral("core show channels"));
            return c.contains(QStringLiteral("IAX2/202")) && !c.contains(QStringLiteral("Ring"));
        },
        kRispostaMs))
        << pbx->cli(QStringLiteral("core show channels")).toStdString();
    ASSERT_TRUE(postazione->comando("HANG:\r\n"));
    ASSERT_TRUE(attendi([&] { return postazione->avvisi().contains(kAttesa); }, kAvvisoMs))
        << testo(postazione->avvisi()).toStdString();
    ASSERT_TRUE(attendi([&] { return senzaCanali(); }, kAvvisoMs));
    ASSERT_TRUE(postazione->esci()) << postazione->errore().toStdString();

    const QList<QByteArray> recenti = righeLog(postazione->chiamate());
    ASSERT_EQ(recenti.size(), 2) << postazione->chiamate().constData();
    const auto giornalieri = postazione->registriGiornalieri();
    ASSERT_EQ(giornalieri.size(), 1);
    const QList<QByteArray> giornaliero = righeLog(giornalieri.first().second);
    ASSERT_EQ(giornaliero.size(), 2) << giornalieri.first().second.constData();
    // Newest first in the recent calls, oldest first in the day's log; each an answered
    // outgoing call by extension 201.
    const QList<QByteArray> numeri = {"202", "600", "600", "202"};
    for (qsizetype i = 0; i < 4; ++i) {
        const QByteArray& r = i < 2 ? recenti[i] : giornaliero[i - 2];
        const QList<QByteArray> c = r.split(',');
        ASSERT_GE(c.size(), 7) << r.constData();
        EXPECT_EQ(c[2], numeri[i]) << r.constData();
        EXPECT_EQ(c[3], "Ok") << r.constData();
        EXPECT_EQ(c[4], "Tx") << r.constData();
    }
    EXPECT_EQ(giornaliero[0].left(giornaliero[0].indexOf(',')),
              recenti[1].left(recenti[1].indexOf(',')));
}

} // namespace
