/*
 * Loads the phonebook from an Access database through mdbtools. leggi opens the file, binds each
 * column of the table to a text buffer of its own, fetches the rows into string lists, sorts them
 * and only then turns them into entries. No value means that the file or its table could not be
 * read, while a table without rows gives an empty list.
 */
#include "tools/FonteRubricaMdb.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <vector>

// glib first: the mdbtools header relies on its types.
#include <glib.h>

#include <mdbtools.h>

std::optional<QList<VoceRubrica>> FonteRubricaMdb::leggi() const {
    if (!QFileInfo(percorso_).isFile())
        return std::nullopt;
    const QByteArray nomeFile = QFile::encodeName(percorso_);
    // Declared before the table definition, so that it is destroyed after it: the table is
    // released while its database is still open.
    std::unique_ptr<MdbHandle, void (*)(MdbHandle*)> mdb(
        mdb_open(nomeFile.constData(), MDB_NOFLAGS), mdb_close);
    if (!mdb)
        return std::nullopt;
    // A writable array, because mdbtools takes the table name as a non-const pointer.
    char nomeTabella[] = "AGENDA";
    std::unique_ptr<MdbTableDef, void (*)(MdbTableDef*)> tabella(
        mdb_read_table_by_name(mdb.get(), nomeTabella, MDB_TABLE), mdb_free_tabledef);
    if (!tabella || !mdb_read_columns(tabella.get()))
        return std::nullopt;
    mdb_rewind_table(tabella.get());

    const int colonne = static_cast<int>(tabella->num_cols);
    // The second column is the sort key unless a column is called "cognome" in any letter case; a
    // table with a single column sorts by that one.
    int colonnaCognome = colonne > 1 ? 1 : 0;
    for (int c = 0; c < colonne; ++c) {
        const auto* col = static_cast<const MdbColumn*>(g_ptr_array_index(tabella->columns, c));
        if (QString::fromUtf8(col->name).compare(QLatin1String("cognome"), Qt::CaseInsensitive) ==
            0)
            colonnaCognome = c;
    }
    std::vector<std::vector<char>> valori(static_cast<std::size_t>(colonne),
                                          std::vector<char>(MDB_BIND_SIZE + 1, '\0'));
    std::vector<int> lunghezze(static_cast<std::size_t>(colonne), 0);
    // mdbtools numbers columns from 1. It keeps these pointers and writes through them at each
    // fetch, so neither vector may be resized before the last row is read.
    for (int c = 0; c < colonne; ++c)
        mdb_bind_column(tabella.get(), c + 1, valori[static_cast<std::size_t>(c)].data(),
                        &lunghezze[static_cast<std::size_t>(c)]);

    std::vector<QStringList> righe;
    // The limit applies before sorting: in a longer table the rows kept are the first ones
    // fetched, not the first by surname.
    while (righe.size() < static_cast<std::size_t>(Rubrica::kMassimoVoci) &&
           mdb_fetch_row(tabella.get())) {
        QStringList riga;
        for (int c = 0; c < colonne; ++c) {
            const auto u = static_cast<std::size_t>(c);
            const int n = std::clamp(lunghezze[u], 0, MDB_BIND_SIZE);
            riga << QString::fromUtf8(valori[u].data(), n);
        }
        righe.push_back(riga);
    }
    std::stable_sort(righe.begin(), righe.end(),
                     [colonnaCognome](const QStringList& a, const QStringList& b) {
                         return QString::compare(a.value(colonnaCognome), b.value(colonnaCognome),
                                                 Qt::CaseInsensitive) < 0;
                     });

    QList<VoceRubrica> voci;
    for (std::size_t i = 0; i < righe.size(); ++i) {
        const QStringList& r = righe[i];
        VoceRubrica v;
        // The substitute ID is the position after sorting: a row without an ID that sorts third
        // gets "3".
        v.id = r.value(0).isEmpty() ? QString::number(i + 1) : r.value(0);
        // value() gives an empty string past the end of a row, so an entry has kColonne fields
        // even when the table has fewer columns.
        for (qsizetype c = 1; c <= Rubrica::kColonne; ++c)
            v.campi << r.value(c);
        voci << v;
    }
    return voci;
}

bool ModoDatabaseRubrica(const QString& titolo, const QString& rigaComando) {
    return titolo.toUpper().startsWith(QLatin1String("ZAZEVI")) ||
           rigaComando.toUpper() == QLatin1String("ZAZEVI");
}
