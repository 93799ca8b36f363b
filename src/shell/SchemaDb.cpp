/*
 * Loads the SQL script built into the program for the chosen database, cuts it into statements and
 * runs them one after another.
 */
#include "shell/SchemaDb.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace SchemaDb {

QStringList istruzioni(Dialetto d) {
    QFile f(d == Dialetto::SQLite ? QStringLiteral(":/sql/schema-sqlite.sql")
                                  : QStringLiteral(":/sql/schema-postgresql.sql"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        // Comment lines go before the cut at semicolons, so a semicolon inside one splits nothing;
        // one in a literal or a trailing comment still does.
        if (!line.trimmed().startsWith(QLatin1String("--")))
            lines << line;
    }
    QStringList out;
    for (const QString& st : lines.join(QLatin1Char('\n')).split(QLatin1Char(';'))) {
        if (!st.trimmed().isEmpty())
            out << st.trimmed();
    }
    return out;
}

bool crea(QSqlDatabase db, Dialetto d, QString* errore) {
    const QStringList st = istruzioni(d);
    if (st.isEmpty()) {
        if (errore)
            *errore = QStringLiteral("schema resource missing");
        return false;
    }
    // No transaction is opened here: when a statement fails, the ones before it have already run.
    for (const QString& s : st) {
        QSqlQuery q(db);
        if (!q.exec(s)) {
            if (errore)
                *errore = q.lastError().text();
            return false;
        }
    }
    return true;
}

} // namespace SchemaDb
