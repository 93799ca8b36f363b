/*
 * Stands in for the program and for the operator, so a test can drive the command link without a
 * phone or windows. Actions become texts in one list, in the order they arrive, and queries are
 * answered from public fields the test sets beforehand. Questions and notices are stored with
 * their callbacks, and nothing goes on until the test runs one.
 */
#pragma once

#include "crmlink/AzioniComandi.h"
#include "crmlink/ConfermeOperatore.h"

#include <QStringList>

#include <functional>
#include <ostream>
#include <vector>

// Readable texts in test failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

// Records every action the command link asks for, one text per call.
class AzioniFinte : public AzioniComandi {
public:
    QStringList chiamate;
    QString versione = QStringLiteral("18.2");
    double residuo = 100;
    // Returned by mnuDebug(); queries like this one leave no entry in chiamate.
    bool debug = false;
    // Kept apart from chiamate, so debug lines do not disturb a comparison of the whole action
    // list.
    QStringList debugVoci;

    // A call request, recorded as the steps it stands for.
    void Chiama(const RichiestaChiamata& r) override {
        chiamate << QStringLiteral("TxtNumeroDaChiamare(%1)").arg(r.numero)
                 << QStringLiteral("ChiamataDaPq");
        // Presence decides, not the value: number 202 with campaign 7 and no idPratica gives four
        // entries, with SettaCampagna(7) just before the final cmdDialAsterisk_Click.
        if (r.campagna)
            chiamate << QStringLiteral("SettaCampagna(%1)").arg(*r.campagna);
        // The text keeps a comma before the bracket, so an expected entry must read like
        // SettaIDPratica(5,).
        if (r.idPratica)
            chiamate << QStringLiteral("SettaIDPratica(%1,)").arg(*r.idPratica);
        chiamate << QStringLiteral("cmdDialAsterisk_Click");
    }
    void cmdHangUP_Click() override { chiamate << QStringLiteral("cmdHangUP_Click"); }
    void mnuRiposiziona_Click(int i) override {
        chiamate << QStringLiteral("mnuRiposiziona_Click(%1)").arg(i);
    }
    void mnuEsci_Click() override { chiamate << QStringLiteral("mnuEsci_Click"); }
    void AggiornamentoForzato() override { chiamate << QStringLiteral("AggiornamentoForzato"); }
    void AvvisaPQ(std::int32_t f) override { chiamate << QStringLiteral("AvvisaPQ(%1)").arg(f); }
    double TrafficoResiduo() override { return residuo; }
    void Mess(const QString& c) override { chiamate << QStringLiteral("Mess(%1)").arg(c); }
    void InviaVersioneBroadcast(const QString& a) override {
        chiamate << QStringLiteral("InviaVersioneBroadcast(%1)").arg(a);
    }
    QString Versione() override { return versione; }
    void GestisciMessaggioIstanze(const QString& p, const QString& a,
                                  const QStringList& campi) override {
        // Only the number of fields is recorded, not their contents: three fields end the text
        // with ",3)".
        chiamate
            << QStringLiteral("GestisciMessaggioIstanze(%1,%2,%3)").arg(p, a).arg(campi.size());
    }
    bool mnuDebug() override { return debug; }
    void AggiungiDebugStatoLinea(const QString& v) override { debugVoci << v; }
    void AvviaSpegnimento(bool riavvio) override {
        chiamate << QStringLiteral("AvviaSpegnimento(%1)").arg(riavvio ? "riavvio" : "spegni");
    }
};

// Keeps the questions; the test answers them.
class ConfermeFinte : public ConfermeOperatore {
public:
    struct Domanda {
        QString titolo;
        QString testo;
        std::function<void(bool)> risposta;
    };
    std::vector<Domanda> domande;

    void chiediConferma(const QString& titolo, const QString& testo,
                        std::function<void(bool)> risposta) override {
        // The callback is not run here. Copy it out of the vector before calling it if it may ask
        // again, because push_back can move the elements.
        domande.push_back({titolo, testo, std::move(risposta)});
    }
    struct Avviso {
        QString titolo;
        QString testo;
        std::function<void()> chiuso;
    };
    std::vector<Avviso> avvisi;
    void avvisa(const QString& titolo, const QString& testo,
                std::function<void()> chiuso) override {
        avvisi.push_back({titolo, testo, std::move(chiuso)});
    }
};
