#include "shell/AppState.h"

#include <utility>

AppState::AppState(PathMapper paths, std::shared_ptr<const Clock> clk)
    : percorsi(std::move(paths)), clock(std::move(clk)) {
    debugLog.setPath(percorsi.programFile(QStringLiteral("debug.log")));
    PathChiamate = percorsi.programFile(QStringLiteral("chiamate.txt"));
    PathPrefLocali = percorsi.programFile(QStringLiteral("pref_locali.ini"));
}
