#pragma once

#include "ami/TestoCercato.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>

class AppState;
class AzioniLineaAmi;
class ElencoPeer;
class MessaggioAmi;
class RinfrescoMonitor;
class TabellaLineeAmi;

// The manager link's parser: takes one received message at a time, keeps those that carry a
// handled marker, follows the own telephone's calls in the three-line table and mirrors every
// call event into the extension table.
class AnalizzatoreAmi : public QObject {
    Q_OBJECT
public:
    AnalizzatoreAmi(AppState& state, TabellaLineeAmi& linee, ElencoPeer& peer,
                    RinfrescoMonitor& rinfresco, AzioniLineaAmi* azioni = nullptr,
                    QObject* parent = nullptr);

    void setAzioni(AzioniLineaAmi* azioni) { azioni_ = azioni; }

    // One whole message as received (without the blank line that ends it), indexed.
    void AnalizzaMessaggio(const MessaggioAmi& m);

    // The handling of one kept message. What the event must send (the line actions, which
    // carry the status notices) is done before the traces and window updates of the event.
    void GestisciEvento(const MessaggioAmi& m);

    // The event name of the last kept message.
    QString UltimoEvento;
    // Caller id and name of the last incoming call seen in a Dial, as received.
    QString UltimoCallerID;
    QString UltimoCallerIDName;
    // The hidden debug menu item: dump the line after every own event.
    bool mnuDebug = false;

    // Messages seen, and kept, since start (for the trace and the benchmark).
    quint64 messaggiVisti = 0;
    quint64 messaggiTenuti = 0;

signals:
    // The PBX's answer to an Originate of ours (ActionID), accepted or refused with its words.
    void esitoOriginate(const QString& actionId, bool accettato, const QString& motivo);
    // A line for the event trace list (List2).
    void rigaEventi(const QString& riga);
    // A line for the main trace (Mess).
    void mess(const QString& riga);
    // The status label (lblstato) and the tooltip of line key `linea`.
    void testoStato(std::int32_t linea, const QString& testo);
    // The state label of line `linea` (lblStatoLINEA).
    void etichettaLinea(std::int32_t linea, const QString& testo);
    // The dial and hang-up controls should be brought up to date (SettaTasti).
    void settaTasti();
    // The dial field's text changed (AppState::TxtNumeroDaChiamare).
    void numeroDaChiamareCambiato(const QString& numero);
    // A caller number was added to the dial field's list.
    void numeroAggiunto(const QString& numero);
    // An incoming call: the call-file spool watch stops.
    void fermaSpool();
    // The line dump rows (debug menu item checked).
    void dumpLinea(const QStringList& righe);

private:
    void nonTenuto(const MessaggioAmi& m);
    void azzera(std::int32_t linea);
    // The line's Originate started no call: PQ71, the status line, the traces and the line's
    // label are told `perche`, and the line is emptied.
    void nonPartita(std::int32_t linea, const QString& perche);
    // The own extension and the dial field's text with their bytes for the byte-level tests
    // (kept in step with TxtInterno and TxtNumeroDaChiamare).
    const TestoCercato& interno();
    const TestoCercato& numero();

    AppState& state_;
    TabellaLineeAmi& linee_;
    ElencoPeer& peer_;
    RinfrescoMonitor& rinfresco_;
    AzioniLineaAmi* azioni_;

    TestoCercato interno_;
    TestoCercato numero_;
};
