#include "shell/DataFolder.h"

#include "shell/AppState.h"
#include "shell/IniFile.h"
#include "shell/SchemaDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDatabase>

namespace DataFolder {

namespace {
const char* const kBroadcastIncorporatoPrima = "127.255.255.255";
} // namespace

bool prepara(const AppState& s) {
    const QString folder = s.percorsi.programFolder();
    if (!QDir().mkpath(folder))
        return false;
    bool ok = true;
    const QString ini = s.percorso(QStringLiteral("Asterisk.ini"));
    if (!QFile::exists(ini)) {
        QFile src(QStringLiteral(":/default/Asterisk.ini"));
        // Whole or not at all: a second start at the same moment never reads half a file.
        QSaveFile dst(ini);
        ok = src.open(QIODevice::ReadOnly) && dst.open(QIODevice::WriteOnly) &&
             dst.write(src.readAll()) >= 0 && dst.commit();
    } else if (LeggiIni(ini, QStringLiteral("datiserver"), QStringLiteral("BroadcastUDP"), {}) ==
               QLatin1String(kBroadcastIncorporatoPrima)) {
        // Earlier versions wrote their embedded settings with a broadcast address that keeps
        // every message, presence line and park notice on this workstation, in place of the
        // site's: that value of the program's own making goes.
        ScriviIni(ini, QStringLiteral("datiserver"), QStringLiteral("BroadcastUDP"), {});
    }
    // The embedded database, with the centre's tables; an empty file left by an earlier
    // version gets them too.
    const QString db = s.percorso(QStringLiteral("brevoxtel.db"));
    if (!QFile::exists(db) || QFileInfo(db).size() == 0) {
        const QString name = QStringLiteral("brevoxtel-datafolder");
        {
            QSqlDatabase conn = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            conn.setDatabaseName(db);
            ok = conn.open() && SchemaDb::crea(conn, SchemaDb::Dialetto::SQLite) && ok;
            conn.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    return ok;
}

} // namespace DataFolder
