#include "shell/IniFile.h"

#include "shell/Cp1252.h"

#include <QFile>
#include <QLockFile>
#include <QSaveFile>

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
        const qsizetype close = t.lastIndexOf(']');
        if (close > 0) {
            p.kind = Kind::Section;
            p.name = Cp1252::decode(trimmed(t.mid(1, close - 1)));
        }
        return p;
    }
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
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.mid(1, v.size() - 2);
            if (found)
                *found = true;
            return Cp1252::decode(v);
        }
    }
    return defaultValue;
}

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

    qsizetype lastContent = header;
    for (qsizetype i = header + 1; i < end; ++i) {
        const Parsed p = parse(lines[i].text);
        if (p.kind == Kind::Key && sameName(p.name, wantKey)) {
            if (remove) {
                lines.erase(lines.begin() + i);
            } else {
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

QString IniFile::read(const QString& path, const QString& section, const QString& key,
                      const QString& defaultValue) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return defaultValue;
    return readFrom(f.readAll(), section, key, defaultValue);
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
    lock.setStaleLockTime(10000);
    if (lock.tryLock(lockWaitMs))
        return IniFile::Esito::Fatto;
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

void ScriviIni(const QString& file, const QString& section, const QString& key,
               const QString& value) {
    IniFile::write(file, section, key, value);
}
