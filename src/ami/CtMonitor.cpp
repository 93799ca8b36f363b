#include "ami/CtMonitor.h"

#include "ami/ScrittoreCtMonitor.h"
#include "shell/AppState.h"
#include "shell/Conv.h"
#include "shell/DatabasePq71.h"

#include <QLoggingCategory>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

CtMonitor::CtMonitor(AppState& state) : state_(state) {}

void CtMonitor::scriviStato(std::int32_t codice) {
    if (scritturaSeparata()) {
        if (!state_.SenzaDB)
            AggiornaDB(codice);
        return;
    }
    DatabasePq71& db = *state_.ConnPq71;
    if (!db.aperta() && !state_.SenzaDB)
        db.LeggiPq71Connstring();
    if (db.aperta())
        AggiornaDB(codice);
}

QString CtMonitor::statoLinea(std::int32_t code) {
    switch (code) {
    case -1:
        return QStringLiteral("OFF");
    case 0:
    case 1:
        return QStringLiteral("IDLE");
    case 2:
        return QStringLiteral("2");
    case 8:
    case 16:
    case 32:
    case 512:
        return QStringLiteral("4");
    case 256:
        return QStringLiteral("TALKING");
    default:
        return QStringLiteral(""); // an empty text, not NULL
    }
}

QString CtMonitor::statoACD(std::int32_t code) {
    return code == -1 ? QStringLiteral("OFF") : QStringLiteral("AST");
}

bool CtMonitor::scrivi(QSqlDatabase db, const RigaMonitor& riga, QSqlError* errore) {
    return scrivi(
        db, riga, errore, [](QSqlQuery& q, const QString& sql) { return q.prepare(sql); },
        [](QSqlQuery& q) { return q.exec(); });
}

bool CtMonitor::scrivi(ContestoDb& ctx, const RigaMonitor& riga) {
    // The row is the station's state, which its next change writes again: on an SQLite file
    // with a write-ahead log its commit does not wait for the disk (synchronous NORMAL). A crash
    // of the program loses no row committed; a power cut may take back the rows written since
    // the last synced commit (a call record) or checkpoint, never the file's consistency. Every
    // other write of the connection syncs at its commit, as before.
    QSqlDatabase db = ctx.db();
    bool lieve = false;
    QString sincronia;
    if (db.driverName() == QLatin1String("QSQLITE")) {
        QSqlQuery modo(db);
        lieve = modo.exec(QStringLiteral("PRAGMA journal_mode")) && modo.next() &&
                modo.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
        modo.finish();
        lieve = lieve && modo.exec(QStringLiteral("PRAGMA synchronous")) && modo.next();
        if (lieve) {
            sincronia = QString::number(modo.value(0).toInt());
            modo.finish();
            QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        }
    }
    QSqlError errore;
    const bool ok = scrivi(
        db, riga, &errore, [&ctx](QSqlQuery& q, const QString& sql) { return ctx.prepara(q, sql); },
        [&ctx](QSqlQuery& q) { return ctx.esegui(q); });
    if (lieve)
        QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous=") + sincronia);
    return ok;
}

bool CtMonitor::scrivi(QSqlDatabase db, const RigaMonitor& riga, QSqlError* errore,
                       const std::function<bool(QSqlQuery&, const QString&)>& prepara,
                       const std::function<bool(QSqlQuery&)>& esegui) {
    const QSqlDriver* driver = db.driver();
    auto tabella = [&](const QString& n) {
        return driver ? driver->escapeIdentifier(n, QSqlDriver::TableName) : n;
    };
    auto campo = [&](const QString& n) {
        return driver ? driver->escapeIdentifier(n, QSqlDriver::FieldName) : n;
    };
    const QString nomeTabella = tabella(QStringLiteral("CT_Monitor"));
    const QString cInterno = campo(QStringLiteral("Interno"));

    QStringList colonne = {QStringLiteral("ID_Agent"), QStringLiteral("Descrizione"),
                           QStringLiteral("statolog"), QStringLiteral("statoLinea")};
    QVariantList valori = {riga.utente.isNull() ? QStringLiteral("") : riga.utente,
                           riga.descrizione.isNull() ? QStringLiteral("") : riga.descrizione,
                           QStringLiteral("LOGGED_IN"), statoLinea(riga.codice)};
    if (!riga.oraLogin.isEmpty()) {
        colonne << QStringLiteral("OraLogin");
        valori << riga.oraLogin;
    }
    colonne << QStringLiteral("statoACD");
    valori << statoACD(riga.codice);

    QStringList nomi;
    for (const QString& c : colonne)
        nomi << campo(c);
    auto fallita = [errore](const QSqlQuery& q) {
        if (errore)
            *errore = q.lastError();
        return false;
    };

    // The extension's rows, every one of them, take the values; an extension with no row yet
    // gets one. (One statement for the usual case: the row is there.)
    QSqlQuery w(db);
    QStringList set;
    for (const QString& n : nomi)
        set << n + QStringLiteral(" = ?");
    if (!prepara(w, QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                        .arg(nomeTabella, set.join(QStringLiteral(", ")), cInterno)))
        return fallita(w);
    for (const QVariant& v : valori)
        w.addBindValue(v);
    w.addBindValue(riga.interno);
    if (!esegui(w))
        return fallita(w);
    if (w.numRowsAffected() > 0)
        return true;
    w.finish();

    QSqlQuery n(db);
    if (!prepara(n, QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?%4)")
                        .arg(nomeTabella, cInterno, nomi.join(QStringLiteral(", ")),
                             QStringLiteral(", ?").repeated(nomi.size()))))
        return fallita(n);
    n.addBindValue(riga.interno);
    for (const QVariant& v : valori)
        n.addBindValue(v);
    if (!esegui(n))
        return fallita(n);
    return true;
}

void CtMonitor::AggiornaDB(std::int32_t LineState) {
    if (state_.SenzaDB)
        return;
    // The station's own extension as its phone knows it (the start-up tile's only without one).
    const QString interno = state_.internoProprio();
    if (Conv::numericValue(interno) == 0)
        return;
    RigaMonitor riga{interno, state_.UtenteAttuale, state_.DescrizioneUtente, LineState, {}};
    const QString ora = state_.clock->now().toString(QStringLiteral("hh:mm:ss"));
    if (scrittore_) {
        riga.oraLogin = ora; // the writer keeps track of the first successful write
        scrittore_->accoda(riga);
        return;
    }
    DatabasePq71& db = *state_.ConnPq71;
    if (!db.aperta())
        return;
    if (!OraLoginScritta)
        riga.oraLogin = ora;
    QSqlError errore;
    if (!scrivi(db.connessione(), riga, &errore)) {
        if (MessPhone)
            MessPhone(QStringLiteral("AggDB err ") + errore.text());
        // The row keeps what the database had; the next notice tries again.
        db.dopoErrore(errore);
        return;
    }
    if (!riga.oraLogin.isEmpty())
        OraLoginScritta = true;
}
