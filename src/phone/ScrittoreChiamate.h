#pragma once

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>
#include <QWaitCondition>

// Writes chiamate.txt, the station's recent calls, newest line first, on a thread of its own.
// Every call puts its line on top of the whole file, which is rewritten: the longer the station
// has run, the longer that takes, so the window's thread never waits for it. Lines are written
// in the order they were given; while another process holds the file, or it cannot be written,
// they wait and are tried again, never lost. On destruction the waiting lines are still written.
class ScrittoreChiamate : public QObject {
    Q_OBJECT
public:
    explicit ScrittoreChiamate(QObject* parent = nullptr);
    ~ScrittoreChiamate() override;

    // Puts `riga` (CR LF ended) on top of the file at `percorso`.
    void accoda(const QString& percorso, const QByteArray& riga);
    // Waits until every line given so far is written, or `attesaMs` passed; true when none is
    // left waiting.
    bool scarica(int attesaMs);
    // Lines given and not yet written.
    bool inSospeso() const;

    // Pause between two tries while the file cannot be written.
    void setIntervalloRiprova(int ms) { intervalloRiprovaMs_ = ms; }

signals:
    // Lines were written (delivered on the receiver's thread).
    void scritte();
    // The file could not be written now; its lines wait (the first failure of a run of them).
    void nonScritte(const QString& percorso);

private:
    class Lavoratore;
    // One try at every waiting line; false when some are left.
    bool prova();

    QThread thread_;
    Lavoratore* lavoratore_ = nullptr;
    mutable QMutex mutex_;
    QWaitCondition fatto_;
    QString percorso_;
    QByteArray inAttesa_; // newest line first, as the file keeps them
    bool inCorso_ = false;
    bool erroreSegnalato_ = false;
    int intervalloRiprovaMs_ = 200;
};
