#pragma once

#include "tools/ImpostazioniMonitor.h"
#include "tools/RigaCtMonitor.h"
#include "tools/TesseraInterno.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class AppState;
class StatoTelefono;

// The extension monitor without its window: the grid of tiles (which extensions, their places,
// the window's size), the PBX feed from the extension table, the database feed from CT_Monitor
// rows and the find box. Tiles are found by key (their id, or their id's number), never by
// scanning; every tile written is marked, so the window repaints only those.
class GrigliaInterni {
public:
    // Layout in twips: tile 0's place, a tile's size and the gap between tiles and rows.
    static constexpr int kLeft0 = 60;
    static constexpr int kTop0 = 240;
    static constexpr int kLarghezza = 555;
    static constexpr int kAltezza = 585;
    static constexpr int kSpazio = 100;
    // Tiles at most, whatever the settings say.
    static constexpr int kMassimoTessere = 2000;
    static inline const QString kDaMonitor = QStringLiteral("+DaMonitor:");

    explicit GrigliaInterni(StatoTelefono& state);

    // The CTI client's list of monitored extensions (client_vortiq.ini) on this machine, and its
    // bytes (empty when missing).
    static QString percorsoVortiq(const AppState& state);
    static QByteArray leggiVortiq(const AppState& state);

    // Builds the grid from `vortiq` (the bytes of client_vortiq.ini, empty when missing) once:
    // false, and nothing built, when it already holds two or more tiles. `larghezzaMain` is the
    // main window's width in twips: a narrower grid is centred under it.
    bool CaricaGraficaInterni(const QByteArray& vortiq, int larghezzaMain);
    int perRiga() const { return perRiga_; }
    int righe() const { return righe_; }
    // The window's size in twips.
    int larghezza() const { return larghezza_; }
    int altezza() const { return altezza_; }

    int conta() const { return static_cast<int>(tessere_.size()); }
    const TesseraInterno& tessera(int i) const { return tessere_[static_cast<std::size_t>(i)]; }
    const QStringList& idTessere() const { return ids_; }

    // Index of the tile whose id is exactly `id`, -1 when none (or `id` is empty).
    int RicavaPuntaControlloDaControlli(const QString& id) const;
    // Index of the tile of extension X, -1 when none (the site's tile offset applies).
    int Trova_Index_da_ID(std::int64_t X) const;

    // PBX feed: every tile from the extension table; `adesso` is the time stamp's text.
    void DumpMonitor(const QString& adesso);
    // One PBX state text applied to tile `t`; `numeroChiamato` is the call's number and
    // `numeroDaChiamare` the main window's dial field.
    static void EventoNuovoStato(const QString& stato, TesseraInterno& t,
                                 const QString& numeroChiamato, const QString& numeroDaChiamare);
    // Colour index of a line-state text.
    static int RicavaColore(const QString& stato);

    // Database feed: the tiles from the rows of one read of CT_Monitor. Returns the operator
    // list's lines (logged-in operators).
    QStringList DumpDaDb(const QList<RigaCtMonitor>& righe);
    static QString RiepilogoRiga(const RigaCtMonitor& r);
    static QString RigaLista(const RigaCtMonitor& r);
    // Every tile back to idle and logged out, without operator, stamp or tooltip.
    void AzzeraTessere();

    // Find box: the outcome of a change of its text.
    struct Ricerca {
        enum class Azione { Nessuna, Etichetta, Azzera } azione = Azione::Nessuna;
        QString etichetta;    // the result line
        bool abilita = false; // call and transfer buttons
        std::optional<std::int64_t> trovato;
    };
    Ricerca TxtFind_Change(const QString& testo);
    // The extension of an operator-list line (the number after its first "|"); none without "|".
    static std::optional<std::int64_t> PrendiDaLista(const QString& riga);

    // Whether a control dropped on a tile carries the current call (a transfer to the tile): the
    // phone's number display, a line key or the transfer key.
    static bool rilascioDiChiamata(const QString& nome, const QString& tag);

    // Tiles written since the last call, each once.
    QList<int> prendiCambiate();
    bool cambiate() const { return !cambiate_.isEmpty(); }

    ImpostazioniMonitor impostazioni;

    // Told of every extension state that either feed writes: the extension, the state's colour
    // index, the operator and the tooltip (the agenda's speed-key lights follow it). A row of
    // CT_Monitor is told even when no tile shows its extension.
    std::function<void(std::int64_t, int, const QString&, const QString&)> statoInterno;

private:
    TesseraInterno& scrivi(int i);

    StatoTelefono& state_;
    std::vector<TesseraInterno> tessere_;
    QStringList ids_;
    QHash<QString, int> perId_;
    QHash<std::int64_t, int> perNumero_;
    std::vector<char> segnate_;
    QList<int> cambiate_;
    int perRiga_ = 10;
    int righe_ = 1;
    int larghezza_ = 0;
    int altezza_ = 0;
};
