#include "ami/AzioniLineaManager.h"
#include "ami/TabellaLineeAmi.h"
#include "support/LineeFinte.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>

namespace {

// Two calls at once on the desk phone: softphone line 0 carries the first one; the second call,
// which rings while the first is connected and is abandoned, does not free it (nor tell PQ71
// the line is idle) but has its own call-log line, a missed call; PQ71 is then told again that
// the operator's call is connected, so a third call's ring is announced like the second's.
TEST(AzioniLineaManager, ACallAbandonedDuringAnotherIsLoggedAndLeavesTheFirstCallAlone) {
    TempProgramFolder tmp;
    StatoTelefono& s = tmp.state();
    s.IdTileInterno = "201";
    TabellaLineeAmi linee;
    BancoLinee b{s};
    AzioniLineaManager azioni{s, linee, b.linee, b.avviso};

    s.TxtNumeroDaChiamare = "0612345678";
    azioni.CambioStato(0, "Dialing", "201", "");
    azioni.CambioStato(0, "Link", "0612345678", "");
    ASSERT_EQ(s.Linee[1].Connesso, 1);
    const QString primo = s.Linee[1].Numero;

    for (const QString numero : {QStringLiteral("0698765432"), QStringLiteral("0698765433")}) {
        SCOPED_TRACE(numero.toStdString());
        const qsizetype registrate = b.servizi.log.size();
        const qsizetype avvisi = b.avviso.codici().size();
        linee[1] = StatoLinea{};
        linee[1].Tipo = TipoLinea::Inbound;
        linee[1].Suo_CallerID = numero;
        azioni.CambioStato(1, "Ringing", numero, "");
        EXPECT_EQ(b.avviso.codici().mid(avvisi), QVector<std::int32_t>{2}) << "its ring is told";
        azioni.CambioStato(1, "Hangup", numero, "");
        EXPECT_EQ(s.Linee[1].Connesso, 1) << "the first call is still going on";
        EXPECT_EQ(s.Linee[1].Numero, primo) << "line 0 keeps the operator's call";
        ASSERT_EQ(b.servizi.log.size(), registrate + 1);
        EXPECT_EQ(b.servizi.log.last().dati.Numero, numero);
        EXPECT_EQ(b.servizi.log.last().dati.Esito, "non risposto");
        EXPECT_EQ(b.servizi.log.last().dati.Direzione, "Rx");
        // PQ71 hears the operator's call again: connected.
        EXPECT_EQ(b.avviso.codici().mid(avvisi), (QVector<std::int32_t>{2, 256}));
    }

    azioni.CambioStato(0, "Hangup", "0612345678", "");
    EXPECT_EQ(s.Linee[1].Connesso, 0);
    ASSERT_EQ(b.servizi.log.size(), 3);
    EXPECT_EQ(b.servizi.log.last().dati.Esito, "Ok");
    EXPECT_EQ(b.servizi.log.last().dati.Direzione, "Tx");
}

// A call that rang while the operator was on another one and is taken once the first has
// ended becomes the operator's call: PQ71 gets its caller (INBO:) and then "connected", and it
// is logged once, as answered.
TEST(AzioniLineaManager, AWaitingCallTakenAfterTheFirstBecomesTheOperatorsCall) {
    TempProgramFolder tmp;
    StatoTelefono& s = tmp.state();
    s.IdTileInterno = "201";
    TabellaLineeAmi linee;
    BancoLinee b{s};
    AzioniLineaManager azioni{s, linee, b.linee, b.avviso};
    b.servizi.pq71Ado = true;

    linee[0].Tipo = TipoLinea::Inbound;
    linee[0].Suo_CallerID = "202";
    azioni.CambioStato(0, "Ringing", "202", "");
    azioni.CambioStato(0, "Link", "202", "");
    linee[1].Tipo = TipoLinea::Inbound;
    linee[1].Suo_CallerID = "203";
    azioni.CambioStato(1, "Ringing", "203", "");
    azioni.CambioStato(0, "Hangup", "202", "");
    ASSERT_EQ(b.servizi.log.size(), 1);
    EXPECT_EQ(b.servizi.log[0].dati.Numero, "202");

    const qsizetype avvisi = b.avviso.codici().size();
    azioni.CambioStato(1, "Link", "203", "");
    EXPECT_EQ(s.Linee[1].Numero, "203");
    EXPECT_EQ(s.Linee[1].Connesso, 1);
    EXPECT_EQ(b.avviso.codici().mid(avvisi).last(), 256);
    EXPECT_TRUE(b.pq71.datagrammi.contains(QByteArray("INBO:203\r\n")))
        << QByteArray(b.pq71.datagrammi.join(' ')).toStdString();
    azioni.CambioStato(1, "Hangup", "203", "");
    ASSERT_EQ(b.servizi.log.size(), 2);
    EXPECT_EQ(b.servizi.log[1].dati.Numero, "203");
    EXPECT_EQ(b.servizi.log[1].dati.Esito, "Ok");
}

// A ring of the desk phone's own channel before the Dial event that tells which way the call
// goes: the PBX ringing the desk phone for someone else's call announces nothing (the Dial that
// follows announces the incoming call); the operator's own calls ring back as before.
TEST(AzioniLineaManager, TheDeskPhoneRungForAnotherCallerIsNoRingBack) {
    struct Caso {
        const char* nome;
        std::int32_t tipo;
        const char* stato;
        const char* chiamante;
        QVector<std::int32_t> codici;
    };
    const Caso casi[] = {
        {"rung by 202, direction not known yet", TipoLinea::Idle, "Ringing", "202", {}},
        {"rung for the operator's own Originate", TipoLinea::Idle, "Ringing", "201", {32}},
        {"rung with no caller id", TipoLinea::Idle, "Ringing", "", {32}},
        {"an outgoing line ringing at the far end", TipoLinea::Outbound, "Ringing", "0612", {32}},
        {"the desk phone placing a call", TipoLinea::Idle, "Ring", "201", {32}},
        {"an incoming line", TipoLinea::Inbound, "Ringing", "202", {2}},
    };
    for (const Caso& c : casi) {
        TempProgramFolder tmp;
        StatoTelefono& s = tmp.state();
        s.IdTileInterno = "201";
        TabellaLineeAmi linee;
        BancoLinee b{s};
        AzioniLineaManager azioni{s, linee, b.linee, b.avviso};
        linee[0].Tipo = c.tipo;
        if (c.tipo == TipoLinea::Inbound)
            linee[0].Suo_CallerID = c.chiamante;
        azioni.CambioStato(0, c.stato, c.chiamante, "");
        EXPECT_EQ(b.avviso.codici(), c.codici) << c.nome;
    }
}

} // namespace
