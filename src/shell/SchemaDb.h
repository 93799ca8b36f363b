#pragma once

#include <QSqlDatabase>
#include <QString>

// The schema of the centre's tables as this program uses them (CT_Monitor, Esattori, Stat_PC,
// [tabella pratiche]), shipped as SQL for SQLite and PostgreSQL. Creating is idempotent: the
// tables that exist are left as they are.
namespace SchemaDb {
enum class Dialetto { SQLite, PostgreSQL };

// The statements of the schema, one per element.
QStringList istruzioni(Dialetto d);
// Runs them on `db`; false (and `errore` set) at the first that fails.
bool crea(QSqlDatabase db, Dialetto d, QString* errore = nullptr);
} // namespace SchemaDb
