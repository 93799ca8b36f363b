// The server's texts as the IAX2 engine reports them: a hostile incoming call from the scripted
// server on loopback, and everything the engine then tells the program.
#include "shell/TestoRete.h"
#include "support/BancoIax2.h"

#include <gtest/gtest.h>

namespace {

using namespace StatoChiamataIax;

bool haControlli(const QString& s) {
    for (const QChar c : s)
        if (TestoRete::controllo(c))
            return true;
    return false;
}

TEST(TestiIax, TheServersTextsReachTheProgramWithoutControlCharacters) {
    ParametriIax2 p;
    p.primoRinvioMs = 40;
    p.massimoRinvioMs = 300;
    PeerIaxScriptato peer{QStringLiteral("pw201")};
    MotoreIax2 motore(p, std::make_shared<PresaAudio>());
    EventiMotore ev;
    ev.collega(motore);
    motore.setAccount({QStringLiteral("201"), QStringLiteral("pw201"),
                       QStringLiteral("127.0.0.1:%1").arg(peer.porta())});
    ASSERT_EQ(motore.initialize(), 0);
    peer.indirizzoMotore(motore.localPort());

    // The NEW's calling number and name hold line ends, a NUL, an escape and a line separator.
    peer.chiama(QStringLiteral("0612\r\n345,678") + QChar(0) + QStringLiteral("999\x1b"),
                QStringLiteral("Rossi\r\nSTAT:256|connesso") + QChar(0) + QStringLiteral(" M") +
                    QChar(0x2028) + QStringLiteral("ario"),
                Iax2::FormatoUlaw, Iax2::FormatoUlaw | Iax2::FormatoAlaw);
    ASSERT_TRUE(attendi([&] { return ev.ultimoStato(0) == (Attiva | Squilla); }));
    motore.answerCall(0);
    ASSERT_TRUE(attendi([&] { return ev.ultimoStato(0) == (Attiva | Completa); }));
    // On the call: a text frame, a tone that is a line end, a hang-up whose cause adds lines.
    peer.invia(Iax2::TipoTesto, 0, {}, QByteArray("ciao\r\nSTAT:256|connesso\0!", 26));
    peer.invia(Iax2::TipoDtmfFine, '\n');
    peer.invia(Iax2::TipoIax, Iax2::Hangup,
               ElementiIax().aggiungiTesto(Iax2::IeCause, QStringLiteral("Normal\r\nREGACK") +
                                                              QChar(0) + QStringLiteral("x")));
    ASSERT_TRUE(attendi([&] { return ev.ultimoStato(0) == 0; }));
    ASSERT_TRUE(attendi([&] { return !ev.testi.isEmpty(); }));

    // Every report of the call carries the number as digits and letters, the name in one line.
    ASSERT_FALSE(ev.stati.isEmpty());
    for (const auto& s : ev.stati) {
        EXPECT_EQ(s.remoto, QStringLiteral("0612345678999"));
        EXPECT_EQ(s.nomeRemoto, QStringLiteral("RossiSTAT:256|connesso Mario"));
    }
    EXPECT_EQ(ev.testi, QStringList{QStringLiteral("ciaoSTAT:256|connesso!")});
    EXPECT_TRUE(ev.traccia.contains(QStringLiteral("HANGUP NormalREGACKx")))
        << ev.traccia.join(u'|').toStdString();
    EXPECT_TRUE(ev.traccia.contains(QStringLiteral("DTMF  ricevuto (chiamata 0)")))
        << ev.traccia.join(u'|').toStdString();
    for (const QString& t : ev.traccia + ev.stato)
        EXPECT_FALSE(haControlli(t)) << t.toStdString();
    motore.shutdown();
    EXPECT_TRUE(peer.errori.isEmpty()) << peer.errori.join(u',').toStdString();
}

} // namespace
