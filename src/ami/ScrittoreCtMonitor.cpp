#include "ami/ScrittoreCtMonitor.h"

#include "shell/ConnString.h"
#include "shell/DebugLog.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSqlQuery>

Q_LOGGING_CATEGORY(lcScrittore, "brevoxtel.ctmonitor")

// Lives on the writer's thread: owns the connection and writes the rows.
class ScrittoreCtMonitor::Lavoratore : public QObject {
public:
    Lavoratore(ScrittoreCtMonitor& padre) : padre_(padre) {}
    ~Lavoratore() override {
        if (QSqlDatabase::contains(nome_)) {
            QSqlDatabase::database(nome_, false).close();
            QSqlDatabase::removeDatabase(nome_);
        }
    }

    // Writes every waiting row, the newest last.
    void elabora() {
        while (auto lavoro = padre_.prendi())
            scrivi(*lavoro);
    }

private:
    bool connetti(const QString& connstring) {
        if (connstring.isEmpty())
            return false;
        if (QSqlDatabase::contains(nome_) && connstring == connstringAperta_ &&
            QSqlDatabase::database(nome_, false).isOpen())
            return true;
        if (fallito_ && connstring == connstringFallita_ &&
            orologio_.elapsed() - fallitoAlleMs_ < padre_.attesaDopoFallimentoMs)
            return false;
        const ConnString cs = ConnString::traduci(connstring, padre_.paths_);
        if (QSqlDatabase::contains(nome_))
            QSqlDatabase::removeDatabase(nome_);
        bool ok = false;
        QString errore = cs.errore;
        if (cs.valida()) {
            QSqlDatabase db = QSqlDatabase::addDatabase(cs.driver, nome_);
            ok = cs.apri(db, padre_.loginTimeoutSec);
            if (!ok)
                errore = DebugLog::mascheraSegreti(db.lastError().text());
        }
        if (ok) {
            fallito_ = false;
            connstringAperta_ = connstring;
            return true;
        }
        fallito_ = true;
        fallitoAlleMs_ = orologio_.elapsed();
        connstringFallita_ = connstring;
        qCWarning(lcScrittore).noquote() << "CT_Monitor connection failed:" << errore;
        emit padre_.errore(errore);
        return false;
    }

    void scrivi(Lavoro& lavoro) {
        if (!connetti(lavoro.connstring))
            return;
        if (oraLoginScritta_)
            lavoro.riga.oraLogin.clear();
        QSqlDatabase db = QSqlDatabase::database(nome_, false);
        QSqlError e;
        if (CtMonitor::scrivi(db, lavoro.riga, &e)) {
            oraLoginScritta_ = oraLoginScritta_ || !lavoro.riga.oraLogin.isEmpty();
            emit padre_.scritta(lavoro.riga.codice);
            return;
        }
        const QString testo = DebugLog::mascheraSegreti(e.text());
        qCWarning(lcScrittore).noquote() << "CT_Monitor write failed:" << testo;
        emit padre_.errore(testo);
        // A server that no longer answers: close, so the next row reconnects.
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("SELECT 1")))
            db.close();
    }

    ScrittoreCtMonitor& padre_;
    const QString nome_ =
        QStringLiteral("CtMonitor-%1").arg(reinterpret_cast<quintptr>(this), 0, 16);
    QString connstringAperta_;
    bool fallito_ = false;
    qint64 fallitoAlleMs_ = 0;
    QString connstringFallita_;
    bool oraLoginScritta_ = false;
    QElapsedTimer orologio_ = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
};

ScrittoreCtMonitor::ScrittoreCtMonitor(std::function<QString()> connstring, PathMapper paths,
                                       QObject* parent)
    : QObject(parent), connstring_(std::move(connstring)), paths_(std::move(paths)) {
    thread_.setObjectName(QStringLiteral("CT_Monitor"));
    lavoratore_ = new Lavoratore(*this);
    lavoratore_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, lavoratore_, &QObject::deleteLater);
    thread_.start();
}

ScrittoreCtMonitor::~ScrittoreCtMonitor() {
    // The waiting row (the logout, at shut-down) is still written before the thread ends.
    QMetaObject::invokeMethod(
        lavoratore_, [l = lavoratore_] { l->elabora(); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

void ScrittoreCtMonitor::accoda(const RigaMonitor& riga) {
    Lavoro lavoro{riga, connstring_ ? connstring_() : QString()};
    bool avvia = false;
    {
        QMutexLocker lock(&mutex_);
        inAttesa_ = std::move(lavoro);
        avvia = !inCorso_;
        inCorso_ = true;
    }
    if (avvia)
        QMetaObject::invokeMethod(
            lavoratore_, [l = lavoratore_] { l->elabora(); }, Qt::QueuedConnection);
}

std::optional<ScrittoreCtMonitor::Lavoro> ScrittoreCtMonitor::prendi() {
    QMutexLocker lock(&mutex_);
    std::optional<Lavoro> out = std::move(inAttesa_);
    inAttesa_.reset();
    if (!out)
        inCorso_ = false;
    return out;
}
