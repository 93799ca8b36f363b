// The command link's datagram handling with its localhost gate. The input is a run of
// datagrams, each a source byte followed by its bytes, separated by the byte 0xFE. Properties:
// while the gate is on, a datagram from any source other than 127.0.0.1 or ::1 never dials,
// hangs up, quits, updates, powers off, shows the phone, changes the operator or the gate; and
// the operator's confirmation of an update is only ever asked, never given by a datagram.
#include "FuzzSupport.h"
#include "crmlink/AzioniComandi.h"
#include "crmlink/CollegamentoComandi.h"
#include "crmlink/ConfermeOperatore.h"
#include "phone/StatoTelefono.h"

#include <QHostAddress>
#include <QUdpSocket>

#include <array>

namespace {

struct Azioni : AzioniComandi {
    int comandi = 0; // dial, hang up, show, quit, update, power off
    void Chiama(const RichiestaChiamata&) override { ++comandi; }
    void cmdHangUP_Click() override { ++comandi; }
    void mnuRiposiziona_Click(int) override { ++comandi; }
    void mnuEsci_Click() override { ++comandi; }
    void AggiornamentoForzato() override { ++comandi; }
    void AvvisaPQ(std::int32_t) override {}
    double TrafficoResiduo() override { return 100; }
    void Mess(const QString&) override {}
    void InviaVersioneBroadcast(const QString&) override {}
    QString Versione() override { return QStringLiteral("18.2"); }
    void GestisciMessaggioIstanze(const QString&, const QString&, const QStringList&) override {}
    bool mnuDebug() override { return debug; }
    void AggiungiDebugStatoLinea(const QString&) override {}
    void AvviaSpegnimento(bool) override { ++comandi; }
    bool debug = false;
};

// Questions to the operator stay unanswered.
struct Conferme : ConfermeOperatore {
    int domande = 0;
    void chiediConferma(const QString&, const QString&, std::function<void(bool)>) override {
        ++domande;
    }
    void avvisa(const QString&, const QString&, std::function<void()>) override { ++domande; }
};

const std::array<const char*, 7> kSorgenti = {
    "127.0.0.1", "::1",        "::ffff:127.0.0.1", // this workstation
    "127.0.0.2", "10.190.1.5", "fe80::1",          "::ffff:10.0.0.1",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::applicazione();
    const QByteArrayView dati(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    fuzz::Caso caso{fuzz::seme(dati) | 1};
    // PQ71's port: a socket of ours that never reads, so replies go nowhere else.
    static QUdpSocket* pq71 = [] {
        auto* s = new QUdpSocket;
        s->bind(QHostAddress::LocalHost, 0);
        return s;
    }();
    TempProgramFolder& cartella = fuzz::cartella();
    StatoTelefono& st = cartella.state();
    st.PortaPq71 = pq71->localPort();
    st.PortaComandi = pq71->localPort();
    st.BroadcastUDP = QStringLiteral("127.0.0.1");
    st.sito.commandLinkAllowGateSwitch = caso(2) == 0;
    st.sito.commandLinkAllowShutdown = caso(2) == 0;
    st.UtenteAttuale = QStringLiteral("A12");
    st.IDLumicarta = 0;
    st.NomeApplicazione.clear();

    Azioni azioni;
    azioni.debug = caso(2) == 0;
    Conferme conferme;
    CollegamentoComandi link(st, &azioni, &conferme);
    link.limiti.datagrammaMassimo = 64 + caso(8192);

    qsizetype da = 0;
    while (da < dati.size()) {
        qsizetype fine = dati.sliced(da).indexOf('\xfe');
        fine = fine < 0 ? dati.size() : da + fine;
        const QByteArrayView pezzo = dati.sliced(da, fine - da);
        da = fine + 1;
        if (pezzo.isEmpty())
            continue;
        const auto k = static_cast<unsigned char>(pezzo.front()) % kSorgenti.size();
        const QHostAddress sorgente(QString::fromLatin1(kSorgenti[k]));
        const bool locale = k < 3;
        FUZZ_CHECK(CollegamentoComandi::daLoopback(sorgente) == locale);

        const bool gateAcceso = link.chkOnlyLocalhost();
        const int comandi = azioni.comandi;
        const QString utente = st.UtenteAttuale;
        const std::int32_t idLumicarta = st.IDLumicarta;
        const QString applicazione = st.NomeApplicazione;
        link.gestisciDatagramma(pezzo.sliced(1).toByteArray(), sorgente);
        QCoreApplication::processEvents();
        if (!locale && gateAcceso) {
            FUZZ_CHECK(azioni.comandi == comandi);
            FUZZ_CHECK(link.chkOnlyLocalhost());
            FUZZ_CHECK(st.UtenteAttuale == utente);
            FUZZ_CHECK(st.IDLumicarta == idLumicarta);
            FUZZ_CHECK(st.NomeApplicazione == applicazione);
        }
        // The gate opens only where the site allows it.
        FUZZ_CHECK(link.chkOnlyLocalhost() || st.sito.commandLinkAllowGateSwitch);
    }
    return 0;
}
