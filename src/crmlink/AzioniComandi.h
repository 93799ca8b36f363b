#pragma once

#include "crmlink/RichiestaChiamata.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// What the command link asks of the rest of the program when it carries out a line: the main
// window's actions, the softphone's call marks, the presence broadcast, the status notice and
// the handling of the other instances' messages. The application wires the real windows in;
// the command link holds it as `xForm`, the window whose actions it runs.
class AzioniComandi {
public:
    virtual ~AzioniComandi() = default;

    // A call PQ71 asked for: marked as PQ71's (with its campaign and case), then dialled by the
    // dial action, which refuses a number whose value is 0.
    virtual void Chiama(const RichiestaChiamata& richiesta) = 0;
    // The main window's hang-up action.
    virtual void cmdHangUP_Click() = 0;
    // Places and shows the phone (index 0: top right corner).
    virtual void mnuRiposiziona_Click(int index) = 0;
    // Ends the program.
    virtual void mnuEsci_Click() = 0;
    // Replaces the program with the published version and ends it.
    virtual void AggiornamentoForzato() = 0;
    // Status notice to PQ71 (0: the current line's state).
    virtual void AvvisaPQ(std::int32_t ForzaStato) = 0;

    // The operator's remaining call budget.
    virtual double TrafficoResiduo() = 0;
    // The softphone's own trace.
    virtual void Mess(const QString& cosa) = 0;

    // Presence line with an action word, broadcast to every instance.
    virtual void InviaVersioneBroadcast(const QString& Azione) = 0;
    // The program's version as written in presence lines: minor version, ".", revision.
    virtual QString Versione() = 0;

    // Lines of the other instances ("MESS:", "ACKM:", "NACK:", "CLID:"): messages, park-notice
    // answers and caller identifications. `argomento` is the text after the word, blanks
    // removed; `campi` is it cut at "|".
    virtual void GestisciMessaggioIstanze(const QString& parola, const QString& argomento,
                                          const QStringList& campi) = 0;

    // The main window's debug menu item, and the line-state debug window's list.
    virtual bool mnuDebug() = 0;
    virtual void AggiungiDebugStatoLinea(const QString& voce) = 0;

    // Powers the workstation off, or restarts it.
    virtual void AvviaSpegnimento(bool riavvio) = 0;
};
