#pragma once

class AppState;

// The program folder on first run: created with the default main settings file and an
// SQLite database file holding the centre's tables when they are missing. Existing files are never
// touched.
namespace DataFolder {
bool prepara(const AppState& s);
}
