// The operator profile Brevox.ini. The input is the file. Properties: reading never fails
// badly; a secret read in clear is never left in the file; what is written reads back to the
// same settings, and written again gives the same bytes.
#include "FuzzSupport.h"
#include "shell/CampiSequenziali.h"
#include "shell/ProfiloBrevox.h"
#include "shell/ProtezioneSegreto.h"

#include <QFile>

namespace {

QByteArray leggi(const QString& percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Valori {
    PannelloManager p;
    bool mini, primoPiano, visibile;
    QString coda;
    explicit Valori(const AppState& s)
        : p(s.pannello), mini(s.chkMini), primoPiano(s.MnuPrimopiano),
          visibile(s.mnuVisibilesuAttivita), coda(s.TxtCoda) {}
    bool operator==(const Valori& o) const {
        return p.wsRemoteHost == o.p.wsRemoteHost && p.wsRemotePort == o.p.wsRemotePort &&
               p.TxtLogin == o.p.TxtLogin && p.TxtSecret == o.p.TxtSecret &&
               p.TxtInterno == o.p.TxtInterno && p.TxtCallerID == o.p.TxtCallerID &&
               p.TxtContext == o.p.TxtContext && p.TxtCodaOutgoing == o.p.TxtCodaOutgoing &&
               p.chkPredictive == o.p.chkPredictive && mini == o.mini &&
               primoPiano == o.primoPiano && visibile == o.visibile && coda == o.coda;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::applicazione();
    TempProgramFolder& cartella = fuzz::cartella();
    static ProtezioneSegreto* protezione =
        new ProtezioneSegreto(cartella.root() + QStringLiteral("/profile.key"));
    const QByteArray file(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString percorso = cartella.write(QStringLiteral("Brevox.ini"), file);

    // Read as a program starting on this file: a secret found in clear is protected at once.
    AppState avvio(cartella.paths());
    ProfiloBrevox profilo(avvio, *protezione);
    profilo.FileProfilo = percorso;
    const bool completo = profilo.LeggiProfilo();
    if (!avvio.pannello.TxtSecret.isEmpty()) {
        CampiSequenziali campi(leggi(percorso));
        for (int i = 0; i < 3; ++i)
            campi.prossimo();
        const auto quarto = campi.prossimo();
        FUZZ_CHECK(quarto && ProtezioneSegreto::protetto(*quarto));
    }

    // Written, read back, written again: the second reading gives the same settings and the
    // second writing the same bytes.
    FUZZ_CHECK(profilo.SalvaProfilo());
    const QByteArray primo = leggi(percorso);
    AppState a(cartella.paths());
    ProfiloBrevox letturaA(a, *protezione);
    letturaA.FileProfilo = percorso;
    // A complete profile stays complete; an unreadable secret (another user's key) keeps a
    // profile incomplete, written back as it was.
    const bool completoA = letturaA.LeggiProfilo();
    FUZZ_CHECK(completoA || !completo);
    FUZZ_CHECK(letturaA.SalvaProfilo());
    const QByteArray scritto = leggi(percorso);
    AppState b(cartella.paths());
    ProfiloBrevox letturaB(b, *protezione);
    letturaB.FileProfilo = percorso;
    const bool completoB = letturaB.LeggiProfilo();
    if (completoB != completoA)
        std::fprintf(stderr, "%s\n%s\n%d %d\n", primo.toPercentEncoding(" ").constData(),
                     scritto.toPercentEncoding(" ").constData(), completoA, completoB);
    FUZZ_CHECK(completoB == completoA);
    FUZZ_CHECK(Valori(b) == Valori(a));
    FUZZ_CHECK(letturaB.SalvaProfilo());
    FUZZ_CHECK(leggi(percorso) == scritto);
    return 0;
}
