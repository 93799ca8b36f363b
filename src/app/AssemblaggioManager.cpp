/*
 * Joins the parts of manager mode and runs the one dial sequence that crosses several of them.
 * Messages the link observes go on to the transfer, while label changes from the parser and failed
 * dials from the dial action reach the call-state actions as Qt signals. The parts refer to one
 * another directly, so they live and die together with this object.
 */
#include "app/AssemblaggioManager.h"
#include "crmlink/RichiestaChiamata.h"
#include "phone/RicercaChiamante.h"
#include "phone/StatoTelefono.h"

// Members are built in the header's declaration order, whatever the order written here; moving a
// declaration can hand a part a reference to one not yet built.
AssemblaggioManager::AssemblaggioManager(StatoTelefono& stato, const CollegamentiManager& c)
    : avvisa(stato, c.pq71, c.ctMonitor), avviso(avvisa),
      telefono(stato, CollegamentiLinee{&avviso, c.finestra, c.servizi, c.presenza, &c.pq71}),
      rinfresco(c.monitor), peer(stato, rinfresco, c.monitor),
      azioniLinea(stato, linee, telefono, avviso, c.popup, c.presenza),
      an(stato, linee, peer, rinfresco, &azioniLinea), link(stato, an, c.monitor), spool(stato),
      azione(stato, link, linee, spool, &telefono), trasferimento(stato, link, linee) {
    // The call-state actions and the parser need each other; the actions are built first, so their
    // pointer is filled in here.
    azioniLinea.analizzatore = &an;
    link.osservatore = [this](const MessaggioAmi& m) { trasferimento.messaggio(m); };
    // The parser's own label refresh is the base the call-state actions append to.
    QObject::connect(&an, &AnalizzatoreAmi::etichettaLinea, &azioniLinea,
                     &AzioniLineaManager::impostaEtichettaLinea);
    QObject::connect(&azione, &AzioneChiamata::nonPartita, &azioniLinea,
                     &AzioniLineaManager::OriginateNonPartito);
}

void AssemblaggioManager::chiamaDaPq71(const RichiestaChiamata& richiesta,
                                       RicercaChiamante* ricerca,
                                       const std::function<void()>& prima) {
    telefono.ChiamataDaPq();
    if (richiesta.campagna)
        telefono.SettaCampagna(*richiesta.campagna);
    // The description is looked up later only if there is a case id, a `ricerca`, and
    // ImpostaIDPratica returned true.
    const bool pratica =
        richiesta.idPratica && ricerca && ricerca->ImpostaIDPratica(*richiesta.idPratica);
    if (prima)
        prima();
    azione.Componi(richiesta.numero);
    // The description is read from the case table after the dial has left.
    if (pratica)
        ricerca->CercaDescrizionePratica(*richiesta.idPratica, QString());
}
