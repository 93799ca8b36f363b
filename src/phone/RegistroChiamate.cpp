/*
 * Turns a finished call into its lasting traces. LogChiamate is the entry: it picks the line
 * record, queues one text line for chiamate.txt and appends a longer one to the daily log. An
 * outgoing call then goes through AggiornaDB_PQ71_Stat_PC for its cost and case row, and is
 * charged to the budget; an unanswered incoming one raises the missed-call count. The logged
 * number is cleaned inside the record first, so both lines and the charge agree on it. The row is
 * written by the database worker when one is set, otherwise here on the shared connection.
 */
#include "phone/RegistroChiamate.h"

#include "crmlink/Pq71Uscita.h"
#include "phone/CostoChiamata.h"
#include "phone/DatiLinea.h"
#include "phone/FinestraTelefono.h"
#include "phone/RegoleNumero.h"
#include "phone/Saldo.h"
#include "phone/StatoTelefono.h"
#include "shell/Cp1252.h"
#include "shell/DatabasePq71.h"
#include "shell/IniFile.h"
#include "shell/LavoratoreDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>

#include <limits>

Q_LOGGING_CATEGORY(lcRegistro, "brevoxtel.calls")

namespace {
// Also used by LogChiamate to parse L.OraRisposta, so it has to match the form in which that text
// is stored.
const QString kFormatoData = QStringLiteral("dd/MM/yyyy HH:mm:ss");
const QString kCartellaLog = QStringLiteral("Z:\\work\\pq71\\dati\\log");
const QString kCartellaLogLocale = QStringLiteral("C:\\work\\pq71\\dati\\log");
const QString kCartellaSviluppo = QStringLiteral("c:\\work\\brevox");

// An invalid time becomes an empty field, so the number of commas in the line stays the same.
QString data(const QDateTime& d) {
    return d.isValid() ? d.toString(kFormatoData) : QString();
}

bool uguale(const QString& a, const char* b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}
} // namespace

RegistroChiamate::RegistroChiamate(StatoTelefono& s, CollegamentiLog c, QObject* parent)
    : QObject(parent), s_(s), c_(std::move(c)), giornaliero_(this) {
    // A failed append does not interrupt LogChiamate: the daily log reports it here by number, and
    // code 5 would be shown as "LogG Err 5".
    connect(&giornaliero_, &LogGiornaliero::errore, this, [this](int codice) {
        messErrore(QStringLiteral("LogG Err ") + QString::number(codice));
    });
    // The agenda re-reads the file once the writer has put the new lines in.
    connect(&scrittore_, &ScrittoreChiamate::scritte, this, &RegistroChiamate::chiamateAggiornate);
}

// Replaces character by character, so the length is unchanged and a CR LF pair becomes two blanks.
QString RegistroChiamate::pulito(const QString& testo) {
    QString t = testo;
    for (QChar& c : t) {
        const auto cat = c.category();
        if (cat == QChar::Other_Control || cat == QChar::Separator_Line ||
            cat == QChar::Separator_Paragraph)
            c = QLatin1Char(' ');
    }
    return t;
}

// The warning reaches the logging category even with no window linked; label 0 is used when the
// skin's label count is not supplied.
void RegistroChiamate::messErrore(const QString& testo) {
    qCWarning(lcRegistro).noquote() << testo;
    if (c_.finestra)
        c_.finestra->MessPhone(testo, c_.numLabelAggiuntive ? c_.numLabelAggiuntive() : 0);
}

// The command line must be exactly this word, blanks and case aside, while the application name
// only has to begin with it.
bool RegistroChiamate::modoZazevi() const {
    return s_.RigaComando.trimmed().compare(QLatin1String("ZAZEVI"), Qt::CaseInsensitive) == 0 ||
           QCoreApplication::applicationName().left(6).compare(QLatin1String("ZAZEVI"),
                                                               Qt::CaseInsensitive) == 0;
}

QString RegistroChiamate::percorsoLogGiornaliero() const {
    // The date is that of the clock when the call is logged, not of its start: a call that began
    // on 4 March 2024 and is logged after midnight goes to Call_240305.txt.
    const QString nome = QStringLiteral("\\Call_") +
                         s_.clock->now().toString(QStringLiteral("yyMMdd")) +
                         QStringLiteral(".txt");
    return s_.percorso((modoZazevi() ? kCartellaLogLocale : kCartellaLog) + nome);
}

// The first text that is not empty wins: the current user, then in softphone mode the IAX user,
// then IdTileInterno.
QString RegistroChiamate::identita() const {
    QString id = s_.UtenteAttuale;
    if (id.isEmpty() && s_.UsaTelefonoInterno && c_.utenteIax)
        id = c_.utenteIax();
    if (id.isEmpty())
        id = s_.IdTileInterno;
    return id;
}

QString RegistroChiamate::RigaChiamata(const DatiLinea& L, const QString& motivo) const {
    QString nome = L.NomeLog;
    // With both signs present, what follows the first slash is kept: "a@b/Nome" is logged as
    // "Nome".
    if (nome.contains(QLatin1Char('@')) && nome.contains(QLatin1Char('/')))
        nome = nome.mid(nome.indexOf(QLatin1Char('/')) + 1);
    // The name may itself be a number, so it loses its leading digit by the same rule as the
    // logged number.
    nome = RegoleNumero::TogliPrefissi(nome);
    nome.replace(QLatin1Char(','), QLatin1Char(' '));
    QString esito = L.Esito;
    if (!motivo.isEmpty())
        esito += QLatin1Char('-') + motivo;
    // The order is the file's format. RigaLogChiamate appends its own six fields after these
    // seven, so a field added here shifts all of those.
    const QStringList campi = {
        data(L.OraFine), nome, L.NumeroLog, esito, L.Direzione, L.DataOraInizio, data(L.OraInizio)};
    QStringList puliti;
    for (const QString& c : campi)
        puliti << pulito(c);
    return puliti.join(QLatin1Char(','));
}

QString RegistroChiamate::RigaLogChiamate(const DatiLinea& L, const QString& motivo) const {
    const QString interno =
        s_.UsaTelefonoInterno ? (c_.utenteIax ? c_.utenteIax() : QString()) : s_.InternoLocale;
    // A number that is not negative gets a blank where the minus sign would stand, and both forms
    // end with a blank: 123 gives " 123 " and -5 gives "-5 ".
    const QString pratica =
        L.IDPratica < 0 ? QString::number(L.IDPratica) + QLatin1Char(' ')
                        : QLatin1Char(' ') + QString::number(L.IDPratica) + QLatin1Char(' ');
    const QStringList altri = {pulito(interno),
                               pulito(identita()),
                               pulito(s_.DescrizioneUtente),
                               L.Manuale ? QStringLiteral("1") : QStringLiteral("0"),
                               pulito(L.Campagna),
                               pratica};
    return RigaChiamata(L, motivo) + QLatin1Char(',') + altri.join(QLatin1Char(','));
}

void RegistroChiamate::LogChiamate(std::int32_t Linea, const QString& motivo) {
    if (Linea < 0)
        Linea = 0;
    s_.LineaCorrente = Linea + 1;
    emit checkMissedCall();

    const QString cartella = s_.percorso(kCartellaLog);
    // A folder that cannot be made is only reported; the rest of the record is still attempted.
    if (!QFileInfo(cartella).isDir() && !QDir().mkpath(cartella))
        messErrore(QStringLiteral("LogL Err 76"));

    const std::int32_t n = s_.LineaCorrente;
    // Records 1 to 6 are usable; an argument of 6 gives 7 and ends here with nothing written or
    // charged.
    if (n < 1 || n > 6)
        return;
    DatiLinea& L = s_.Linee[static_cast<std::size_t>(n)];
    // Without an outcome or a start time there is no call to record: no line, no charge and no
    // missed call, only the refresh of the list.
    if (L.Esito.isEmpty() || L.DataOraInizio.isEmpty()) {
        emit chiamateAggiornate();
        return;
    }

    if (L.NumeroLog == QLatin1String("-NORMAL") || L.NumeroLog == QLatin1String("-NORMALE"))
        L.NumeroLog = QStringLiteral("SCONOSCIUTO");
    // Stored back in the record, because both log lines and the budget charge below read it from
    // there.
    L.NumeroLog = RegoleNumero::TogliPrefissi(L.NumeroLog);

    // chiamate.txt: the new line on top of the whole previous file, replaced in one piece by
    // the writer's thread.
    scrittore_.accoda(s_.PathChiamate.isEmpty() ? s_.percorso(QStringLiteral("chiamate.txt"))
                                                : s_.PathChiamate,
                      Cp1252::encode(RigaChiamata(L, motivo) + QStringLiteral("\r\n")));

    // The shared daily log; on the development folder a log that cannot be written at all
    // falls back on the local drive's.
    const QString giornaliero = percorsoLogGiornaliero();
    QString ripiego;
    if (QDir::cleanPath(s_.percorso(kCartellaSviluppo)) ==
        QDir::cleanPath(s_.percorsi.programFolder()))
        ripiego = s_.percorso(kCartellaLogLocale + QStringLiteral("\\") +
                              QFileInfo(giornaliero).fileName());
    giornaliero_.appendi(
        giornaliero, Cp1252::encode(RigaLogChiamate(L, motivo) + QStringLiteral("\r\n")), ripiego);

    if (uguale(L.Direzione, "tx")) {
        // A negative duration means none was measured, so it is taken from the answer time to the
        // end: 10:00:05 to 10:01:10 gives 65000 ms. An end before the answer counts as 0, and so
        // does a missing time.
        qint64 durataMs = DurataChiamataMs(L);
        if (durataMs < 0) {
            const QDateTime risposta = QDateTime::fromString(L.OraRisposta, kFormatoData);
            durataMs = risposta.isValid() && L.OraFine.isValid()
                           ? std::max<qint64>(0, risposta.msecsTo(L.OraFine))
                           : 0;
        }
        // A copy, because the next call overwrites it with "+" or "-", while the trace and the
        // missed-call test below still need the outcome in L.Esito.
        QString esito = L.Esito.toLower();
        std::int32_t secondi = 0;
        // This has to come before the trace and the charge: it fills in `secondi`, which both of
        // them use.
        const Currency costo =
            AggiornaDB_PQ71_Stat_PC(L.IDPratica, esito, durataMs, L.Numero, secondi);
        if (c_.pq71)
            c_.pq71->minimess(QStringLiteral("AggiornaDB_PQ71_Stat_PC P=") +
                              QString::number(L.IDPratica) + QLatin1Char(' ') + L.Esito.toLower() +
                              QStringLiteral(" D=") +
                              QTime(0, 0).addSecs(secondi).toString(QStringLiteral("HH:mm:ss")) +
                              QStringLiteral(" N=") + L.Numero + QStringLiteral(" D=") +
                              QString::number(secondi));
        if (c_.saldo)
            c_.saldo->AddebitaChiamata(s_.UtenteAttuale, costo, secondi, L.NumeroLog);
    }

    if (uguale(L.Esito, "non risposto") && uguale(L.Direzione, "rx")) {
        ++s_.ChiamatePerse;
        const QString testo = testoChiamatePerse(s_.ChiamatePerse);
        if (c_.finestra)
            c_.finestra->MessPhone(testo, 0);
        emit chiamataPersa(testo);
        // The key shows now, its tooltip the new count.
        emit checkMissedCall();
    }
    // Sent at once, although the writer's thread may still be working; its own signal, connected
    // in the constructor, sends this again once the line is in the file.
    emit chiamateAggiornate();
}

// Works in a fixed order: outcome and seconds, then the cost, then the row. The early returns
// after the cost can therefore skip the database and still give the caller complete results.
Currency RegistroChiamate::AggiornaDB_PQ71_Stat_PC(std::int32_t id, QString& Esito, qint64 durataMs,
                                                   QString& numeroChiamato,
                                                   std::int32_t& durataSecondi) {
    std::int32_t secondi = 0;
    if (uguale(Esito, "ok")) {
        Esito = QStringLiteral("+");
        // Rounds to the nearest second, halves upwards: 61499 ms gives 61 and 61500 ms gives 62.
        // The cap keeps the later narrowing to 32 bits from overflowing.
        const qint64 s = (std::max<qint64>(0, durataMs) + 500) / 1000;
        secondi = static_cast<std::int32_t>(
            std::min<qint64>(s, std::numeric_limits<std::int32_t>::max()));
    } else {
        Esito = QStringLiteral("-");
    }
    Currency costo;
    // The outcome has already been rewritten, so "+" is the value to test. An extension such as
    // 201 costs nothing, however long the call.
    if (RegoleNumero::IsEsterno(numeroChiamato) && Esito == QLatin1String("+")) {
        const auto c =
            CostoChiamate::CostoChiamata(s_, s_.TariffaChiamate, numeroChiamato, secondi);
        if (c)
            costo = *c;
        else
            qCWarning(lcRegistro) << "cost of the call out of range:" << secondi << "s";
    }
    durataSecondi = secondi;

    // Case 0 means the call belongs to no case, so there is no row to look for.
    if (id == 0 || s_.SenzaDB)
        return costo;

    // The row of the case, the first outgoing call of the day.
    struct Valori {
        QString esito;
        std::int32_t secondi;
        double costo;
        QString interno;
        std::int32_t id;
        QDateTime giorno;
    };
    // Copied by value because the worker may run the update much later, when the line record and
    // the clock have moved on; the day has to stay that of this call.
    const Valori v{Esito, secondi,
                   // NUMERIC(19,4) takes the amount back to its four places exactly.
                   static_cast<double>(costo.raw()) / 10000.0,
                   s_.InternoLocale.isNull() ? QStringLiteral("") : s_.InternoLocale, id,
                   QDateTime(s_.clock->now().date(), QTime(0, 0))};
    // The IS NULL tests let a row be filled only once, so a second call on the case cannot
    // overwrite the first. Names are resolved through `campo` because the worker and the shared
    // connection each supply their own.
    auto sql = [](const std::function<QString(const char*)>& campo, const QString& tabella) {
        return QStringLiteral(
                   "UPDATE %1 SET %2 = ?, %3 = ?, %4 = ?, %5 = ? WHERE %6 = ? AND %7 >= ? "
                   "AND %2 IS NULL AND %3 IS NULL AND %5 IS NULL AND %8 = ?")
            .arg(tabella, campo("Flag2"), campo("Durata"), campo("costo"), campo("Interno"),
                 campo("contatore"), campo("Data"), campo("Flag1"));
    };
    // The order must follow the question marks in the statement: four SET values, then key, day
    // and flag.
    auto valori = [v](QSqlQuery& q) {
        q.addBindValue(v.esito);
        q.addBindValue(v.secondi);
        q.addBindValue(v.costo);
        q.addBindValue(v.interno);
        q.addBindValue(v.id);
        q.addBindValue(v.giorno);
        q.addBindValue(QStringLiteral("T"));
    };
    const QString traccia = QStringLiteral(" D= ") + QString::number(secondi) +
                            QStringLiteral(" C=") + costo.toText() + QStringLiteral(" E= ") + Esito;

    if (lavoratore_) {
        // A record that must not be lost: the worker writes it once, in order, when the
        // database answers; the call's end never waits for it.
        auto righe = std::make_shared<int>(0);
        lavoratore_->scrivi(
            QStringLiteral("Stat_PC %1 %2").arg(id).arg(Esito),
            [sql, valori, righe](ContestoDb& ctx) {
                QSqlQuery q(ctx.db());
                if (!ctx.prepara(
                        q, sql([&ctx](const char* n) { return ctx.campo(QString::fromLatin1(n)); },
                               ctx.tabella(QStringLiteral("Stat_PC")))))
                    return false;
                valori(q);
                if (!ctx.esegui(q))
                    return false;
                *righe = std::max(0, q.numRowsAffected());
                return true;
            },
            this,
            [this, righe, traccia](bool) {
                // Traced whatever the outcome of the write, so K=0 stands for a failure as well as
                // for no matching row.
                if (c_.pq71)
                    c_.pq71->minimess(QStringLiteral("AGG_DB  K=") + QString::number(*righe) +
                                      traccia);
            });
        return costo;
    }

    if (!s_.ConnPq71)
        return costo;
    DatabasePq71& db = *s_.ConnPq71;
    // One attempt to open a closed connection; if it fails, the cost is returned without a row.
    if (!db.aperta())
        db.LeggiPq71Connstring();
    if (!db.aperta())
        return costo;
    QSqlQuery q(db.connessione());
    q.prepare(sql([&db](const char* nome) { return db.campo(QString::fromLatin1(nome)); },
                  db.tabella(QStringLiteral("Stat_PC"))));
    valori(q);
    int righe = 0;
    // The driver may report -1 when it does not know the row count, which is traced as 0.
    if (q.exec())
        righe = std::max(0, q.numRowsAffected());
    else
        db.dopoErrore(q.lastError());
    if (c_.pq71)
        c_.pq71->minimess(QStringLiteral("AGG_DB  K=") + QString::number(righe) + traccia);
    return costo;
}
