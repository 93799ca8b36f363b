#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One contact of the phonebook: its ID (empty for a contact added in the editor and not yet
// saved) and the eleven columns, Cognome to Note2.
struct VoceRubrica {
    QString id;
    QStringList campi;

    // The list row's key: "c" and the ID; empty for a contact without an ID.
    QString chiave() const { return id.isEmpty() ? QString() : QStringLiteral("c") + id; }
    QString campo(qsizetype colonna) const { return campi.value(colonna); }
};

// Where the phonebook comes from: the text file agenda.txt, or a database table.
class FonteRubrica {
public:
    virtual ~FonteRubrica() = default;
    // The contacts in the source's order; nothing when the source cannot be read.
    virtual std::optional<QList<VoceRubrica>> leggi() const = 0;
    // False when the phonebook cannot be written back as text (a database).
    virtual bool salvabileComeTesto() const = 0;
};

// The operator's phonebook as the agenda's list shows it: contacts with unique keys, sorted,
// searched, saved back to agenda.txt.
//
// agenda.txt: Windows-1252 text, one contact a line, fields ended by ";", a header line
// "ID;Cognome;...;Note2;". A line whose first field is "ID" is a header wherever it stands;
// blank lines are skipped; a contact without an ID takes its line's position in the file
// (header line 0).
class Rubrica {
public:
    static constexpr qsizetype kColonne = 11;
    // Columns of a contact; index 0 is Cognome.
    enum Colonna {
        Cognome,
        Nome,
        Indirizzo,
        Cap,
        Citta,
        Recapito,
        TelUfficio,
        Cellulare,
        TelCasa,
        Note1,
        Note2
    };
    // Column titles, as the header names them.
    static const QStringList& Titoli();
    static QString Intestazione();

    // Longest line read of agenda.txt; the rest of a longer line is dropped.
    static constexpr qint64 kLungaRiga = 8192;
    // At most this many contacts are read from any source.
    static constexpr qsizetype kMassimoVoci = 10000;

    // The contacts of agenda.txt's text, with IDs given to those without one.
    static QList<VoceRubrica> daTesto(const QByteArray& testo);
    // The file's text for the contacts, in their order: header, then one line per contact.
    static QByteArray inTesto(const QList<VoceRubrica>& voci);
    // A value as it is written to the file: ";" and line breaks would split the contact, so
    // ";" becomes "," and CR and LF become blanks.
    static QString valorePerFile(const QString& valore);

    // Replaces the contacts; a repeated key is given a new ID, the earlier row stays as is.
    void carica(QList<VoceRubrica> voci);
    const QList<VoceRubrica>& voci() const { return voci_; }
    qsizetype conta() const { return voci_.size(); }
    // A contact added by the editor: no ID until the file is saved and read again.
    qsizetype aggiungi(const VoceRubrica& voce);
    void sostituisci(qsizetype riga, const QStringList& campi);
    void rimuovi(qsizetype riga);

    // Sorts ascending by a column, comparing text without regard to case; stable.
    void ordina(qsizetype colonna);

    // The first row from `da` on whose columns contain the text (without regard to case);
    // -1 when none or when the text is empty.
    qsizetype cerca(const QString& testo, qsizetype da) const;
    // The first row whose Cognome starts with the letter; -1 when none.
    qsizetype perLettera(QChar lettera) const;

    // The number a double click dials: the first of Recapito, Tel.Ufficio, Cellulare and
    // Tel.Casa that holds a dial character, as its dial characters; empty when none.
    QString numeroDaComporre(qsizetype riga) const;
    // The details row to select: the first column from Nome on whose dial characters are
    // more than 6; -1 when none.
    qsizetype rigaDettaglioNumero(qsizetype riga) const;
    // The contact's telephone numbers for a speed key: every column from Indirizzo on whose
    // numeric value is above 99999, in column order.
    QStringList numeriTelefono(qsizetype riga) const;

    // Writes agenda.txt whole through a temporary file; false (and the file unchanged) when it
    // cannot be written.
    bool salva(const QString& percorso, QString* errore = nullptr);

    // The contacts differ from those last loaded or saved: added, changed or removed (an order
    // of their own alone is no change).
    bool modificata() const;

private:
    QString idLibero(const QString& proposto, qsizetype posizione) const;
    QList<VoceRubrica> voci_;
    // The contacts as last loaded or saved, one text each, sorted.
    QStringList salvate_;
};

// agenda.txt as a phonebook source.
class FonteRubricaTesto : public FonteRubrica {
public:
    explicit FonteRubricaTesto(QString percorso) : percorso_(std::move(percorso)) {}
    std::optional<QList<VoceRubrica>> leggi() const override;
    bool salvabileComeTesto() const override;

private:
    QString percorso_;
};
