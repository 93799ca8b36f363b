#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// One row of the agenda's call lists.
struct RigaChiamataAgenda {
    QString data; // end of the call, as written
    QString nome;
    QString numero;
    QString esito;  // in lower case
    QString durata; // "hh:mm:ss"; empty when a time is not a date-time
};

// One of the two call lists (received or made) with its figures.
struct ElencoChiamateAgenda {
    QList<RigaChiamataAgenda> righe;
    // Answered calls with an outside number that lasted more than 20 seconds.
    qint32 contatore = 0;
    // Talk time of the answered calls, in seconds.
    qint64 totaleSecondi = 0;
};

// The agenda's reading of chiamate.txt, the recent calls (newest line first): the calls of
// one day, received and made apart.
//
// Fields of a line, separated by ",": end "dd/mm/yyyy hh:mm:ss", name, number, outcome
// ("ok" for an answered call), direction ("Tx" made, anything else received), start stamp,
// start "dd/mm/yyyy hh:mm:ss". A line with fewer than seven fields is skipped. Lines of later
// days are passed over, the first line of an earlier day ends the reading, a line whose end is
// not a date-time is listed whatever the day.
class LettoreChiamate {
public:
    static constexpr qsizetype kMassimoRighe = 1000;
    // Longest line read; the rest of a longer line is dropped.
    static constexpr qint64 kLungaRiga = 4096;
    // Lines looked at in one reading, listed or not: a reading costs the same however long
    // the file has grown.
    static constexpr qsizetype kMassimoLette = 100000;
    // Seconds a call must last to count.
    static constexpr qint64 kSecondiContati = 20;

    struct Risultato {
        ElencoChiamateAgenda ricevute;
        ElencoChiamateAgenda effettuate;
    };

    // Reads the file for `giorno`; nothing when the file cannot be opened, or when `chiusura`
    // reports that the program is closing before the reading ends.
    static std::optional<Risultato> leggi(const QString& percorso, QDate giorno,
                                          const std::function<bool()>& chiusura = {});

    // A number is an outside number when its numeric value is 0 or above 99999.
    static bool numeroEsterno(const QString& numero);
    // A time span as "hh:mm:ss"; hours go on past 24 ("25:00:00").
    static QString formatoDurata(qint64 secondi);
    // The summary lines of the two lists.
    static QString riepilogoRicevute(const ElencoChiamateAgenda& e);
    static QString riepilogoEffettuate(const ElencoChiamateAgenda& e);
};
