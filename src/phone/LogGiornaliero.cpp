#include "phone/LogGiornaliero.h"

#include <QFile>
#include <QLockFile>
#include <QLoggingCategory>
#include <QRandomGenerator>

Q_LOGGING_CATEGORY(lcLogGiornaliero, "brevoxtel.calllog")

LogGiornaliero::LogGiornaliero(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &LogGiornaliero::riprova);
}

LogGiornaliero::Esito LogGiornaliero::appendiOra(const QString& percorso, const QByteArray& righe,
                                                 int attesaMs, int* codice) {
    QLockFile lock(percorso + QStringLiteral(".lock"));
    // A station that died holding the lock frees it after this long.
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(attesaMs)) {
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
    Voce v{percorso, righe, ripiego, 0};
    // Lines keep their order: while one waits, the next waits behind it.
    if (coda_.empty() && prova(v, 0))
        return;
    coda_.push_back(std::move(v));
    programma();
}

bool LogGiornaliero::prova(Voce& v, int attesaMs) {
    int codice = 0;
    const Esito e = appendiOra(v.percorso, v.righe, attesaMs, &codice);
    if (e == Esito::Fatto)
        return true;
    if (e == Esito::Occupato)
        return false; // another station is writing: wait for it
    if (++v.errori < tentativi_)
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
    return true;
}

void LogGiornaliero::programma() {
    if (coda_.empty() || timer_.isActive())
        return;
    timer_.start(static_cast<int>(QRandomGenerator::global()->bounded(pausaMin_, pausaMax_ + 1)));
}

void LogGiornaliero::riprova() {
    while (!coda_.empty()) {
        if (!prova(coda_.front(), 0)) {
            programma();
            return;
        }
        coda_.pop_front();
    }
}

void LogGiornaliero::scaricaInSospeso(int attesaMs) {
    timer_.stop();
    while (!coda_.empty()) {
        if (!prova(coda_.front(), attesaMs)) {
            programma();
            return;
        }
        coda_.pop_front();
    }
}
