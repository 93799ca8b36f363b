#pragma once

#include "phone/Currency.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class StatoTelefono;
class CollegamentoAmi;
class LineeSoftphone;
class SpoolPredictive;
class TabellaLineeAmi;

// The main window's dial and hang-up actions, in both modes, without the window: in softphone
// mode they hand the call to the softphone; in manager mode the dial action checks and prepares
// the number and sends "Action: Originate" (or writes a call file when predictive dialling is
// on), and the hang-up action withdraws a pending call file and sends "Action: Hangup" for the
// own channel of the current call. The window wires its buttons, dial field, line labels and
// popup menu to these methods and signals.
//
// A number that is not made of dialable characters (digits, "*", "#", "+") is refused with a
// message before it reaches the manager link or a call file; every other value placed in an
// action has its control characters removed, so nothing can add a line to an action.
class AzioneChiamata : public QObject {
    Q_OBJECT
public:
    AzioneChiamata(StatoTelefono& state, CollegamentoAmi& link, TabellaLineeAmi& linee,
                   SpoolPredictive& spool, LineeSoftphone* softphone = nullptr,
                   QObject* parent = nullptr);

    // Check boxes and menu items of the main window that the actions read.
    bool chkAsync = true;
    bool mnuNoCheckPrefissi = false;

    // The operator's residual call budget (only asked when a limit is set).
    std::function<Currency()> TrafficoResiduo;

    // The dial action.
    void cmdDialAsterisk_Click();
    // Dials `numero` (a number PQ71 asked for, or the dial field's): the dial field shows it;
    // then the checks, the dial-number rules and the call budget, and the Originate or the
    // call file. Never read as one of the dial field's hidden entries.
    void Componi(const QString& numero);
    // The hang-up action.
    void cmdHangUP_Click();
    // Redial of the number shown on a line's number label.
    void lblNumero_DblClick(const QString& caption);
    // The popup menu's action item, by its caption.
    void mnuAzione_Click(const QString& caption);
    void mnuHangup_Click() { cmdHangUP_Click(); }

    // The Originate action for the dial field's number on the current line, as sent.
    QString testoOriginate(const QString& actionId, const QString& callerId) const;
    static QString testoHangup(const QString& canale);

signals:
    // A dial that sent no Originate for want of a login on the manager link.
    void nonPartita(std::int32_t linea);
    // The state label of line `linea` (lblStatoLINEA) and the status label (lblstato).
    void etichettaLinea(std::int32_t linea, const QString& testo);
    void testoStato(const QString& testo);
    // The dial field's text changed.
    void numeroDaChiamareCambiato(const QString& numero);
    // A message box with an OK button.
    void messaggio(const QString& testo);
    // The softphone's number display (dispNum) and message display (dispMex).
    void dispNum(const QString& testo);
    void dispMex(const QString& testo);
    // The hidden entries: show the mini-view check box / uncheck it.
    void AbilitaTastoMini();
    void chkMiniDeselezionato();
    // A line for the main trace (Mess).
    void mess(const QString& riga);
    void settaTasti();
    void hangupAbilitato(bool abilitato);

private:
    void impostaNumero(const QString& numero);

    StatoTelefono& state_;
    CollegamentoAmi& link_;
    TabellaLineeAmi& linee_;
    SpoolPredictive& spool_;
    LineeSoftphone* softphone_;
};
