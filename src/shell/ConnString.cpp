/*
 * Turns an ADO or ODBC connection string into a Qt SQL driver name and database name, then opens a
 * database with them. traduci() splits the string into entries and tests in order for the SQLite
 * provider, a Driver entry and a SQL Server provider; anything else comes back with errore set.
 * SQL Server strings of either form are rebuilt for FreeTDS over QODBC. apri() sets the timeouts
 * that suit the driver before opening, and asks for write-ahead logging on SQLite files.
 */
#include "shell/ConnString.h"

#include "shell/PathMapper.h"

#include <QList>
#include <QPair>
#include <QSqlQuery>

namespace {

using Voce = QPair<QString, QString>; // key as written, value without its quotes

// Splits "key=value;key=value" with the ADO/ODBC quoting: a value may be wrapped in double
// quotes, single quotes or braces, inside which ';' is text.
QList<Voce> dividi(const QString& s) {
    QList<Voce> out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const qsizetype eq = s.indexOf(QLatin1Char('='), i);
        const qsizetype semi = s.indexOf(QLatin1Char(';'), i);
        // A piece without '=' before its ';' is skipped: in "abc;Server=x" the ';' is at 3 and the
        // '=' at 10, so reading resumes at 4.
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            if (semi < 0)
                break;
            i = semi + 1;
            continue;
        }
        const QString key = s.mid(i, eq - i).trimmed();
        qsizetype j = eq + 1;
        while (j < n && s[j] == QLatin1Char(' '))
            ++j;
        QString value;
        // A null QChar stands both for "nothing after the '='" and, as the closing character, for
        // an unquoted value.
        const QChar open = j < n ? s[j] : QChar();
        const QChar close = open == QLatin1Char('{')    ? QLatin1Char('}')
                            : open == QLatin1Char('"')  ? QLatin1Char('"')
                            : open == QLatin1Char('\'') ? QLatin1Char('\'')
                                                        : QChar();
        if (!close.isNull()) {
            // The first closing character ends the value, and whatever stands between it and the
            // next ';' is dropped. With no closing character the value takes the rest of the
            // string.
            const qsizetype end = s.indexOf(close, j + 1);
            if (end < 0) {
                value = s.mid(j + 1);
                j = n;
            } else {
                value = s.mid(j + 1, end - j - 1);
                j = end + 1;
            }
            const qsizetype next = s.indexOf(QLatin1Char(';'), j);
            i = next < 0 ? n : next + 1;
        } else {
            const qsizetype next = s.indexOf(QLatin1Char(';'), j);
            value = (next < 0 ? s.mid(j) : s.mid(j, next - j)).trimmed();
            i = next < 0 ? n : next + 1;
        }
        // An entry with an empty value is kept; one with an empty key is not.
        if (!key.isEmpty())
            out.append({key, value});
    }
    return out;
}

// The order of `keys` outranks the order in the string: asked for "Data Source" then "Database",
// "Database=a;Data Source=b" gives b. Among duplicates of one key the first wins. An entry that is
// present but empty ends the search, and the caller cannot tell it from a missing one.
QString valore(const QList<Voce>& voci, std::initializer_list<const char*> keys) {
    for (const char* k : keys) {
        for (const Voce& v : voci) {
            if (v.first.compare(QLatin1String(k), Qt::CaseInsensitive) == 0)
                return v.second;
        }
    }
    return {};
}

// An ODBC value in braces when it holds a character that would end or change the entry.
QString odbc(const QString& v) {
    // Inside the braces a closing brace is doubled: a}b becomes {a}}b}.
    if (v.contains(QLatin1Char(';')) || v.contains(QLatin1Char('{')) ||
        v.contains(QLatin1Char('}')) || v.startsWith(QLatin1Char(' ')) ||
        v.endsWith(QLatin1Char(' ')))
        return QLatin1Char('{') + QString(v).replace(QLatin1String("}"), QLatin1String("}}")) +
               QLatin1Char('}');
    return v;
}

// The name arrives without its braces, which dividi() took off. Matching on a part of it accepts
// versioned names such as "ODBC Driver 17 for SQL Server".
bool driverSqlServer(const QString& driver) {
    const QString d = driver.toLower();
    return d == QLatin1String("sql server") || d.contains(QLatin1String("sql server")) ||
           d.startsWith(QLatin1String("sql native client")) || d == QLatin1String("freetds");
}

// Compared by prefix, so that a version suffix, as in SQLNCLI11, still matches.
bool providerSqlServer(const QString& provider) {
    const QString p = provider.toLower();
    return p.startsWith(QLatin1String("sqloledb")) || p.startsWith(QLatin1String("sqlncli")) ||
           p.startsWith(QLatin1String("msoledbsql"));
}

// "server", "server,port", "tcp:server,port" or "server\instance" into FreeTDS entries.
QString serverFreeTds(QString server) {
    if (server.startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive))
        server = server.mid(4);
    if (server.startsWith(QLatin1String("(local)"), Qt::CaseInsensitive))
        server = QStringLiteral("127.0.0.1") + server.mid(7);
    else if (server == QLatin1String(".") || server.startsWith(QLatin1String(".\\")))
        server = QStringLiteral("127.0.0.1") + server.mid(1);
    QString port = QStringLiteral("1433");
    const qsizetype comma = server.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        port = server.mid(comma + 1).trimmed();
        server = server.left(comma).trimmed();
    }
    // Tested after the port has been split off; with an instance name no PORT entry is written,
    // whether or not the string gave one.
    if (server.contains(QLatin1Char('\\'))) // a named instance: FreeTDS asks the browser
        return QStringLiteral("SERVER=") + odbc(server);
    return QStringLiteral("SERVER=") + odbc(server) + QStringLiteral(";PORT=") + odbc(port);
}

ConnString sqlServer(const QString& server, const QString& database, const QString& user,
                     const QString& password) {
    ConnString c;
    // Returns with errore filled in and the driver not set.
    if (server.isEmpty()) {
        c.errore = QStringLiteral("no server in the connection string");
        return c;
    }
    c.driver = QStringLiteral("QODBC");
    QString s = QStringLiteral("DRIVER={FreeTDS};") + serverFreeTds(server);
    // Empty settings are left out altogether instead of being written as entries without a value.
    if (!database.isEmpty())
        s += QStringLiteral(";DATABASE=") + odbc(database);
    if (!user.isEmpty())
        s += QStringLiteral(";UID=") + odbc(user);
    if (!password.isEmpty())
        s += QStringLiteral(";PWD=") + odbc(password);
    s += QStringLiteral(";TDS_Version=7.4;ClientCharset=UTF-8");
    c.databaseName = s;
    return c;
}

} // namespace

ConnString ConnString::traduci(const QString& adoConnstring, const PathMapper& paths) {
    const QList<Voce> voci = dividi(adoConnstring);
    const QString provider = valore(voci, {"Provider"});
    const QString driver = valore(voci, {"Driver"});
    ConnString c;

    if (provider.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0) {
        const QString file = valore(voci, {"Data Source", "Database"});
        if (file.isEmpty()) {
            c.errore = QStringLiteral("no Data Source for SQLite");
            return c;
        }
        c.driver = QStringLiteral("QSQLITE");
        c.databaseName = paths.map(file);
        return c;
    }
    // A Driver entry decides before any provider other than SQLite, so a string holding both is
    // treated as ODBC.
    if (!driver.isEmpty()) {
        if (driverSqlServer(driver))
            return sqlServer(valore(voci, {"Server", "Address", "Addr"}),
                             valore(voci, {"Database"}), valore(voci, {"Uid", "User ID"}),
                             valore(voci, {"Pwd", "Password"}));
        // Another ODBC driver: the string as written, without the ADO provider entry.
        QStringList parts;
        for (const Voce& v : voci) {
            if (v.first.compare(QLatin1String("Provider"), Qt::CaseInsensitive) == 0)
                continue;
            // dividi() removed the quoting, so it is put back here: braces around the driver name
            // in every case, around other values only where odbc() finds them necessary.
            parts << v.first + QLatin1Char('=') +
                         (v.first.compare(QLatin1String("Driver"), Qt::CaseInsensitive) == 0
                              ? QLatin1Char('{') + v.second + QLatin1Char('}')
                              : odbc(v.second));
        }
        c.driver = QStringLiteral("QODBC");
        c.databaseName = parts.join(QLatin1Char(';'));
        return c;
    }
    if (providerSqlServer(provider))
        return sqlServer(valore(voci, {"Data Source", "Server", "Address"}),
                         valore(voci, {"Initial Catalog", "Database"}),
                         valore(voci, {"User ID", "UID"}), valore(voci, {"Password", "PWD"}));
    // Reached when no branch above matched; the message tells a string that names no provider from
    // one whose provider is unknown here.
    c.errore = provider.isEmpty() ? QStringLiteral("no Provider or Driver in the connection string")
                                  : QStringLiteral("provider not supported: ") + provider;
    return c;
}

QString ConnString::senzaPassword(const QString& connstring) {
    // Cuts at whichever word comes first and drops everything after it, not just the password:
    // "Server=x;PWD=y;Database=z" gives "Server=x;". The words are looked for anywhere, so a value
    // containing "pwd" cuts the text there too.
    const qsizetype a = connstring.indexOf(QLatin1String("pwd"), 0, Qt::CaseInsensitive);
    const qsizetype b = connstring.indexOf(QLatin1String("password"), 0, Qt::CaseInsensitive);
    qsizetype cut = -1;
    if (a >= 0 && (b < 0 || a < b))
        cut = a;
    else if (b >= 0)
        cut = b;
    return cut < 0 ? connstring : connstring.left(cut);
}

bool ConnString::apri(QSqlDatabase& db, int loginTimeoutSec, int busyTimeoutMs) const {
    // Name and options must be set before open(), since they do not affect a connection already
    // open. The ODBC timeouts are in seconds, SQLite's in milliseconds: with a negative
    // busyTimeoutMs, a loginTimeoutSec of 5 gives 5000.
    db.setDatabaseName(databaseName);
    if (driver == QLatin1String("QODBC"))
        // The connection timeout bounds every later request too, so a server that vanished
        // without closing the connection cannot hold the window.
        db.setConnectOptions(
            QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1")
                .arg(loginTimeoutSec));
    else if (driver == QLatin1String("QSQLITE"))
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1")
                                 .arg(busyTimeoutMs >= 0 ? busyTimeoutMs : loginTimeoutSec * 1000));
    if (!db.open())
        return false;
    if (driver == QLatin1String("QSQLITE")) {
        // Write-ahead log: readers never wait for a writer, and a write that need not reach the
        // disk at once (a state row) can commit without syncing it (see SQLite's
        // synchronous=NORMAL), while a call record still syncs at its commit. The mode stays
        // with the file; while another connection holds the file it stays as it was.
        QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    }
    return true;
}
