#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Reader and writer of the legacy Windows INI files that the program shares with the Windows
// stations, with the semantics of the Windows profile functions:
// - section and key names are matched without regard to case; the first matching section and,
//   inside it, the first matching key win;
// - blanks around section names, keys and values are ignored; a value wrapped in a pair of
//   double or single quotes is returned without them;
// - ';' starts a comment only at the start of a line: inside a value it is text;
// - a missing file, section or key gives the default; a key present with nothing after '=' gives
// "";
// - writing an empty value deletes the key; every other line, comment and line ending is kept
//   byte for byte, and a missing file is created.
// Files are Windows-1252. A write replaces the file whole (temporary file, then rename) under a
// lock file beside it, so a failed write never leaves half a file.
class IniFile {
public:
    static QString read(const QString& path, const QString& section, const QString& key,
                        const QString& defaultValue);
    // Returns false when the file could not be written (nothing is changed then).
    // `lockWaitMs`: how long to wait for another writer's lock (0: give up at once).
    static bool write(const QString& path, const QString& section, const QString& key,
                      const QString& value, int lockWaitMs = 2000);

    enum class Esito { Fatto, Occupato, Errore };
    // Read-modify-write of the whole file under its lock: `change` receives the current bytes
    // (empty for a missing file) and returns the new ones; the file is replaced only when they
    // differ. Occupato when another writer holds the lock beyond `lockWaitMs`.
    // Puts `testa` before the file's bytes (a missing file is created), under the same lock,
    // replacing the file whole; the old bytes are copied in pieces, never held at once.
    static Esito prependi(const QString& path, const QByteArray& testa, int lockWaitMs = 2000);
    static Esito modify(const QString& path,
                        const std::function<QByteArray(const QByteArray&)>& change,
                        int lockWaitMs = 2000);

    // The same rules on the file's bytes, for callers that read many keys of one file.
    static QString readFrom(const QByteArray& content, const QString& section, const QString& key,
                            const QString& defaultValue, bool* found = nullptr);
    static QByteArray writeTo(const QByteArray& content, const QString& section, const QString& key,
                              const QString& value);
};

// The design's names for the two INI procedures.
QString LeggiIni(const QString& file, const QString& section, const QString& key,
                 const QString& defaultValue);
void ScriviIni(const QString& file, const QString& section, const QString& key,
               const QString& value);
