#include "shell/DataFolder.h"

#include "shell/AppState.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>

namespace DataFolder {

bool prepara(const AppState& s) {
    const QString folder = s.percorsi.programFolder();
    if (!QDir().mkpath(folder))
        return false;
    bool ok = true;
    const QString ini = s.percorso(QStringLiteral("Asterisk.ini"));
    if (!QFile::exists(ini)) {
        QFile src(QStringLiteral(":/default/Asterisk.ini"));
        QFile dst(ini);
        ok = src.open(QIODevice::ReadOnly) && dst.open(QIODevice::WriteOnly) &&
             dst.write(src.readAll()) >= 0;
    }
    const QString db = s.percorso(QStringLiteral("brevoxtel.db"));
    if (!QFile::exists(db)) {
        const QString name = QStringLiteral("brevoxtel-datafolder");
        {
            QSqlDatabase conn = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            conn.setDatabaseName(db);
            ok = conn.open() && ok;
            conn.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    return ok;
}

} // namespace DataFolder
