/*
 * Counts the rows of CT_Monitor that show an operator logged in and recently alive. One overload
 * queries on the caller's thread, the other hands the job to LavoratoreDb and reports through a
 * callback. Both build the statement with conteggio and read it with letto, so they count alike;
 * nullopt means the count is unknown, which differs from 0.
 */
#include "shell/OperatoriCollegati.h"

#include "shell/AppState.h"
#include "shell/DatabasePq71.h"
#include "shell/LavoratoreDb.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

#include <memory>

namespace {

// valori holds one entry for each question mark of sql, in the same order, so a new condition must
// extend both together.
struct Conteggio {
    QString sql;
    QVariantList valori;
};

// The count's statement for a connection whose driver quotes `campo` and `tabella`.
Conteggio conteggio(const std::function<QString(const QString&)>& campo, const QString& tabellaCt,
                    std::int32_t id, const QDateTime& ora) {
    const QString statolog = campo(QStringLiteral("statolog"));
    Conteggio c;
    c.sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 IS NOT NULL AND %2 <> '' AND "
                           "%2 <> ? AND %3 > ?")
                .arg(tabellaCt, statolog, campo(QStringLiteral("KeepAlive")));
    // With ora at 12:00:00, only rows whose KeepAlive is later than 11:50:00 count.
    c.valori << QStringLiteral("LOGGED_OUT") << ora.addSecs(-600);
    if (id == 224 || id == 69) {
        // The cast makes the comparison numeric: as text "1000" would sort before "200". Extension
        // 200 itself is left out.
        c.sql +=
            QStringLiteral(" AND CAST(%1 AS INTEGER) > 200").arg(campo(QStringLiteral("Interno")));
    } else if (id == 192 || id == 3004) {
        c.sql += QStringLiteral(" AND %1 = ?").arg(campo(QStringLiteral("statoACD")));
        c.valori << QStringLiteral("AST");
    }
    return c;
}

// The count read from a query that ran.
std::optional<std::int16_t> letto(QSqlQuery& q) {
    if (!q.next())
        return std::nullopt;
    bool ok = false;
    const qlonglong n = q.value(0).toLongLong(&ok);
    // 32767 is the largest 16-bit value; a larger count becomes nullopt instead of wrapping to a
    // negative number.
    if (!ok || n < 0 || n > 32767)
        return std::nullopt;
    return static_cast<std::int16_t>(n);
}

} // namespace

std::optional<std::int16_t> ContaOperatoriCollegati(AppState& s) {
    if (s.SenzaDB)
        return std::int16_t{0};
    DatabasePq71& db = *s.ConnPq71;
    if (!db.aperta())
        return std::nullopt;
    const Conteggio c =
        conteggio([&db](const QString& n) { return db.campo(n); },
                  db.tabella(QStringLiteral("CT_Monitor")), s.IDLumicarta, s.clock->now());
    QSqlQuery q(db.connessione());
    q.setForwardOnly(true);
    q.prepare(c.sql);
    for (const QVariant& v : c.valori)
        q.addBindValue(v);
    if (!q.exec()) {
        db.dopoErrore(q.lastError());
        return std::nullopt;
    }
    return letto(q);
}

void ContaOperatoriCollegati(AppState& s, LavoratoreDb& lavoratore, QObject* contesto,
                             std::function<void(std::optional<std::int16_t>)> fatto) {
    if (s.SenzaDB) {
        // Here the callback runs before this function returns, whereas the worker's answer arrives
        // later by a queued call; callers must cope with both.
        fatto(std::int16_t{0});
        return;
    }
    // Copied because the job runs on the worker's thread and must not touch AppState. Time spent
    // in the queue does not move the ten-minute limit.
    const std::int32_t id = s.IDLumicarta;
    const QDateTime ora = s.clock->now();
    // Shared by the job, which writes the count, and the callback, which reads it after this
    // function has returned.
    auto esito = std::make_shared<std::optional<std::int16_t>>();
    lavoratore.leggi(
        contesto,
        [id, ora, esito](ContestoDb& ctx) {
            const Conteggio c = conteggio([&ctx](const QString& n) { return ctx.campo(n); },
                                          ctx.tabella(QStringLiteral("CT_Monitor")), id, ora);
            QSqlQuery q(ctx.db());
            q.setForwardOnly(true);
            if (!ctx.prepara(q, c.sql))
                return false;
            for (const QVariant& v : c.valori)
                q.addBindValue(v);
            if (!ctx.esegui(q))
                return false;
            *esito = letto(q);
            // A count that letto refuses makes the job fail, so the callback receives nullopt.
            return esito->has_value();
        },
        [esito, fatto = std::move(fatto)](bool ok) { fatto(ok ? *esito : std::nullopt); });
}
