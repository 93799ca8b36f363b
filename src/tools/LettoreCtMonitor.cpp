/*
 * Runs the queries on CT_Monitor through a worker object that lives on its own thread. leggi and
 * azzera take the connection string on the caller's thread and queue a call to the worker, which
 * opens or reuses its named connection, runs the statement and emits the signals of the outer
 * object. inCorso_ is shared by both threads: leggi sets it before queueing, and the worker clears
 * it before reporting success or failure. azzera neither tests nor sets it.
 */
#include "tools/LettoreCtMonitor.h"

#include "shell/ConnString.h"
#include "shell/DebugLog.h"

#include <QDateTime>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// A column's value as text: null is empty, a date and time in the system's format.
QString testo(const QVariant& v) {
    if (v.isNull() || !v.isValid())
        return {};
    QDateTime dt;
    if (v.metaType().id() == QMetaType::QDateTime)
        dt = v.toDateTime();
    else if (v.metaType().id() == QMetaType::QString) {
        // Text such as 2024-05-01T10:20:30 has 19 characters, a dash at index 4 and a T at index
        // 10. Text that has this shape but does not parse is returned unchanged.
        const QString s = v.toString();
        // ISO text (the keep-alive on SQLite) is a date and time too.
        if (s.size() >= 19 && s.at(4) == u'-' && s.at(10) == u'T')
            dt = QDateTime::fromString(s, Qt::ISODateWithMs);
        if (!dt.isValid())
            return s;
    }
    if (dt.isValid())
        return QLocale::system().toString(dt, QLocale::ShortFormat);
    return v.toString();
}

} // namespace

// Lives on the reader's thread: owns the connection.
class LettoreCtMonitor::Lavoratore : public QObject {
public:
    explicit Lavoratore(LettoreCtMonitor& padre) : padre_(padre) {}
    // Runs on the worker's thread, through the deleteLater tied to the end of the thread, because
    // Qt wants a connection used only by the thread that opened it. The temporary handle is gone
    // before removeDatabase, which must find none in use.
    ~Lavoratore() override {
        if (QSqlDatabase::contains(nome_)) {
            QSqlDatabase::database(nome_, false).close();
            QSqlDatabase::removeDatabase(nome_);
        }
    }

    void leggi(const QString& connstring) {
        QString errore;
        if (!connetti(connstring, errore)) {
            // Cleared before the signal, so a receiver that answers it with a new leggi is not
            // refused.
            padre_.inCorso_ = false;
            emit padre_.fallito(true, errore);
            return;
        }
        QSqlDatabase db = QSqlDatabase::database(nome_, false);
        QSqlQuery q(db);
        // The rows are read once, in order, so the driver need not keep those already passed.
        q.setForwardOnly(true);
        const QString tabella =
            db.driver()->escapeIdentifier(QStringLiteral("CT_Monitor"), QSqlDriver::TableName);
        if (!q.exec(QStringLiteral("SELECT * FROM ") + tabella)) {
            // A statement can fail on a healthy connection, for instance when the table is
            // missing; the probe closes the connection only if a trivial query fails too.
            chiudiSeMorta(db);
            padre_.inCorso_ = false;
            emit padre_.fallito(false, DebugLog::mascheraSegreti(q.lastError().text()));
            return;
        }
        const QSqlRecord rec = q.record();
        // Columns by name, without regard to case; a missing column reads as empty.
        auto indice = [&rec](const char* nome) { return rec.indexOf(QLatin1String(nome)); };
        const int cInterno = indice("Interno"), cAgente = indice("ID_Agent"),
                  cDescr = indice("Descrizione"), cLog = indice("statolog"),
                  cLinea = indice("statoLinea"), cAction = indice("statoAction"),
                  cAcd = indice("statoACD"), cLogin = indice("OraLogin"),
                  cGruppi = indice("gruppi"), cKeep = indice("Keepalive");
        // indexOf gives -1 for a missing column, which becomes an empty text without asking the
        // query.
        auto campo = [&q](int c) { return c < 0 ? QString() : testo(q.value(c)); };
        QList<RigaCtMonitor> righe;
        // The size is tested first, so no row is fetched beyond the limit.
        while (righe.size() < padre_.righeMassime && q.next()) {
            RigaCtMonitor r;
            r.Interno = campo(cInterno);
            r.ID_Agent = campo(cAgente);
            r.Descrizione = campo(cDescr);
            r.statolog = campo(cLog);
            r.statoLinea = campo(cLinea);
            r.statoAction = campo(cAction);
            r.statoACD = campo(cAcd);
            r.OraLogin = campo(cLogin);
            r.gruppi = campo(cGruppi);
            r.Keepalive = campo(cKeep);
            righe.append(std::move(r));
        }
        q.finish();
        padre_.inCorso_ = false;
        emit padre_.letto(righe);
    }

    void azzera(const QString& connstring) {
        QString errore;
        if (!connetti(connstring, errore)) {
            emit padre_.azzerato(-1);
            return;
        }
        QSqlDatabase db = QSqlDatabase::database(nome_, false);
        QSqlQuery q(db);
        const QString tabella =
            db.driver()->escapeIdentifier(QStringLiteral("CT_Monitor"), QSqlDriver::TableName);
        if (!q.exec(QStringLiteral("DELETE FROM ") + tabella)) {
            chiudiSeMorta(db);
            emit padre_.azzerato(0);
            return;
        }
        // numRowsAffected gives -1 when the driver cannot tell; it is raised to 0 because -1 is
        // reserved for a database that could not be reached.
        emit padre_.azzerato(std::max(0, q.numRowsAffected()));
    }

private:
    // Keeps the open connection as long as the string is the same; a changed string or a closed
    // connection leads to a removal and a new opening.
    bool connetti(const QString& connstring, QString& errore) {
        if (connstring.isEmpty()) {
            errore = QStringLiteral("nessun database");
            return false;
        }
        if (QSqlDatabase::contains(nome_) && connstring == connstringAperta_ &&
            QSqlDatabase::database(nome_, false).isOpen())
            return true;
        const ConnString cs = ConnString::traduci(connstring, padre_.paths_);
        if (QSqlDatabase::contains(nome_))
            QSqlDatabase::removeDatabase(nome_);
        errore = cs.errore;
        if (!cs.valida())
            return false;
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(cs.driver, nome_);
            ok = cs.apri(db, padre_.loginTimeoutSec);
            if (!ok)
                errore = DebugLog::mascheraSegreti(db.lastError().text());
        }
        // After a failed opening the name stays registered but the string is emptied, so the next
        // call cannot match it and tries again from the start.
        connstringAperta_ = ok ? connstring : QString();
        return ok;
    }

    // A server that no longer answers: close, so the next read reconnects.
    static void chiudiSeMorta(QSqlDatabase& db) {
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("SELECT 1")))
            db.close();
    }

    LettoreCtMonitor& padre_;
    // The object's address makes the name unique, so several readers can exist together without
    // sharing a connection.
    const QString nome_ =
        QStringLiteral("LettoreCtMonitor-%1").arg(reinterpret_cast<quintptr>(this), 0, 16);
    QString connstringAperta_;
};

LettoreCtMonitor::LettoreCtMonitor(std::function<QString()> connstring, PathMapper paths,
                                   QObject* parent)
    : QObject(parent), connstring_(std::move(connstring)), paths_(std::move(paths)) {
    // A queued signal can carry the list to another thread only if its type is registered.
    qRegisterMetaType<QList<RigaCtMonitor>>();
    thread_.setObjectName(QStringLiteral("Monitor CT_Monitor"));
    // Created without a parent, since Qt does not move an object with a parent to another thread.
    lavoratore_ = new Lavoratore(*this);
    lavoratore_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, lavoratore_, &QObject::deleteLater);
    thread_.start();
}

LettoreCtMonitor::~LettoreCtMonitor() {
    // quit takes effect once the call in progress returns, and wait blocks until then. The worker
    // uses padre_, so it must be gone before the members are destroyed.
    thread_.quit();
    thread_.wait();
}

bool LettoreCtMonitor::leggi() {
    bool atteso = false;
    // Test and set are one atomic step: of two callers at the same moment only one starts a read.
    if (!inCorso_.compare_exchange_strong(atteso, true))
        return false;
    const QString cs = connstring_ ? connstring_() : QString();
    QMetaObject::invokeMethod(
        lavoratore_, [l = lavoratore_, cs] { l->leggi(cs); }, Qt::QueuedConnection);
    return true;
}

// Queued like a read, so it runs after the reads already requested, on the same connection.
void LettoreCtMonitor::azzera() {
    const QString cs = connstring_ ? connstring_() : QString();
    QMetaObject::invokeMethod(
        lavoratore_, [l = lavoratore_, cs] { l->azzera(cs); }, Qt::QueuedConnection);
}
