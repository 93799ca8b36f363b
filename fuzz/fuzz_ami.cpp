// The manager link's receive path: the framer and the parser, fed with what a PBX could send.
// Properties checked on every input:
// - the framer gives the same pieces (messages, banner, dropped messages and their sizes)
//   whether the bytes come in one read or cut at points drawn from the input;
// - the indexed message gives the same values as the plain text lookups;
// - the parser only ever names the three own lines.
#include "FuzzSupport.h"
#include "ami/AmiFramer.h"
#include "ami/AnalizzatoreAmi.h"
#include "ami/AzioniLineaAmi.h"
#include "ami/ElencoPeer.h"
#include "ami/MessaggioAmi.h"
#include "ami/RinfrescoMonitor.h"
#include "ami/TabellaLineeAmi.h"
#include "ami/TestoAmi.h"
#include "phone/StatoTelefono.h"

#include <QList>

#include <array>

namespace {

struct AzioniVerificate : AzioniLineaAmi {
    static void linea(std::int32_t l) { FUZZ_CHECK(l >= 0 && l <= 2); }
    void CambioStato(std::int32_t l, const QString&, const QString&, const QString&) override {
        linea(l);
    }
    void SquilloEntrata(std::int32_t l, const QString&, const QString&) override { linea(l); }
    void SquilloUscita(std::int32_t l, const QString&) override { linea(l); }
    void AggiornaEtichetteLinea(std::int32_t l) override { linea(l); }
    void MostraAvviso(const QString&, const QString&) override {}
    void OriginateNonPartito(std::int32_t l) override { linea(l); }
};

struct Pezzo {
    AmiFramer::Tipo tipo;
    QByteArray testo;
    qsizetype scartati;
    bool operator==(const Pezzo&) const = default;
};

QList<Pezzo> inquadra(QByteArrayView dati, qsizetype cap, const QList<qsizetype>& tagli) {
    AmiFramer f(cap);
    QList<Pezzo> out;
    qsizetype da = 0;
    auto svuota = [&] {
        for (auto v = f.prossimaVista(); v.tipo != AmiFramer::Tipo::Nessuno; v = f.prossimaVista())
            out.append({v.tipo, v.testo.toByteArray(), v.scartati});
        // What waits is at most a message up to the cap and the start of its end.
        FUZZ_CHECK(f.inAttesa() <= cap + 2);
    };
    for (qsizetype t : tagli) {
        f.aggiungi(dati.sliced(da, t - da));
        da = t;
        svuota();
    }
    f.aggiungi(dati.sliced(da));
    svuota();
    return out;
}

const std::array<QByteArrayView, 14> kChiavi = {
    "Event:",    "Channel:",  "Channel1:",    "Channel2:",     "State:",
    "CallerID:", "Uniqueid:", "Uniqueid1:",   "CallerIDName:", "ActionID:",
    "Source:",   "Cause:",    "Destination:", "Name/Username",
};

const std::array<const char*, 4> kInterni = {"SIP/201", "Local/611@internal-cc4e,1", "SIP/600",
                                             "IAX2/202"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::applicazione();
    const QByteArrayView dati(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    fuzz::Caso caso{fuzz::seme(dati) | 1};
    // A small cap on some inputs, so that dropping is reached often.
    const qsizetype cap = caso(4) == 0 ? 16 + caso(256) : AmiFramer::kCapPredefinito;

    const QList<Pezzo> interi = inquadra(dati, cap, {});
    QList<qsizetype> tagli;
    for (qsizetype t = 0; dati.size() > 1;) {
        t += 1 + caso(caso(2) ? 8 : 512);
        if (t >= dati.size())
            break;
        tagli << t;
    }
    FUZZ_CHECK(inquadra(dati, cap, tagli) == interi);

    TempProgramFolder& cartella = fuzz::cartella();
    StatoTelefono& st = cartella.state();
    st.pannello.TxtInterno = QString::fromLatin1(kInterni[caso(kInterni.size())]);
    RinfrescoMonitor rinfresco;
    TabellaLineeAmi linee;
    ElencoPeer peer(st, rinfresco);
    AzioniVerificate azioni;
    AnalizzatoreAmi an(st, linee, peer, rinfresco, &azioni);
    for (const Pezzo& p : interi) {
        if (p.tipo != AmiFramer::Tipo::Messaggio)
            continue;
        FUZZ_CHECK(p.testo.size() <= cap);
        const MessaggioAmi m(p.testo);
        FUZZ_CHECK(m.daGestire() == TestoAmi::E_Un_Avento_Da_Gestire(p.testo));
        for (QByteArrayView k : kChiavi) {
            FUZZ_CHECK(m.valore(k) == TestoAmi::Estrai(k, p.testo));
            FUZZ_CHECK(m.haRiga(k) == TestoAmi::haRiga(p.testo, k));
        }
        an.AnalizzaMessaggio(m);
    }
    QCoreApplication::processEvents();
    return 0;
}
