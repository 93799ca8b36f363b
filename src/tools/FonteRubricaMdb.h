#pragma once

#include "tools/Rubrica.h"

// The phonebook of the database run mode: table AGENDA of an Access file, read with the
// mdbtools library. Its columns are those of agenda.txt in the same order, the first being the
// ID; rows come sorted by Cognome, at most Rubrica::kMassimoVoci. A missing value is empty; a
// row without an ID takes its position counted from 1.
class FonteRubricaMdb : public FonteRubrica {
public:
    explicit FonteRubricaMdb(QString percorso) : percorso_(std::move(percorso)) {}
    std::optional<QList<VoceRubrica>> leggi() const override;
    bool salvabileComeTesto() const override { return false; }

private:
    QString percorso_;
};

// The database run mode: the program's title begins with "ZAZEVI", or the whole command line is
// "ZAZEVI" (letter case aside).
bool ModoDatabaseRubrica(const QString& titolo, const QString& rigaComando);
