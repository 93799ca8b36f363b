/*
 * Keeps the state of the extension tiles and turns both feeds and the find box into changes to
 * them. CaricaGraficaInterni lays the tiles out and fills the lookup tables, which DumpMonitor and
 * DumpDaDb then use to find the tile of each row. Later changes to a tile go through scrivi, which
 * queues its index until prendiCambiate collects it. The two feeds meet in a tile's Timbro: the
 * mark DumpMonitor leaves there makes the next DumpDaDb keep the line state.
 */
#include "tools/GrigliaInterni.h"

#include "phone/StatoTelefono.h"
#include "shell/Conv.h"
#include "shell/IniFile.h"
#include "shell/Utilita.h"

#include <QFile>

#include <cmath>

namespace {

// The whole number a text begins with; nothing when it begins with none or is out of range.
std::optional<std::int64_t> numeroIniziale(const QString& testo) {
    const double v = Conv::numericValue(testo);
    // The limit lies just below 2^53, so the whole numbers let through are exact in a double and
    // llround cannot overflow. A fraction is rounded, not cut: 12.5 becomes 13.
    if (!std::isfinite(v) || std::fabs(v) > 9.0e15)
        return std::nullopt;
    return static_cast<std::int64_t>(std::llround(v));
}

// The number a tile's id stands for, when it is a whole number.
std::optional<std::int64_t> numeroId(const QString& id) {
    const double v = Conv::numericValue(id);
    // Unlike numeroIniziale, a fraction is refused instead of rounded, so an id worth 12.5 has no
    // number.
    if (!std::isfinite(v) || std::fabs(v) > 9.0e15 || v != std::floor(v))
        return std::nullopt;
    return static_cast<std::int64_t>(v);
}

} // namespace

GrigliaInterni::GrigliaInterni(StatoTelefono& state) : state_(state) {
    // Tile 0 stands in the window from the start.
    TesseraInterno t;
    t.Left = kLeft0;
    t.Top = kTop0;
    tessere_.push_back(t);
    segnate_.assign(1, 0);
}

QString GrigliaInterni::percorsoVortiq(const AppState& state) {
    return state.percorso(QStringLiteral("Z:\\work\\pq71\\dati\\client_vortiq.ini"));
}

// A file of this kind is small: a larger one is not read whole.
QByteArray GrigliaInterni::leggiVortiq(const AppState& state) {
    QFile f(percorsoVortiq(state));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(1 << 20);
}

// The count, the tiles per row and the rows are worked out before the check for an existing grid,
// so a repeated call still updates those, while the tiles and the window's size stay as they were.
bool GrigliaInterni::CaricaGraficaInterni(const QByteArray& vortiq, int larghezzaMain) {
    const QString sezione = QStringLiteral("Settings");
    auto chiave = [&](const QString& k) {
        return IniFile::readFrom(vortiq, sezione, k, QString());
    };
    if (const auto n = numeroIniziale(chiave(QStringLiteral("NumInterni")))) {
        // A 16-bit setting: values beyond it, or below one, leave the count alone.
        if (*n >= 1 && *n <= 32767)
            state_.QuantiInterni = static_cast<std::int32_t>(*n);
    }
    const int quanti = std::clamp<std::int32_t>(state_.QuantiInterni, 1, kMassimoTessere);
    perRiga_ = state_.QuantiInterni > 150 ? 23 : state_.QuantiInterni > 90 ? 15 : 10;
    // Rounds up, so that a last row partly filled still counts: 100 extensions go 15 to a row, and
    // (100 + 14) / 15 gives 7 rows.
    righe_ = std::max(1, (quanti + perRiga_ - 1) / perRiga_);
    if (tessere_.size() >= 2)
        return false;

    // Tile 0.
    QString id0 = QString::number(state_.PrimoInterno);
    if (const auto n = numeroIniziale(chiave(QStringLiteral("Interno1"))); n && *n > 0)
        id0 = QString::number(*n);
    TesseraInterno& t0 = tessere_[0];
    t0.id = id0;
    // Each tile takes its gap with it: 15 per row make 655 * 15 = 9825 twips, and 7 rows make 240
    // + 685 * 7 = 5035.
    larghezza_ = (kLarghezza + kSpazio) * perRiga_;
    altezza_ = kTop0 + (kAltezza + kSpazio) * righe_;
    t0.Left = kLeft0;
    t0.Top = kTop0;
    // Half of the spare width goes to the left of tile 0, and the other tiles follow from its
    // place. With a grid of 9825 under a main window of 12000, Left becomes 60 + 1087 = 1147 and
    // the width 12000.
    if (larghezza_ < larghezzaMain) {
        t0.Left += (larghezzaMain - larghezza_) / 2;
        larghezza_ = larghezzaMain;
    }

    // The others, row by row; a missing key numbers on from the last numbered tile.
    std::optional<std::int64_t> base = numeroId(id0);
    // Index of the tile that `base` was read from. With Interno1=200, Interno4=300 and the other
    // keys missing, five tiles get 200, 201, 202, 300 and 301.
    int indiceBase = 0;
    tessere_.reserve(static_cast<std::size_t>(quanti));
    for (int i = 1; i < quanti; ++i) {
        const TesseraInterno& prima = tessere_.back();
        TesseraInterno t;
        t.Top = prima.Top;
        t.Left = prima.Left + kLarghezza + kSpazio;
        // A new row starts under tile 0, whose Left already includes the centring.
        if (i % perRiga_ == 0) {
            t.Left = tessere_[0].Left;
            t.Top = prima.Top + kAltezza + kSpazio;
        }
        const QString valore = chiave(QStringLiteral("Interno") + QString::number(i + 1));
        const auto n = numeroIniziale(valore);
        if (n && *n >= 1) {
            t.id = QString::number(*n);
            base = n;
            indiceBase = i;
        } else if (valore.trimmed().isEmpty()) {
            t.id = QString::number(base.value_or(0) + (i - indiceBase));
        } else {
            // Text that gives no number of 1 or more is kept as the id just as it is written. It
            // leaves `base` alone, so missing keys after it go on counting from the earlier
            // number.
            t.id = valore;
        }
        tessere_.push_back(t);
    }

    ids_.clear();
    perId_.clear();
    perNumero_.clear();
    for (int i = 0; i < conta(); ++i) {
        const QString& id = tessere_[static_cast<std::size_t>(i)].id;
        ids_.append(id);
        // When an id occurs twice, the first tile with it is the one found; the same holds for ids
        // with equal numbers below.
        if (!id.isEmpty() && !perId_.contains(id))
            perId_.insert(id, i);
        if (const auto n = numeroId(id); n && !perNumero_.contains(*n))
            perNumero_.insert(*n, i);
    }
    // scrivi indexes the flags by tile, so they must be resized with the grid. Flags and list are
    // reset together, then every tile is queued for the first painting.
    segnate_.assign(tessere_.size(), 0);
    cambiate_.clear();
    for (int i = 0; i < conta(); ++i)
        scrivi(i);
    return true;
}

int GrigliaInterni::RicavaPuntaControlloDaControlli(const QString& id) const {
    if (id.isEmpty())
        return -1;
    return perId_.value(id, -1);
}

int GrigliaInterni::Trova_Index_da_ID(std::int64_t X) const {
    // With an offset the ids play no part: for an offset of 1000, extension 1005 is tile 5, and a
    // result outside the grid gives -1.
    if (impostazioni.scostamentoTessere) {
        const std::int64_t i = X - *impostazioni.scostamentoTessere;
        return i >= 0 && i < conta() ? static_cast<int>(i) : -1;
    }
    return perNumero_.value(X, -1);
}

// Queues the tile and returns it for writing. The flag keeps an index from entering the list twice
// without searching it.
TesseraInterno& GrigliaInterni::scrivi(int i) {
    char& s = segnate_[static_cast<std::size_t>(i)];
    if (!s) {
        s = 1;
        cambiate_.append(i);
    }
    return tessere_[static_cast<std::size_t>(i)];
}

QList<int> GrigliaInterni::prendiCambiate() {
    QList<int> out;
    out.swap(cambiate_);
    // Only the flags of the tiles handed out are set, so clearing these is enough; a tile whose
    // flag stayed set would not be queued again.
    for (int i : out)
        segnate_[static_cast<std::size_t>(i)] = 0;
    return out;
}

// Looks at no more than the first 100 entries of the table and skips those whose extension has no
// tile. An entry without a state text leaves the tile's login and line state alone, but still
// renews its stamp and tooltip.
void GrigliaInterni::DumpMonitor(const QString& adesso) {
    const int voci = std::min<std::int32_t>(state_.QuantiInterni, 100);
    for (int k = 0; k < voci; ++k) {
        const DatiLinea& e = state_.TabellaInterni[static_cast<std::size_t>(k)];
        const int i = RicavaPuntaControlloDaControlli(e.Interno);
        if (i < 0)
            continue;
        TesseraInterno& t = scrivi(i);
        if (!e.StatoTesto.isEmpty()) {
            t.StatoLogin = Conv::numericValue(e.IndirizzoIP) > 0 ? QStringLiteral("LOGGED_IN")
                                                                 : QStringLiteral("LOGGED_OUT");
            // The previous number, when there is one, decides between the two ringing states. The
            // tooltip set by this call is replaced by the full summary below.
            EventoNuovoStato(e.StatoTesto, t,
                             e.NumeroPrecedente.isEmpty() ? e.Numero : e.NumeroPrecedente,
                             state_.TxtNumeroDaChiamare);
        }
        // The prefix is what DumpDaDb looks for to tell that the PBX filled this tile.
        t.Timbro = kDaMonitor + adesso;
        const QString bar = QStringLiteral(" | ");
        t.ToolTipText = u'[' + e.Interno + QStringLiteral("] ") + e.Numero + u' ' + e.Nome + bar +
                        e.NumeroPrecedente + u' ' + e.NomePrecedente + bar + e.Motivo + bar +
                        e.Canale + bar + QString::number(e.Connesso) + bar +
                        QString::number(e.Icona) + bar + e.IndirizzoIP;
        if (statoInterno) {
            if (const auto x = numeroId(t.id); x && *x != 0)
                statoInterno(*x, RicavaColore(t.Stato_Interno), t.Operatore, t.ToolTipText);
        }
    }
}

void GrigliaInterni::EventoNuovoStato(const QString& stato, TesseraInterno& t,
                                      const QString& numeroChiamato,
                                      const QString& numeroDaChiamare) {
    // A state text not listed below changes only the tooltip and leaves Stato_Interno as it was.
    t.ToolTipText = stato;
    const QString s = stato.toUpper();
    if (s == QLatin1String("RINGING") || s == QLatin1String("RING") || s == QLatin1String("DIAL")) {
        // A number above 99999, so of six digits or more, gives "4" and a shorter one "3";
        // RicavaColore shows both with colour 7.
        t.Stato_Interno =
            Conv::numericValue(numeroChiamato) > 99999 ? QStringLiteral("4") : QStringLiteral("3");
        t.ToolTipText = stato + QStringLiteral(" ->") + numeroDaChiamare;
    } else if (s == QLatin1String("UP")) {
        t.Stato_Interno = QStringLiteral("IN USE");
    } else if (s == QLatin1String("DOWN") || s == QLatin1String("IDLE") ||
               s == QLatin1String("HANGUP")) {
        t.Stato_Interno = QStringLiteral("IDLE");
    } else if (s == QLatin1String("LINK")) {
        t.Stato_Interno = QStringLiteral("TALKING");
        t.ToolTipText = stato + QStringLiteral(" ->") + numeroDaChiamare;
    }
}

// The comparison is exact, letter case included. Texts it does not know, the empty one among them,
// get colour 5.
int GrigliaInterni::RicavaColore(const QString& stato) {
    if (stato == QLatin1String("OFF"))
        return 0;
    if (stato == QLatin1String("IDLE"))
        return 1;
    if (stato == QLatin1String("TALKING") || stato == QLatin1String("1") ||
        stato == QLatin1String("2"))
        return 2;
    if (stato == QLatin1String("IN USE"))
        return 3;
    if (stato == QLatin1String("5") || stato == QLatin1String("6"))
        return 6;
    if (stato == QLatin1String("3") || stato == QLatin1String("4"))
        return 7;
    return 5;
}

QString GrigliaInterni::RiepilogoRiga(const RigaCtMonitor& r) {
    // Works on a copy, so the row itself stays as it was read.
    auto pulito = [](QString v) { return TogliNull(v); };
    const QString aperta = QStringLiteral(" (");
    QString s = u'(' + pulito(r.ID_Agent) + QStringLiteral(") ") + pulito(r.Descrizione) + aperta +
                pulito(r.statolog) + u')' + aperta + pulito(r.statoAction) + u')' + aperta +
                pulito(r.statoLinea) + u')' + aperta + pulito(r.statoACD) + u')';
    const QString oraLogin = pulito(r.OraLogin);
    if (Conv::numericValue(oraLogin) != 0)
        s += QStringLiteral(" (login alle ") + oraLogin + u')';
    const QString gruppi = r.gruppi.trimmed();
    if (!gruppi.isEmpty())
        s += u'|' + gruppi;
    s += QStringLiteral(" keepalive ") + r.Keepalive;
    return s;
}

QString GrigliaInterni::RigaLista(const RigaCtMonitor& r) {
    QString d = r.Descrizione;
    // PrendiDaLista reads the extension back from behind the bar, so the two must change together.
    return RiempiSpazi(TogliNull(d), 30) + QStringLiteral(" | ") + r.Interno;
}

// A row can have three effects: on its tile, on the statoInterno listener and on the returned
// list. A row without a usable extension, or with one outside the admitted range, has none of
// them.
QStringList GrigliaInterni::DumpDaDb(const QList<RigaCtMonitor>& righe) {
    QStringList lista;
    for (const RigaCtMonitor& r : righe) {
        QString interno = r.Interno;
        const auto X = numeroIniziale(TogliNull(interno));
        if (!X || *X == 0 || !impostazioni.internoAmmesso(*X))
            continue;
        const int i = Trova_Index_da_ID(*X);
        if (i >= 0) {
            TesseraInterno& t = scrivi(i);
            QString v = r.ID_Agent;
            t.IdAgente = TogliNull(v);
            v = r.Descrizione;
            t.Operatore = TogliNull(v);
            v = r.statolog;
            t.StatoLogin = TogliNull(v);
            // A tile last filled from the PBX keeps its line state for this pass.
            if (!t.Timbro.contains(kDaMonitor)) {
                v = r.statoLinea;
                t.Stato_Interno = TogliNull(v);
            }
            // Overwrites the PBX mark, so it must come after the test above. The next pass takes
            // the line state from the database again, unless DumpMonitor has run in between.
            t.Timbro = RiepilogoRiga(r);
            t.ToolTipText = t.Timbro;
        }
        if (statoInterno) {
            QString linea = r.statoLinea;
            QString descrizione = r.Descrizione;
            statoInterno(*X, RicavaColore(TogliNull(linea)), TogliNull(descrizione),
                         RiepilogoRiga(r));
        }
        QString log = r.statolog;
        log = TogliNull(log);
        // An empty login state counts as logged out here.
        if (log != QLatin1String("LOGGED_OUT") && !log.isEmpty())
            lista.append(RigaLista(r));
    }
    return lista;
}

void GrigliaInterni::AzzeraTessere() {
    for (int i = 0; i < conta(); ++i) {
        TesseraInterno& t = scrivi(i);
        t.Stato_Interno = QStringLiteral("IDLE");
        t.StatoLogin = QStringLiteral("LOGGED_OUT");
        t.IdAgente.clear();
        // This also removes the PBX mark, so the next database pass sets the line state.
        t.Timbro.clear();
        t.ToolTipText.clear();
    }
}

GrigliaInterni::Ricerca GrigliaInterni::TxtFind_Change(const QString& testo) {
    Ricerca r;
    if (testo.isEmpty()) {
        r.azione = Ricerca::Azione::Etichetta;
        r.etichetta = QStringLiteral("ricerca op.");
        return r;
    }
    // Must come before the search, which would otherwise look for an operator of this name. The
    // reset itself is left to the caller.
    if (testo.compare(QLatin1String("azzeradb"), Qt::CaseInsensitive) == 0) {
        r.azione = Ricerca::Azione::Azzera;
        return r;
    }
    // One or two letters give no action, and the highlights of the last search stay.
    if (testo.size() < 3)
        return r;
    const QString cercato = testo.toLower();
    int trovati = 0;
    std::int64_t ultimo = 0;
    for (int i = 0; i < conta(); ++i) {
        const TesseraInterno& letta = tessere_[static_cast<std::size_t>(i)];
        const bool preso = letta.StatoLogin != QLatin1String("LOGGED_OUT") &&
                           letta.Operatore.toLower().contains(cercato);
        // Writes only where the highlight changes, so tiles that stay the same are not queued for
        // repainting.
        if (letta.Evidenzia != preso)
            scrivi(i).Evidenzia = preso;
        if (preso) {
            ++trovati;
            ultimo = numeroIniziale(letta.id).value_or(0);
        }
    }
    r.azione = Ricerca::Azione::Etichetta;
    // Only a single match names an extension and enables the buttons; with several, `ultimo` is
    // just the last one found and is not reported.
    if (trovati == 1) {
        r.etichetta =
            QStringLiteral("Trovato ") + testo + QStringLiteral(" Int.") + QString::number(ultimo);
        r.abilita = true;
        r.trovato = ultimo;
    } else if (trovati > 1) {
        r.etichetta = QStringLiteral("Trovati ") + QString::number(trovati);
    } else {
        r.etichetta = QStringLiteral("NON trovato ") + testo;
    }
    return r;
}

std::optional<std::int64_t> GrigliaInterni::PrendiDaLista(const QString& riga) {
    const qsizetype p = riga.indexOf(u'|');
    if (p < 0)
        return std::nullopt;
    // A line with a bar but no number after it gives 0, which differs from the empty result of a
    // line without a bar.
    return numeroIniziale(riga.mid(p + 1)).value_or(0);
}

bool GrigliaInterni::rilascioDiChiamata(const QString& nome, const QString& tag) {
    return nome.compare(QLatin1String("dispNum"), Qt::CaseInsensitive) == 0 ||
           tag.contains(QLatin1String("line")) ||
           tag.compare(QLatin1String("tog_xfer"), Qt::CaseInsensitive) == 0;
}
