/*
 * Turns a text log of calls into the received and made lists of one day, with their talk time and
 * counters, and formats durations and summaries. leggi does it in one pass: it takes a bounded
 * line, splits it, compares the end time with the limits of the day, picks the list by direction
 * and adds up the figures. No state is kept between calls, and stopping early relies on the log
 * being ordered newest first.
 */
#include "tools/LettoreChiamate.h"

#include "shell/Conv.h"
#include "shell/Cp1252.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>

namespace {

const QString kFormato = QStringLiteral("dd/MM/yyyy HH:mm:ss");

QDateTime dataOra(const QString& testo) {
    return QDateTime::fromString(testo.trimmed(), kFormato);
}

} // namespace

bool LettoreChiamate::numeroEsterno(const QString& numero) {
    const double v = Conv::numericValue(numero);
    return v == 0 || v > 99999;
}

QString LettoreChiamate::formatoDurata(qint64 secondi) {
    if (secondi < 0)
        secondi = 0;
    // The width of 2 is a minimum: 3725 seconds give 01:02:05, and 360000 give 100:00:00.
    return QStringLiteral("%1:%2:%3")
        .arg(secondi / 3600, 2, 10, QLatin1Char('0'))
        .arg((secondi / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(secondi % 60, 2, 10, QLatin1Char('0'));
}

QString LettoreChiamate::riepilogoRicevute(const ElencoChiamateAgenda& e) {
    return QStringLiteral(" Chiamate Ricevute: ") + QString::number(e.righe.size()) +
           QStringLiteral(" tempo: ") + formatoDurata(e.totaleSecondi);
}

QString LettoreChiamate::riepilogoEffettuate(const ElencoChiamateAgenda& e) {
    return QStringLiteral(" Chiamate Effettuate: ") + QString::number(e.righe.size()) +
           QStringLiteral(" tempo: ") + formatoDurata(e.totaleSecondi);
}

std::optional<LettoreChiamate::Risultato>
LettoreChiamate::leggi(const QString& percorso, QDate giorno,
                       const std::function<bool()>& chiusura) {
    QFile file(percorso);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;

    const QDateTime inizioGiorno(giorno, QTime(0, 0, 0));
    const QDateTime fineGiorno(giorno, QTime(23, 59, 59));
    Risultato r;
    qsizetype elencate = 0;
    for (qsizetype lette = 0; lette < kMassimoLette && !file.atEnd(); ++lette) {
        if (chiusura && chiusura())
            return std::nullopt;
        QByteArray byte = file.readLine(kLungaRiga);
        // A piece without a line feed is either an overlong line or an unterminated last line; in
        // the second case the file is already at its end and nothing is skipped.
        if (!byte.endsWith('\n')) {
            // The rest of an overlong line is dropped.
            while (!file.atEnd()) {
                const QByteArray resto = file.readLine(kLungaRiga);
                if (resto.endsWith('\n'))
                    break;
            }
        }
        while (byte.endsWith('\n') || byte.endsWith('\r'))
            byte.chop(1);
        const QStringList campi = Cp1252::decode(byte).split(QLatin1Char(','));
        if (campi.size() < 7)
            continue;

        const QDateTime fine = dataOra(campi.at(0));
        // Later days come first in the file, so they are skipped, while an earlier day means that
        // nothing wanted follows. An invalid end time passes both tests and is listed without a
        // duration.
        if (fine.isValid() && fine > fineGiorno)
            continue;
        if (fine.isValid() && fine < inizioGiorno)
            break;

        ElencoChiamateAgenda& elenco =
            campi.at(4).toUpper() == QLatin1String("TX") ? r.effettuate : r.ricevute;
        RigaChiamataAgenda riga{campi.at(0), campi.at(1), campi.at(2), campi.at(3).toLower(), {}};
        const QDateTime inizio = dataOra(campi.at(6));
        if (fine.isValid() && inizio.isValid()) {
            const qint64 durata = std::max<qint64>(0, inizio.secsTo(fine));
            riga.durata = formatoDurata(durata);
            if (riga.esito == QLatin1String("ok")) {
                elenco.totaleSecondi += durata;
                // The limit is exclusive: a call of 20 seconds adds to the talk time but not to
                // the counter, one of 21 adds to both.
                if (durata > kSecondiContati && numeroEsterno(campi.at(2)))
                    ++elenco.contatore;
            }
        }
        elenco.righe << riga;
        // The limit covers both lists together, not each one.
        if (++elencate >= kMassimoRighe)
            break;
    }
    return r;
}
