/*
 * Keeps a phonebook in memory as contacts with a fixed number of columns, and converts it to and
 * from Windows-1252 text separated by semicolons. FonteRubricaTesto::leggi parses a file into the
 * kind of list that carica accepts; carica evens out the contacts and takes a snapshot, against
 * which modificata compares and which salva renews. Edits and searches go by row position, so a
 * row number held by a caller may point to another contact after ordina or rimuovi.
 */
#include "tools/Rubrica.h"

#include "phone/RegoleNumero.h"
#include "shell/Conv.h"
#include "shell/Cp1252.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <algorithm>

namespace {

// Bytes of agenda.txt read at most: far beyond any phonebook kept by hand.
constexpr qint64 kByteMassimi = 16 * 1024 * 1024;

// The contacts as comparable texts, whatever their order.
QStringList impronta(const QList<VoceRubrica>& voci) {
    QStringList out;
    out.reserve(voci.size());
    // The separator keeps neighbouring fields apart: without it "ab", "c" and "a", "bc" would look
    // the same.
    for (const VoceRubrica& v : voci)
        out << v.id + QChar(0x1f) + v.campi.join(QChar(0x1f));
    out.sort();
    return out;
}

} // namespace

const QStringList& Rubrica::Titoli() {
    // The order must match that of the fields in VoceRubrica::campi, since inTesto writes them by
    // index under this heading.
    static const QStringList titoli = {
        QStringLiteral("Cognome"),     QStringLiteral("Nome"),      QStringLiteral("Indirizzo"),
        QStringLiteral("Cap"),         QStringLiteral("Città"),     QStringLiteral("Recapito"),
        QStringLiteral("Tel.Ufficio"), QStringLiteral("Cellulare"), QStringLiteral("Tel.Casa"),
        QStringLiteral("Note1"),       QStringLiteral("Note2")};
    return titoli;
}

QString Rubrica::Intestazione() {
    return QStringLiteral("ID;") + Titoli().join(QLatin1Char(';')) + QLatin1Char(';');
}

QList<VoceRubrica> Rubrica::daTesto(const QByteArray& testo) {
    QList<VoceRubrica> voci;
    const QList<QByteArray> righe = testo.split('\n');
    for (qsizetype posizione = 0; posizione < righe.size(); ++posizione) {
        if (voci.size() >= kMassimoVoci)
            break;
        QByteArray riga = righe.at(posizione);
        if (riga.endsWith('\r'))
            riga.chop(1);
        if (riga.trimmed().isEmpty())
            continue;
        const QStringList campi = Cp1252::decode(riga).split(QLatin1Char(';'));
        // A heading is known by its first field, wherever it stands in the text.
        if (campi.first() == QLatin1String("ID"))
            continue;
        VoceRubrica v;
        // A contact without an ID takes its line index, counted from 0 with headings and blank
        // lines included: right below a heading on the first line it gets 1.
        v.id = campi.first().isEmpty() ? QString::number(posizione) : campi.first();
        // Field 0 is the ID, so the columns start at 1. value gives an empty text for a missing
        // field, and fields beyond the last column are dropped.
        for (qsizetype c = 1; c <= kColonne; ++c)
            v.campi << campi.value(c);
        voci << v;
    }
    return voci;
}

// The format has no quoting: a semicolon would shift the columns and a line break would split the
// contact. The change is not undone on reading, so "a;b" comes back as "a,b".
QString Rubrica::valorePerFile(const QString& valore) {
    QString v = valore;
    v.replace(QLatin1Char(';'), QLatin1Char(','));
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return v;
}

QByteArray Rubrica::inTesto(const QList<VoceRubrica>& voci) {
    QString testo = Intestazione() + QStringLiteral("\r\n");
    for (const VoceRubrica& v : voci) {
        testo += valorePerFile(v.id) + QLatin1Char(';');
        for (qsizetype c = 0; c < kColonne; ++c)
            testo += valorePerFile(v.campo(c)) + QLatin1Char(';');
        testo += QStringLiteral("\r\n");
    }
    return Cp1252::encode(testo);
}

// Falls back to the position, then to the position with a suffix: with IDs 1, 2, 3 and 5,
// proposing 2 at position 5 finds 5 taken and gives 5-1.
QString Rubrica::idLibero(const QString& proposto, qsizetype posizione) const {
    QSet<QString> usati;
    for (const VoceRubrica& v : voci_)
        usati.insert(v.id);
    if (!usati.contains(proposto))
        return proposto;
    QString id = QString::number(posizione);
    for (int k = 1; usati.contains(id); ++k)
        id = QString::number(posizione) + QLatin1Char('-') + QString::number(k);
    return id;
}

void Rubrica::carica(QList<VoceRubrica> voci) {
    voci_.clear();
    QSet<QString> usati;
    for (qsizetype i = 0; i < voci.size() && i < kMassimoVoci; ++i) {
        VoceRubrica v = voci.at(i);
        while (v.campi.size() < kColonne)
            v.campi << QString();
        v.campi = v.campi.mid(0, kColonne);
        // Only the IDs of earlier contacts are known here, so a new one may match a later contact,
        // which is then renumbered in turn: 1, 1, 2 becomes 1, 2, 3. Empty IDs are left empty and
        // may repeat.
        if (!v.id.isEmpty() && usati.contains(v.id)) {
            // The earlier contact keeps its key; this one gets a free ID of its own.
            QString id = QString::number(i + 1);
            for (int k = 1; usati.contains(id); ++k)
                id = QString::number(i + 1) + QLatin1Char('-') + QString::number(k);
            v.id = id;
        }
        if (!v.id.isEmpty())
            usati.insert(v.id);
        voci_ << v;
    }
    // Taken after the padding and renumbering, so these do not count as changes by the user.
    salvate_ = impronta(voci_);
}

// Sorting the contacts is not a change, because the compared texts are sorted too. Each call
// rebuilds them for the whole phonebook.
bool Rubrica::modificata() const {
    return impronta(voci_) != salvate_;
}

qsizetype Rubrica::aggiungi(const VoceRubrica& voce) {
    VoceRubrica v = voce;
    while (v.campi.size() < kColonne)
        v.campi << QString();
    // An empty ID stays empty; only a given one is checked against those in use.
    if (!v.id.isEmpty())
        v.id = idLibero(v.id, voci_.size() + 1);
    voci_ << v;
    return voci_.size() - 1;
}

// The contact keeps its ID; only its columns are replaced, cut or padded to the fixed number.
void Rubrica::sostituisci(qsizetype riga, const QStringList& campi) {
    if (riga < 0 || riga >= voci_.size())
        return;
    QStringList c = campi.mid(0, kColonne);
    while (c.size() < kColonne)
        c << QString();
    voci_[riga].campi = c;
}

void Rubrica::rimuovi(qsizetype riga) {
    if (riga >= 0 && riga < voci_.size())
        voci_.removeAt(riga);
}

void Rubrica::ordina(qsizetype colonna) {
    if (colonna < 0 || colonna >= kColonne)
        return;
    // Being stable, it keeps the former order among equal values: sorting by Nome and then by
    // Cognome leaves equal surnames ordered by name.
    std::stable_sort(
        voci_.begin(), voci_.end(), [colonna](const VoceRubrica& a, const VoceRubrica& b) {
            return QString::compare(a.campo(colonna), b.campo(colonna), Qt::CaseInsensitive) < 0;
        });
}

// Starts at da and does not wrap round, so passing the last result plus one finds the next match.
// The ID is not searched.
qsizetype Rubrica::cerca(const QString& testo, qsizetype da) const {
    if (testo.isEmpty())
        return -1;
    for (qsizetype r = std::max<qsizetype>(0, da); r < voci_.size(); ++r)
        for (const QString& c : voci_.at(r).campi)
            if (c.contains(testo, Qt::CaseInsensitive))
                return r;
    return -1;
}

qsizetype Rubrica::perLettera(QChar lettera) const {
    const QChar l = lettera.toUpper();
    for (qsizetype r = 0; r < voci_.size(); ++r) {
        // at needs the column to exist, which holds because carica, aggiungi and sostituisci pad
        // each contact.
        const QString& cognome = voci_.at(r).campi.at(Cognome);
        if (!cognome.isEmpty() && cognome.at(0).toUpper() == l)
            return r;
    }
    return -1;
}

QString Rubrica::numeroDaComporre(qsizetype riga) const {
    if (riga < 0 || riga >= voci_.size())
        return {};
    // The order is the preference: the first column that still has something after cleaning wins.
    for (qsizetype c : {Recapito, TelUfficio, Cellulare, TelCasa}) {
        const QString numero = RegoleNumero::PulisciNumero(voci_.at(riga).campo(c));
        if (!numero.isEmpty())
            return numero;
    }
    return {};
}

// The result is a column index, not a row: the first column from Nome on whose cleaned number has
// more than 6 characters.
qsizetype Rubrica::rigaDettaglioNumero(qsizetype riga) const {
    if (riga < 0 || riga >= voci_.size())
        return -1;
    for (qsizetype c = Nome; c < kColonne; ++c)
        if (RegoleNumero::PulisciNumero(voci_.at(riga).campo(c)).size() > 6)
            return c;
    return -1;
}

QStringList Rubrica::numeriTelefono(qsizetype riga) const {
    QStringList numeri;
    if (riga < 0 || riga >= voci_.size())
        return numeri;
    for (qsizetype c = Indirizzo; c < kColonne; ++c) {
        const QString& v = voci_.at(riga).campo(c);
        // Spaces are removed only for the test, and the value is returned as written. The
        // threshold leaves out short figures such as a five-digit Cap.
        if (Conv::numericValue(QString(v).remove(QLatin1Char(' '))) > 99999)
            numeri << v;
    }
    return numeri;
}

bool Rubrica::salva(const QString& percorso, QString* errore) {
    // QSaveFile writes to a temporary file and replaces the target only at commit, so a failed
    // save leaves the previous phonebook intact.
    QSaveFile file(percorso);
    if (!file.open(QIODevice::WriteOnly)) {
        if (errore)
            *errore = file.errorString();
        return false;
    }
    const QByteArray testo = inTesto(voci_);
    if (file.write(testo) != testo.size() || !file.commit()) {
        if (errore)
            *errore = file.errorString();
        file.cancelWriting();
        return false;
    }
    // Renewed only after a successful commit; after a failure modificata still reports the unsaved
    // changes.
    salvate_ = impronta(voci_);
    return true;
}

std::optional<QList<VoceRubrica>> FonteRubricaTesto::leggi() const {
    QFile file(percorso_);
    // No value means that the file could not be opened, which differs from an empty list for a
    // file without contacts.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return Rubrica::daTesto(file.read(kByteMassimi));
}

bool FonteRubricaTesto::salvabileComeTesto() const {
    // The text .mdb counts anywhere in the path and in either case.
    return !percorso_.contains(QLatin1String(".mdb"), Qt::CaseInsensitive);
}
