/*
 * Reads and writes single values of INI-style settings files that several processes may share.
 * Reads go through a cache of recent files, checked by a stat at each call, and look values up
 * with readFrom. Writes go through modify, which takes the lock file, reads the file, lets writeTo
 * change the bytes and replaces the file as a whole; readers take no lock and rely on that
 * replacement. readFrom and writeTo share splitLines and parse, so both agree on which line holds
 * a key.
 */
#include "shell/IniFile.h"

#include "shell/Cp1252.h"

#include <QFile>
#include <QHash>
#include <QLockFile>
#include <QMutex>
#include <QSaveFile>

#include <optional>
#include <sys/stat.h>
#include <time.h>
#include <vector>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

QByteArray trimmed(QByteArray b) {
    qsizetype s = 0;
    qsizetype e = b.size();
    while (s < e && isBlank(b[s]))
        ++s;
    while (e > s && isBlank(b[e - 1]))
        --e;
    return b.mid(s, e - s);
}

// Keeping the terminator with its line lets join give back untouched lines byte for byte, even
// where a file mixes line endings.
struct Line {
    QByteArray text; // without its terminator
    QByteArray eol;  // "\r\n", "\n" or "" (last line without terminator)
};

enum class Kind { Other, Section, Key };

struct Parsed {
    Kind kind = Kind::Other;
    QString name;     // section name or key name
    QByteArray value; // raw value (trimmed) for keys
};

std::vector<Line> splitLines(const QByteArray& content) {
    std::vector<Line> lines;
    qsizetype pos = 0;
    while (pos < content.size()) {
        const qsizetype nl = content.indexOf('\n', pos);
        if (nl < 0) {
            lines.push_back({content.mid(pos), {}});
            break;
        }
        qsizetype end = nl;
        QByteArray eol = "\n";
        if (end > pos && content[end - 1] == '\r') {
            --end;
            eol = "\r\n";
        }
        lines.push_back({content.mid(pos, end - pos), eol});
        pos = nl + 1;
    }
    return lines;
}

Parsed parse(const QByteArray& raw) {
    Parsed p;
    const QByteArray t = trimmed(raw);
    if (t.isEmpty() || t.startsWith(';'))
        return p;
    if (t.startsWith('[')) {
        // The last ']' closes the name, so "[a]b]" names "a]b". A line with '[' and no ']' is
        // neither section nor key and does not end the section it stands in.
        const qsizetype close = t.lastIndexOf(']');
        if (close > 0) {
            p.kind = Kind::Section;
            p.name = Cp1252::decode(trimmed(t.mid(1, close - 1)));
        }
        return p;
    }
    // The first '=' divides name and value, so "connstring=Provider=SQLite" keeps
    // "Provider=SQLite" whole.
    const qsizetype eq = t.indexOf('=');
    if (eq < 0)
        return p;
    p.kind = Kind::Key;
    p.name = Cp1252::decode(trimmed(t.left(eq)));
    p.value = trimmed(t.mid(eq + 1));
    return p;
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QByteArray join(const std::vector<Line>& lines) {
    QByteArray out;
    for (const Line& l : lines) {
        out += l.text;
        out += l.eol;
    }
    return out;
}

QByteArray dominantEol(const QByteArray& content) {
    const qsizetype nl = content.indexOf('\n');
    if (nl > 0 && content[nl - 1] == '\r')
        return "\r\n";
    if (nl >= 0)
        return "\n";
    return "\r\n";
}

// A value or name written into the file must stay on its line.
QByteArray oneLine(const QString& text) {
    QString t = text;
    // Each break character becomes one blank, so "a\r\nb" is written with two blanks between a and
    // b; otherwise its second part would be read back as a line of its own.
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return Cp1252::encode(t);
}

} // namespace

QString IniFile::readFrom(const QByteArray& content, const QString& section, const QString& key,
                          const QString& defaultValue, bool* found) {
    if (found)
        *found = false;
    const QString wantSection = section.trimmed();
    const QString wantKey = key.trimmed();
    bool inSection = false;
    bool sectionSeen = false;
    for (const Line& line : splitLines(content)) {
        const Parsed p = parse(line.text);
        if (p.kind == Kind::Section) {
            if (inSection)
                break; // only the first matching section counts
            inSection = !sectionSeen && sameName(p.name, wantSection);
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        if (inSection && p.kind == Kind::Key && sameName(p.name, wantKey)) {
            QByteArray v = p.value;
            // One pair of equal quotes is taken off, so 'a b' in quotes gives a b; a lone quote
            // character or unequal ends stay as they are.
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.mid(1, v.size() - 2);
            if (found)
                *found = true;
            // A key with an empty value counts as found and returns an empty string, not the
            // default.
            return Cp1252::decode(v);
        }
    }
    return defaultValue;
}

// An empty value removes the key. When there is nothing to remove, the content comes back
// unchanged, which lets modify skip the write.
QByteArray IniFile::writeTo(const QByteArray& content, const QString& section, const QString& key,
                            const QString& value) {
    std::vector<Line> lines = splitLines(content);
    const QByteArray eol = dominantEol(content);
    const QString wantSection = section.trimmed();
    const QString wantKey = key.trimmed();
    const bool remove = value.isEmpty();

    // Find the first matching section and its extent.
    qsizetype header = -1;
    qsizetype end = static_cast<qsizetype>(lines.size());
    for (qsizetype i = 0; i < static_cast<qsizetype>(lines.size()); ++i) {
        const Parsed p = parse(lines[i].text);
        if (p.kind != Kind::Section)
            continue;
        if (header < 0) {
            if (sameName(p.name, wantSection))
                header = i;
        } else {
            end = i;
            break;
        }
    }

    if (header < 0) {
        if (remove)
            return content;
        if (!lines.empty() && lines.back().eol.isEmpty()) {
            if (lines.back().text.isEmpty())
                lines.pop_back();
            else
                lines.back().eol = eol;
        }
        lines.push_back({"[" + oneLine(wantSection) + "]", eol});
        lines.push_back({oneLine(wantKey) + "=" + oneLine(value), eol});
        return join(lines);
    }

    // New keys go after the last non-blank line of the section: with "[a]", "x=1", a blank line
    // and "[b]", lastContent is 1 and the key goes in at 2, ahead of the blank line that separates
    // the sections.
    qsizetype lastContent = header;
    for (qsizetype i = header + 1; i < end; ++i) {
        const Parsed p = parse(lines[i].text);
        if (p.kind == Kind::Key && sameName(p.name, wantKey)) {
            if (remove) {
                lines.erase(lines.begin() + i);
            } else {
                // The name keeps its spelling in the file and the line its terminator; blanks
                // around the '=' are dropped.
                lines[i].text = Cp1252::encode(p.name) + "=" + oneLine(value);
            }
            return join(lines);
        }
        if (!trimmed(lines[i].text).isEmpty())
            lastContent = i;
    }
    if (remove)
        return content;
    if (lines[lastContent].eol.isEmpty())
        lines[lastContent].eol = eol;
    lines.insert(lines.begin() + lastContent + 1,
                 Line{oneLine(wantKey) + "=" + oneLine(value), eol});
    return join(lines);
}

namespace {

// What tells one version of a file from another without reading it: a write by this program
// or another station replaces the file (new inode) or changes its size or times.
struct Identita {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};

    static std::optional<Identita> di(const QString& path) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            return std::nullopt;
        return Identita{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    }
    // A file last changed a few seconds ago or more: a later change of it gets other times
    // (file times tick in steps of a few milliseconds here, up to two seconds on shared drives,
    // and a station's clock may be a little off), so equal times mean an equal file. A file
    // changed just now may change again within the same tick unseen: it is read again.
    bool assestato() const {
        timespec ora{};
        ::clock_gettime(CLOCK_REALTIME, &ora);
        // With both times in second 100 the file counts as settled from second 103. ctime is
        // tested too, since a program can set mtime back. A time ahead of this station's clock
        // counts as unsettled.
        return mtime.tv_sec + 3 <= ora.tv_sec && ctime.tv_sec + 3 <= ora.tv_sec;
    }
    bool operator==(const Identita& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
               ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

// The settings files read last, each with the values already looked up in it, so that a value
// asked again costs a stat of the file, not a read and a parse. Bounded: the least recently
// used file goes first.
class LettureRecenti {
public:
    // Returns nothing when the file is missing or cannot be opened, and the default when the file
    // was read but lacks the key.
    std::optional<QString> valore(const QString& path, const QString& section, const QString& key,
                                  const QString& defaultValue) {
        // The stat comes before the read: if the file changes in between, the new content is
        // stored under the old identity, the next stat differs and the file is read again.
        const std::optional<Identita> id = Identita::di(path);
        QMutexLocker l(&mutex_);
        if (!id) {
            file_.remove(path);
            return std::nullopt;
        }
        auto f = file_.find(path);
        if (f == file_.end() || !(f->id == *id) || !f->assestato) {
            // The mutex is released during the read so that a slow drive does not hold up lookups
            // in other threads. They may change file_ meanwhile, so `f` is no longer usable and is
            // set again by the insert.
            l.unlock();
            QFile in(path);
            if (!in.open(QIODevice::ReadOnly))
                return std::nullopt;
            Voce nuova{*id, id->assestato(), in.readAll(), {}, 0};
            l.relock();
            if (file_.size() >= kFile && !file_.contains(path)) {
                auto vecchio = file_.begin();
                for (auto i = file_.begin(); i != file_.end(); ++i)
                    if (i->uso < vecchio->uso)
                        vecchio = i;
                file_.erase(vecchio);
            }
            f = file_.insert(path, std::move(nuova));
        }
        f->uso = ++orologio_;
        // Lower case matches the case-blind comparison in readFrom; the line break keeps section
        // "a" with key "bc" apart from "ab" with "c".
        const QString chiave =
            section.trimmed().toLower() + QLatin1Char('\n') + key.trimmed().toLower();
        auto v = f->valori.constFind(chiave);
        if (v == f->valori.constEnd()) {
            bool trovato = false;
            const QString letto =
                IniFile::readFrom(f->contenuto, section, key, QString(), &trovato);
            // Bounded too: a file asked for many different keys keeps only the latest lot.
            if (f->valori.size() >= kValori)
                f->valori.clear();
            // A missing key is remembered as an empty optional, not as the caller's default, so
            // two callers with different defaults each get their own.
            v = f->valori.insert(chiave, trovato ? std::optional<QString>(letto) : std::nullopt);
        }
        return v->value_or(defaultValue);
    }

private:
    static constexpr qsizetype kFile = 16;
    static constexpr qsizetype kValori = 256;
    struct Voce {
        Identita id;
        bool assestato = false;
        QByteArray contenuto;
        QHash<QString, std::optional<QString>> valori;
        quint64 uso = 0;
    };
    // Guards file_ and orologio_, the counter whose growing values leave the least recently used
    // file with the smallest `uso`.
    QMutex mutex_;
    QHash<QString, Voce> file_;
    quint64 orologio_ = 0;
};

LettureRecenti& lettureRecenti() {
    static LettureRecenti letture;
    return letture;
}

} // namespace

QString IniFile::read(const QString& path, const QString& section, const QString& key,
                      const QString& defaultValue) {
    return lettureRecenti().valore(path, section, key, defaultValue).value_or(defaultValue);
}

bool IniFile::write(const QString& path, const QString& section, const QString& key,
                    const QString& value, int lockWaitMs) {
    return modify(
               path, [&](const QByteArray& before) { return writeTo(before, section, key, value); },
               lockWaitMs) == Esito::Fatto;
}

namespace {
// The lock beside a shared file, as every writer of the file takes it.
IniFile::Esito blocca(QLockFile& lock, int lockWaitMs) {
    // A lock older than ten seconds counts as stale and may be taken over, so a station that died
    // holding it does not block the others for good. Work done under the lock has to stay shorter
    // than that.
    lock.setStaleLockTime(10000);
    if (lock.tryLock(lockWaitMs))
        return IniFile::Esito::Fatto;
    // Occupato means that another holder kept the lock for the whole wait; Errore covers the rest,
    // such as a folder that cannot be written.
    return lock.error() == QLockFile::LockFailedError ? IniFile::Esito::Occupato
                                                      : IniFile::Esito::Errore;
}
} // namespace

IniFile::Esito IniFile::prependi(const QString& path, const QByteArray& testa, int lockWaitMs) {
    QLockFile lock(path + QStringLiteral(".lock"));
    if (const Esito e = blocca(lock, lockWaitMs); e != Esito::Fatto)
        return e;
    if (testa.isEmpty())
        return Esito::Fatto;
    QFile prima(path);
    if (prima.exists() && !prima.open(QIODevice::ReadOnly))
        return Esito::Errore;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return Esito::Errore;
    bool ok = out.write(testa) == testa.size();
    // The old content follows in pieces: the memory used does not grow with the file.
    QByteArray pezzo(64 * 1024, Qt::Uninitialized);
    // A missing file is not open here, so the result is `testa` alone. Reading and writing can
    // overlap because QSaveFile fills a temporary file: 150000 old bytes go over as 65536, 65536
    // and 18928. A negative count is a read error and leaves the old file in place.
    while (ok && prima.isOpen()) {
        const qint64 n = prima.read(pezzo.data(), pezzo.size());
        if (n == 0)
            break;
        ok = n > 0 && out.write(pezzo.constData(), n) == n;
    }
    if (!ok) {
        out.cancelWriting();
        return Esito::Errore;
    }
    return out.commit() ? Esito::Fatto : Esito::Errore;
}

// The lock spans reading, changing and replacing, so writers that take it cannot undo each other's
// changes. `change` gets empty bytes for a missing file and must not write the same path itself:
// it would wait for the lock held here.
IniFile::Esito IniFile::modify(const QString& path,
                               const std::function<QByteArray(const QByteArray&)>& change,
                               int lockWaitMs) {
    QLockFile lock(path + QStringLiteral(".lock"));
    if (const Esito e = blocca(lock, lockWaitMs); e != Esito::Fatto)
        return e;

    QByteArray before;
    bool exists = false;
    {
        QFile f(path);
        if (f.exists()) {
            if (!f.open(QIODevice::ReadOnly))
                return Esito::Errore;
            before = f.readAll();
            exists = true;
        }
    }
    const QByteArray after = change(before);
    // Leaving an unchanged file alone keeps its inode and times, so cached reads of it stay valid.
    if (exists && after == before)
        return Esito::Fatto;
    if (!exists && after.isEmpty())
        return Esito::Fatto; // nothing to create

    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return Esito::Errore;
    if (out.write(after) != after.size()) {
        out.cancelWriting();
        return Esito::Errore;
    }
    return out.commit() ? Esito::Fatto : Esito::Errore;
}

QString LeggiIni(const QString& file, const QString& section, const QString& key,
                 const QString& defaultValue) {
    return IniFile::read(file, section, key, defaultValue);
}

// The result of the write is dropped; a caller that must know whether the value was stored uses
// IniFile::write.
void ScriviIni(const QString& file, const QString& section, const QString& key,
               const QString& value) {
    IniFile::write(file, section, key, value);
}
