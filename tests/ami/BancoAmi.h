#pragma once

#include "ami/AnalizzatoreAmi.h"
#include "ami/AzioniLineaAmi.h"
#include "ami/CollegamentoAmi.h"
#include "ami/ElencoPeer.h"
#include "ami/MessaggioAmi.h"
#include "ami/MonitorInterni.h"
#include "ami/RinfrescoMonitor.h"
#include "ami/TabellaLineeAmi.h"
#include "support/TempProgramFolder.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTest>

#include <ostream>

// GoogleTest looks up a PrintTo for the type, so a failed comparison shows the text itself.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

// Records the calls the event handling makes on an own line's state change.
struct AzioniRegistrate : AzioniLineaAmi {
    // One entry per recorded call: method name, a space, then the arguments, as in "SquilloUscita
    // 0 Ringing".
    QStringList chiamate;
    void CambioStato(std::int32_t linea, const QString& state, const QString& callerId,
                     const QString&) override {
        // The two texts go into a single arg() call, so a "%1" inside one of them is not replaced
        // by the other. The fourth argument is not recorded.
        chiamate << QStringLiteral("CambioStato %1 %2 %3").arg(linea).arg(state, callerId);
    }
    void SquilloEntrata(std::int32_t linea, const QString& callerId,
                        const QString& callerIdName) override {
        chiamate
            << QStringLiteral("SquilloEntrata %1 %2 %3").arg(linea).arg(callerId, callerIdName);
    }
    void SquilloUscita(std::int32_t linea, const QString& state) override {
        chiamate << QStringLiteral("SquilloUscita %1 %2").arg(linea).arg(state);
    }
    // Not recorded, so label refreshes do not appear among the calls a test compares.
    void AggiornaEtichetteLinea(std::int32_t) override {}
    void MostraAvviso(const QString& a, const QString& b) override {
        chiamate << QStringLiteral("MostraAvviso %1 %2").arg(a, b);
    }
    void OriginateNonPartito(std::int32_t linea) override {
        chiamate << QStringLiteral("OriginateNonPartito %1").arg(linea);
    }
    // Only the calls of one kind, in order.
    QStringList di(const QString& nome) const {
        // The space after the name makes it match whole: "Squillo" finds neither SquilloEntrata
        // nor SquilloUscita. `nome` is used as a regular expression, unescaped.
        return chiamate.filter(QRegularExpression(QStringLiteral("^") + nome + u' '));
    }
};

struct MonitorFinto : MonitorInterni {
    bool mostrato = true;
    QStringList tessere;
    int dump = 0;
    int caricato = 0;
    // Stays -1 until an interval is set, which tells "never set" from 0.
    int intervallo = -1;
    bool visibile() override { return mostrato; }
    QStringList idTessere() override { return tessere; }
    void CaricaGraficaInterni() override { ++caricato; }
    void DumpMonitor() override { ++dump; }
    void impostaIntervalloAggiornamento(int ms) override { intervallo = ms; }
};

// The manager link's objects wired together, as the main window will hold them.
struct BancoAmi {
    // Members are built in this order and later ones take references to earlier ones, so the order
    // must stay; `link` is destroyed before what it uses.
    TempProgramFolder dir;
    StatoTelefono& st = dir.state();
    MonitorFinto monitor;
    AzioniRegistrate azioni;
    RinfrescoMonitor rinfresco{&monitor};
    TabellaLineeAmi linee;
    ElencoPeer peer{st, rinfresco, &monitor};
    AnalizzatoreAmi an{st, linee, peer, rinfresco, &azioni};
    CollegamentoAmi link{st, an, &monitor};

    BancoAmi() {
        st.pannello.wsRemoteHost = QStringLiteral("127.0.0.1");
        st.pannello.TxtLogin = QStringLiteral("brevox");
        st.pannello.TxtSecret = QStringLiteral("s3gr3t0-pbx");
        st.pannello.TxtInterno = QStringLiteral("SIP/201");
        // Short limits keep tests of silent or refused connections quick; the reconnect delay is
        // bounded between 200 and 800 ms.
        link.tempi.connessioneMs = 2000;
        link.tempi.bannerMs = 300;
        link.tempi.loginMs = 300;
        link.tempi.chiusuraMs = 500;
        link.tempi.listaPeerMs = 500;
        link.tempi.riconnessioneMinMs = 200;
        link.tempi.riconnessioneMaxMs = 800;
    }

    // The connect/disconnect action, and the reconnect tick, waited for to their end: the link
    // itself never waits inside them.
    void connetti(int ms = 5000) {
        link.cmdConnetti_Click();
        attendiFine(ms);
    }
    void tick(int ms = 5000) {
        link.tickRiconnessione();
        attendiFine(ms);
    }
    // True means that the attempt has ended, not that the login succeeded. connetti and tick drop
    // this result, so a test must check the link's state itself.
    bool attendiFine(int ms = 5000) {
        return QTest::qWaitFor([this] { return !link.connessioneInCorso(); }, ms);
    }

    // Feeds a script straight to the parser, message by message.
    void analizza(const QByteArray& script) {
        qsizetype da = 0;
        while (da < script.size()) {
            qsizetype fine = script.indexOf("\r\n\r\n", da);
            // A last message without its blank line is still fed. With "A\r\n\r\nB", `fine` is 1
            // and "A" goes first; `da` becomes 5, no separator is found, and "B" runs to the end
            // at 6.
            if (fine < 0)
                fine = script.size();
            // Skips empty blocks, as left by two separators in a row.
            if (fine > da)
                an.AnalizzaMessaggio(MessaggioAmi(QByteArrayView(script).sliced(da, fine - da)));
            da = fine + 4;
        }
    }

    // A compact view of the three lines: type, state and unique id of each.
    QString statiLinee() const {
        QStringList out;
        for (std::int32_t i = 0; i < 3; ++i) {
            const StatoLinea& l = linee[i];
            out << QStringLiteral("%1:%2:%3").arg(l.Tipo).arg(l.State, l.UniqueID);
        }
        return out.join(u' ');
    }
};
