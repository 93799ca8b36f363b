#pragma once

#include "ami/AnalizzatoreAmi.h"
#include "ami/AvvisaPQ.h"
#include "ami/AzioneChiamata.h"
#include "ami/AzioniLineaManager.h"
#include "ami/CollegamentoAmi.h"
#include "ami/ElencoPeer.h"
#include "ami/RinfrescoMonitor.h"
#include "ami/SpoolPredictive.h"
#include "ami/TabellaLineeAmi.h"
#include "ami/TrasferimentoAmi.h"
#include "phone/LineeSoftphone.h"

#include <functional>

class StatoTelefono;
class CtMonitor;
class FinestraTelefono;
class MonitorInterni;
class PopupChiamata;
class Presenza;
class Pq71Uscita;
class ServiziChiamata;
class RicercaChiamante;
struct RichiestaChiamata;

// What manager mode takes from outside: the sender of the notices to PQ71 (the command link),
// the operator's CT_Monitor row, and the phone window, call services, presence, call pop-up
// and extension monitor as the program or a test provides them (any may be null).
struct CollegamentiManager {
    Pq71Uscita& pq71;
    CtMonitor& ctMonitor;
    FinestraTelefono* finestra = nullptr;
    ServiziChiamata* servizi = nullptr;
    Presenza* presenza = nullptr;
    PopupChiamata* popup = nullptr;
    MonitorInterni* monitor = nullptr;
};

// Manager mode put together, one way for the program, the tests and the benchmarks: the status
// notice, softphone line 0 that carries the desk phone's call to the call log, the AMI line
// table and the peer list, the manager link and its parser, the call-state actions, the call
// files, the dial action and the transfer of the own telephone's call.
class AssemblaggioManager {
public:
    AssemblaggioManager(StatoTelefono& stato, const CollegamentiManager& c);

    // The call PQ71 asked for ("DIAL:"): the line takes the campaign and the case's id, `prima`
    // brings the dial options up to date, the Originate leaves, and only then is the case's
    // description asked of `ricerca` (may be null), whose answer follows later.
    void chiamaDaPq71(const RichiestaChiamata& richiesta, RicercaChiamante* ricerca,
                      const std::function<void()>& prima = {});

    ::AvvisaPQ avvisa;
    AvvisoPqLinee avviso;
    LineeSoftphone telefono;
    RinfrescoMonitor rinfresco;
    TabellaLineeAmi linee;
    ElencoPeer peer;
    AzioniLineaManager azioniLinea;
    AnalizzatoreAmi an;
    CollegamentoAmi link;
    SpoolPredictive spool;
    AzioneChiamata azione;
    TrasferimentoAmi trasferimento;
};
