#include "shell/IstanzaUnica.h"

#include <QDir>
#include <QHostAddress>
#include <QStandardPaths>
#include <QUdpSocket>

IstanzaUnica::IstanzaUnica(QString fileBlocco)
    : file_(fileBlocco.isEmpty() ? percorsoPredefinito() : std::move(fileBlocco)) {}

QString IstanzaUnica::percorsoPredefinito() {
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QDir(dir).exists()) {
        // Not the shared temporary folder: another user could take the name first.
        dir = qEnvironmentVariable("BREVOXTEL_HOME");
        if (dir.isEmpty())
            dir = QDir::homePath() + QStringLiteral("/.local/share/brevoxtel");
        QDir().mkpath(dir);
    }
    return dir + QStringLiteral("/brevoxtel-") + qEnvironmentVariable("USER") +
           QStringLiteral(".lock");
}

bool IstanzaUnica::acquisisci() {
    if (blocco_ && blocco_->isLocked())
        return true;
    blocco_ = std::make_unique<QLockFile>(file_);
    // QLockFile takes over a lock whose process is gone; a live holder keeps it.
    blocco_->setStaleLockTime(0);
    return blocco_->tryLock(0);
}

bool IstanzaUnica::inviaShow(quint16 portaComandi) {
    QUdpSocket s;
    const QByteArray dati("SHOW:");
    return s.writeDatagram(dati, QHostAddress::LocalHost, portaComandi) == dati.size();
}
