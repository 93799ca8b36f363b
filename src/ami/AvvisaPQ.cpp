/*
 * Works out a numeric status code for the operator's current line and hands it to avviso_. A
 * non-zero argument is sent as given; zero makes the code come from the line's entry in
 * TabellaInterni. Only a derived code can start automatic recording, and registrata_ holds the
 * call it was last started for.
 */
#include "ami/AvvisaPQ.h"

#include "ami/CtMonitor.h"
#include "phone/DatiLinea.h"
#include "phone/StatoTelefono.h"

AvvisaPQ::AvvisaPQ(StatoTelefono& state, Pq71Uscita& uscita, CtMonitor& monitor)
    : state_(state), avviso_(uscita, monitor) {}

std::int32_t AvvisaPQ::codiceDaLinea(const DatiLinea& linea, bool* connessa) {
    if (connessa)
        *connessa = false;
    switch (linea.Stato) {
    case StatoLineaSoftphone::Uscente:
        return 32;
    case StatoLineaSoftphone::ConnessaUscente:
    case StatoLineaSoftphone::ConnessaEntrante:
    case StatoLineaSoftphone::Connessa:
        if (connessa)
            *connessa = true;
        return 256;
    case StatoLineaSoftphone::InArrivo:
        return 2;
    default:
        break;
    }
    // Reached only when Stato settles nothing. An Attiva icon yields 256 like a connected state
    // but leaves `connessa` false, so it starts no recording.
    switch (linea.Icona) {
    case CodiceIcona::Libera:
        return 1;
    case CodiceIcona::Attiva:
        return 256;
    case CodiceIcona::Hold:
        return 1024;
    default:
        return 0;
    }
}

void AvvisaPQ::operator()(std::int32_t ForzaStato) {
    const std::int32_t linea =
        state_.UsaTelefonoInterno ? state_.LineaCorrente : state_.LineaCorrenteAmi;
    std::int32_t code = ForzaStato;
    if (code == 0) {
        // A current line outside the table reads as a free line.
        const DatiLinea libera;
        const DatiLinea& voce =
            linea >= 0 && linea < static_cast<std::int32_t>(state_.TabellaInterni.size())
                ? state_.TabellaInterni[static_cast<std::size_t>(linea)]
                : libera;
        bool connessa = false;
        code = codiceDaLinea(voce, &connessa);
        if (connessa && state_.AutoRecord && TogRecord) {
            // Automatic recording starts once per call: the record key is a toggle, and a
            // call is reported connected more than once.
            const bool softphone = state_.UsaTelefonoInterno && linea >= 1 && linea <= 6;
            const DatiLinea& chiamata =
                softphone ? state_.Linee[static_cast<std::size_t>(linea)] : voce;
            const ChiamataRegistrata questa{linea, chiamata.InizioMs, chiamata.OraInizio};
            // Line and both start times identify the call, so a new call on the same line toggles
            // again. The call is stored before TogRecord runs, so a notice raised from inside the
            // toggle does not toggle twice.
            if (!registrata_ || !(*registrata_ == questa)) {
                registrata_ = questa;
                TogRecord();
            }
        }
    }
    avviso_.invia(code);
}
