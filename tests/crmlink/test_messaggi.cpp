#include "AzioniFinte.h"
#include "crmlink/CollegamentoComandi.h"
#include "crmlink/ListaVersioni.h"
#include "crmlink/MessaggiOperatore.h"
#include "crmlink/PresenzaOperatore.h"
#include "crmlink/VistaMessaggi.h"
#include "shell/Cp1252.h"
#include "support/ManualClock.h"
#include "support/TempProgramFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

// The phone and windows of one instance, recorded one text per call.
class VistaFinta : public VistaMessaggi {
public:
    QStringList eventi;
    QList<MessaggioRicevuto> popup;
    QString numeroLinea = QStringLiteral("3355551234");
    QString nomeLinea = QStringLiteral("ROSSI MARIO");
    bool versioniAperto = false;
    int labels = 0;
    ListaVersioni lista{[] { return QStringLiteral("09:00:00"); }};

    void ApriMessaggio(const MessaggioRicevuto& m) override { popup << m; }
    void MostraRifiutoPark(const QString& t, const QString& c, const QString& k,
                           const QString& id) override {
        eventi << QStringLiteral("Rifiuto(%1|%2|%3|%4)").arg(t, c, k, id);
    }
    void MessPhone(const QString& cosa, int label) override {
        eventi << QStringLiteral("MessPhone(%1,%2)").arg(cosa).arg(label);
    }
    int NumLabelAggiuntive() const override { return labels; }
    void MostraNumero(const QString& n) override { eventi << QStringLiteral("dispNum(%1)").arg(n); }
    void ChiamaNumero(const QString& n) override { eventi << QStringLiteral("Chiama(%1)").arg(n); }
    void DatiLineaCorrente(QString& numero, QString& nome) override {
        numero = numeroLinea;
        nome = nomeLinea;
    }
    void Mess(const QString& c) override { eventi << QStringLiteral("Mess(%1)").arg(c); }
    bool VersioniAperto() const override { return versioniAperto; }
    void AggiornaListaVersioni(const QString& i, const QString& o, const QString& a,
                               const QString& h, const QString& v) override {
        lista.AggiornaListaVersioni(i, o, a, h, v);
    }
    // Whether the phone has a call from the number a caller identification names.
    bool chiamataInLinea = true;
    bool ClidRicevuto(const QStringList& campi) override {
        eventi << QStringLiteral("Clid(%1)").arg(campi.join(QLatin1Char('|')));
        return chiamataInLinea;
    }
};

struct Istanza;

// The command link hands the other instances' lines to the messaging core.
class AzioniInoltro : public AzioniFinte {
public:
    Istanza* istanza = nullptr;
    void GestisciMessaggioIstanze(const QString& p, const QString& a,
                                  const QStringList& campi) override;
};

// One program's messaging: its command link on a port of its own, its messaging core, its
// phone. Broadcasts go through `rete`, which stands for the site's broadcast network.
struct Istanza {
    TempProgramFolder tmp;
    AzioniInoltro azioni;
    ConfermeFinte conferme;
    VistaFinta vista;
    std::unique_ptr<CollegamentoComandi> link;
    std::unique_ptr<MessaggiOperatore> core;

    Istanza(const QString& interno, const QString& nome,
            const std::function<void(const QString&)>& rete) {
        AppState& s = tmp.state();
        s.PortaComandi = 0;
        s.PortaPq71 = 9; // discard: nothing of these tests goes to PQ71
        s.BroadcastUDP = QStringLiteral("127.0.0.1");
        s.InternoLocale = interno;
        s.DescrizioneUtente = nome;
        s.UsaTelefonoInterno = true;
        azioni.istanza = this;
        link = std::make_unique<CollegamentoComandi>(s, &azioni, &conferme);
        core = std::make_unique<MessaggiOperatore>(s, rete, *link, &vista);
    }
    AppState& stato() { return tmp.state(); }
    QString traccia() const { return link->traccia().testo(); }
};

void AzioniInoltro::GestisciMessaggioIstanze(const QString& p, const QString& a,
                                             const QStringList& campi) {
    istanza->core->ricevi(p, a, campi, istanza->link->Provenienza_IP);
}

// Two instances on loopback; every datagram one of them broadcasts reaches both (a message to
// "*" pops up on the sender's screen too), and its bytes are kept.
class DueIstanze : public ::testing::Test {
protected:
    void SetUp() override {
        auto rete = [this](const QString& msg) { trasmetti(msg); };
        a = std::make_unique<Istanza>(QStringLiteral("204"), QStringLiteral("Anna"), rete);
        b = std::make_unique<Istanza>(QStringLiteral("305"), QStringLiteral("Bruno"), rete);
        ASSERT_TRUE(a->link->ascolta());
        ASSERT_TRUE(b->link->ascolta());
    }

    void trasmetti(const QString& msg) {
        const QByteArray dati = Cp1252::encode(msg);
        filo << dati;
        const qint64 primaA = a->link->datagrammiRicevuti();
        const qint64 primaB = b->link->datagrammiRicevuti();
        rete.writeDatagram(dati, QHostAddress::LocalHost, a->link->portaLocale());
        rete.writeDatagram(dati, QHostAddress::LocalHost, b->link->portaLocale());
        QElapsedTimer t;
        t.start();
        while (
            (a->link->datagrammiRicevuti() == primaA || b->link->datagrammiRicevuti() == primaB) &&
            t.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
    }

    QUdpSocket rete;
    QList<QByteArray> filo;
    std::unique_ptr<Istanza> a;
    std::unique_ptr<Istanza> b;
};

TEST_F(DueIstanze, MessageToEveryonePopsUpOnBothAndToOneExtensionOnlyThere) {
    a->core->CmdSendMsg_Click(QStringLiteral("*"), QStringLiteral("Riunione alle 10"));
    ASSERT_EQ(filo.size(), 1);
    EXPECT_EQ(filo.at(0), QByteArray("MESS:*|204|Anna|Riunione alle 10|*|||"));
    ASSERT_EQ(a->vista.popup.size(), 1);
    ASSERT_EQ(b->vista.popup.size(), 1);
    const MessaggioRicevuto& m = b->vista.popup.at(0);
    EXPECT_EQ(m.titolo, QStringLiteral("Msg da 204 Anna"));
    EXPECT_EQ(m.testo, QStringLiteral("Riunione alle 10"));
    EXPECT_EQ(m.destinazioneRisposta, QStringLiteral("*"));
    EXPECT_EQ(m.IdMsg, QString());
    EXPECT_EQ(m.chiamante, QStringLiteral(" "));
    EXPECT_EQ(m.mittente, QStringLiteral("127.0.0.1"));

    // To one extension; a "|" typed into the text cannot shift the fields.
    b->core->CmdSendMsg_Click(QStringLiteral("204"), QStringLiteral("ok|grazie"));
    EXPECT_EQ(filo.at(1), QByteArray("MESS:204|305|Bruno|ok\xA6grazie|*|||"));
    EXPECT_EQ(a->vista.popup.size(), 2);
    EXPECT_EQ(b->vista.popup.size(), 1);
    EXPECT_EQ(a->vista.popup.at(1).testo, QStringLiteral("ok\u00A6grazie"));
}

TEST_F(DueIstanze, ParkNoticeAndItsAnswers) {
    // A parks the call in slot 701 and tells 305 with a message.
    ASSERT_TRUE(a->core->cmdNumInternoPark_Click(
        false, QStringLiteral("701"), QStringLiteral("305 Bruno"),
        MessaggiOperatore::OpzionePark::Msg, QStringLiteral("Chiamata in PARK su")));
    ASSERT_EQ(filo.size(), 1);
    const QString id = QString::number(a->core->ParkIdMsg);
    EXPECT_GT(a->core->ParkIdMsg, 0);
    EXPECT_LE(id.size(), 7);
    EXPECT_EQ(filo.at(0),
              ("MESS:305|204|Anna|Chiamata in PARK su 701|701|" + id + "|3355551234|ROSSI MARIO")
                  .toLatin1());
    EXPECT_TRUE(a->vista.popup.isEmpty());
    ASSERT_EQ(b->vista.popup.size(), 1);
    EXPECT_EQ(b->vista.popup.at(0).destinazioneRisposta, QStringLiteral("701"));
    EXPECT_EQ(b->vista.popup.at(0).IdMsg, id);
    EXPECT_EQ(b->vista.popup.at(0).chiamante, QStringLiteral("3355551234 ROSSI MARIO"));
    EXPECT_FALSE(a->vista.eventi.contains(QStringLiteral("Chiama(305)")));

    // B accepts (the identifier written with ".0" is the same value).
    trasmetti(QStringLiteral("ACKM:") + id + QStringLiteral(".0|305|Bruno"));
    EXPECT_TRUE(
        a->vista.eventi.contains(QStringLiteral("MessPhone(Msg a 305 Bruno OK  09:00:00,-1)")))
        << a->vista.eventi.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(a->vista.eventi.contains(QStringLiteral("dispNum( OK da 305)")));
    EXPECT_TRUE(a->traccia().contains(QStringLiteral("<- 127.0.0.1 ACKM:") + id +
                                      QStringLiteral(".0|305|Bruno ELABORATO ")));
    // B sent no notice of its own: the answer is not B's.
    EXPECT_TRUE(b->traccia().contains(QStringLiteral(" NON elaborato")));

    // B refuses: A shows the refusal naming the slot and the parked caller.
    a->vista.eventi.clear();
    trasmetti(QStringLiteral("NACK:") + id + QStringLiteral("|305|Bruno"));
    EXPECT_EQ(a->vista.eventi,
              QStringList({QStringLiteral("MessPhone(Rifiuto da 305 Bruno x 701 09:00:00,-1)"),
                           QStringLiteral("dispNum(701)"),
                           QStringLiteral("Rifiuto(Rifiuto da 305 x 701|3355551234 ROSSI "
                                          "MARIO|701|") +
                               id + QLatin1Char(')')}));
    // A's own answer from that pop-up comes back with the broadcast: it is no colleague's.
    a->vista.eventi.clear();
    trasmetti(QStringLiteral("NACK:") + id + QStringLiteral("|204|Anna"));
    EXPECT_TRUE(a->vista.eventi.isEmpty()) << a->vista.eventi.join(u'\n').toStdString();
    EXPECT_TRUE(a->traccia().contains(QStringLiteral("NACK:") + id +
                                      QStringLiteral("|204|Anna NON elaborato")));

    // Too few fields: nothing at all; another identifier: traced as not processed.
    a->vista.eventi.clear();
    trasmetti(QStringLiteral("ACKM:") + id + QStringLiteral("|305"));
    trasmetti(QStringLiteral("ACKM:12|305|Bruno"));
    EXPECT_TRUE(a->vista.eventi.isEmpty());
    EXPECT_TRUE(
        a->traccia().contains(QStringLiteral("<- 127.0.0.1 ACKM:12|305|Bruno NON elaborato")));

    // In manager mode the answer is only traced.
    a->stato().UsaTelefonoInterno = false;
    trasmetti(QStringLiteral("ACKM:") + id + QStringLiteral("|305|Bruno"));
    EXPECT_TRUE(a->vista.eventi.isEmpty());
}

TEST_F(DueIstanze, ParkNoticeOptionsAndRecipients) {
    using O = MessaggiOperatore::OpzionePark;
    const auto park = [&](const QString& achi, O o) {
        return a->core->cmdNumInternoPark_Click(false, QStringLiteral("702"), achi, o,
                                                QStringLiteral("PARK"));
    };
    // "tel": the colleague is rung, nothing is broadcast and the last notice stays.
    a->core->ParkIdMsg = 77;
    EXPECT_TRUE(park(QStringLiteral("305"), O::Tel));
    EXPECT_TRUE(filo.isEmpty());
    EXPECT_EQ(a->core->ParkIdMsg, 77);
    EXPECT_EQ(a->vista.eventi, QStringList({QStringLiteral("Chiama(305)")}));
    // "msg+tel": rung first, then the notice.
    a->vista.eventi.clear();
    EXPECT_TRUE(park(QStringLiteral("305"), O::MsgTel));
    EXPECT_EQ(a->vista.eventi, QStringList({QStringLiteral("Chiama(305)")}));
    EXPECT_EQ(filo.size(), 1);
    // No number: cancelled, the panel stays open.
    a->vista.eventi.clear();
    for (const QString& achi : {QStringLiteral("*"), QStringLiteral("Bruno"), QString()}) {
        EXPECT_FALSE(park(achi, O::Msg));
    }
    EXPECT_EQ(filo.size(), 1);
    EXPECT_EQ(a->vista.eventi.count(QStringLiteral("Mess(TxtMessaggioPer=0 - op.annullata)")), 3);
    // Slot choice: calls the slot with the ActiveX engine, otherwise only names it.
    a->vista.eventi.clear();
    a->core->cmdNumInternoPark_Click(true, QStringLiteral("703"), QString(), O::Msg, QString());
    a->stato().UsaActiveX = true;
    a->core->cmdNumInternoPark_Click(true, QStringLiteral("703"), QString(), O::Msg, QString());
    EXPECT_EQ(a->vista.eventi,
              QStringList({QStringLiteral("dispNum(703)"),
                           QStringLiteral("MessPhone(Chiamata a 703 - ActiveX non attivato,0)"),
                           QStringLiteral("Chiama(703)")}));
}

TEST_F(DueIstanze, PresenceLinesFeedAnOpenVersionsWindowOnly) {
    b->vista.versioniAperto = true;
    trasmetti(QStringLiteral("MESS:vers|204|A12 Anna|login|09:05:07|18.2|*|||\r\n"));
    a->vista.versioniAperto = false;
    EXPECT_TRUE(a->vista.lista.righe().isEmpty());
    ASSERT_EQ(b->vista.lista.righe().size(), 3);
    EXPECT_EQ(b->vista.lista.righe().at(2),
              QStringLiteral("204  | 18.2 | A12 Anna                       | 09:05:07 | login"));
    EXPECT_TRUE(a->vista.popup.isEmpty());
    EXPECT_TRUE(b->vista.popup.isEmpty());
}

TEST_F(DueIstanze, RemoteCommandsLeaveOnlyWhereAllowed) {
    EXPECT_FALSE(a->core->InviaComandoRemoto(QStringLiteral("PING:"), QStringLiteral("18.2")));
    EXPECT_TRUE(filo.isEmpty());
    a->stato().sito.messagingAllowRemoteCommands = true;
    for (const char* p : {"PING:", "AGGI:", "QUIT:", "HALT:", "BOOT:"})
        EXPECT_TRUE(a->core->InviaComandoRemoto(QString::fromLatin1(p), QStringLiteral("18.2")));
    EXPECT_FALSE(a->core->InviaComandoRemoto(QStringLiteral("DIAL:"), QStringLiteral("18.2")));
    EXPECT_EQ(filo, QList<QByteArray>(
                        {"PING:*|204|Supervisor|Sei vivo?|*|||", "AGGI:*|204|Supervisor|18.2|*|||",
                         "QUIT:*|204|Supervisor|esegui|*|||", "HALT:*|204|Supervisor|esegui|*|||",
                         "BOOT:*|204|Supervisor|esegui|*|||"}));
}

TEST_F(DueIstanze, CallerIdentificationIsShownAndHandedOnWithItsSender) {
    trasmetti(QStringLiteral("CLID:*|204|Anna|3355551234-ROSSI MARIO-K=42||9|||"));
    EXPECT_EQ(b->vista.eventi,
              QStringList({QStringLiteral("Clid(*|204|Anna|3355551234-ROSSI MARIO-K=42||9|||)"),
                           QStringLiteral(
                               "MessPhone(CLID=*|204|Anna|3355551234-ROSSI MARIO-K=42||9|||,0)")}));
    EXPECT_TRUE(b->traccia().contains(QStringLiteral("CLID da 127.0.0.1 *|204|Anna|")));
    // In manager mode too: the phone says whether the caller is on a line.
    b->vista.eventi.clear();
    b->stato().UsaTelefonoInterno = false;
    trasmetti(QStringLiteral("CLID:*|204|Anna|3355551234-ROSSI MARIO-K=42||9|||"));
    EXPECT_EQ(b->vista.eventi.size(), 2);
}

// A caller identification is taken only from a station of the site (this workstation, or an
// address a presence line came from) and only about a caller on a line of this phone; anything
// else is traced and dropped, shown nowhere.
TEST_F(DueIstanze, CallerIdentificationFromAStrangerOrAboutNoCallIsDropped) {
    const QByteArray clid = "CLID:*|205|Evil|0699887766-Evil Corp-K=4242||4325057|0699887766|Evil";
    const QHostAddress altro(QStringLiteral("127.0.0.2"));
    const QString scartatoSconosciuta = QStringLiteral(
        "CLID da 127.0.0.2 *|205|Evil|0699887766-Evil Corp-K=4242||4325057|0699887766|Evil "
        "SCARTATO: postazione sconosciuta");
    const QString scartatoNessuna = QStringLiteral(" SCARTATO: nessuna chiamata da quel numero");
    const QString presenza = QStringLiteral("MESS:vers|205|E1 Evil|login|09:05:07|18.2|*|||\r\n");

    // A host never heard from: the phone is not even asked.
    b->link->gestisciDatagramma(clid, altro);
    EXPECT_EQ(b->vista.eventi, QStringList());
    EXPECT_TRUE(b->traccia().contains(scartatoSconosciuta)) << b->traccia().toStdString();

    // A presence line from another address makes only that one known.
    b->link->gestisciDatagramma(Cp1252::encode(presenza),
                                QHostAddress(QStringLiteral("127.0.0.3")));
    b->link->gestisciDatagramma(clid, altro);
    EXPECT_EQ(b->vista.eventi, QStringList());

    // Known, about no call on this phone: asked, not shown.
    b->link->gestisciDatagramma(Cp1252::encode(presenza), altro);
    EXPECT_TRUE(b->core->postazioneNota(QStringLiteral("127.0.0.2")));
    b->vista.chiamataInLinea = false;
    b->link->gestisciDatagramma(clid, altro);
    ASSERT_EQ(b->vista.eventi.size(), 1);
    EXPECT_TRUE(b->vista.eventi.at(0).startsWith(QStringLiteral("Clid(")));
    EXPECT_TRUE(b->traccia().contains(scartatoNessuna)) << b->traccia().toStdString();

    // Known, about a call on this phone: shown.
    b->vista.eventi.clear();
    b->vista.chiamataInLinea = true;
    b->link->gestisciDatagramma(clid, altro);
    ASSERT_EQ(b->vista.eventi.size(), 2);
    EXPECT_TRUE(b->vista.eventi.at(1).startsWith(QStringLiteral("MessPhone(CLID=*|205|Evil|")));
}

// The stations remembered are bounded: past the limit, the one heard from least recently goes.
TEST_F(DueIstanze, KnownStationsAreBoundedLeastRecentFirst) {
    b->core->limiti.postazioniNote = 2;
    const QByteArray presenza = "MESS:vers|205|E1 Evil|login|09:05:07|18.2|*|||\r\n";
    auto da = [&](const char* indirizzo) {
        b->link->gestisciDatagramma(presenza, QHostAddress(QLatin1String(indirizzo)));
    };
    da("127.0.0.2");
    da("127.0.0.3");
    da("127.0.0.2"); // heard again: now the most recent
    da("127.0.0.4");
    EXPECT_TRUE(b->core->postazioneNota(QStringLiteral("127.0.0.2")));
    EXPECT_FALSE(b->core->postazioneNota(QStringLiteral("127.0.0.3")));
    EXPECT_TRUE(b->core->postazioneNota(QStringLiteral("127.0.0.4")));
    // This workstation is always a station of the site, by any of its addresses.
    EXPECT_TRUE(b->core->postazioneNota(QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(b->core->postazioneNota(QStringLiteral("::1")));
    EXPECT_TRUE(b->core->postazioneNota(PresenzaOperatore::indirizzoPostazione()));
    EXPECT_FALSE(b->core->postazioneNota(QStringLiteral("198.51.100.7")));
}

// A colleague's line may hold a CR or an LF alone (only CR LF ends a line) and other control
// characters: the fields reach the pop-ups, the phone, the versions window and the trace
// without them. A line with a NUL is not read at all.
TEST_F(DueIstanze, ColleaguesFieldsLoseTheirControlCharacters) {
    b->vista.versioniAperto = true;
    trasmetti(QStringLiteral("MESS:*|204|An\rna|Riunione\n alle 10\x1b|*|12|0612\r345|Ros\x07si"));
    trasmetti(QStringLiteral("CLID:*|204|Anna|3355551234-ROSSI\n MARIO\r-K=42||9|||"));
    trasmetti(QStringLiteral("MESS:vers|204|A12 An\nna|login\x7f|09:05:07|18.2|*|||\r\n"));
    trasmetti(QStringLiteral("MESS:*|204|Anna|Ciao\r") + QChar(0) + QStringLiteral("|*|||"));

    ASSERT_EQ(b->vista.popup.size(), 1);
    const MessaggioRicevuto& m = b->vista.popup.at(0);
    EXPECT_EQ(m.titolo, QStringLiteral("Msg da 204 Anna"));
    EXPECT_EQ(m.testo, QStringLiteral("Riunione alle 10"));
    EXPECT_EQ(m.IdMsg, QStringLiteral("12"));
    EXPECT_EQ(m.chiamante, QStringLiteral("0612345 Rossi"));
    EXPECT_EQ(b->vista.eventi,
              QStringList({QStringLiteral("Clid(*|204|Anna|3355551234-ROSSI MARIO-K=42||9|||)"),
                           QStringLiteral(
                               "MessPhone(CLID=*|204|Anna|3355551234-ROSSI MARIO-K=42||9|||,0)")}));
    ASSERT_EQ(b->vista.lista.righe().size(), 3);
    EXPECT_EQ(b->vista.lista.righe().at(2),
              QStringLiteral("204  | 18.2 | A12 Anna                       | 09:05:07 | login"));

    // Every entry of the trace is its own lines, and the NUL line is traced as refused.
    const QString traccia = b->traccia();
    EXPECT_TRUE(traccia.contains(QStringLiteral("CLID da 127.0.0.1 *|204|Anna|3355551234-ROSSI "
                                                "MARIO-K=42||9|||")));
    EXPECT_TRUE(traccia.contains(QStringLiteral("MESS:*|204|Anna|Ciao\\0|*||| SCARTATO")));
    for (const QString& riga : traccia.split(QStringLiteral("\r\n")))
        EXPECT_FALSE(riga.contains(u'\r') || riga.contains(u'\n') || riga.contains(QChar(0)))
            << riga.toStdString();
}

TEST(MessaggiOperatore, IdentifiersAreAtMostSevenDigitsAndRarelyRepeat) {
    std::set<QString> visti;
    int doppi = 0;
    for (int i = 0; i < 2000; ++i) {
        const QString id = MessaggiOperatore::CreaIDMsg();
        ASSERT_FALSE(id.isEmpty());
        ASSERT_LE(id.size(), 7);
        bool ok = false;
        ASSERT_GT(id.toInt(&ok), 0);
        ASSERT_TRUE(ok);
        doppi += visti.insert(id).second ? 0 : 1;
    }
    // 2000 draws from ten million: a repeat now and then at most.
    EXPECT_LE(doppi, 3);
}

TEST(MessaggiOperatore, PopUpsFromTheNetworkAreCappedPerSender) {
    TempProgramFolder tmp;
    tmp.state().InternoLocale = QStringLiteral("204");
    struct Traccia : Pq71Uscita {
        QStringList righe;
        void inviaAPq71(const QByteArray&) override {}
        void minimess(const QString& s) override { righe << s; }
    } traccia;
    VistaFinta vista;
    MessaggiOperatore core(
        tmp.state(), [](const QString&) {}, traccia, &vista);
    core.limiti.apertiPerMittente = 3;
    core.limiti.perMittenteNellaFinestra = 5;
    core.limiti.apertiTotali = 6;
    const QStringList campi = QStringLiteral("*|999|X|spam|*|||").split(QLatin1Char('|'));
    for (int i = 0; i < 10; ++i)
        core.ricevi(QStringLiteral("MESS:"), QString(), campi, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(vista.popup.size(), 3);
    EXPECT_EQ(traccia.righe.size(), 1);
    // Closing one lets one more in, up to the rate of the window.
    core.popupChiuso(QStringLiteral("10.0.0.9"));
    core.popupChiuso(QStringLiteral("10.0.0.9"));
    core.popupChiuso(QStringLiteral("10.0.0.9"));
    for (int i = 0; i < 10; ++i)
        core.ricevi(QStringLiteral("MESS:"), QString(), campi, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(vista.popup.size(), 5);
    // Another sender still gets through, up to the total.
    for (int i = 0; i < 10; ++i)
        core.ricevi(QStringLiteral("MESS:"), QString(), campi, QStringLiteral("10.0.0.8"));
    EXPECT_EQ(vista.popup.size(), 8);
    EXPECT_EQ(core.popupAperti(), 5);
    // A new window.
    tmp.clock().advanceMs(core.limiti.finestraMs);
    for (int i = 0; i < 4; ++i)
        core.popupChiuso(QStringLiteral("10.0.0.8"));
    core.popupChiuso(QStringLiteral("10.0.0.9"));
    core.popupChiuso(QStringLiteral("10.0.0.9"));
    core.ricevi(QStringLiteral("MESS:"), QString(), campi, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(vista.popup.size(), 9);
    // Fewer than seven fields, or for someone else: nothing.
    core.ricevi(QStringLiteral("MESS:"), QString(), QStringLiteral("*|1|2|3|4|5").split('|'),
                QStringLiteral("10.0.0.7"));
    core.ricevi(QStringLiteral("MESS:"), QString(), QStringLiteral("305|1|2|3|4|5|6").split('|'),
                QStringLiteral("10.0.0.7"));
    EXPECT_EQ(vista.popup.size(), 9);
}

TEST(ListaVersioni, RowsAreKeyedOnTheWholeExtension) {
    ListaVersioni l([] { return QStringLiteral("10:11:12"); });
    l.AggiornaListaVersioni(QStringLiteral("30001"), QStringLiteral("A1 Anna"),
                            QStringLiteral("login"), QStringLiteral("09:00:00"),
                            QStringLiteral("18.2"));
    l.AggiornaListaVersioni(QStringLiteral("3000"), QStringLiteral("B2 Bruno"),
                            QStringLiteral("login"), QStringLiteral("09:00:01"),
                            QStringLiteral("18.2"));
    l.AggiornaListaVersioni(QStringLiteral("30001"), QStringLiteral("A1 Anna"),
                            QStringLiteral("pong"), QStringLiteral("09:00:02"),
                            QStringLiteral("18.2"));
    l.AggiornaListaVersioni(QStringLiteral("abc"), QString(), QStringLiteral("x"),
                            QStringLiteral("09:00:03"), QStringLiteral("18.1"));
    l.AggiornaListaVersioni(QStringLiteral("xyz"), QStringLiteral("  "), QStringLiteral("y"),
                            QStringLiteral("09:00:04"), QStringLiteral("18.1"));
    // Each extension shows whole: the column widens for the five-digit one, header and rule
    // with it, so the two stations never read alike.
    EXPECT_EQ(l.righe(),
              QStringList({QStringLiteral("Int.  | Ver.| Operatore                      |  "
                                          "Orario  | Azione"),
                           QStringLiteral("------|-----|--------------------------------|-----"
                                          "-----|-------------------"),
                           QStringLiteral("30001 | 18.2 | A1 Anna                        | "
                                          "09:00:02 | pong"),
                           QStringLiteral("3000  | 18.2 | B2 Bruno                       | "
                                          "09:00:01 | login"),
                           QStringLiteral("???   | 18.1 | ???????????????? 10:11:12      | "
                                          "09:00:04 | y")}));
    EXPECT_EQ(ListaVersioni::Filla(QStringLiteral("abcdef"), 4), QStringLiteral("abcd"));
    EXPECT_EQ(ListaVersioni::Filla(QStringLiteral("ab"), 4), QStringLiteral("ab  "));
}

TEST(ListaVersioni, SortsCopiesAndClearsFromTheHeader) {
    ListaVersioni l([] { return QStringLiteral("10:11:12"); });
    EXPECT_EQ(l.testoDaCopiare(), QString());
    l.Ordina();
    EXPECT_TRUE(l.righe().isEmpty());
    for (const char* i : {"99", "3000", "201"})
        l.AggiornaListaVersioni(QString::fromLatin1(i), QStringLiteral("op"), QStringLiteral("a"),
                                QStringLiteral("t"), QStringLiteral("1.0"));
    l.Ordina();
    ASSERT_EQ(l.righe().size(), 5);
    EXPECT_TRUE(l.righe().at(2).startsWith(QStringLiteral("201 ")));
    EXPECT_TRUE(l.righe().at(3).startsWith(QStringLiteral("3000")));
    EXPECT_TRUE(l.righe().at(4).startsWith(QStringLiteral("99  ")));
    // An update after the sort still finds its row.
    l.AggiornaListaVersioni(QStringLiteral("99"), QStringLiteral("op"), QStringLiteral("b"),
                            QStringLiteral("t"), QStringLiteral("1.0"));
    EXPECT_EQ(l.righe().size(), 5);
    EXPECT_TRUE(l.righe().at(4).endsWith(QStringLiteral("| b")));
    EXPECT_TRUE(l.testoDaCopiare().startsWith(ListaVersioni::kIntestazione +
                                              QStringLiteral("\r\n") + ListaVersioni::kRiga +
                                              QStringLiteral("\r\n201 ")));
    EXPECT_FALSE(l.List1_DblClick(1));
    EXPECT_EQ(l.righe().size(), 5);
    EXPECT_TRUE(l.List1_DblClick(0));
    EXPECT_TRUE(l.righe().isEmpty());
}

TEST(ListaVersioni, StaysBoundedReplacingTheStalestRow) {
    ListaVersioni l([] { return QString(); });
    l.righeMassime = 3;
    for (const char* i : {"201", "202", "203"})
        l.AggiornaListaVersioni(QString::fromLatin1(i), QStringLiteral("op"), QStringLiteral("a"),
                                QStringLiteral("t"), QStringLiteral("1.0"));
    l.AggiornaListaVersioni(QStringLiteral("201"), QStringLiteral("op"), QStringLiteral("b"),
                            QStringLiteral("t"), QStringLiteral("1.0"));
    l.AggiornaListaVersioni(QStringLiteral("204"), QStringLiteral("op"), QStringLiteral("a"),
                            QStringLiteral("t"), QStringLiteral("1.0"));
    ASSERT_EQ(l.righe().size(), 5);
    EXPECT_TRUE(l.righe().at(2).startsWith(QStringLiteral("201 ")));
    EXPECT_TRUE(l.righe().at(3).startsWith(QStringLiteral("204 ")));
}

} // namespace
