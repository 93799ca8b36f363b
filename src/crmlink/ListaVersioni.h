#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The rows of the versions window: a header, a rule, then one row per instance as its presence
// lines announce it (extension, version, operator, time, last action). A row is keyed on the
// sender's whole extension, so every instance keeps a row of its own, and shows it whole: the
// extension column is 4 characters wide, or as wide as the longest extension listed (at most
// kLarghezzaMassima). The list holds at most righeMassime instance rows (a new extension past
// that replaces the row updated longest ago).
class ListaVersioni {
public:
    static constexpr int kRigheMassime = 2000;
    static constexpr int kLarghezzaInterno = 4;
    static constexpr int kLarghezzaMassima = 32;

    // `ora` gives the time of day "hh:mm:ss" for a sender without a name.
    explicit ListaVersioni(std::function<QString()> ora) : ora_(std::move(ora)) {}

    static const QString kIntestazione;
    static const QString kRiga;

    int righeMassime = kRigheMassime;

    // Adds or replaces the row of `interno`; returns the row's index.
    int AggiornaListaVersioni(const QString& interno, const QString& Operatore,
                              const QString& Azione, const QString& ora, const QString& versione);
    // Sorts the instance rows in character-code order of their text; header and rule stay.
    void Ordina();
    // `Cosa` padded with blanks, or cut, to exactly `l` characters.
    static QString Filla(const QString& Cosa, int l);
    // Every row, each followed by CR LF (empty when the list is empty).
    QString testoDaCopiare() const;
    // A double click on a row: the header clears the list; any other row changes nothing.
    // Returns true when the list was cleared.
    bool List1_DblClick(int riga);

    const QStringList& righe() const { return righe_; }

private:
    static QString intestazione(int larghezza);
    static QString regola(int larghezza);
    void allarga(int larghezza);

    std::function<QString()> ora_;
    QStringList righe_;
    QStringList chiavi_;
    // Each instance row after its extension column.
    QStringList resti_;
    int larghezza_ = kLarghezzaInterno;
    QList<quint64> aggiornate_;
    quint64 progressivo_ = 0;
};
