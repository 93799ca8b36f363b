/*
 * Passes the call handling's requests on to the call log, routes, caller lookup, sounds and
 * softphone keypad, and builds presence messages. What it keeps between calls is one slot per line
 * for a transfer awaiting its answer. Trasferisci fills the slot, and esitoTrasferimento or
 * LogChiamate empties it.
 */
#include "app/ServiziApp.h"

#include "crmlink/ComandoUdp.h"
#include "crmlink/MessaggiOperatore.h"
#include "phone/RegistroChiamate.h"
#include "phone/RicercaChiamante.h"
#include "phone/RotteAutomatiche.h"
#include "shell/Suoni.h"

#include <QDateTime>

#include <utility>

// The four subsystems are held by reference and must outlive this object. The two bool functions
// are asked at each query, so neither may be empty.
ServiziChiamataApp::ServiziChiamataApp(RegistroChiamate& registro, const RotteAutomatiche& rotte,
                                       RicercaChiamante& ricerca, Suoni& suoni,
                                       std::function<bool()> pq71Ado,
                                       std::function<bool()> callerId, TracciaApp traccia)
    : registro_(registro), rotte_(rotte), ricerca_(ricerca), suoni_(suoni),
      pq71Ado_(std::move(pq71Ado)), callerId_(std::move(callerId)), traccia_(std::move(traccia)) {}

void ServiziChiamataApp::imgTasti_Click(std::int32_t index) {
    if (tastiera) {
        tastiera(index);
        return;
    }
    traccia_(QStringLiteral("Tasto %1: nessuna tastiera telefono").arg(index));
}

void ServiziChiamataApp::LogChiamate(std::int32_t Linea, const QString& motivo) {
    // Linea counts from 0 here, while Trasferisci counts from 1. An index out of range skips only
    // the clearing; the log still gets the call.
    if (Linea >= 0 && Linea < 6)
        inAttesa_[static_cast<std::size_t>(Linea)] = {};
    registro_.LogChiamate(Linea, motivo);
}

void ServiziChiamataApp::FermaSuono() {
    suoni_.FermaSuono();
}

bool ServiziChiamataApp::Trasferisci(const QString& destinazione, std::int32_t linea,
                                     EsitoTrasferimento esito) {
    // On either false return esito is dropped without being called.
    if (!trasferisci) {
        traccia_(QStringLiteral("Trasferimento linea %1 a %2: nessuna tastiera telefono")
                     .arg(linea)
                     .arg(destinazione));
        return false;
    }
    std::int32_t l = linea;
    if (!trasferisci(destinazione, l))
        return false;
    // Stored only after acceptance, so a refused transfer leaves an earlier waiting one in place.
    if (l >= 1 && l <= 6)
        inAttesa_[static_cast<std::size_t>(l - 1)] = {destinazione, std::move(esito)};
    return true;
}

void ServiziChiamataApp::esitoTrasferimento(int callNo, const QString& achi, bool accettato) {
    if (callNo < 0 || callNo >= 6)
        return;
    EsitoInAttesa& a = inAttesa_[static_cast<std::size_t>(callNo)];
    // An empty achi marks a free slot. If 210 has replaced 205 on this line, a late answer for 205
    // is ignored.
    if (a.achi.isEmpty() || a.achi != achi)
        return;
    // Taken out first: what the outcome runs may start another transfer of the line.
    const EsitoTrasferimento esito = std::exchange(a, {}).esito;
    if (esito)
        esito(accettato);
}

std::int32_t ServiziChiamataApp::NumRotte() const {
    return rotte_.NumRotte();
}

bool ServiziChiamataApp::CercaInCache(const QString& numero, QString& Cliente, std::int32_t& k) {
    return ricerca_.CercaInCache(numero, Cliente, k);
}

void ServiziChiamataApp::TrovaDestinazione(const QString& numero, const QString& Cliente,
                                           std::int32_t k, DestinazioneTrovata fatto) {
    // The destination reaches the caller only through fatto.
    ricerca_.CercaDestinazione(numero, Cliente, k, std::move(fatto));
}

QString PresenzaApp::CreaIDMsg() {
    // The one generator of every message identifier: caller identifications and park notices
    // alike.
    return MessaggiOperatore::CreaIDMsg();
}

QString PresenzaApp::CreaMsg(const QString& tipo, const QString& achi, const QString& dachi,
                             const QString& dachinome, const QString& Testo,
                             const QString& DestinazioneRisposta, const QString& IdMsg,
                             const QString& CallerID, const QString& CallerIDName) {
    return ComandoUdp::MsgBroadcast(tipo, achi, dachi, dachinome, Testo, DestinazioneRisposta,
                                    IdMsg, CallerID, CallerIDName);
}
