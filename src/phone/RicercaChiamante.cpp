/*
 * Finds out who is calling and which case the call belongs to. TrovaDestinazione and
 * CercaDestinazione look a number or case key up in the cases table and turn the mandate type into
 * a route; SettaIDPratica ties a case to the current line and fetches its description.
 * Identifications sent by other stations are split by SmistaClid, matched to a ringing line by
 * VediSeZazeviStaChiamando and kept in a small cache that CercaInCache reads. Queries run on the
 * database worker when there is one, with the answer given later through a callback, otherwise in
 * place on the shared connection.
 */
#include "phone/RicercaChiamante.h"

#include "phone/RegistroChiamate.h"

#include "crmlink/Pq71Uscita.h"
#include "phone/FinestraTelefono.h"
#include "phone/RotteAutomatiche.h"
#include "phone/StatoTelefono.h"
#include "shell/Conv.h"
#include "shell/Cp1252.h"
#include "shell/DatabasePq71.h"
#include "shell/LavoratoreDb.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>

Q_LOGGING_CATEGORY(lcRicerca, "brevoxtel.lookup")

namespace {

// A date column as the drivers return it: a date/time, or ISO text on SQLite.
QDate dataDi(const QVariant& v) {
    // NULL is tested first, so a missing date comes back as an invalid QDate, which descrizioneDa
    // turns into an empty month.
    if (v.isNull() || !v.isValid())
        return QDate();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    const QString t = v.toString().trimmed();
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(t, Qt::ISODate);
    if (dt.isValid())
        return dt.date();
    // Last resort: the first ten characters, so a text whose time part cannot be read still gives
    // its day. If these fail too, the date is invalid.
    const QDate d = QDate::fromString(t.left(10), Qt::ISODate);
    return d;
}

} // namespace

RicercaChiamante::RicercaChiamante(StatoTelefono& s, const RotteAutomatiche& rotte,
                                   CollegamentiRicerca c)
    : s_(s), rotte_(rotte), c_(std::move(c)) {}

// Without a linked window the text is dropped, so lookups also work with nothing connected.
void RicercaChiamante::messPhone(const QString& cosa, std::int32_t label) {
    if (c_.finestra)
        c_.finestra->MessPhone(cosa, label);
}

void RicercaChiamante::minimess(const QString& s) {
    if (c_.pq71)
        c_.pq71->minimess(s);
}

// Tries once to open a closed connection. Callers may dereference ConnPq71 only after this has
// returned true.
bool RicercaChiamante::apriDb() {
    if (s_.SenzaDB || !s_.ConnPq71)
        return false;
    if (!s_.ConnPq71->aperta())
        s_.ConnPq71->LeggiPq71Connstring();
    return s_.ConnPq71->aperta();
}

// Builds the condition from the configured template. No value means that the caller should use the
// built-in condition, either because no template is set or because it was rejected.
std::optional<RicercaChiamante::Condizione>
RicercaChiamante::condizioneDaModello(const QString& CallerID) {
    if (s_.SqlCercaTelefoni.isEmpty())
        return std::nullopt;
    QString sql = s_.SqlCercaTelefoni;
    int usi = 0;
    // Both spellings are needed because the search is case-sensitive. They stand for the same
    // number, so a single total is enough for the binding.
    for (const QLatin1String segnaposto :
         {QLatin1String("@callerid"), QLatin1String("@CallerID")}) {
        usi += static_cast<int>(sql.count(segnaposto));
        sql.replace(segnaposto, QStringLiteral("?"));
    }
    // An "@" that survives the replacement is a placeholder that nothing would fill, so the
    // template is refused before it reaches the database.
    if (!sql.contains(QLatin1Char('@'))) {
        // Placeholders are counted left to right: bind the number once per "?".
        Condizione c;
        c.sql = sql;
        for (int i = 0; i < usi; ++i)
            c.valori << CallerID;
        return c;
    }
    if (c_.finestra)
        c_.finestra->Mess(QStringLiteral("Stringa SqlCercaTelefoni ERRATA"));
    // Clearing the template makes the message appear once; later lookups go straight to the
    // built-in condition.
    s_.SqlCercaTelefoni.clear();
    return std::nullopt;
}

// Matches the number against four phone columns, hence the same value four times. `campo` supplies
// the column names as the connection in use needs them, which lets the worker and the shared
// connection use the same text.
RicercaChiamante::Condizione
RicercaChiamante::condizioneIncorporata(const QString& CallerID,
                                        const std::function<QString(const QString&)>& campo) {
    Condizione c;
    c.sql = QStringLiteral("%1 = ? OR %2 = ? OR %3 = ? OR %4 = ?")
                .arg(campo(QStringLiteral("Telefono1")), campo(QStringLiteral("Telefono2")),
                     campo(QStringLiteral("Tel recapito")), campo(QStringLiteral("Tel_Garante")));
    c.valori = {CallerID, CallerID, CallerID, CallerID};
    return c;
}

RicercaChiamante::Condizione RicercaChiamante::CreaSqlPerCercareTelInDB(const QString& CallerID) {
    if (auto c = condizioneDaModello(CallerID))
        return *c;
    // With no connection object the plain column names are used, so a condition can still be
    // built.
    const DatabasePq71* db = s_.ConnPq71.get();
    return condizioneIncorporata(CallerID,
                                 [db](const QString& nome) { return db ? db->campo(nome) : nome; });
}

namespace {
// The route lookup of a caller: by the condition on the number, or by the case key.
QString sqlDestinazione(const std::function<QString(const QString&)>& campo, const QString& tabella,
                        const QString& condizione) {
    // Both lookups read the result by position: 0 is the key, 1 the name, 2 the mandate type. Keep
    // the order when adding a column.
    const QString colonne =
        QStringList{campo(QStringLiteral("contatore")), campo(QStringLiteral("ragione sociale")),
                    campo(QStringLiteral("tipo mandato")), campo(QStringLiteral("codice esattore"))}
            .join(QStringLiteral(", "));
    // The condition stands alone after WHERE. The built-in one is a chain of ORs, so a further AND
    // here would need brackets around it.
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(colonne, tabella, condizione);
}
} // namespace

// A positive `k` searches by case key, anything else by the number. An empty result means no
// route, and the caller's thread waits for the query.
QString RicercaChiamante::TrovaDestinazione(const QString& ZazeVI, QString& Cliente,
                                            std::int32_t k) {
    const double valore = Conv::numericValue(ZazeVI);
    // Values below 999 are not looked up, even when a key is given. `Cliente` is untouched on this
    // return, so what the caller already knew survives.
    if (valore == 0 || valore < 999 || !apriDb())
        return QString();
    DatabasePq71& db = *s_.ConnPq71;
    auto campo = [&db](const QString& n) { return db.campo(n); };
    const QString tabella = db.tabella(QStringLiteral("tabella pratiche"));
    QString sql;
    QVariantList valori;
    if (k < 1) {
        const Condizione c = CreaSqlPerCercareTelInDB(ZazeVI);
        sql = sqlDestinazione(campo, tabella, c.sql);
        valori = c.valori;
    } else {
        sql = sqlDestinazione(campo, tabella,
                              campo(QStringLiteral("contatore")) + QStringLiteral(" = ?"));
        valori << k;
    }
    messPhone(QStringLiteral("Ricerca telefono  ") + ZazeVI, 0);
    Cliente.clear();

    QSqlQuery q(db.connessione());
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        qCWarning(lcRicerca).noquote() << "lookup not prepared:" << q.lastError().text();
        db.dopoErrore(q.lastError());
        return QString();
    }
    for (const QVariant& v : valori)
        q.addBindValue(v);
    if (!q.exec()) {
        qCWarning(lcRicerca).noquote() << "lookup failed:" << q.lastError().text();
        db.dopoErrore(q.lastError());
        return QString();
    }
    // Only the first matching row counts when several cases share the number.
    if (!q.next())
        return QString();
    const QString tipo = q.value(2).toString().trimmed();
    if (tipo.isEmpty())
        return QString();
    // The text has the form "[AG] Nome-K=1234", whose ending SmistaTestoClid recognises as the
    // key.
    Cliente = QLatin1Char('[') + tipo + QStringLiteral("] ") + q.value(1).toString() +
              QStringLiteral("-K=") + QString::number(q.value(0).toLongLong());
    return rotte_.destinazione(tipo);
}

// Gives the answer of TrovaDestinazione through `fatto`. Without a worker, or when the number is
// refused, `fatto` runs before this returns; otherwise it runs later. The caller must cope with
// both.
void RicercaChiamante::CercaDestinazione(
    const QString& ZazeVI, const QString& ClienteNoto, std::int32_t k,
    std::function<void(const QString& destinazione, const QString& Cliente)> fatto) {
    if (!lavoratore_) {
        QString Cliente = ClienteNoto;
        const QString destinazione = TrovaDestinazione(ZazeVI, Cliente, k);
        fatto(destinazione, Cliente);
        return;
    }
    const double valore = Conv::numericValue(ZazeVI);
    if (valore == 0 || valore < 999 || s_.SenzaDB) {
        // Same as the early return of TrovaDestinazione: the known client is passed back
        // unchanged.
        fatto(QString(), ClienteNoto);
        return;
    }
    // The template is checked here, on the caller's side; the built-in condition is quoted by
    // the worker's driver.
    const std::optional<Condizione> modello = k < 1 ? condizioneDaModello(ZazeVI) : std::nullopt;
    messPhone(QStringLiteral("Ricerca telefono  ") + ZazeVI, 0);
    struct Esito {
        bool trovata = false;
        qlonglong contatore = 0;
        QString ragione;
        QString tipo;
    };
    // Carries plain values from the read to the answer, so the query itself never leaves the
    // function that the worker runs.
    auto esito = std::make_shared<Esito>();
    lavoratore_->leggi(
        &guardia_,
        [ZazeVI, k, modello, esito](ContestoDb& ctx) {
            auto campo = [&ctx](const QString& n) { return ctx.campo(n); };
            const QString tabella = ctx.tabella(QStringLiteral("tabella pratiche"));
            Condizione c;
            if (k < 1) {
                // The template arrives already checked and copied; the built-in condition can only
                // be built here, where the worker's column names are available.
                c = modello ? *modello : condizioneIncorporata(ZazeVI, campo);
            } else {
                c.sql = campo(QStringLiteral("contatore")) + QStringLiteral(" = ?");
                c.valori << k;
            }
            QSqlQuery q(ctx.db());
            q.setForwardOnly(true);
            if (!ctx.prepara(q, sqlDestinazione(campo, tabella, c.sql)))
                return false;
            for (const QVariant& v : c.valori)
                q.addBindValue(v);
            if (!ctx.esegui(q))
                return false;
            if (q.next()) {
                esito->trovata = true;
                esito->contatore = q.value(0).toLongLong();
                esito->ragione = q.value(1).toString();
                esito->tipo = q.value(2).toString().trimmed();
            }
            return true;
        },
        [this, esito, fatto](bool ok) {
            // A failed read, no row and an empty mandate type all end alike, with neither route
            // nor client.
            if (!ok || !esito->trovata || esito->tipo.isEmpty()) {
                fatto(QString(), QString());
                return;
            }
            const QString Cliente = QLatin1Char('[') + esito->tipo + QStringLiteral("] ") +
                                    esito->ragione + QStringLiteral("-K=") +
                                    QString::number(esito->contatore);
            // The route table is consulted here in the answer and not in the read, which therefore
            // captures nothing of this object.
            fatto(rotte_.destinazione(esito->tipo), Cliente);
        });
}

// The description is looked up only when a valid line took the case.
void RicercaChiamante::SettaIDPratica(std::int32_t IDPratica, const QString& DIREZIONE) {
    if (ImpostaIDPratica(IDPratica))
        CercaDescrizionePratica(IDPratica, DIREZIONE);
}

bool RicercaChiamante::ImpostaIDPratica(std::int32_t IDPratica) {
    descrizionePratica_.clear();
    ++richieste_; // an answer still on its way belongs to the case before
    if (s_.LineaCorrente == 0)
        s_.LineaCorrente = 1;
    // Outside 1 to 6 there is no line to hold the case. The old description has been cleared by
    // then all the same.
    if (s_.LineaCorrente < 1 || s_.LineaCorrente > 6)
        return false;
    DatiLinea& L = s_.Linee[static_cast<std::size_t>(s_.LineaCorrente)];
    L.IDPratica = IDPratica;
    minimess(QStringLiteral("SettaIDPratica p=") + QString::number(IDPratica) +
             QStringLiteral(" M=") + L.Campagna);
    return true;
}

// Expects the seven columns of sqlDescrizione in their order. Mandates beginning with AG or CD get
// a composed text, others just the position. With no direction, user_t3 "T1", intervention "CC", 5
// March 2024, position "P7" and name "Nome", the result is "OUT_T1_CA_032024_P7_Nome".
QString RicercaChiamante::descrizioneDa(const QVariantList& v, const QString& DIREZIONE) {
    if (v.size() < 7)
        return QString();
    const QString posizione = v.at(0).toString();
    const QString ragione = v.at(1).toString();
    const QString tipoMandato = v.at(2).toString();
    const QString inizio = tipoMandato.left(2).toUpper();
    if (inizio != QLatin1String("AG") && inizio != QLatin1String("CD"))
        return posizione;
    const QString intervento = v.at(4).toString().toUpper();
    const QString codice = (intervento == QLatin1String("CA") || intervento == QLatin1String("CC"))
                               ? QStringLiteral("CA")
                               : QStringLiteral("CO");
    const QString direzione = DIREZIONE.isEmpty() ? QStringLiteral("OUT") : DIREZIONE;
    const QDate affido = dataDi(v.at(3));
    // A missing date leaves this part empty, but its separators stay, so the later parts keep
    // their place.
    const QString mese = affido.isValid() ? affido.toString(QStringLiteral("MMyyyy")) : QString();
    return QStringList{direzione, v.at(6).toString(), codice, mese, posizione, ragione}.join(
        QLatin1Char('_'));
}

namespace {
QString sqlDescrizione(const std::function<QString(const QString&)>& campo,
                       const QString& tabella) {
    QStringList colonne;
    // descrizioneDa reads these by index, and both query paths copy exactly seven values; change
    // all of them together.
    for (const char* n : {"posizione", "ragione sociale", "tipo mandato", "Data Affido",
                          "tipo intervento", "altroriferimento", "user_t3"})
        colonne << campo(QString::fromLatin1(n));
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
        .arg(colonne.join(QStringLiteral(", ")), tabella, campo(QStringLiteral("contatore")));
}
} // namespace

// Leaves its result in descrizionePratica_, which is emptied first. It stays empty while an answer
// is pending, and also when the case has no row or the query fails.
void RicercaChiamante::CercaDescrizionePratica(std::int32_t IDPratica, const QString& DIREZIONE) {
    descrizionePratica_.clear();
    // Numbered before the checks below, so that setting case 0 also makes an older pending answer
    // void.
    const std::uint64_t richiesta = ++richieste_;
    if (IDPratica == 0 || s_.SenzaDB)
        return;

    if (lavoratore_) {
        // On the database worker: the answer comes back later, and is dropped when another
        // case has been set meanwhile.
        struct Esito {
            // No value here with a successful read means that the case was not found, which is not
            // reported as an error.
            std::optional<QVariantList> riga;
            QString errore;
        };
        auto esito = std::make_shared<Esito>();
        lavoratore_->leggi(
            &guardia_,
            [IDPratica, esito](ContestoDb& ctx) {
                QSqlQuery q(ctx.db());
                q.setForwardOnly(true);
                const bool preparata =
                    ctx.prepara(q, sqlDescrizione([&ctx](const QString& n) { return ctx.campo(n); },
                                                  ctx.tabella(QStringLiteral("tabella pratiche"))));
                q.addBindValue(IDPratica);
                if (!preparata || !ctx.esegui(q)) {
                    // The text has to be saved now, because the query is gone when the answer
                    // runs.
                    esito->errore = q.lastError().text();
                    return false;
                }
                if (q.next()) {
                    QVariantList v;
                    for (int i = 0; i < 7; ++i)
                        v << q.value(i);
                    esito->riga = v;
                }
                return true;
            },
            [this, richiesta, DIREZIONE, esito](bool ok) {
                // If request 5 is still pending when request 6 starts, the answer to 5 is dropped
                // here, its error message included.
                if (richiesta != richieste_)
                    return;
                if (!ok) {
                    messPhone(QStringLiteral("Er_Set_IDP=") +
                                  (esito->errore.isEmpty()
                                       ? QStringLiteral("database non disponibile")
                                       : esito->errore),
                              -1);
                    return;
                }
                if (esito->riga)
                    descrizionePratica_ = descrizioneDa(*esito->riga, DIREZIONE);
            });
        return;
    }

    if (!apriDb())
        return;
    DatabasePq71& db = *s_.ConnPq71;
    QSqlQuery q(db.connessione());
    q.setForwardOnly(true);
    q.prepare(sqlDescrizione([&db](const QString& n) { return db.campo(n); },
                             db.tabella(QStringLiteral("tabella pratiche"))));
    q.addBindValue(IDPratica);
    if (!q.exec()) {
        messPhone(QStringLiteral("Er_Set_IDP=") + q.lastError().text(), -1);
        db.dopoErrore(q.lastError());
        return;
    }
    if (!q.next())
        return;
    // The row is copied into a list so that both paths build the text with the same function.
    QVariantList v;
    for (int i = 0; i < 7; ++i)
        v << q.value(i);
    descrizionePratica_ = descrizioneDa(v, DIREZIONE);
}

// Looks for an incoming call from this number on the lines from index 1 on. Numbers are compared
// by value, not as text.
bool RicercaChiamante::chiamataDa(double numero) const {
    namespace S = StatoLineaSoftphone;
    for (std::size_t i = 1; i < s_.Linee.size(); ++i) {
        const DatiLinea& L = s_.Linee[i];
        // Two states already say that the call came in. Connected, on hold and awaiting transfer
        // do not, so there the direction decides, spelled exactly "Rx".
        const bool entrante = L.Stato == S::InArrivo || L.Stato == S::ConnessaEntrante ||
                              ((L.Stato == S::Connessa || L.Stato == S::InAttesa ||
                                L.Stato == S::AttesaTrasferimento) &&
                               L.Direzione == QLatin1String("Rx"));
        if (entrante && Conv::numericValue(L.Numero) == numero)
            return true;
    }
    return false;
}

// Takes an identification sent for a caller. True means that it was matched to a call on this
// phone or kept for one to come; false means that the number was of no use.
bool RicercaChiamante::VediSeZazeviStaChiamando(const QString& Numero, const QString& Nome,
                                                std::int32_t k) {
    if (s_.LineaCorrente == 0)
        s_.LineaCorrente = 1;
    const double valore = Conv::numericValue(Numero);
    if (valore == 0)
        return false; // not a number: nothing to match nor to cache
    // A caller that is not on this phone: the station that recognised it routes the call here
    // next; its identification waits for that call a while (only a known station's comes here).
    if (!chiamataDa(valore))
        return RicordaClid(Numero, Nome, k);
    // The match may have been on another line. Only the current one is updated, and for the others
    // the identification just goes to the cache.
    if (s_.LineaCorrente >= 1 && s_.LineaCorrente <= 6) {
        DatiLinea& L = s_.Linee[static_cast<std::size_t>(s_.LineaCorrente)];
        if (L.Stato == StatoLineaSoftphone::InArrivo && valore == Conv::numericValue(L.Numero)) {
            L.Nome = Nome;
            // The popup is updated first, and its true result is the condition for telling PQ71.
            // For case 1234 the message is "INBO:K=1234", ended by CR LF.
            if (c_.popup && c_.popup->aggiornaChiamante(valore, Nome, k) && c_.modoPq71 &&
                c_.modoPq71()) {
                const QString testo = QStringLiteral("INBO:K=") + QString::number(k);
                minimess(testo);
                if (c_.pq71)
                    c_.pq71->inviaAPq71(Cp1252::encode(testo + QStringLiteral("\r\n")));
            }
            // A key up to 999 still updates the name, but does not attach a case to the line.
            if (k > 999) {
                SettaIDPratica(k, QStringLiteral("IN"));
                messPhone(QStringLiteral("K=") + QString::number(k), 0);
            }
        }
    }
    // No waiting time is given here, in contrast to RicordaClid, because the call has already been
    // matched.
    if (valore > 999)
        AddCacheZazevi(Numero, Nome, k);
    return true;
}

// Keeps an identification that arrived before its call, for AttesaClidMs only. Values up to 999
// are refused, so 999 gives false and 1000 is kept.
bool RicercaChiamante::RicordaClid(const QString& Numero, const QString& Nome, std::int32_t k) {
    if (Conv::numericValue(Numero) <= 999)
        return false;
    AddCacheZazevi(Numero, Nome, k, AttesaClidMs);
    return true;
}

// On false, `Nome` and `k` keep what the caller put in them.
bool RicercaChiamante::CercaInCache(const QString& Numero, QString& Nome, std::int32_t& k) const {
    const double valore = Conv::numericValue(Numero);
    const qint64 ora = s_.clock->monotonicMs();
    for (int i = 1; i <= SlotCache; ++i) {
        const Slot& slot = cache_[static_cast<std::size_t>(i)];
        const double v = Conv::numericValue(slot.numero);
        // Slots are filled from 1 upwards without gaps, so the first one without a number ends the
        // search.
        if (v == 0)
            return false;
        // An expiry of 0 means that the entry does not lapse. One stored at 1000 ms for 500 ms has
        // lapsed at exactly 1500.
        if (slot.scadenzaMs > 0 && ora >= slot.scadenzaMs)
            continue; // lapsed
        if (v == valore) {
            Nome = slot.nome;
            // A key text that does not convert is handed out as 0.
            k = Conv::toLong(slot.k).value_or(0);
            return true;
        }
    }
    return false;
}

// Each number holds at most one slot, because an existing entry is looked for before a new slot is
// taken.
void RicercaChiamante::AddCacheZazevi(const QString& Numero, const QString& Nome, std::int32_t k,
                                      qint64 validitaMs) {
    // A number without value would end every later search at its slot.
    if (Conv::numericValue(Numero) == 0)
        return;
    const qint64 ora = s_.clock->monotonicMs();
    // Slot i takes the identification; a renewal of a waiting one is not traced again.
    auto carica = [&](int i, bool traccia) {
        cache_[static_cast<std::size_t>(i)] = {Numero, Nome, QString::number(k),
                                               validitaMs > 0 ? ora + validitaMs : 0};
        if (traccia)
            minimess(QStringLiteral("Carico in cache ") + QString::number(i) + QLatin1Char(' ') +
                     Numero + QLatin1Char(' ') + Nome + QLatin1Char(' ') + QString::number(k));
    };
    // A number already there keeps its slot: a lapsed identification of it is replaced, a
    // waiting one renewed, a kept one stays.
    const double valore = Conv::numericValue(Numero);
    for (int i = 1; i <= SlotCache; ++i) {
        const Slot& slot = cache_[static_cast<std::size_t>(i)];
        const double v = Conv::numericValue(slot.numero);
        // The rest are free from here on, so the number is not in the cache.
        if (v == 0)
            break;
        if (v != valore)
            continue;
        // Only an entry with an expiry is rewritten. If no validity is given this time, it becomes
        // a lasting one. The trace is written only if it had already lapsed.
        if (slot.scadenzaMs > 0)
            carica(i, ora >= slot.scadenzaMs);
        return;
    }
    // Slots are taken in turn from 1 to SlotCache and then from 1 again, so a full cache gives up
    // an old entry for each new number. A renewal does not move the index.
    indiceCache_ = indiceCache_ >= SlotCache ? 1 : indiceCache_ + 1;
    carica(indiceCache_, true);
}

// Splits a caller text into number, description and key: "3331234567-[AG] Nome-K=1234" gives
// "3331234567", "[AG] Nome" and 1234. Without a dash the whole text is the number.
RicercaChiamante::DatiClid RicercaChiamante::SmistaTestoClid(const QString& testo) {
    DatiClid d;
    const QString t = RegistroChiamate::pulito(testo);
    const qsizetype primo = t.indexOf(QLatin1Char('-'));
    if (primo < 0) {
        d.numero = t;
        return d;
    }
    d.numero = t.left(primo);
    const QString resto = t.mid(primo + 1);
    // The key follows the last "-K="; "K=" right at the start means an empty description.
    qsizetype chiave = resto.lastIndexOf(QLatin1String("-K="));
    qsizetype lunghezza = 3;
    if (chiave < 0 && resto.startsWith(QLatin1String("K="))) {
        chiave = 0;
        lunghezza = 2;
    }
    if (chiave < 0) {
        d.nome = resto;
        return d;
    }
    d.nome = resto.left(chiave);
    // `haChiave` tells a real key of 0 from one that is absent or unreadable, since `k` is 0 in
    // each case.
    const std::optional<std::int32_t> k = Conv::toLong(resto.mid(chiave + lunghezza));
    d.k = k.value_or(0);
    d.haChiave = k.has_value();
    return d;
}

std::optional<RicercaChiamante::DatiClid> RicercaChiamante::SmistaClid(const QStringList& campi) {
    // The caller text is the fourth of at least seven fields. It needs two dashes, one after the
    // number and one before the key: "3331234567--K=5" passes with an empty description,
    // "3331234567-K=5" does not.
    if (campi.size() < 7 || campi.at(3).count(QLatin1Char('-')) < 2)
        return std::nullopt;
    DatiClid d = SmistaTestoClid(campi.at(3));
    // Stricter than the split itself: the number must be worth more than 1 and the key must be
    // readable.
    if (Conv::numericValue(d.numero) <= 1 || !d.haChiave)
        return std::nullopt;
    return d;
}
