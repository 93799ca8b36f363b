#pragma once

#include "ami/StatoLinea.h"

#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>

class CampoAmi;
class TestoCercato;

// The manager link's three call lines and the tests the event handling makes on them.
class TabellaLineeAmi : public QObject {
    Q_OBJECT
public:
    explicit TabellaLineeAmi(QObject* parent = nullptr) : QObject(parent) {}

    StatoLinee linee;

    StatoLinea& operator[](std::int32_t i) { return linee.at(static_cast<std::size_t>(i)); }
    const StatoLinea& operator[](std::int32_t i) const {
        return linee.at(static_cast<std::size_t>(i));
    }

    static const QStringList& NomiTipo();

    // Clears line `linea` (0 to 2) and shows "IDLE" on the own extension tile.
    // Empties line `linea`; `avvisa` false leaves the "IDLE" notice of the own tile to the caller
    // (an action that must leave first).
    void AzzeraStatolineaCorrente(std::int32_t linea, bool avvisa = true);

    // -1 for an empty id; else the first line whose SrcUniqueID, UniqueID or DestUniqueID is it.
    std::int32_t TrovaLineaDaUniqueID(const QString& uniqueId) const;
    // The same for an id as received (compared as bytes; decoded only when not plain ASCII).
    std::int32_t TrovaLineaDaUniqueIDInByte(QByteArrayView uniqueId) const;
    // The first line whose ActionID equals the argument exactly, or -1.
    std::int32_t TrovaLineaDaActionID(const QString& actionId) const;
    // The first line without a call; 0 when all three have one.
    std::int32_t NuovoIndice() const;

    // `canale` contains the own channel text (empty channel: false).
    static bool MioCanale(const QString& canale, const QString& txtInterno);
    // The same test on a received field, made on its bytes; and whether the field contains the
    // dial field's text (empty field: false).
    static bool MioCanale(const CampoAmi& canale, const TestoCercato& txtInterno);
    static bool SuoCanale(const CampoAmi& canale, const TestoCercato& txtNumeroDaChiamare);

    // The state label of a line without a call: "Inserisci numero [Linea #n]".
    static QString testoInserisciNumero(std::int32_t linea);
    // True when the line shows the prompt (neither ActionID nor UniqueID).
    bool senzaChiamata(std::int32_t linea) const;

    // What the dial and hang-up controls and the own tile's login text should show.
    struct Tasti {
        bool dialAbilitato = true;
        bool hangupAbilitato = false;
        QString statoLogin;
    };
    Tasti SettaTasti(bool flagAutenticato, std::int32_t lineaCorrente) const;

    // The rows of the line dump window for line `linea`, at time `ora` ("hh:mm:ss").
    QStringList DebugStatoLinea(std::int32_t linea, const QString& ora) const;

signals:
    // The own extension tile's state text (Stato_Interno).
    void statoInterno(const QString& stato);
};
