/*
 * Sets up the shared state: file paths, ports and the database object, and derives the station's
 * own extension.
 */
#include "shell/AppState.h"

#include "shell/DatabasePq71.h"

#include <utility>

QString AppState::internoProprio() const {
    QString interno = InternoLocale.trimmed();
    // "IAX2/201" gives 201; "IAX2/" leaves nothing and falls back to the tile's id.
    if (const qsizetype barra = interno.lastIndexOf(QLatin1Char('/')); barra >= 0)
        interno = interno.mid(barra + 1);
    return interno.isEmpty() ? IdTileInterno : interno;
}

AppState::AppState(PathMapper paths, std::shared_ptr<const Clock> clk)
    : percorsi(std::move(paths)), clock(std::move(clk)) {
    debugLog.setPath(percorsi.programFile(QStringLiteral("debug.log")));
    // Evaluated at each call, so secrets read or edited after construction are included.
    debugLog.segretiNoti = [this] {
        return QStringList{pannello.TxtSecret} + DebugLog::passwordDi(Pq71Connstring);
    };
    PathChiamate = percorsi.programFile(QStringLiteral("chiamate.txt"));
    PathPrefLocali = percorsi.programFile(QStringLiteral("pref_locali.ini"));
    auto port = [](const char* name, quint16 fallback) {
        bool ok = false;
        const uint v = qEnvironmentVariable(name).toUInt(&ok);
        // An unset, non-numeric or out-of-range value falls back: "70000" gives the default port.
        return ok && v > 0 && v < 65536 ? static_cast<quint16>(v) : fallback;
    };
    PortaPq71 = port("BREVOXTEL_PQ71_PORT", 40000);
    PortaComandi = port("BREVOXTEL_PORT", 40001);
    // Created last, when the paths and ports of the object it receives are already set.
    ConnPq71 = std::make_shared<DatabasePq71>(*this);
}
