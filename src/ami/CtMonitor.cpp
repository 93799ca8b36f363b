#include "ami/CtMonitor.h"

#include "shell/AppState.h"
#include "shell/Conv.h"
#include "shell/DatabasePq71.h"

#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>

Q_LOGGING_CATEGORY(lcCtMonitor, "brevoxtel.ctmonitor")

CtMonitor::CtMonitor(AppState& state) : state_(state) {}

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

void CtMonitor::AggiornaDB(std::int32_t LineState) {
    if (state_.SenzaDB)
        return;
    const QString interno = state_.IdTileInterno;
    if (Conv::numericValue(interno) == 0)
        return;
    DatabasePq71& db = *state_.ConnPq71;
    if (!db.aperta())
        return;

    const QString tabella = db.tabella(QStringLiteral("CT_Monitor"));
    const QString cInterno = db.campo(QStringLiteral("Interno"));
    QSqlQuery q(db.connessione());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(tabella, cInterno));
    q.addBindValue(interno);
    if (!q.exec() || !q.next()) {
        const QSqlError e = q.lastError();
        if (MessPhone)
            MessPhone(QStringLiteral("AggDB err ") + e.text());
        db.dopoErrore(e);
        return;
    }
    const bool esiste = q.value(0).toLongLong() > 0;
    q.finish();

    const bool oraLogin = !OraLoginScritta;
    QStringList colonne = {QStringLiteral("ID_Agent"), QStringLiteral("Descrizione"),
                           QStringLiteral("statolog"), QStringLiteral("statoLinea")};
    QVariantList valori = {
        state_.UtenteAttuale.isNull() ? QStringLiteral("") : state_.UtenteAttuale,
        state_.DescrizioneUtente.isNull() ? QStringLiteral("") : state_.DescrizioneUtente,
        QStringLiteral("LOGGED_IN"), statoLinea(LineState)};
    if (oraLogin) {
        colonne << QStringLiteral("OraLogin");
        valori << state_.clock->now().toString(QStringLiteral("hh:mm:ss"));
    }
    colonne << QStringLiteral("statoACD");
    valori << statoACD(LineState);

    QStringList nomi;
    for (const QString& c : colonne)
        nomi << db.campo(c);
    QSqlQuery w(db.connessione());
    if (esiste) {
        QStringList set;
        for (const QString& n : nomi)
            set << n + QStringLiteral(" = ?");
        w.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                      .arg(tabella, set.join(QStringLiteral(", ")), cInterno));
        for (const QVariant& v : valori)
            w.addBindValue(v);
        w.addBindValue(interno);
    } else {
        w.prepare(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?%4)")
                      .arg(tabella, cInterno, nomi.join(QStringLiteral(", ")),
                           QStringLiteral(", ?").repeated(nomi.size())));
        w.addBindValue(interno);
        for (const QVariant& v : valori)
            w.addBindValue(v);
    }
    if (!w.exec()) {
        // The row keeps what the database had; the next notice tries again.
        db.dopoErrore(w.lastError());
        return;
    }
    if (oraLogin)
        OraLoginScritta = true;
}
