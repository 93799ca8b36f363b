#pragma once

#include "shell/Clock.h"
#include "shell/DebugLog.h"
#include "shell/PathMapper.h"
#include "shell/SiteSettings.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>

class DatabasePq71;

// Values of the manager-mode settings panel of the main window, and the address the manager
// link connects to. The panel's boxes are text, as the operator edits them.
struct PannelloManager {
    QString TxtServer;
    QString TxtPorta;
    QString TxtLogin;
    QString TxtSecret;
    QString TxtCallerID;
    QString TxtCodaOutgoing;
    QString TxtContext;
    QString TxtInterno;
    QString TxtPrimoInterno;
    QString TxtQuantiInterni;
    bool chkPredictive = false;
    bool chkPredictiveVisibile = true;
    bool chkMonitorVisibile = true;
    bool cmdTelefonoInternoVisibile = true;

    // Remote end of the manager-link socket.
    QString wsRemoteHost;
    std::int32_t wsRemotePort = 5038;

    // The lines of the operator profile (Brevox.ini) that the settings panel edits.
    enum RigaProfilo { Server, Porta, Login, Secret, CallerID, Context, Coda, NumRighe };
    // Lines whose value in force was not given by the profile nor by the operator (a design
    // value, the main settings file, the site): the profile keeps its own value for them, so
    // it never writes a value the operator did not give.
    std::array<bool, NumRighe> nonDalProfilo{};
    void daImpostazioni(RigaProfilo r) { nonDalProfilo[static_cast<std::size_t>(r)] = true; }
    void dalProfilo(RigaProfilo r) { nonDalProfilo[static_cast<std::size_t>(r)] = false; }
    bool eDalProfilo(RigaProfilo r) const { return !nonDalProfilo[static_cast<std::size_t>(r)]; }
};

// The program's shared state: one object owned by the application and handed by reference to
// whoever needs it. Names are those of the design's module-level variables.
class AppState {
public:
    explicit AppState(PathMapper paths = PathMapper::fromEnvironment(),
                      std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>());
    // The debug log looks at this object's secrets: one object, never copied.
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    PathMapper percorsi;
    std::shared_ptr<const Clock> clock;
    SiteSettings sito;
    DebugLog debugLog;

    // Whole command line the program was started with (parts joined by blanks).
    QString RigaComando;

    // Files.
    QString PathIni;
    QString PathChiamate;
    QString PathPrefLocali;

    // Operator and installation.
    QString UtenteAttuale;
    QString DescrizioneUtente;
    QString InternoLocale;
    // The own extension as the other stations know this one, the one source for what is
    // addressed to it and what it signs (messages, park notices and their answers, presence,
    // caller identifications): InternoLocale without a technology prefix ("IAX2/201" is 201);
    // while nothing has set InternoLocale (a station started by PQ71 in manager mode, before its
    // manager link opens), the extension the start-up gave the station's tile, the one its
    // CT_Monitor row carries.
    QString internoProprio() const;
    QString NomeApplicazione;
    std::int32_t IDLumicarta = 0;
    bool UtenteLoggato = false;
    bool SenzaDB = false;
    std::int16_t NumOperatoriCollegati = 0;
    double UltimaAttivita = 0.0;
    std::int32_t ChiamatePerse = 0;

    // Closing flag: set when the program starts to close; waits and timers stop on it.
    bool InChiusura = false;

    // Main settings (see MainSettings).
    bool UsaTelefonoInterno = false;
    bool FlagSuonaDTMF = false;
    bool ConnettiMonitorAsterisk = false;
    bool AggiungiSemprePrefisso = false;
    bool UsaActiveX = false;
    bool UsaDLL = false;
    std::int32_t TimerDB = 0;
    QString InternoPARK;
    QString BroadcastUDP;
    QString SqlCercaTelefoni;
    QString PrefissoCellulari;
    QString PrefissoFissi;
    QString OverRidePrefissoLinea5;
    QString GlobalChannelToDial;
    QString MaskEventUser;
    QString MaskEventManager;
    std::int32_t QuantiInterni = 30;
    std::int32_t PrimoInterno = 3000;

    PannelloManager pannello;

    // Ports of the command link: PQ71 listens on PortaPq71 of the local host, the program on
    // PortaComandi ($BREVOXTEL_PQ71_PORT and $BREVOXTEL_PORT override them).
    quint16 PortaPq71 = 40000;
    quint16 PortaComandi = 40001;

    // --- softphone lines (the line tables themselves belong to the phone: StatoTelefono) ---
    // The softphone's current line, 1 to 6; 0 before any line was used.
    std::int32_t LineaCorrente = 0;
    // Start recording automatically when a call connects.
    bool AutoRecord = false;
    // Number prefixes dialled unchanged (EccezioniPrefisso.txt).
    QStringList EccezioniPrefisso;
    // The current call was asked for by PQ71 ("DIAL:"); cleared when the line is freed.
    bool ChiamoDaPq = false;
    // The busy signal is running; a recording is running.
    bool FlagBusy = false;
    bool SonoInRecord = false;
    // Manual dialling needs the manual-call password; one manual call has been authorised.
    bool ChiamataManualeNonPermessa = false;
    bool ChiamataManualeAutorizzata = false;
    // Monotonic clock (ms) of the operator's last activity, beside UltimaAttivita: the
    // inactivity lock measures idle time with it, across midnight and clock changes.
    qint64 UltimaAttivitaMs = 0;
    // Typed keys show as "?" while a call is connected.
    bool NascondiTastiDTMF = false;
    // Folder of the PBX's call recordings ("" = none).
    QString DirMonitor;

    // --- manager link ---
    // The main window's current AMI line, 0 to 2.
    std::int32_t LineaCorrenteAmi = 0;
    // The main window's dial field (TxtNumeroDaChiamare) and the numbers in its list.
    QString TxtNumeroDaChiamare;
    // The dial field's drop-down list: callers' numbers, the latest kNumeriDaChiamare.
    static constexpr qsizetype kNumeriDaChiamare = 100;
    QStringList NumeriDaChiamare;

    // --- database and login ---
    // The connection string last read from the main settings file (datiserver/connstring).
    QString Pq71Connstring;
    // The shared database connection.
    std::shared_ptr<DatabasePq71> ConnPq71;
    // The id of the main window's own-extension tile: the key of the operator's CT_Monitor row.
    QString IdTileInterno;
    // Main-window switches kept in the operator profile (Brevox.ini), besides `pannello`.
    bool chkMini = false;
    bool MnuPrimopiano = false;
    bool mnuVisibilesuAttivita = false;
    QString TxtCoda;

    // --- command link ---

    // A design path (drive letter, UNC or relative to the program folder) on this machine.
    QString percorso(const QString& windowsPath) const { return percorsi.map(windowsPath); }
};
