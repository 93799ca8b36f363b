#include "shell/OperatoriCollegati.h"

#include "shell/AppState.h"
#include "shell/DatabasePq71.h"

#include <QSqlError>
#include <QSqlQuery>

std::optional<std::int16_t> ContaOperatoriCollegati(AppState& s) {
    if (s.SenzaDB)
        return std::int16_t{0};
    DatabasePq71& db = *s.ConnPq71;
    if (!db.aperta())
        return std::nullopt;
    const QString statolog = db.campo(QStringLiteral("statolog"));
    QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 IS NOT NULL AND %2 <> '' AND "
                                 "%2 <> ? AND %3 > ?")
                      .arg(db.tabella(QStringLiteral("CT_Monitor")), statolog,
                           db.campo(QStringLiteral("KeepAlive")));
    const std::int32_t id = s.IDLumicarta;
    if (id == 224 || id == 69)
        sql += QStringLiteral(" AND CAST(%1 AS INTEGER) > 200")
                   .arg(db.campo(QStringLiteral("Interno")));
    else if (id == 192 || id == 3004)
        sql += QStringLiteral(" AND %1 = ?").arg(db.campo(QStringLiteral("statoACD")));

    QSqlQuery q(db.connessione());
    q.setForwardOnly(true);
    q.prepare(sql);
    q.addBindValue(QStringLiteral("LOGGED_OUT"));
    q.addBindValue(s.clock->now().addSecs(-600));
    if (id == 192 || id == 3004)
        q.addBindValue(QStringLiteral("AST"));
    if (!q.exec() || !q.next()) {
        db.dopoErrore(q.lastError());
        return std::nullopt;
    }
    bool ok = false;
    const qlonglong n = q.value(0).toLongLong(&ok);
    if (!ok || n > 32767)
        return std::nullopt;
    return static_cast<std::int16_t>(n);
}
