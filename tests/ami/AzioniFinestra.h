/*
 * Lets a test bench receive the command link's actions without a main window. Dial and hang-up
 * reach the real call action, while the other actions do nothing or return fixed values.
 */
#pragma once

#include "ami/AzioneChiamata.h"
#include "crmlink/AzioniComandi.h"
#include "phone/LineeSoftphone.h"

#include <QStringList>

#include <functional>

class StatoTelefono;

// What the command link runs: the main window's actions, here the logic class's.
struct AzioniFinestra : AzioniComandi {
    StatoTelefono& s;
    // Must be set before a hang-up, or before a dial when `chiama` is empty, as both use it
    // directly.
    AzioneChiamata* azione = nullptr;
    LineeSoftphone* telefono = nullptr;
    // The program's own dial, when the bench runs the program's path.
    std::function<void(const RichiestaChiamata&)> chiama;
    explicit AzioniFinestra(StatoTelefono& st) : s(st) {}
    void Chiama(const RichiestaChiamata& r) override {
        // The program's own path replaces the steps below entirely, so the call is not dialled
        // twice.
        if (chiama) {
            chiama(r);
            return;
        }
        // The softphone is told of the call and its campaign before Componi starts dialling; a
        // request without a campaign leaves that setting alone.
        if (telefono) {
            telefono->ChiamataDaPq();
            if (r.campagna)
                telefono->SettaCampagna(*r.campagna);
        }
        azione->Componi(r.numero);
    }
    void cmdHangUP_Click() override { azione->cmdHangUP_Click(); }
    void mnuRiposiziona_Click(int) override {}
    void mnuEsci_Click() override {}
    void AggiornamentoForzato() override {}
    void AvvisaPQ(std::int32_t) override {}
    double TrafficoResiduo() override { return 100; }
    void Mess(const QString&) override {}
    void InviaVersioneBroadcast(const QString&) override {}
    QString Versione() override { return QStringLiteral("1.0"); }
    void GestisciMessaggioIstanze(const QString&, const QString&, const QStringList&) override {}
    bool mnuDebug() override { return false; }
    void AggiungiDebugStatoLinea(const QString&) override {}
    void AvviaSpegnimento(bool) override {}
};
