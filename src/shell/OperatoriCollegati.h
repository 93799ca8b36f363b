#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>

class AppState;
class LavoratoreDb;

// The number of operators whose stations showed a sign of life in CT_Monitor in the last ten
// minutes (statolog logged in, KeepAlive later than ten minutes ago), with the extra condition
// of the installation (224 and 69: extensions above 200; 192 and 3004: statoACD "AST").
// 0 when the operator works without the database; nothing when the connection is closed, the
// query fails or the count does not fit 16 bits.
std::optional<std::int16_t> ContaOperatoriCollegati(AppState& s);

// The same count on the database worker, without waiting for it: `fatto` runs on `contesto`'s
// thread with the count, or with nothing as above (also when the worker cannot answer in time).
void ContaOperatoriCollegati(AppState& s, LavoratoreDb& lavoratore, QObject* contesto,
                             std::function<void(std::optional<std::int16_t>)> fatto);
