// Every ended call is logged once: the voice engine's call states, as the engine sends them,
// drive the softphone's lines, whose freed calls go through the real call log into real files
// (chiamate.txt and the day's shared log) of a temporary program folder.
#include "phone/RegistroChiamate.h"
#include "support/LineeFinte.h"
#include "support/ManualClock.h"
#include "support/ScriptedVoiceEngine.h"
#include "support/TempProgramFolder.h"
#include "voice/GestoreStatoChiamata.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

const char* kGiornaliero = "Z:\\work\\pq71\\dati\\log\\Call_260302.txt";

// The lines' call log handed to the real one.
class ServiziConRegistro : public ServiziFinti {
public:
    ServiziConRegistro(const StatoTelefono& s, RegistroChiamate*& registro)
        : ServiziFinti(s), registro_(registro) {}
    void LogChiamate(std::int32_t Linea, const QString& motivo) override {
        ServiziFinti::LogChiamate(Linea, motivo);
        if (registro_)
            registro_->LogChiamate(Linea, motivo);
    }

private:
    RegistroChiamate*& registro_;
};

// One step of a case: the keypad dials `numero` on line `linea` (0-based), or the engine reports
// `stato` for call `linea`, after `ms` milliseconds.
struct Passo {
    enum { Composto, Stato } tipo;
    std::int32_t linea;
    std::int32_t stato;
    const char* numero;
    qint64 ms;
};
Passo composto(std::int32_t linea, const char* numero) {
    return {Passo::Composto, linea, 0, numero, 0};
}
Passo stato(std::int32_t linea, std::int32_t st, qint64 ms = 1000, const char* remoto = "") {
    return {Passo::Stato, linea, st, remoto, ms};
}

// A logged call as the recent-calls file shows it: number, outcome, direction.
struct Riga {
    QString numero, esito, direzione;
    bool operator==(const Riga&) const = default;
};
void PrintTo(const Riga& r, std::ostream* os) {
    *os << r.numero.toStdString() << '/' << r.esito.toStdString() << '/'
        << r.direzione.toStdString();
}

std::vector<Riga> righe(const QByteArray& file, bool piuRecentePrima) {
    std::vector<Riga> out;
    for (const QByteArray& r : file.split('\n')) {
        const QList<QByteArray> c = r.trimmed().split(',');
        if (c.size() < 7)
            continue;
        out.push_back(
            {QString::fromLatin1(c[2]), QString::fromLatin1(c[3]), QString::fromLatin1(c[4])});
    }
    if (!piuRecentePrima)
        std::reverse(out.begin(), out.end());
    return out;
}

struct Caso {
    const char* nome;
    GestoreStatoChiamata::Motore motore;
    std::vector<Passo> passi;
    std::vector<Riga> attese; // newest first
    const char* ultimo;       // the last call's summary on the phone, "" for no check
};

TEST(ChiamateRegistrate, EveryEndedCallIsLoggedOnceInBothFiles) {
    using M = GestoreStatoChiamata::Motore;
    const Riga ok600{"600", "Ok", "Tx"};
    const std::vector<Caso> casi = {
        // An extension that answers at once (the PBX's echo): placed, then answered, never
        // ringing; the far end or the operator hangs up.
        {"engine DLL, answered at once",
         M::Dll,
         {composto(0, "600"), stato(0, 6, 0, "600"), stato(0, 22, 300, "600"), stato(0, 0, 26000)},
         {ok600},
         "last:600 Ok  00:00:26 "},
        {"control, answered at once",
         M::Controllo,
         {composto(0, "600"), stato(0, 6, 0, "600"), stato(0, 22, 300, "600"), stato(0, 0, 26000)},
         {ok600},
         "last:600 Ok  00:00:26 "},
        {"engine DLL, placed, rang, answered, then the next call",
         M::Dll,
         {composto(0, "600"), stato(0, 6, 0), stato(0, 22), stato(0, 0, 26000), composto(0, "202"),
          stato(0, 6, 0), stato(0, 14), stato(0, 22, 3000), stato(0, 0)},
         {{"202", "Ok", "Tx"}, ok600},
         "last:202 Ok  00:00:01 "},
        {"engine DLL, placed and failed before ringing",
         M::Dll,
         {composto(0, "0612345"), stato(0, 6, 0), stato(0, 0)},
         {{"0612345", "non risposto", "Tx"}},
         ""},
        {"engine DLL, busy then free",
         M::Dll,
         {composto(0, "602"), stato(0, 6, 0), stato(0, 14), stato(0, 70), stato(0, 0)},
         {{"602", "non risposto", "Tx"}},
         ""},
        {"engine DLL, incoming answered, hung up by the far end",
         M::Dll,
         {stato(0, 10), stato(0, 18), stato(0, 0)},
         {{"", "Ok", "Rx"}},
         ""},
        {"control, disconnected by the system then reported free",
         M::Controllo,
         {stato(0, 10, 0, "0612345"), stato(0, 18, 1000, "0612345"), stato(0, 16), stato(0, 0)},
         {{"0612345", "Ok", "Rx"}},
         ""},
        {"control, a state it does not know during the call",
         M::Controllo,
         {composto(0, "600"), stato(0, 6, 0, "600"), stato(0, 14, 1000, "600"),
          stato(0, 22, 1000, "600"), stato(0, 34), stato(0, 128), stato(0, 0)},
         {ok600},
         ""},
        // Line 1 talks, a second call rings on line 2 (the current line now), line 1's far
        // end hangs up, then line 2 stops ringing.
        {"control, a call freed while another line is current",
         M::Controllo,
         {composto(0, "600"), stato(0, 6, 0, "600"), stato(0, 22, 1000, "600"),
          stato(1, 10, 1000, "0698765"), stato(0, 0, 1000), stato(1, 0, 3000)},
         {{"0698765", "non risposto", "Rx"}, ok600},
         ""},
        {"engine DLL, a call freed while another line is current",
         M::Dll,
         {composto(0, "600"), stato(0, 6, 0), stato(0, 22), composto(1, "202"), stato(1, 6, 0),
          stato(1, 14), stato(0, 0), stato(1, 22), stato(1, 0)},
         {{"202", "Ok", "Tx"}, ok600},
         ""},
        // A blind transfer: the PBX takes the call over and ends the operator's leg.
        {"control, a call ended by a transfer",
         M::Controllo,
         {stato(0, 10, 0, "0612345"), stato(0, 18, 1000, "0612345"), stato(0, 0, 5000)},
         {{"0612345", "Ok", "Rx"}},
         "last:0612345 Ok  00:00:05 "},
    };

    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        TempProgramFolder cartella;
        StatoTelefono& s = cartella.state();
        s.UsaTelefonoInterno = true;
        s.UtenteAttuale = "A12";
        s.PathChiamate = cartella.map("chiamate.txt");
        BancoLinee b{s};
        b.skinSeiLinee(3);
        RegistroChiamate* attivo = nullptr;
        ServiziConRegistro servizi{s, attivo};
        b.linee.collega(CollegamentiLinee{&b.avviso, &b.finestra, &servizi, &b.presenza, &b.pq71});
        auto registro = std::make_unique<RegistroChiamate>(
            s, CollegamentiLog{&b.finestra, &b.pq71, nullptr, [] { return QStringLiteral("201"); },
                               [] { return 3; }});
        attivo = registro.get();
        ServiziStatoFinti progresso;
        ScriptedVoiceEngine motore{s.clock};
        GestoreStatoChiamata gestore{s, b.linee, c.motore,
                                     CollegamentiStatoChiamata{&progresso, &b.finestra, &b.pq71}};
        gestore.segui(motore);

        for (const Passo& p : c.passi) {
            cartella.clock().advanceMs(p.ms);
            if (p.tipo == Passo::Composto) {
                // What the keypad's dial puts on the current line before the engine dials.
                s.LineaCorrente = p.linea + 1;
                DatiLinea& L = s.Linee[static_cast<std::size_t>(p.linea + 1)];
                L.Numero = L.Nome = L.NumeroLog = L.NomeLog = QString::fromLatin1(p.numero);
            } else {
                motore.emitCallState(p.linea, p.stato, QString::fromLatin1(p.numero), QString());
            }
        }
        if (*c.ultimo) {
            EXPECT_EQ(b.finestra.messaggi.last(), QStringLiteral("3|") + c.ultimo);
        }
        // Each call handed to the log once, with what it needs to be written.
        EXPECT_EQ(servizi.log.size(), static_cast<qsizetype>(c.attese.size()));
        for (const auto& l : servizi.log) {
            EXPECT_FALSE(l.dati.DataOraInizio.isEmpty());
            EXPECT_FALSE(l.dati.Esito.isEmpty());
        }

        // The program closes right after: what the writers still hold is written.
        attivo = nullptr;
        registro.reset();
        EXPECT_EQ(righe(cartella.read("chiamate.txt"), true), c.attese);
        EXPECT_EQ(righe(cartella.read(kGiornaliero), false), c.attese);
    }
}

// The program ends while calls run: the engine stops and its last reports are never handled.
// The shut-down frees the lines still holding a call, which logs them; a report that comes late
// logs nothing again.
TEST(ChiamateRegistrate, CallsRunningWhenTheProgramEndsAreLoggedOnce) {
    TempProgramFolder cartella;
    StatoTelefono& s = cartella.state();
    s.UsaTelefonoInterno = true;
    s.PathChiamate = cartella.map("chiamate.txt");
    BancoLinee b{s};
    RegistroChiamate* attivo = nullptr;
    ServiziConRegistro servizi{s, attivo};
    b.linee.collega(CollegamentiLinee{&b.avviso, &b.finestra, &servizi, &b.presenza, &b.pq71});
    auto registro = std::make_unique<RegistroChiamate>(s);
    attivo = registro.get();
    ScriptedVoiceEngine motore{s.clock};
    GestoreStatoChiamata gestore{s, b.linee, GestoreStatoChiamata::Motore::Dll};
    gestore.segui(motore);

    s.Linee[1].Numero = "600";
    motore.emitCallState(0, 6);
    motore.emitCallState(0, 22); // talking on line 1
    motore.emitCallState(2, 10); // ringing on line 3
    s.Linee[2].Numero = "202";   // dialled on line 2, not yet placed: no call to log
    cartella.clock().advanceMs(4000);
    b.linee.ChiudiLinee();
    motore.emitCallState(0, 0);
    motore.emitCallState(2, 0);
    b.linee.ChiudiLinee();

    ASSERT_EQ(servizi.log.size(), 2);
    EXPECT_EQ(servizi.log[0].linea, 0);
    EXPECT_EQ(servizi.log[1].linea, 2);
    attivo = nullptr;
    registro.reset();
    EXPECT_EQ(righe(cartella.read("chiamate.txt"), true),
              (std::vector<Riga>{{"", "non risposto", "Rx"}, {"600", "Ok", "Tx"}}));
    EXPECT_EQ(righe(cartella.read(kGiornaliero), false).size(), 2u);
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(s.Linee[static_cast<std::size_t>(n)].Stato, 0);
}

} // namespace
