#include "ami/AzioniLineaManager.h"
#include "ami/TabellaLineeAmi.h"
#include "support/LineeFinte.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>

namespace {

// Two calls at once on the desk phone: softphone line 0 carries the first one; the second
// call's hang-up must not free it (nor log it, nor tell PQ71 the line is idle).
TEST(AzioniLineaManager, SecondCallsHangupLeavesTheFirstCallAlone) {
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

    linee[1].Tipo = TipoLinea::Inbound;
    linee[1].Suo_CallerID = "0698765432";
    azioni.CambioStato(1, "Ringing", "0698765432", "");
    azioni.CambioStato(1, "Hangup", "0698765432", "");
    EXPECT_EQ(s.Linee[1].Connesso, 1) << "the first call is still going on";
    EXPECT_TRUE(b.servizi.log.isEmpty());

    azioni.CambioStato(0, "Hangup", "0612345678", "");
    EXPECT_EQ(s.Linee[1].Connesso, 0);
    ASSERT_EQ(b.servizi.log.size(), 1);
    EXPECT_EQ(b.servizi.log[0].dati.Esito, "Ok");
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
