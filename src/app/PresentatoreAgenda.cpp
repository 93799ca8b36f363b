#include "app/PresentatoreAgenda.h"

#include "app/MonitorApp.h"
#include "app/ServiziApp.h"
#include "phone/LineeSoftphone.h"
#include "phone/RegistroChiamate.h"
#include "phone/StatoTelefono.h"
#include "shell/DatabasePq71.h"
#include "tools/FonteRubricaMdb.h"
#include "ui/Frm_Chiamate_Agenda.h"
#include "ui/Frm_Main_Asterisk.h"
#include "ui/Frm_Monitor_Asterisk.h"

#include <QCoreApplication>

PresentatoreAgenda::PresentatoreAgenda(PartiAgenda parti, QObject* parent)
    : QObject(parent), p_(std::move(parti)), s_(p_.s) {}

Frm_Chiamate_Agenda* PresentatoreAgenda::caricata() const {
    return agenda_.data();
}

void PresentatoreAgenda::agganciaAllaPrincipale() {
    agenda().AgganciaAgenda(&p_.main);
    p_.main.AgendaVisibile = agenda_->AgendaVisibile;
}

void PresentatoreAgenda::nascondi() {
    if (agenda_ && agenda_->AgendaVisibile)
        agenda_->hide();
}

bool PresentatoreAgenda::ledInVista() const {
    return agenda_ && agenda_->AgendaVisibile &&
           agenda_->paginaCorrente() == Frm_Chiamate_Agenda::PaginaTasti;
}

void PresentatoreAgenda::statoInterno(std::int64_t x, int k, const QString& nome,
                                      const QString& tip) {
    if (ledInVista())
        agenda_->SettaColoreLedSpeed(x, k, nome, tip);
}

void PresentatoreAgenda::monitorLetto() {
    if (ledInVista())
        agenda_->setWindowTitle(s_.clock->now().toString(QStringLiteral("hh:mm:ss")));
}

Frm_Chiamate_Agenda& PresentatoreAgenda::agenda() {
    if (agenda_)
        return *agenda_;
    // Dialling from the agenda: the phone in softphone mode, the dial action otherwise.
    auto chiama = [this](const QString& n) {
        if (s_.UsaTelefonoInterno) {
            p_.finestraTel.setDispNum(n);
            p_.linee.Chiama();
            return;
        }
        s_.TxtNumeroDaChiamare = n;
        p_.main.mostraNumero(n);
        p_.azioniMain.cmdDialAsterisk_Click();
    };
    auto trasferisci = p_.trasferisci;
    auto led = [this] { rinfrescaLedAgenda(); };
    // A call dragged over a key: the phone's displays show where it would go.
    auto sopra = [this](const QString& numero, const QString& nome) {
        if (!s_.UsaTelefonoInterno)
            return;
        p_.finestraTel.setDispNum(numero);
        p_.finestraTel.MessPhone(nome, -1);
    };
    // The database run mode reads the phonebook from the Access table AGENDA.
    auto fonte = [this](const QString& percorso) -> std::unique_ptr<FonteRubrica> {
        if (ModoDatabaseRubrica(QCoreApplication::applicationName(), s_.RigaComando))
            return std::make_unique<FonteRubricaMdb>(percorso);
        return std::make_unique<FonteRubricaTesto>(percorso);
    };
    auto focusTelefono = [this] {
        if (QWidget* t = s_.UsaTelefonoInterno && p_.telefono ? p_.telefono() : nullptr)
            t->activateWindow();
    };
    agenda_ = new Frm_Chiamate_Agenda(s_,
                                      {.chiama = chiama,
                                       .trasferisci = trasferisci,
                                       .rinfrescaLed = led,
                                       .fonteRubrica = fonte,
                                       .sopra = sopra,
                                       .focusTelefono = focusTelefono},
                                      &p_.main);
    agenda_->setWindowFlag(Qt::Window);
    // Closing the agenda unloads it (once the operator has saved or given up the phonebook's
    // unsaved changes): the next opening builds it anew and reads agenda.txt again. Hiding it
    // (the arrow key, the phone's hide key) keeps it loaded.
    agenda_->setAttribute(Qt::WA_DeleteOnClose);
    p_.main.finestraAgenda = agenda_;
    agenda_->chiusa = [this] { p_.main.AgendaVisibile = false; };
    // A call just written to chiamate.txt shows at once on the call page in view.
    connect(&p_.registro, &RegistroChiamate::chiamateAggiornate, agenda_, [this] {
        if (agenda_->isVisible() &&
            agenda_->paginaCorrente() == Frm_Chiamate_Agenda::PaginaChiamate)
            agenda_->LeggiChiamate();
    });
    return *agenda_;
}

QWidget* PresentatoreAgenda::accantoAgenda() {
    if (QWidget* t = s_.UsaTelefonoInterno && p_.telefono ? p_.telefono() : nullptr)
        return t;
    return &p_.main;
}

void PresentatoreAgenda::AgganciaAgenda() {
    agenda().AgganciaAgenda(accantoAgenda());
    p_.main.AgendaVisibile = agenda_->AgendaVisibile;
}

void PresentatoreAgenda::MostraAgenda() {
    agenda().MostraAgenda(accantoAgenda());
    p_.main.AgendaVisibile = agenda_->AgendaVisibile;
}

void PresentatoreAgenda::rinfrescaLedAgenda() {
    if (!agenda_)
        return;
    auto dbAperto = [this] {
        if (s_.SenzaDB || !s_.ConnPq71)
            return false;
        if (!s_.ConnPq71->aperta())
            s_.ConnPq71->LeggiPq71Connstring();
        return s_.ConnPq71->aperta();
    };
    // The PBX feeds the extension states: with the monitor switched off (now or later) it goes
    // on feeding them for the speed keys, which get them as they stand now and at every change.
    if (s_.ConnettiMonitorAsterisk)
        p_.monitor.seguiPerTastiRapidi();
    if (p_.monitorAcceso && p_.monitorAcceso()) {
        if (dbAperto())
            p_.monitor.finestra().DumpDaDb();
        return;
    }
    if (s_.ConnettiMonitorAsterisk)
        return;
    // No PBX feed: the monitor is switched on so that its database timer keeps the lights
    // current, and it is kept out of sight.
    if (dbAperto()) {
        p_.main.impostaMonitor(true);
        p_.monitor.finestra().DumpDaDb();
    }
    if (Frm_Monitor_Asterisk* m = p_.monitor.finestraCaricata()) {
        m->hide();
        m->MonitorVisibile = false;
    }
}
