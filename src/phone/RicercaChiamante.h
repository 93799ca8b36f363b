#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class StatoTelefono;
class FinestraTelefono;
class Pq71Uscita;
class RotteAutomatiche;
class LavoratoreDb;

// The incoming-call pop-ups of the voice-engine layer, as the caller lookup updates them.
class PopupEntranti {
public:
    virtual ~PopupEntranti() = default;
    // When exactly one incoming-call pop-up is open and its caller's number has the value
    // `numero`: appends a blank and `Nome` to its second label, puts `Nome` in its third label
    // when that is empty, gives it the case key `k`, and returns true. False otherwise.
    virtual bool aggiornaChiamante(double numero, const QString& Nome, std::int32_t k) = 0;
};

// What the caller lookup uses outside itself; any of them may be missing (null / empty).
struct CollegamentiRicerca {
    FinestraTelefono* finestra = nullptr;
    Pq71Uscita* pq71 = nullptr;
    PopupEntranti* popup = nullptr;
    // The PQ71 run modes (started by PQ71, or as its caller-ID service).
    std::function<bool()> modoPq71;
};

// Caller lookup in the case table, the case of the current call, automatic routing and the
// cache of callers recognised by the operators' programs.
// - The caller number always goes into the query as a bound parameter; the lookup template
//   (datiserver/SqlCercaTelefoni) is trusted site configuration in which "@callerid" and
//   "@CallerID" stand for that parameter.
// - The cache is a ring of 99 callers, filled in order and overwritten oldest first; an entry is
//   never updated. Numbers are compared by numeric value.
class RicercaChiamante {
public:
    static constexpr int SlotCache = 99;

    RicercaChiamante(StatoTelefono& s, const RotteAutomatiche& rotte, CollegamentiRicerca c = {});
    void collega(const CollegamentiRicerca& c) { c_ = c; }
    const CollegamentiRicerca& collegamenti() const { return c_; }

    // The condition that selects the cases of a telephone number, with "?" for each use of the
    // number, and the values to bind in order.
    struct Condizione {
        QString sql;
        QVariantList valori;
    };
    Condizione CreaSqlPerCercareTelInDB(const QString& CallerID);

    // The route destination of a caller, looked up by number (k < 1) or by case key; Cliente
    // receives the case description "[tipo] ragione sociale-K=contatore". Empty when the number
    // is below 999, there is no database, no case, no mandate type or no matching route.
    QString TrovaDestinazione(const QString& ZazeVI, QString& Cliente, std::int32_t k);
    // The same on the database worker when there is one: `fatto(destinazione, Cliente)` runs
    // once the database answered (with nothing found when it could not), else at once.
    // `ClienteNoto`: the description known so far.
    void CercaDestinazione(
        const QString& ZazeVI, const QString& ClienteNoto, std::int32_t k,
        std::function<void(const QString& destinazione, const QString& Cliente)> fatto);

    // From now on the case description is read on the database worker (which must outlive this
    // object) and arrives later; without one it is read here, on the shared connection.
    void usaLavoratore(LavoratoreDb* lavoratore) { lavoratore_ = lavoratore; }

    // Sets the current call's case and DescrizionePratica.
    void SettaIDPratica(std::int32_t IDPratica, const QString& DIREZIONE);
    // Its two steps: the case's id on the current line (false when the line is out of range),
    // and the case's description from the case table.
    bool ImpostaIDPratica(std::int32_t IDPratica);
    void CercaDescrizionePratica(std::int32_t IDPratica, const QString& DIREZIONE);

    // A caller recognised by a station of the site ("CLID:"). While the number is the caller of
    // a call ringing or connected on one of the phone's lines it updates the ringing current
    // line and pop-up, gives the ringing call its case, and caches the caller; otherwise the
    // identification waits in the cache for the caller's call (RicordaClid). False when the
    // number is no number (nothing changes).
    bool VediSeZazeviStaChiamando(const QString& Numero, const QString& Nome, std::int32_t k);

    void AddCacheZazevi(const QString& Numero, const QString& Nome, std::int32_t k,
                        qint64 validitaMs = 0);
    // A station's identification of a caller not calling here (yet): the automatic routing of
    // the station that recognised the caller sends the call here next. Kept in the cache for
    // AttesaClidMs for the caller's call; true when taken (a number above 999).
    bool RicordaClid(const QString& Numero, const QString& Nome, std::int32_t k);
    static constexpr qint64 AttesaClidMs = 120000;
    bool CercaInCache(const QString& Numero, QString& Nome, std::int32_t& k) const;
    std::int32_t IndiceCache() const { return indiceCache_; }

    // The tag of the current call's case, the base of its recording names.
    const QString& DescrizionePratica() const { return descrizionePratica_; }

    // The number, description and case key of a "CLID:" message's text
    // ("numero-descrizione-K=chiave"): the number ends at the first "-", the key follows the
    // last "-K=" (a description may hold "-"); line breaks and control characters become
    // blanks.
    struct DatiClid {
        QString numero;
        QString nome;
        std::int32_t k = 0;
        // The text carries a key, and it is a whole number.
        bool haChiave = false;
    };
    static DatiClid SmistaTestoClid(const QString& testo);
    // The same from the "|"-separated fields of a "CLID:" operator message (the text is the
    // fourth), when it names a caller to look for: at least seven fields, a text of at least
    // three pieces between "-", a number above 1 and a whole-number key; otherwise nothing.
    static std::optional<DatiClid> SmistaClid(const QStringList& campi);

private:
    struct Slot {
        QString numero;
        QString nome;
        QString k;
        // When the entry lapses (monotonic ms; 0: never): a station's identification of a
        // caller that was not calling here waits a while for the caller's call.
        qint64 scadenzaMs = 0;
    };
    // The condition of the lookup template (datiserver/SqlCercaTelefoni); nothing when there
    // is none or it was refused (then it is cleared and the built-in condition applies).
    std::optional<Condizione> condizioneDaModello(const QString& CallerID);
    static Condizione condizioneIncorporata(const QString& CallerID,
                                            const std::function<QString(const QString&)>& campo);
    // The case tag from the description columns (posizione, ragione sociale, tipo mandato,
    // Data Affido, tipo intervento, altroriferimento, user_t3).
    static QString descrizioneDa(const QVariantList& valori, const QString& DIREZIONE);
    // A line of the phone rings with a call from the number, or is in a call that came from it.
    bool chiamataDa(double numero) const;
    void messPhone(const QString& cosa, std::int32_t label);
    void minimess(const QString& s);
    bool apriDb();

    StatoTelefono& s_;
    const RotteAutomatiche& rotte_;
    CollegamentiRicerca c_;
    std::array<Slot, SlotCache + 1> cache_{}; // slots 1 to 99
    std::int32_t indiceCache_ = 0;
    QString descrizionePratica_;
    LavoratoreDb* lavoratore_ = nullptr;
    std::uint64_t richieste_ = 0;
    QObject guardia_; // the answers of the worker arrive while this object lives
};
