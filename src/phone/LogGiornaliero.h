#pragma once

#include "shell/CodaSuThread.h"
#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

// Appends whole lines to the daily call log that every operator's station shares. Each append
// takes the file's lock (a lock file beside it), writes the lines in one piece and drops the
// lock, so two instances appending at once lose and interleave nothing; a write that fails
// half-way is cut back so no partial line stays. The appends run on a thread of their own (the
// lock file is synced to disk, and the file may lie on a share), so the window's thread never
// waits for them. While another station holds the file, lines wait in order and are retried
// after a random pause (50 to 150 ms).
class LogGiornaliero : public QObject {
    Q_OBJECT
public:
    explicit LogGiornaliero(QObject* parent = nullptr);

    enum class Esito { Fatto, Occupato, Errore };
    // One locked append; `codice` receives the error number of a failure.
    static Esito appendiOra(const QString& percorso, const QByteArray& righe, int attesaMs,
                            int* codice = nullptr);

    // Appends now, or queues behind the lines still waiting. `ripiego`: another file to write
    // when this one cannot be written at all after the attempts (empty: none).
    void appendi(const QString& percorso, const QByteArray& righe,
                 const QString& ripiego = QString());

    // Lines given and not yet written (or given up).
    std::size_t inSospeso() const { return coda_.inSospeso(); }
    // Writes the waiting lines now, waiting up to `attesaMs` each for the lock (shut-down).
    void scaricaInSospeso(int attesaMs);

    // Attempts on a file that cannot be opened (not merely held) before its line is given up.
    void setTentativi(int n) { *tentativi_ = n; }
    void setPausaMs(int minimo, int massimo) {
        pausaMin_ = minimo;
        pausaMax_ = massimo;
    }

signals:
    // A line could not be written ("LogG Err" and the error number).
    void errore(int codice);

private:
    struct Voce {
        QString percorso;
        QByteArray righe;
        QString ripiego;
        int errori = 0;
    };
    // True when the entry is done with (written or given up); on the queue's thread.
    bool prova(Voce& v, int attesaMs, int tentativi);

    std::shared_ptr<std::atomic<int>> tentativi_ = std::make_shared<std::atomic<int>>(10);
    std::atomic<int> pausaMin_{50};
    std::atomic<int> pausaMax_{150};
    // Last, so it ends (with one more try of what waits) before the rest of this object.
    CodaSuThread coda_;
};
