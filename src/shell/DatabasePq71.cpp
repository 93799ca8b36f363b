/*
 * Opens, checks and closes one named Qt SQL connection. LeggiPq71Connstring rereads the connection
 * string, translates it with ConnString and opens the connection registered under nome_, which
 * holds the object's address and so differs between objects alive together. The other methods find
 * the connection by that name; no QSqlDatabase is kept as a member, since Qt wants no copy in use
 * when a connection is removed. A failed open records its time and string, which hold back the
 * next attempt.
 */
#include "shell/DatabasePq71.h"

#include "shell/AppState.h"
#include "shell/ConnString.h"
#include "shell/DebugLog.h"
#include "shell/IniFile.h"

#include <QLoggingCategory>
#include <QSqlDriver>
#include <QSqlQuery>

Q_LOGGING_CATEGORY(lcDb, "brevoxtel.db")

DatabasePq71::DatabasePq71(AppState& state)
    : state_(state),
      nome_(QStringLiteral("ConnPq71-%1").arg(reinterpret_cast<quintptr>(this), 0, 16)) {}

DatabasePq71::~DatabasePq71() {
    chiudi();
    if (QSqlDatabase::contains(nome_))
        QSqlDatabase::removeDatabase(nome_);
}

QSqlDatabase DatabasePq71::connessione() const {
    return QSqlDatabase::database(nome_, false);
}

bool DatabasePq71::aperta() const {
    return QSqlDatabase::contains(nome_) && connessione().isOpen();
}

void DatabasePq71::chiudi() {
    if (QSqlDatabase::contains(nome_)) {
        QSqlDatabase db = connessione();
        db.close();
    }
}

void DatabasePq71::LeggiPq71Connstring() {
    if (state_.SenzaDB)
        return;
    state_.Pq71Connstring = state_.PathIni.isEmpty()
                                ? QString()
                                : LeggiIni(state_.PathIni, QStringLiteral("datiserver"),
                                           QStringLiteral("connstring"), QString());
    if (state_.Pq71Connstring.isEmpty() || aperta())
        return;
    // With the default wait, a failure recorded at 100000 ms makes calls with the same string
    // return at once up to 129999 ms; a changed string is tried immediately.
    if (fallito_ && state_.Pq71Connstring == connstringFallita_ &&
        state_.clock->monotonicMs() - fallitoAlleMs_ < attesaDopoFallimentoMs)
        return;

    ++tentativi_;
    const ConnString cs = ConnString::traduci(state_.Pq71Connstring, state_.percorsi);
    bool ok = false;
    if (!cs.valida()) {
        ultimoErrore_ = cs.errore;
    } else {
        // A registered connection keeps its driver, so a string that now needs another one
        // requires removing the old registration before addDatabase.
        if (QSqlDatabase::contains(nome_) && connessione().driverName() != cs.driver)
            QSqlDatabase::removeDatabase(nome_);
        QSqlDatabase db = QSqlDatabase::contains(nome_)
                              ? connessione()
                              : QSqlDatabase::addDatabase(cs.driver, nome_);
        ok = cs.apri(db, loginTimeoutSec);
        if (!ok)
            ultimoErrore_ = DebugLog::mascheraSegreti(db.lastError().text());
    }
    if (ok) {
        fallito_ = false;
        ultimoErrore_.clear();
        return;
    }
    fallito_ = true;
    // Taken after the attempt, so the time spent in the login timeout does not shorten the wait.
    fallitoAlleMs_ = state_.clock->monotonicMs();
    connstringFallita_ = state_.Pq71Connstring;
    qCWarning(lcDb).noquote() << "database connection failed:" << ultimoErrore_;
}

void DatabasePq71::dopoErrore(const QSqlError& errore) {
    if (!aperta())
        return;
    qCWarning(lcDb).noquote() << "statement failed:" << DebugLog::mascheraSegreti(errore.text());
    QSqlQuery probe(connessione());
    // A trivial query tells a faulty statement from a lost server: when it succeeds, the
    // connection stays open.
    if (probe.exec(QStringLiteral("SELECT 1")))
        return;
    qCWarning(lcDb) << "the database no longer answers: connection closed";
    chiudi();
}

QString DatabasePq71::tabella(const QString& nome) const {
    const QSqlDatabase db = connessione();
    return db.driver() ? db.driver()->escapeIdentifier(nome, QSqlDriver::TableName) : nome;
}

QString DatabasePq71::campo(const QString& nome) const {
    const QSqlDatabase db = connessione();
    return db.driver() ? db.driver()->escapeIdentifier(nome, QSqlDriver::FieldName) : nome;
}
