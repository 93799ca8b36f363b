#pragma once

#include "phone/Currency.h"

#include "shell/CodaSuThread.h"
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

class StatoTelefono;
class RigheAvviso;

// The operators' call budget in Saldivox.ini, PQ71's shared budget file: one section per user
// code with the keys Limite and Consumo. Charges re-read the consumption under the file's lock
// and write it back in the same step, so no charge and no edit of the limits overwrites
// another. The file (on a share, replaced whole and synced to disk) is written on a thread of
// its own, so the window's thread never waits for it; while another station holds the file,
// charges wait in order and are retried, and so do they while the file cannot be written at
// all. The budget lines follow on the window's thread once a charge is written.
class Saldo : public QObject {
    Q_OBJECT
public:
    Saldo(StatoTelefono& s, RigheAvviso& coda, QObject* parent = nullptr);

    static QString percorsoFile(const StatoTelefono& s);
    // An amount as the budget file writes it: decimal comma, no thousands separator.
    static QString testoImporto(Currency c) { return c.toText(QLatin1Char(',')); }
    // An amount as written by any station: '.' or ',' as decimal separator.
    static Currency leggiImporto(const QString& text);

    // Sets Limite and Consumo from the user's section.
    void LeggiSaldo(const QString& utente);
    // The residual budget of the current operator; 100 when the operator has no limit.
    Currency TrafficoResiduo();
    // Charges one call to the user's consumption; a cost of 0 changes nothing.
    void AddebitaChiamata(const QString& utente, Currency costo, std::int32_t secondi,
                          const QString& numero);
    // Puts the list window into budget mode.
    void TitoloLimiti();
    // Shows the budget window with the residual `tr` (0: worked out now).
    void AvvisaResiduo(Currency tr);

    // Charges given and not yet written (or given up).
    std::size_t addebitiInSospeso() const { return inSospeso_; }
    // Tries the waiting charges now, waiting up to `attesaMs` for the file (used at shut-down).
    void scaricaInSospeso(int attesaMs);

    // Retry interval while another station holds the file.
    void setIntervalloRiprova(int ms) { *intervallo_ = ms; }

private:
    struct Addebito {
        QString utente;
        Currency costo;
        std::int32_t secondi;
        QString numero;
    };
    // What writing a charge found in the file.
    struct Scritto {
        Currency limite;
        Currency consumo;
        bool overflow = false;
    };
    // On the writer's thread: nothing when the charge must wait.
    std::optional<Scritto> scrivi(const QString& path, const Addebito& a, int attesaMs);
    // On the window's thread, once written.
    void applica(const Addebito& a, const Scritto& r);

    StatoTelefono& s_;
    RigheAvviso& coda_;
    std::size_t inSospeso_ = 0;
    std::atomic<bool> erroreSegnalato_{false};
    std::shared_ptr<std::atomic<int>> intervallo_ = std::make_shared<std::atomic<int>>(200);
    // Last, so it ends (with one more try of what waits) before the rest of this object.
    CodaSuThread scrittore_;
};
