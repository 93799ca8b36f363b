/*
 * Starts `systemctl` detached; true means the process started, not that the request succeeded.
 */
#include "crmlink/SpegnimentoSistema.h"

#include <QProcess>
#include <QStringList>

bool SpegnimentoSistema::avvia(bool riavvio) {
    return QProcess::startDetached(
        QStringLiteral("systemctl"),
        {riavvio ? QStringLiteral("reboot") : QStringLiteral("poweroff")});
}
