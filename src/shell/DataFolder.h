#pragma once

class AppState;

// The program folder on first run: created with the default main settings file and an
// empty SQLite database file when they are missing. Existing files are never touched.
namespace DataFolder {
bool prepara(const AppState& s);
}
