#include "app/AssemblaggioManager.h"
#include "phone/StatoTelefono.h"

AssemblaggioManager::AssemblaggioManager(StatoTelefono& stato, const CollegamentiManager& c)
    : avvisa(stato, c.pq71, c.ctMonitor), avviso(avvisa),
      telefono(stato, CollegamentiLinee{&avviso, c.finestra, c.servizi, c.presenza, &c.pq71}),
      rinfresco(c.monitor), peer(stato, rinfresco, c.monitor),
      azioniLinea(stato, linee, telefono, avviso, c.popup, c.presenza),
      an(stato, linee, peer, rinfresco, &azioniLinea), link(stato, an, c.monitor), spool(stato),
      azione(stato, link, linee, spool, &telefono) {
    azioniLinea.analizzatore = &an;
    // The parser's own label refresh is the base the call-state actions append to.
    QObject::connect(&an, &AnalizzatoreAmi::etichettaLinea, &azioniLinea,
                     &AzioniLineaManager::impostaEtichettaLinea);
}
