// What a caller's identity holds when it comes from the network never changes what PQ71, the
// other stations or the call log read: the whole program in this process, fed a hostile caller
// by the real IAX2 engine (from a scripted IAX2 server) and by the manager interface (from a
// scripted PBX), and every datagram PQ71 and the site's station receive, byte for byte.
#include "ami/CopioniAmi.h"
#include "app/ProgrammaTelefono.h"
#include "support/PeerIaxScriptato.h"
#include "support/ScriptedAmiServer.h"
#include "ui/Frm_Solo_Telefono.h"
#include "ui/TastoSkin.h"
#include "voice/MotoreIax2.h"
#include "voice/PresaAudio.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QByteArray leggi(const QString& percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool scrivi(const QString& percorso, const QByteArray& dati) {
    QFile f(percorso);
    return f.open(QIODevice::WriteOnly) && f.write(dati) == dati.size();
}

// The line ends and string ends a reader could be misled by: CR, LF, NUL.
int controlli(const QString& s) {
    return static_cast<int>(s.count(u'\r') + s.count(u'\n') + s.count(QChar(0)));
}

// The presence lines among the station's broadcasts whose action starts with `azione`.
QStringList presenze(ProgrammaTelefono& p, const QString& azione) {
    QStringList out;
    for (const QString& r : p.broadcast()) {
        const QStringList campi = r.split(u'|');
        if (r.startsWith(QStringLiteral("MESS:vers|")) && campi.size() > 3 &&
            campi.at(3).startsWith(azione))
            out << r;
    }
    return out;
}

// Every broadcast is one line: a presence line ends with its one CR LF, the others have none;
// none holds a NUL.
void unaRigaCiascuno(ProgrammaTelefono& p) {
    for (const QString& r : p.broadcast()) {
        const QString corpo = r.endsWith(QStringLiteral("\r\n")) ? r.chopped(2) : r;
        EXPECT_EQ(controlli(corpo), 0) << r.toStdString();
        if (r.startsWith(QStringLiteral("MESS:vers|"))) {
            EXPECT_TRUE(r.endsWith(QStringLiteral("\r\n"))) << r.toStdString();
            EXPECT_EQ(r.split(u'|').size(), 10) << r.toStdString();
        }
    }
}

} // namespace

TEST(TestiDallaRete, AHostileCallerOfTheIax2EngineIsOneNoticeToPq71AndOneLineOfTheCallLog) {
    PeerIaxScriptato peer(QStringLiteral("segreta"));
    MotoreIax2* motore = nullptr;
    ProgrammaTelefono::Opzioni o;
    o.profilo = "201\r\nsegreta\r\n\r\n127.0.0.1:" + QByteArray::number(peer.porta()) +
                "\r\n201\r\nOperatore\r\nGSM\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n";
    o.fabbricaMotore = [&motore] {
        ParametriIax2 par;
        par.primoRinvioMs = 40;
        par.massimoRinvioMs = 300;
        par.riprovaRegistrazioneMs = 300;
        auto m = std::make_unique<MotoreIax2>(par, std::make_shared<PresaAudio>());
        motore = m.get();
        return std::unique_ptr<MotoreIax>(std::move(m));
    };
    ProgrammaTelefono p(o);
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    ASSERT_NE(motore, nullptr);
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return peer.contaIax(Iax2::RegReq) > 0; }));
    peer.indirizzoMotore(motore->localPort());
    ProgrammaTelefono::pompa(100);
    p.pq71().clear();
    const qsizetype primaDellaChiamata = p.broadcast().size();

    // The NEW's calling number and name hold line ends, a NUL and a notice of their own.
    const QString numero = QStringLiteral("0612\r\n345,678") + QChar(0) +
                           QStringLiteral("999\r\nSTAT:256|connesso\r\n");
    const QString nome = QStringLiteral("Rossi\r\nSTAT:256|connesso") + QChar(0) +
                         QStringLiteral(" Mario") + QChar(0x2028);
    peer.chiama(numero, nome, Iax2::FormatoUlaw, Iax2::FormatoUlaw | Iax2::FormatoAlaw);
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return !p.aPq71("INBO:").isEmpty(); }))
        << p.pq71().dati().size();

    // The operator answers with the call key; the far end hangs up.
    QTest::mouseClick(p.telefono()->tasto(13), Qt::LeftButton, {}, QPoint(6, 6));
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return !p.aPq71("STAT:256").isEmpty(); }));
    ASSERT_TRUE(ProgrammaTelefono::attendi(
        [&] { return !presenze(p, QStringLiteral("talk (in) ")).isEmpty(); }));
    peer.invia(Iax2::TipoIax, Iax2::Hangup);
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return !p.aPq71("STAT:1|").isEmpty(); }));
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return !presenze(p, "Free").isEmpty(); }));
    p.pq71().settle(100);

    // PQ71 reads one notice per datagram, the caller as its number's digits and letters.
    EXPECT_EQ(
        p.pq71().dati(),
        QList<QByteArray>({"STAT:2|offerta chiamata\r\n", "INBO:0612345678999STAT256connesso\r\n",
                           "STAT:256|connesso\r\n", "STAT:1|in attesa\r\n"}));
    // The other stations read one presence line per event, the caller's number as the phone
    // shows it.
    unaRigaCiascuno(p);
    const QStringList parla = presenze(p, QStringLiteral("talk (in) "));
    ASSERT_EQ(parla.size(), 1);
    EXPECT_EQ(parla.first().split(u'|').at(3),
              QStringLiteral("talk (in) 0612345678999STAT256connesso"));
    EXPECT_GT(p.broadcast().size(), primaDellaChiamata);

    // The recent-calls file has the call on one line: the name without its line ends.
    QByteArray chiamate;
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        chiamate = leggi(p.home() + QStringLiteral("/chiamate.txt"));
        return !chiamate.isEmpty();
    }));
    EXPECT_EQ(chiamate.count("\r\n"), 1) << chiamate.toStdString();
    EXPECT_EQ(chiamate.count('\n'), 1) << chiamate.toStdString();
    const QList<QByteArray> campi = chiamate.trimmed().split(',');
    ASSERT_EQ(campi.size(), 7) << chiamate.toStdString();
    EXPECT_EQ(campi.at(1), "RossiSTAT:256|connesso Mario");
    EXPECT_EQ(campi.at(2), "0612345678999STAT256connesso");
    EXPECT_EQ(campi.at(4), "Rx");
}

TEST(TestiDallaRete, ManagerCallerIdsAreOneNoticeToPq71AndOnePresenceLine) {
    ScriptedAmiServer pbx;
    ASSERT_TRUE(pbx.avvia());
    ProgrammaTelefono::Opzioni o;
    o.softphone = false;
    o.asterisk = "ConnettiMonitorAsterisk=1\r\n";
    ProgrammaTelefono p(o);
    // The operator profile points at the scripted PBX.
    ASSERT_TRUE(scrivi(p.home() + QStringLiteral("/Brevox.ini"),
                       ProgrammaTelefono::profiloManager(pbx.porta())));
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        return !pbx.azioni.isEmpty() && pbx.azioni.first().toLower().startsWith("action: login");
    }));
    ProgrammaTelefono::pompa(200);
    p.pq71().clear();

    // A call rings the desk phone from a caller id holding a NUL, an escape, a DEL, the
    // separators of the broadcasts and the call log, and a CR alone (a line end for the
    // manager interface: what follows it is a line of its own, no part of the caller id).
    using namespace CopioniAmi;
    const QByteArray dial =
        QByteArray("Event: Dial\r\nPrivilege: call,all\r\nSource: SIP/trunk-4444\r\n"
                   "Destination: SIP/201-3333\r\nCallerID: 0612") +
        QByteArray(1, '\0') + "345\x1b|678-9,1\x7f\rSTAT:256|connesso\r\nCallerIDName: Ro" +
        QByteArray(1, '\0') +
        "ssi\x07 Mario\r\nSrcUniqueID: 1800000000.20\r\nDestUniqueID: 1800000000.21\r\n\r\n";
    pbx.invia(newchannel("SIP/201-3333", "Down", "1800000000.21") + dial +
              newstate("SIP/201-3333", "Ringing", "0612345678", "1800000000.21"));
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return !p.aPq71("INBO:").isEmpty(); }));
    ASSERT_TRUE(ProgrammaTelefono::attendi(
        [&] { return !presenze(p, QStringLiteral("ring in ")).isEmpty(); }));
    pbx.invia(hangup("SIP/201-3333", "1800000000.21", "19", "User alerting, no answer"));
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return !p.aPq71("STAT:1|").isEmpty(); }));
    p.pq71().settle(100);

    EXPECT_EQ(p.pq71().dati(),
              QList<QByteArray>({"STAT:2|offerta chiamata\r\n", "INBO:061234567891\r\n",
                                 "STAT:1|in attesa\r\n"}));
    // The presence line carries the caller id as the PBX gave it, its "|" made harmless.
    unaRigaCiascuno(p);
    const QStringList squilli = presenze(p, QStringLiteral("ring in "));
    ASSERT_EQ(squilli.size(), 1);
    EXPECT_EQ(squilli.first().split(u'|').at(3), QStringLiteral("ring in 0612345\u00A6678-9,1"));

    QByteArray chiamate;
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        chiamate = leggi(p.home() + QStringLiteral("/chiamate.txt"));
        return !chiamate.isEmpty();
    }));
    EXPECT_EQ(chiamate.count('\n'), 1) << chiamate.toStdString();
    const QList<QByteArray> campi = chiamate.trimmed().split(',');
    ASSERT_EQ(campi.size(), 7) << chiamate.toStdString();
    EXPECT_EQ(campi.at(1), "Rossi Mario");
    EXPECT_EQ(campi.at(2), "061234567891");
}
