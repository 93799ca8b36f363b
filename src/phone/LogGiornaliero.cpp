/*
 * Call-log lines pass through a queue that runs one entry at a time on its own thread and repeats
 * it until the entry reports that it is finished. Each try is a single append under a lock file.
 * Its result decides whether the entry waits, counts a failure, turns to its fallback file or is
 * dropped with a signal.
 */
#include "phone/LogGiornaliero.h"

#include <QFile>
#include <QLockFile>
#include <QLoggingCategory>
#include <QRandomGenerator>

Q_LOGGING_CATEGORY(lcLogGiornaliero, "brevoxtel.calllog")

LogGiornaliero::LogGiornaliero(QObject* parent)
    : QObject(parent), coda_(QStringLiteral("Call log"), [this] {
          // The upper bound of bounded() is exclusive, hence the + 1: 50 and 150 give 50 to 150
          // inclusive. A maximum below the minimum is raised to it, since the range must not be
          // empty.
          const int minimo = pausaMin_;
          const int massimo = std::max(minimo, pausaMax_.load());
          return static_cast<int>(QRandomGenerator::global()->bounded(minimo, massimo + 1));
      }) {}

LogGiornaliero::Esito LogGiornaliero::appendiOra(const QString& percorso, const QByteArray& righe,
                                                 int attesaMs, int* codice) {
    QLockFile lock(percorso + QStringLiteral(".lock"));
    // A station that died holding the lock frees it after this long.
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(attesaMs)) {
        // The 1000 keeps lock errors apart from file errors: a lock held elsewhere gives 1001,
        // missing permission 1002.
        if (codice)
            *codice = 1000 + static_cast<int>(lock.error());
        return lock.error() == QLockFile::LockFailedError ? Esito::Occupato : Esito::Errore;
    }
    QFile f(percorso);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (codice)
            *codice = static_cast<int>(f.error());
        return Esito::Errore;
    }
    // Measured under the lock, so cutting back to this size removes only this call's bytes.
    const qint64 prima = f.size();
    if (f.write(righe) != righe.size() || !f.flush()) {
        if (codice)
            *codice = static_cast<int>(f.error());
        f.resize(prima); // no partial line stays behind
        return Esito::Errore;
    }
    f.close();
    return Esito::Fatto;
}

void LogGiornaliero::appendi(const QString& percorso, const QByteArray& righe,
                             const QString& ripiego) {
    // Lines keep their order: while one waits, the next waits behind it.
    auto v = std::make_shared<Voce>(Voce{percorso, righe, ripiego, 0});
    // The shared entry keeps its failure count from one try to the next.
    coda_.accoda([this, v](int attesaMs) { return prova(*v, attesaMs, *tentativi_); });
}

bool LogGiornaliero::prova(Voce& v, int attesaMs, int tentativi) {
    int codice = 0;
    const Esito e = appendiOra(v.percorso, v.righe, attesaMs, &codice);
    if (e == Esito::Fatto)
        return true;
    if (e == Esito::Occupato)
        return false; // another station is writing: wait for it
    // With 10 attempts, failures one to nine return for a retry and the tenth goes on; waits for a
    // held lock are not counted.
    if (++v.errori < tentativi)
        return false;
    if (!v.ripiego.isEmpty() && v.ripiego != v.percorso) {
        codice = 0;
        if (appendiOra(v.ripiego, v.righe, attesaMs, &codice) == Esito::Fatto)
            return true;
    }
    qCWarning(lcLogGiornaliero).noquote()
        << "call-log line not written to" << v.percorso << "error" << codice << ":"
        << QString::fromLatin1(v.righe).trimmed();
    emit errore(codice);
    // True even though nothing was written, so the lines behind can move on.
    return true;
}

void LogGiornaliero::scaricaInSospeso(int attesaMs) {
    coda_.scarica(attesaMs);
}
