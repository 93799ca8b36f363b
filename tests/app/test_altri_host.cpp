// What another host of the LAN can make the program do with the lines every host may send: the
// whole program in this process, datagrams from 127.0.0.2 to its real command port, and what
// PQ71 receives byte for byte.
#include "ami/CopioniAmi.h"
#include "app/ProgrammaTelefono.h"
#include "crmlink/CollegamentoComandi.h"
#include "support/OrologioSpostabile.h"
#include "support/Pq71Listener.h"
#include "support/ScriptedAmiServer.h"
#include "ui/Frm_Answer.h"
#include "ui/Frm_Main_Asterisk.h"
#include "ui/Frm_Solo_Telefono.h"

#include <QApplication>
#include <QHostAddress>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// The lines a word-wrapped label shows its text in, at its width and in its font.
QStringList righeMostrate(const QLabel* l) {
    QString testo = l->text();
    testo.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(testo, l->font());
    QTextOption o;
    o.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(o);
    QStringList righe;
    layout.beginLayout();
    for (QTextLine riga = layout.createLine(); riga.isValid(); riga = layout.createLine()) {
        riga.setLineWidth(l->contentsRect().width() - 2 * l->margin());
        righe << testo.mid(riga.textStart(), riga.textLength()).trimmed();
    }
    layout.endLayout();
    return righe;
}

const QHostAddress kAltroHost(QStringLiteral("127.0.0.2"));

void daAltroHost(ProgrammaTelefono& p, const QByteArray& riga) {
    ASSERT_TRUE(
        Pq71Listener::send(riga, kAltroHost, QHostAddress::LocalHost, p.stato().PortaComandi));
}

QString traccia(ProgrammaTelefono& p) {
    return p.programma().link().traccia().testo();
}

void chiudiPopup() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("Frm_Answer") && w->isVisible())
            w->close();
}

// A call from `numero` rings on the phone and is left unanswered; PQ71 is told who calls.
QByteArray squilla(ProgrammaTelefono& p, const QString& numero) {
    const qsizetype prima = p.aPq71("INBO:").size();
    p.motore()->emitCallState(0, 10, numero, QStringLiteral("Chiamante"));
    if (!ProgrammaTelefono::attendi([&] { return p.aPq71("INBO:").size() > prima; }))
        return {};
    return p.aPq71("INBO:").at(prima);
}

void finisce(ProgrammaTelefono& p) {
    p.motore()->emitCallState(0, 0);
    ProgrammaTelefono::attendi([&] { return p.stato().Linee[1].Stato == 0; });
    chiudiPopup();
}

const QByteArray kPresenza = "MESS:vers|205|E1 Operatore|login|09:05:07|18.2|*|||\r\n";

// The answers to a park notice ("ACKM:", "NACK:") broadcast since the `prima`-th datagram, once
// the first has left.
QStringList risposteAlCollega(ProgrammaTelefono& p, qsizetype prima) {
    QStringList risposte;
    ProgrammaTelefono::attendi([&] {
        risposte.clear();
        for (const QString& b : p.broadcast().mid(prima))
            if (b.startsWith(QStringLiteral("ACKM:")) || b.startsWith(QStringLiteral("NACK:")))
                risposte << b;
        return !risposte.isEmpty();
    });
    return risposte;
}

} // namespace

// A caller identification names a number and the case PQ71 should open for it. From a host the
// program never heard a presence line from it changes nothing PQ71 receives when that number
// calls later; from a station of the site, about the call ringing here or about a caller not
// calling here yet (the station's routing sends the call here next), PQ71 gets that case at
// the number's call. A caller that does not call within two minutes lapses.
TEST(AltriHost, ACallerIdentificationCountsOnlyFromAStationOfTheSite) {
    ProgrammaTelefono::Opzioni o;
    auto orologio = std::make_shared<OrologioSpostabile>();
    o.orologio = orologio;
    ProgrammaTelefono p(o);
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    Frm_Solo_Telefono* tel = p.telefono();

    struct Caso {
        const char* nome;
        bool presenzaPrima; // the host sent a presence line first
        bool squillaQui;    // the number rings here when the identification arrives
        const char* numero;
        const char* scartato; // the trace's reason, or null when taken
    } casi[] = {
        {"unknown host, no call", false, false, "0699887761", "postazione sconosciuta"},
        {"unknown host, call ringing", false, true, "0699887762", "postazione sconosciuta"},
        {"known host, no call yet", true, false, "0699887763", nullptr},
        {"known host, call ringing", true, true, "0699887764", nullptr},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const QString numero = QString::fromLatin1(c.numero);
        const QByteArray clid = "CLID:*|205|Anna|" + QByteArray(c.numero) +
                                "-Evil Corp-K=4242||4325057|" + QByteArray(c.numero) + "|Evil";
        if (c.presenzaPrima)
            daAltroHost(p, kPresenza);
        if (c.squillaQui) {
            EXPECT_EQ(squilla(p, numero), "INBO:" + QByteArray(c.numero) + "\r\n");
        }
        daAltroHost(p, clid);
        const QString voce =
            QStringLiteral("CLID da 127.0.0.2 ") + QString::fromLatin1(clid.mid(5));
        ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return traccia(p).contains(voce); }))
            << traccia(p).toStdString();
        if (c.scartato) {
            EXPECT_TRUE(traccia(p).contains(voce + QStringLiteral(" SCARTATO: ") +
                                            QLatin1String(c.scartato)))
                << traccia(p).toStdString();
            EXPECT_FALSE(tel->testoEtichetta(0).contains(numero))
                << tel->testoEtichetta(0).toStdString();
        } else {
            EXPECT_EQ(tel->testoEtichetta(0),
                      QStringLiteral("CLID=") + QString::fromLatin1(clid.mid(5)));
        }
        if (c.squillaQui)
            finisce(p);

        // The number calls (again): PQ71 hears of the case only when the identification
        // counted.
        EXPECT_EQ(squilla(p, numero),
                  c.scartato ? "INBO:" + QByteArray(c.numero) + "\r\n" : "INBO:K=4242\r\n");
        finisce(p);
    }

    // A station's identification of a caller that does not call here within two minutes lapses.
    daAltroHost(p, "CLID:*|205|Anna|0699887769-Evil Corp-K=4343||4325058|0699887769|Evil");
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        return traccia(p).contains(QStringLiteral("0699887769 Evil Corp 4343"));
    })) << traccia(p).toStdString();
    orologio->avanza(121000);
    EXPECT_EQ(squilla(p, QStringLiteral("0699887769")), "INBO:0699887769\r\n");
    finisce(p);
}

// At a desk phone a caller identification is only shown: it counts while its number is the
// caller of an incoming call the PBX reports on the phone, and not once that call has ended.
TEST(AltriHost, AtADeskPhoneACallerIdentificationCountsOnlyWhileItsCallerRings) {
    ScriptedAmiServer pbx;
    ASSERT_TRUE(pbx.avvia());
    ProgrammaTelefono::Opzioni o;
    o.softphone = false;
    o.asterisk = "ConnettiMonitorAsterisk=1\r\n";
    o.brevox = ProgrammaTelefono::profiloManager(pbx.porta());
    ProgrammaTelefono p(o);
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        return !pbx.azioni.isEmpty() && pbx.azioni.first().toLower().startsWith("action: login");
    }));
    daAltroHost(p, kPresenza);

    int id = 4325057;
    auto clid = [&](const char* numero) {
        const QByteArray riga = "CLID:*|205|Anna|" + QByteArray(numero) + "-[AG1] ACME-K=5001||" +
                                QByteArray::number(++id) + "||";
        daAltroHost(p, riga);
        const QString voce =
            QStringLiteral("CLID da 127.0.0.2 ") + QString::fromLatin1(riga.mid(5));
        QString esito;
        ProgrammaTelefono::attendi([&] {
            for (const QString& r : traccia(p).split(QStringLiteral("\r\n")))
                if (r.contains(voce))
                    esito = r.mid(r.indexOf(voce) + voce.size());
            return !esito.isNull();
        });
        return esito;
    };

    using namespace CopioniAmi;
    pbx.invia(newchannel("SIP/201-3333", "Down", "1800000000.21") +
              dial("SIP/trunk-4444", "SIP/201-3333", "0612345678", "Rossi", "1800000000.20",
                   "1800000000.21") +
              newstate("SIP/201-3333", "Ringing", "0612345678", "1800000000.21"));
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return !p.aPq71("INBO:").isEmpty(); }));
    EXPECT_EQ(clid("0612345678"), QString());
    // A caller not on the desk phone: kept for its call, which the other station routes here.
    EXPECT_EQ(clid("0699887766"), QString());

    // Both channels of the call end.
    pbx.invia(hangup("SIP/201-3333", "1800000000.21", "19", "User alerting, no answer") +
              hangup("SIP/trunk-4444", "1800000000.20", "19", "User alerting, no answer"));
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return !p.aPq71("STAT:1|").isEmpty(); }));
    // (The manager link has let the call's line go.)
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        for (const StatoLinea& l : p.programma().manager().linee.linee)
            if (l.Tipo != TipoLinea::Idle)
                return false;
        return true;
    }));
    // The routed caller's call rings the desk phone: PQ71 opens the case the station named.
    const qsizetype inbo = p.aPq71("INBO:").size();
    pbx.invia(newchannel("SIP/201-5555", "Down", "1800000000.31") +
              dial("SIP/trunk-6666", "SIP/201-5555", "0699887766", "Verdi", "1800000000.30",
                   "1800000000.31") +
              newstate("SIP/201-5555", "Ringing", "0699887766", "1800000000.31"));
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return p.aPq71("INBO:").size() > inbo; }));
    EXPECT_EQ(p.aPq71("INBO:").at(inbo), QByteArray("INBO:K=5001\r\n"));
}

// A message from any host, whatever its reply tag, acts on the message only: during a call that
// rings, its accept picture does not answer the call and its refuse picture does not end it.
TEST(AltriHost, AMessagesPicturesNeverAnswerOrEndTheOperatorsCall) {
    ProgrammaTelefono p;
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    ASSERT_FALSE(squilla(p, QStringLiteral("0612345678")).isEmpty());
    for (int immagine : {0, 1}) {
        SCOPED_TRACE(immagine);
        p.motore()->azzera();
        // Reply tags at or below the parking extension (70): the pop-up of a call on the line.
        daAltroHost(p, "MESS:201|205|Anna|Ciao|5|4720||");
        Frm_Answer* pop = nullptr;
        ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<Frm_Answer*>(w);
                    f && f->isVisible() && f->Label1[1]->text() == QStringLiteral("Ciao"))
                    pop = f;
            return pop != nullptr;
        })) << traccia(p).toStdString();
        QTest::mouseClick(pop->Image1[immagine], Qt::LeftButton);
        EXPECT_TRUE(ProgrammaTelefono::attendi([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<Frm_Answer*>(w);
                    f && f->isVisible() && f->Label1[1]->text() == QStringLiteral("Ciao"))
                    return false;
            return true;
        }));
        ProgrammaTelefono::pompa(200);
        for (const QString& op : p.motore()->elenco()) {
            EXPECT_FALSE(op.startsWith(QStringLiteral("answerCall")) ||
                         op.startsWith(QStringLiteral("rejectCall")) ||
                         op.startsWith(QStringLiteral("dumpCall")))
                << op.toStdString();
        }
        // The call still rings on its line.
        EXPECT_EQ(p.stato().Linee[1].Stato, 3);
    }
    finisce(p);
}

// A park notice offers a number to pick a parked call up with. The accept picture dials it only
// when it is a parking slot of the site; a notice naming any other number says so on its pop-up
// and dials nothing, and the sender hears the offer was not taken.
TEST(AltriHost, AParkNoticeDialsOnlyAParkingSlotOfTheSite) {
    ProgrammaTelefono::Opzioni o;
    o.asterisk = "InternoPARK=700\r\n";
    o.sito = "[Messaging]\r\nParkSlots=701-720\r\n";
    ProgrammaTelefono p(o);
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();

    struct Caso {
        const char* casella;
        const char* testo;    // the pop-up's text about the number
        const char* ultima;   // its last line as shown
        const char* chiamata; // the engine's call, or null
        const char* risposta;
    } casi[] = {
        {"0699887766",
         "Chiamata parcheggiata per te: 0699887766 non è una casella di parcheggio (701-720):\n✔ "
         "non chiama",
         "✔ non chiama", nullptr, "NACK:4325057|201|Operatore Uno"},
        {"712", "Chiamata parcheggiata per te:\n✔ chiama 712", "✔ chiama 712", "call 712",
         "ACKM:4325057|201|Operatore Uno"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.casella);
        p.motore()->azzera();
        const qsizetype prima = p.broadcast().size();
        daAltroHost(p, "MESS:201|205|Anna|Chiamata in PARK su 701|" + QByteArray(c.casella) +
                           "|4325057|0612345678|Rossi");
        Frm_Answer* pop = nullptr;
        ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<Frm_Answer*>(w); f && f->isVisible())
                    pop = f;
            return pop != nullptr;
        }));
        EXPECT_EQ(pop->Label1[0]->text(), QStringLiteral("Msg da 205 Anna"));
        ASSERT_TRUE(pop->lblOfferta->isVisible());
        EXPECT_EQ(pop->lblOfferta->text(), QString::fromUtf8(c.testo));
        // The whole text shows, what the accept picture does on a line of its own.
        EXPECT_GE(pop->lblOfferta->height(),
                  pop->lblOfferta->heightForWidth(pop->lblOfferta->width()));
        const QStringList righe = righeMostrate(pop->lblOfferta);
        EXPECT_EQ(righe.value(righe.size() - 1).toStdString(), c.ultima)
            << righe.join(u'|').toStdString();

        QTest::mouseClick(pop->Image1[0], Qt::LeftButton);
        const QStringList risposte = risposteAlCollega(p, prima);
        EXPECT_EQ(risposte, QStringList{QString::fromLatin1(c.risposta)});
        QStringList chiamate;
        for (const QString& op : p.motore()->elenco())
            if (op.startsWith(QStringLiteral("call ")))
                chiamate << op;
        EXPECT_EQ(chiamate,
                  c.chiamata ? QStringList{QString::fromLatin1(c.chiamata)} : QStringList());
        if (c.chiamata)
            finisce(p);
        chiudiPopup();
    }
}

namespace {

// A station started by PQ71 in manager mode, its desk phone SIP/201, before any call and with
// the manager link not opened: a colleague's message and park notice for 201 pop up, the answer
// to the notice is signed 201, and a message for another extension stays the other station's.
TEST(AltriHost, MessagesForTheOwnExtensionReachAManagerStationBeforeItsFirstCall) {
    ProgrammaTelefono::Opzioni o;
    o.softphone = false;
    o.profilo.clear(); // a desk phone: no IAX profile
    o.sito = "[Messaging]\r\nParkSlots=701-720\r\n";
    ProgrammaTelefono p(o);
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    ASSERT_FALSE(p.programma().finestra().FlagAutenticato);

    auto popup = [](const QString& titolo) -> Frm_Answer* {
        Frm_Answer* trovato = nullptr;
        ProgrammaTelefono::attendi([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<Frm_Answer*>(w);
                    f && f->isVisible() && f->Label1[0]->text() == titolo)
                    trovato = f;
            return trovato != nullptr;
        });
        return trovato;
    };
    daAltroHost(p, "MESS:202|205|Anna|Per il 202|*|||");
    daAltroHost(p, "MESS:201|205|Anna|Ciao dal 205|*|||");
    Frm_Answer* msg = popup(QStringLiteral("Msg da 205 Anna"));
    ASSERT_NE(msg, nullptr) << traccia(p).toStdString();
    EXPECT_EQ(msg->Label1[1]->text(), QStringLiteral("Ciao dal 205"));
    msg->close();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* f = qobject_cast<Frm_Answer*>(w); f && f->isVisible()) {
            EXPECT_NE(f->Label1[1]->text(), QStringLiteral("Per il 202"));
        }
    }

    const qsizetype prima = p.broadcast().size();
    daAltroHost(p, "MESS:201|205|Anna|Chiamata in PARK su 701|701|4325057|0612345678|Rossi");
    Frm_Answer* park = popup(QStringLiteral("Msg da 205 Anna"));
    ASSERT_NE(park, nullptr) << traccia(p).toStdString();
    QTest::mouseClick(park->Image1[1], Qt::LeftButton);
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        for (const QString& b : p.broadcast().mid(prima))
            if (b.startsWith(QStringLiteral("NACK:")))
                return true;
        return false;
    })) << p.broadcast().mid(prima).join(u'\n').toStdString();
    for (const QString& b : p.broadcast().mid(prima)) {
        if (b.startsWith(QStringLiteral("NACK:"))) {
            EXPECT_EQ(b, QStringLiteral("NACK:4325057|201|Operatore Uno"));
        }
    }
    chiudiPopup();
}

// A park notice taken at a desk phone: the PBX is asked to ring the desk phone and connect it
// to the slot, as PQ71's DIAL does. The colleague hears "ACKM:" only once the PBX accepted it;
// a PBX that refuses it gets the colleague "NACK:" and the operator the PBX's reason.
TEST(AltriHost, AParkNoticeTakenAtADeskPhoneHasThePbxRingItAndAnswersWhatThePbxSaid) {
    ScriptedAmiServer pbx;
    ASSERT_TRUE(pbx.avvia());
    ProgrammaTelefono::Opzioni o;
    o.softphone = false;
    o.asterisk = "ConnettiMonitorAsterisk=1\r\n";
    o.brevox = ProgrammaTelefono::profiloManager(pbx.porta());
    o.sito = "[Messaging]\r\nParkSlots=701-720\r\n";
    ProgrammaTelefono p(o);
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        return !pbx.azioni.isEmpty() && pbx.azioni.first().toLower().startsWith("action: login");
    }));
    ProgrammaTelefono::pompa(300);

    struct Caso {
        const char* nome;
        QByteArray risposta; // the PBX's answer to the Originate
        const char* avviso;  // what the colleague hears
    } casi[] = {
        {"accepted",
         "Response: Success\r\nActionID: %ACTIONID%\r\nMessage: Originate successfully "
         "queued\r\n\r\n",
         "ACKM:4325057|201|Operatore Uno"},
        {"refused", "Response: Error\r\nActionID: %ACTIONID%\r\nMessage: Originate failed\r\n\r\n",
         "NACK:4325058|201|Operatore Uno"},
    };
    int id = 4325057;
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        pbx.risposte.insert("originate", c.risposta);
        const qsizetype prima = p.broadcast().size();
        const qsizetype azioniPrima = pbx.azioni.size();
        daAltroHost(p, "MESS:201|205|Anna|Parcheggiata per te 701|701|" + QByteArray::number(id++) +
                           "|0611111111|Cliente");
        Frm_Answer* park = nullptr;
        ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<Frm_Answer*>(w);
                    f && f->isVisible() && f->lblOfferta && f->lblOfferta->isVisible())
                    park = f;
            return park != nullptr;
        })) << traccia(p).toStdString();
        QTest::mouseClick(park->Image1[0], Qt::LeftButton);
        const QStringList risposte = risposteAlCollega(p, prima);
        EXPECT_EQ(risposte, QStringList{QString::fromLatin1(c.avviso)});
        // The PBX was asked to ring the desk phone and connect it to the slot.
        QByteArray originate;
        for (const QByteArray& a : pbx.azioni.mid(azioniPrima))
            if (a.startsWith("Action: Originate"))
                originate = a;
        EXPECT_TRUE(originate.contains("\r\nChannel: SIP/201\r\n")) << originate.toStdString();
        EXPECT_TRUE(originate.contains("\r\nExten: 701\r\n")) << originate.toStdString();
        if (QByteArray(c.nome) == "refused") {
            auto* stato = p.programma().finestra().findChild<QLabel*>(QStringLiteral("lblstato"));
            ASSERT_NE(stato, nullptr);
            EXPECT_TRUE(ProgrammaTelefono::attendi([&] {
                return stato->text().contains(
                    QStringLiteral("il centralino rifiuta la chiamata (Originate failed)"));
            })) << stato->text().toStdString();
        } else {
            // The desk phone's call to the slot ends.
            pbx.invia("Event: OriginateFailure\r\nPrivilege: call,all\r\nChannel: SIP/201\r\n"
                      "Reason: 1\r\nUniqueid: <null>\r\n\r\n");
        }
        chiudiPopup();
        ProgrammaTelefono::pompa(200);
    }
}

} // namespace
