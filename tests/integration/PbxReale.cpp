#include "PbxReale.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>

namespace {
// The launcher waits for the PBX and the phones itself (under a second at rest, a few on a busy
// machine); a start that misses a phone's registration is tried again rather than waited on.
constexpr int kAttesaAvvioS = 25;
} // namespace

PbxReale::PbxReale(QString telefoni, QString versione)
    : telefoni_(std::move(telefoni)), versione_(std::move(versione)),
      dir_(QDir::tempPath() + QStringLiteral("/bvx-pbx-XXXXXX")) {}

PbxReale::~PbxReale() {
    ferma();
}

QString PbxReale::launcher() {
    const QString p = QStringLiteral(PBX_BUNDLE "/pbx");
    const QFileInfo f(p);
    return f.isFile() && f.isExecutable() ? f.absoluteFilePath() : QString();
}

QString PbxReale::nonDisponibile(const QString& versione) {
    if (launcher().isEmpty())
        return QStringLiteral("no PBX bundle at " PBX_BUNDLE);
    static QMap<QString, QString> esiti;
    const auto noto = esiti.constFind(versione);
    if (noto != esiti.cend())
        return *noto;
    // The binary is run once on a configuration file that does not exist: it ends at once
    // with an error where it can run, and is killed by SIGILL where the processor lacks an
    // instruction it was built for.
    const QString cartella =
        QStringLiteral(PBX_BUNDLE "/asterisk-%1")
            .arg(versione == QLatin1String("14") ? QStringLiteral("1.4") : versione);
    QString esito;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), cartella + QStringLiteral("/lib"));
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(cartella + QStringLiteral("/sbin/asterisk"),
            {QStringLiteral("-f"), QStringLiteral("-C"),
             QDir::tempPath() + QStringLiteral("/bvx-nessuna-configurazione.conf")});
    if (p.waitForStarted(5000) && p.waitForFinished(20000) &&
        p.exitStatus() == QProcess::CrashExit && p.exitCode() == SIGILL)
        esito = QStringLiteral("the bundle's Asterisk %1 stops on an illegal instruction on this "
                               "machine's processor: its real-PBX tests were skipped")
                    .arg(versione);
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(2000);
    }
    esiti.insert(versione, esito);
    return esito;
}

bool PbxReale::lancia(const QStringList& argomenti, QByteArray* uscita, int timeoutMs) {
    QProcess p;
    p.start(launcher(), argomenti);
    if (!p.waitForStarted(5000)) {
        errore_ = QStringLiteral("launcher did not start: ") + p.errorString();
        return false;
    }
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(2000);
        errore_ = QStringLiteral("launcher timed out: ") + argomenti.join(u' ');
        return false;
    }
    if (uscita)
        *uscita = p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        errore_ = QStringLiteral("%1 exited %2: %3")
                      .arg(argomenti.join(u' '))
                      .arg(p.exitCode())
                      .arg(QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
        return false;
    }
    return true;
}

bool PbxReale::avvia() {
    errore_.clear();
    if (launcher().isEmpty()) {
        errore_ = QStringLiteral("no PBX bundle at " PBX_BUNDLE);
        return false;
    }
    if (!dir_.isValid()) {
        errore_ = QStringLiteral("no temporary folder");
        return false;
    }
    QStringList arg{QStringLiteral("start"),
                    QStringLiteral("--version"),
                    versione_,
                    QStringLiteral("--dir"),
                    dir_.path(),
                    QStringLiteral("--phones"),
                    telefoni_,
                    QStringLiteral("--timeout"),
                    QString::number(kAttesaAvvioS)};
    // Started again: the same ports, so that the client finds the PBX where it was.
    for (const char* chiave : {"ami_port", "iax_port", "phones_port"}) {
        const QString v = valori_.value(QLatin1String(chiave));
        if (!v.isEmpty() && v != QLatin1String("0"))
            arg << QStringLiteral("--") + QString::fromLatin1(chiave).replace(u'_', u'-') << v;
    }
    QByteArray uscita;
    // Several PBXes starting at once on a busy machine now and then miss a phone's
    // registration (about one start in ten here); the launcher has stopped what it started, so
    // a new try is clean, on new ports.
    constexpr int kTentativi = 3;
    for (int tentativo = 1;; ++tentativo) {
        if (lancia(arg, &uscita, (kAttesaAvvioS + 20) * 1000))
            break;
        if (tentativo == kTentativi)
            return false;
        qWarning().noquote() << "pbx start failed, trying again:" << errore_;
    }
    for (const QByteArray& riga : uscita.split('\n')) {
        const qsizetype uguale = riga.indexOf('=');
        if (uguale > 0)
            valori_.insert(QString::fromUtf8(riga.left(uguale)),
                           QString::fromUtf8(riga.mid(uguale + 1)).trimmed());
    }
    avviato_ = true;
    if (portaAmi() == 0) {
        errore_ = QStringLiteral("launcher gave no ami_port: ") + QString::fromUtf8(uscita);
        return false;
    }
    return true;
}

bool PbxReale::ferma() {
    if (!avviato_)
        return true;
    avviato_ = false;
    return lancia({QStringLiteral("stop"), QStringLiteral("--dir"), dir_.path()}, nullptr, 30000);
}

QString PbxReale::cli(const QString& comando) {
    QByteArray uscita;
    if (!lancia({QStringLiteral("cli"), QStringLiteral("--dir"), dir_.path(), comando}, &uscita,
                15000))
        return QString();
    return QString::fromUtf8(uscita);
}

QByteArray PbxReale::log() const {
    QFile f(dir_.filePath(QStringLiteral("pbx/log/full")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
