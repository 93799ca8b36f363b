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
#include "ami/ScrittoreCtMonitor.h"
#include "ami/SpoolPredictive.h"
#include "ami/TabellaLineeAmi.h"
#include "app/AssemblaggioManager.h"
#include "app/ServiziApp.h"
#include "crmlink/AzioniComandi.h"
#include "crmlink/CollegamentoComandi.h"
#include "phone/LineeSoftphone.h"
#include "phone/RegistroChiamate.h"
#include "phone/RicercaChiamante.h"
#include "phone/RotteAutomatiche.h"
#include "shell/DatabasePq71.h"
#include "shell/IniFile.h"
#include "shell/LavoratoreDb.h"
#include "shell/Suoni.h"
#include "shell/TonePlayer.h"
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
    QString numeroEntrante;
    // The AMI line whose call it shows (-1 a notice), and the ended calls' lines.
    std::int32_t linea = -1;
    QList<std::int32_t> finite;
    QStringList mostrati;
    bool entrataAperta() const override { return label0 == QLatin1String("Chiamata in entrata"); }
    void Mostra(std::int32_t l, const QString& l0, const QString& l1,
                const std::optional<QString>& t, const std::optional<QString>& n) override {
        linea = l;
        label0 = l0;
        label1 = l1;
        if (t)
            tag = t;
        if (n)
            numeroEntrante = *n;
        mostrati << l0 + u'|' + l1;
    }
    void chiamataFinita(std::int32_t l) override {
        finite << l;
        if (l == linea)
            label0.clear();
    }
};

struct MonitorVuoto : MonitorInterni {
    bool visibile() override { return false; }
    QStringList idTessere() override { return {}; }
    void CaricaGraficaInterni() override {}
    void DumpMonitor() override {}
    void impostaIntervalloAggiornamento(int) override {}
};

struct TonoMuto : TonePlayer {
    void play(const QByteArray&) override {}
    void stop() override {}
};

// The program's database path, as the program wires it: the database worker, the CT_Monitor
// writer on it, the caller lookup and the call log (Stat_PC) on it, and the program's own call
// services around the call log.
struct DatabaseProgramma {
    std::unique_ptr<LavoratoreDb> lavoratore;
    std::unique_ptr<ScrittoreCtMonitor> scrittoreCt;
    RotteAutomatiche rotte;
    std::unique_ptr<RicercaChiamante> ricerca;
    std::unique_ptr<RegistroChiamate> registro;
    TonoMuto tono;
    Suoni suoni{tono};
    std::unique_ptr<ServiziChiamataApp> servizi;
    QStringList tracce;
};

struct BancoChiamate {
    // The settings of the bench.
    struct Opzioni {
        bool conDatabase = true;
        // The program's database path (worker, real call log and lookup) instead of the
        // recording stand-ins.
        bool programma = false;
        // An ODBC connection string of a PostgreSQL server for this bench's database.
        QString postgres;
    };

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

    // The program's database path (Opzioni::programma).
    DatabaseProgramma prog;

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

    explicit BancoChiamate(bool conDatabase = true)
        : BancoChiamate(Opzioni{conDatabase, false, QString()}) {}
    explicit BancoChiamate(const Opzioni& o) {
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
        if (o.conDatabase) {
            const QByteArray prima = qgetenv("BREVOXTEL_TEST_PG");
            if (!o.postgres.isEmpty())
                qputenv("BREVOXTEL_TEST_PG", o.postgres.toUtf8());
            db = std::make_unique<TestDatabase>(dir.root());
            if (!o.postgres.isEmpty())
                qputenv("BREVOXTEL_TEST_PG", prima);
            db->configura(dir);
        } else {
            st.SenzaDB = true;
        }
        comandi = std::make_unique<CollegamentoComandi>(st, &finestraComandi, nullptr);
        ServiziChiamata* serviziLinee = &servizi;
        if (o.programma) {
            StatoTelefono* s = &st;
            prog.lavoratore = std::make_unique<LavoratoreDb>(
                [s] {
                    return LavoratoreDb::Impostazioni{
                        s->SenzaDB ? QString()
                                   : LeggiIni(s->PathIni, QStringLiteral("datiserver"),
                                              QStringLiteral("connstring"), QString()),
                        LavoratoreDb::timeoutMsDaIni(s->PathIni)};
                },
                st.percorsi);
            QObject::connect(prog.lavoratore.get(), &LavoratoreDb::traccia,
                             [this](const QString& t) { prog.tracce << t; });
            prog.scrittoreCt = std::make_unique<ScrittoreCtMonitor>(*prog.lavoratore);
            ctMonitor.usaScrittore(prog.scrittoreCt.get());
            prog.ricerca = std::make_unique<RicercaChiamante>(
                st, prog.rotte, CollegamentiRicerca{&finestra, comandi.get(), nullptr, {}});
            prog.ricerca->usaLavoratore(prog.lavoratore.get());
            prog.registro = std::make_unique<RegistroChiamate>(
                st, CollegamentiLog{&finestra, comandi.get(), nullptr, {}, {}});
            prog.registro->usaLavoratore(prog.lavoratore.get());
            prog.servizi = std::make_unique<ServiziChiamataApp>(
                *prog.registro, prog.rotte, *prog.ricerca, prog.suoni, [] { return false; },
                [] { return false; }, [this](const QString& t) { prog.tracce << t; });
            serviziLinee = prog.servizi.get();
        }
        manager = std::make_unique<AssemblaggioManager>(
            st, CollegamentiManager{*comandi, ctMonitor, &finestra, serviziLinee, &presenza, &popup,
                                    &monitor});
        if (o.programma)
            finestraComandi.chiama = [this](const RichiestaChiamata& r) {
                manager->chiamaDaPq71(r, prog.ricerca.get());
            };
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
