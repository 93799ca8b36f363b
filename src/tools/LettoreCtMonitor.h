#pragma once

#include "shell/PathMapper.h"
#include "tools/RigaCtMonitor.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QThread>

#include <atomic>
#include <functional>

// Reads the shared table CT_Monitor for the extension monitor on a thread and a database
// connection of its own, so a slow or unreachable server never holds up the window, the PBX
// events or the timers. At most one read is under way: a read asked for meanwhile is skipped.
// Results come back as signals on the owner's thread.
class LettoreCtMonitor : public QObject {
    Q_OBJECT
public:
    // `connstring` gives the connection string for each read (read on the caller's thread);
    // `paths` maps the file of an SQLite connection string.
    LettoreCtMonitor(std::function<QString()> connstring, PathMapper paths,
                     QObject* parent = nullptr);
    ~LettoreCtMonitor() override;

    // Starts a read of every row; false (and nothing started) while one is under way.
    bool leggi();
    // Deletes every row, then reports azzerato.
    void azzera();
    bool occupato() const { return inCorso_.load(); }

    // Tunables (tests shorten them).
    int loginTimeoutSec = 5;
    // Rows read at most in one pass; further rows are left for a larger setting.
    int righeMassime = 5000;

signals:
    void letto(const QList<RigaCtMonitor>& righe);
    // The read failed: `connessione` when the database could not be reached at all.
    void fallito(bool connessione, const QString& errore);
    // Rows deleted by azzera, -1 when the database could not be reached.
    void azzerato(int righe);

private:
    class Lavoratore;
    std::function<QString()> connstring_;
    PathMapper paths_;
    QThread thread_;
    Lavoratore* lavoratore_ = nullptr;
    std::atomic<bool> inCorso_{false};
};

Q_DECLARE_METATYPE(RigaCtMonitor)
