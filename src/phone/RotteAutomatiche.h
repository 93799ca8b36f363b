#pragma once

#include <QString>
#include <QVector>

#include <cstdint>

// The automatic routes of incoming callers, RotteAutomatiche.ini in the program folder: pairs
// of fields (mandate type, destination) in comma-separated sequential form, usually one pair a
// line. A pair is kept only when both fields are non-empty; at most MaxRotte pairs are used.
class RotteAutomatiche {
public:
    static constexpr int MaxRotte = 99;

    struct Rotta {
        QString tipoMandato;
        QString destinazione;
    };

    // Reads the file into the table (empty when the file is missing). Returns the number of
    // pairs left out beyond MaxRotte, so the caller can report them.
    int LeggiRispAuto(const QString& percorso);
    // Same, from the file's bytes.
    int carica(const QByteArray& contenuto);

    std::int16_t NumRotte() const { return static_cast<std::int16_t>(rotte_.size()); }
    const QVector<Rotta>& rotte() const { return rotte_; }

    // The destination of the first route whose mandate type equals `tipo` exactly (letter
    // case included); empty when none.
    QString destinazione(const QString& tipo) const;

private:
    QVector<Rotta> rotte_;
};
