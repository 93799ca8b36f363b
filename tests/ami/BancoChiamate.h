#pragma once

// The manager-mode call path wired as the application holds it: the command link's dispatcher
// runs the dial and hang-up actions, the manager link talks to the scripted PBX, the PBX's
// events move the AMI line and the softphone's line 0, and every notice reaches a UDP socket
// standing for PQ71 and the CT_Monitor row of the test database.

#include "ami/AnalizzatoreAmi.h"
#include "ami/AvvisaPQ.h"
#include "ami/AzioneChiamata.h"
#include "ami/AzioniFinestra.h"
#include "ami/AzioniLineaManager.h"
#include "ami/CollegamentoAmi.h"
#include "ami/CtMonitor.h"
#include "ami/ElencoPeer.h"
#include "ami/MonitorInterni.h"
#include "ami/PopupChiamata.h"
#include "ami/RinfrescoMonitor.h"
#include "ami/SpoolPredictive.h"
#include "ami/TabellaLineeAmi.h"
#include "app/AssemblaggioManager.h"
#include "crmlink/AzioniComandi.h"
#include "crmlink/CollegamentoComandi.h"
#include "phone/LineeSoftphone.h"
#include "shell/DatabasePq71.h"
#include "support/LineeFinte.h"
#include "support/Pq71Listener.h"
#include "support/ScriptedAmiServer.h"
#include "support/TempProgramFolder.h"
#include "support/TestDatabase.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <memory>
#include <optional>

struct PopupFinto : PopupChiamata {
    QString label0, label1;
    std::optional<QString> tag;
    std::int32_t numeroEntrante = 0;
    QStringList mostrati;
    bool entrataAperta() const override { return label0 == QLatin1String("Chiamata in entrata"); }
    void Mostra(const QString& l0, const QString& l1, const std::optional<QString>& t,
                const std::optional<std::int32_t>& n) override {
        label0 = l0;
        label1 = l1;
        if (t)
            tag = t;
        if (n)
            numeroEntrante = *n;
        mostrati << l0 + u'|' + l1;
    }
};

struct MonitorVuoto : MonitorInterni {
    bool visibile() override { return false; }
    QStringList idTessere() override { return {}; }
    void CaricaGraficaInterni() override {}
    void DumpMonitor() override {}
    void impostaIntervalloAggiornamento(int) override {}
};

struct BancoChiamate {
    TempProgramFolder dir;
    StatoTelefono& st = dir.state();
    std::unique_ptr<TestDatabase> db;
    ScriptedAmiServer pbx;
    Pq71Listener pq71{QHostAddress::LocalHost};

    // Command link (its sending socket carries the notices to PQ71).
    AzioniFinestra finestraComandi{st};
    std::unique_ptr<CollegamentoComandi> comandi;
    CtMonitor ctMonitor{st};

    // What manager mode takes from outside: the call log recorded, presence, pop-up, monitor.
    FinestraFinta finestra;
    ServiziFinti servizi{st};
    PresenzaFinta presenza;
    MonitorVuoto monitor;
    PopupFinto popup;

    // Manager mode as the program puts it together.
    std::unique_ptr<AssemblaggioManager> manager;
    ::AvvisaPQ* avvisa = nullptr;
    AvvisoPqLinee* avviso = nullptr; // the lines' notices through the real AvvisaPQ
    LineeSoftphone* telefono = nullptr;
    AzioniLineaManager* azioniLinea = nullptr;
    AnalizzatoreAmi* an = nullptr;
    CollegamentoAmi* link = nullptr;
    AzioneChiamata* azione = nullptr;
    SpoolPredictive* spool = nullptr;

    explicit BancoChiamate(bool conDatabase = true) {
        st.pannello.wsRemoteHost = QStringLiteral("127.0.0.1");
        st.pannello.TxtLogin = QStringLiteral("brevox");
        st.pannello.TxtSecret = QStringLiteral("s3gr3t0-pbx");
        st.pannello.TxtInterno = QStringLiteral("SIP/201");
        st.pannello.TxtContext = QStringLiteral("from-internal");
        st.InternoLocale = QStringLiteral("201");
        st.IdTileInterno = QStringLiteral("201");
        st.UtenteAttuale = QStringLiteral("A12");
        st.DescrizioneUtente = QStringLiteral("Operatore Rossi");
        st.PortaPq71 = pq71.port();
        st.PortaComandi = 0;
        if (conDatabase) {
            db = std::make_unique<TestDatabase>(dir.root());
            db->configura(dir);
        } else {
            st.SenzaDB = true;
        }

        comandi = std::make_unique<CollegamentoComandi>(st, &finestraComandi, nullptr);
        manager = std::make_unique<AssemblaggioManager>(
            st, CollegamentiManager{*comandi, ctMonitor, &finestra, &servizi, &presenza, &popup,
                                    &monitor});
        avvisa = &manager->avvisa;
        avviso = &manager->avviso;
        telefono = &manager->telefono;
        azioniLinea = &manager->azioniLinea;
        an = &manager->an;
        link = &manager->link;
        azione = &manager->azione;
        spool = &manager->spool;
        link->tempi.connessioneMs = 2000;
        link->tempi.bannerMs = 1000;
        link->tempi.loginMs = 1000;
        finestraComandi.azione = azione;
        finestraComandi.telefono = telefono;
    }

    TabellaLineeAmi& linee() { return manager->linee; }

    // Connects and logs in to the scripted PBX.
    bool collega() {
        if (!pbx.avvia())
            return false;
        st.pannello.wsRemotePort = pbx.porta();
        link->cmdConnetti_Click();
        return attendi([this] { return link->FlagAutenticato; });
    }

    // Pumps events until `fatto` or `ms` passed.
    static bool attendi(const std::function<bool()>& fatto, int ms = 2000) {
        QElapsedTimer t;
        t.start();
        while (!fatto() && t.elapsed() < ms) {
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return fatto();
    }

    // A datagram from PQ71 on 127.0.0.1 to the command link.
    void daPq71(const QByteArray& riga) {
        comandi->gestisciDatagramma(riga, QHostAddress::LocalHost);
    }

    // Plays `script` from the PBX and waits until the parser has handled it all.
    void pbxInvia(const QByteArray& script) {
        const quint64 prima = an->messaggiVisti;
        const auto attesi = static_cast<quint64>(script.count("\r\n\r\n"));
        pbx.invia(script);
        attendi([&] { return an->messaggiVisti >= prima + attesi && !link->AnalisiInCorso(); });
    }

    // The datagrams PQ71 received, as text.
    QStringList stat(int attesi, int ms = 1000) {
        QStringList out;
        for (const QByteArray& d : pq71.attendi(attesi, ms))
            out << QString::fromLatin1(d);
        return out;
    }

    QVariantList rigaMonitor() const {
        const auto r = db->righe(
            R"(SELECT "Interno", "ID_Agent", "Descrizione", "statolog", "statoLinea", "statoACD" FROM "CT_Monitor")");
        return r.size() == 1 ? r[0] : QVariantList{};
    }
};
