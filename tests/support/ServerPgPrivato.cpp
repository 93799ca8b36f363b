/*
 * Runs a private PostgreSQL server through a shell script: the constructor starts it in a fresh
 * temporary folder and keeps either the connection string the script prints or an error text.
 * Freezing and resuming share one routine, which takes the postmaster's pid from its pid file and
 * its children from /proc. The destructor wakes a frozen server before asking the script to stop
 * it, and the folder is removed only afterwards, with its member.
 */
#include "support/ServerPgPrivato.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <sys/types.h>

namespace {
QString script() {
    return QStringLiteral(BREVOXTEL_SCRIPTS "/pg-test-server.sh");
}

// The processes whose parent is `padre`.
QList<pid_t> figli(pid_t padre) {
    QList<pid_t> out;
    for (const QFileInfo& d : QDir(QStringLiteral("/proc")).entryInfoList(QDir::Dirs)) {
        // /proc also holds entries such as "self" and "net"; a name that is not a number is no
        // process.
        bool numero = false;
        const pid_t pid = static_cast<pid_t>(d.fileName().toInt(&numero));
        if (!numero)
            continue;
        QFile f(d.filePath() + QStringLiteral("/stat"));
        // A process may end between the listing and this open; it is then passed over.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = f.readAll();
        // pid (comm) state ppid ...: the name may hold blanks and parentheses.
        const qsizetype chiusa = stat.lastIndexOf(')');
        // Two characters past the last ")" the state is field 0 and the parent field 1: "12 (a b)
        // S 7 1" gives 7.
        const QList<QByteArray> campi = stat.mid(chiusa + 2).split(' ');
        if (campi.size() > 1 && campi[1].toInt() == padre)
            out << pid;
    }
    return out;
}
} // namespace

namespace {
// A temporary folder whose parents the server's own user may pass through.
std::unique_ptr<QTemporaryDir> cartellaAperta() {
    for (const QString& base :
         {QDir::tempPath(), QStringLiteral("/var/tmp"), QStringLiteral("/dev/shm")}) {
        if (QFileInfo(base).permission(QFileDevice::ExeOther))
            return std::make_unique<QTemporaryDir>(base + QStringLiteral("/brevoxtel-pg-XXXXXX"));
    }
    return std::make_unique<QTemporaryDir>();
}
} // namespace

ServerPgPrivato::ServerPgPrivato() : dir_(cartellaAperta()) {
    // The server runs as "postgres" when the tests run as root: the folder must be open to it.
    QFile::setPermissions(dir_->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::ExeOther);
    QProcess p;
    p.start(QStringLiteral("bash"), {script(), QStringLiteral("start"), cartella()});
    // False also when bash cannot be started or is still running after 60 seconds.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        errore_ = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        if (errore_.isEmpty())
            errore_ = QStringLiteral("the PostgreSQL server did not start");
        return;
    }
    connstring_ = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

ServerPgPrivato::~ServerPgPrivato() {
    // A process under SIGSTOP cannot act on a shutdown request until it is continued.
    if (fermo_)
        riprendi();
    QProcess p;
    p.start(QStringLiteral("bash"), {script(), QStringLiteral("stop"), cartella()});
    p.waitForFinished(30000);
}

QString ServerPgPrivato::cartella() const {
    return dir_->path() + QStringLiteral("/pg");
}

bool ServerPgPrivato::segnale(int sig) {
    QFile f(cartella() + QStringLiteral("/data/postmaster.pid"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const pid_t postmaster = static_cast<pid_t>(f.readLine().trimmed().toInt());
    // To kill(), zero or a negative pid means a process group or more, not one process.
    if (postmaster <= 0)
        return false;
    QList<pid_t> tutti = figli(postmaster);
    tutti.prepend(postmaster);
    bool ok = true;
    // kill() stands before "&& ok", so one failure does not keep the signal from the remaining
    // processes.
    for (pid_t pid : tutti)
        ok = ::kill(pid, sig) == 0 && ok;
    return ok;
}

bool ServerPgPrivato::ferma() {
    fermo_ = segnale(SIGSTOP);
    return fermo_;
}

bool ServerPgPrivato::riprendi() {
    const bool ok = segnale(SIGCONT);
    fermo_ = false;
    return ok;
}
