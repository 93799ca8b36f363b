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

} // namespace
