#pragma once

#include "phone/Currency.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <deque>

class StatoTelefono;
class RigheAvviso;

// The operators' call budget in Saldivox.ini, PQ71's shared budget file: one section per user
// code with the keys Limite and Consumo. Charges re-read the consumption under the file's lock
// and write it back in the same step, so no charge and no edit of the limits overwrites
// another; while another station holds the file, charges wait in order and are retried on a
// timer, and so do they while the file cannot be written at all.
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

    // Charges still waiting for the file.
    std::size_t addebitiInSospeso() const { return inSospeso_.size(); }
    // Tries the waiting charges now, waiting up to `attesaMs` for the file (used at shut-down).
    void scaricaInSospeso(int attesaMs);

    // Retry interval while another station holds the file.
    void setIntervalloRiprova(int ms) { riprova_.setInterval(ms); }

private:
    struct Addebito {
        QString utente;
        Currency costo;
        std::int32_t secondi;
        QString numero;
    };
    bool applica(const Addebito& a, int attesaMs);
    void riprova();

    StatoTelefono& s_;
    RigheAvviso& coda_;
    std::deque<Addebito> inSospeso_;
    bool erroreSegnalato_ = false;
    QTimer riprova_;
};
