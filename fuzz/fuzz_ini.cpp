// The INI reader and writer on the file's bytes. The input is the file; the section, key and
// value written are drawn from it. Properties: a value written is read back as written; every
// other key reads as before; writing the same value again changes nothing; an empty value
// deletes the key; the bytes outside the written line are kept.
#include "FuzzSupport.h"
#include "shell/Cp1252.h"
#include "shell/IniFile.h"

#include <array>

namespace {

const std::array<const char*, 6> kSezioni = {"Asterisk", "datiserver", "TAPI", "A12", "", "x y"};
const std::array<const char*, 6> kChiavi = {"Server", "connstring", "Limite", "consumo", "k", ""};

// A name drawn from the input's own section and key names, or a fixed one.
QString nome(fuzz::Caso& caso, const QStringList& propri, const char* const* fissi, int n) {
    if (!propri.isEmpty() && caso(2) == 0)
        return propri.at(caso(static_cast<std::uint32_t>(propri.size())));
    return QString::fromLatin1(fissi[caso(static_cast<std::uint32_t>(n))]);
}

// A value that the format gives back unchanged: printable, no blanks at either end, not
// wrapped in quotes.
bool valoreFedele(const QString& v) {
    if (v.isEmpty() || v.front().isSpace() || v.back().isSpace())
        return false;
    for (QChar c : v) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return false;
    return Cp1252::decode(Cp1252::encode(v)) == v;
}

// A section or key name that the format can hold.
bool nomeFedele(const QString& n, bool sezione) {
    if (n.isEmpty() || n.front().isSpace() || n.back().isSpace())
        return false;
    for (QChar c : n) {
        if (c.unicode() < 0x20 || c == u'=' || (sezione && c == u']'))
            return false;
    }
    if (n.front() == u';' || n.front() == u'[')
        return false;
    return Cp1252::decode(Cp1252::encode(n)) == n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::applicazione();
    const QByteArray file(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    fuzz::Caso caso{fuzz::seme(file) | 1};

    // Names that stand in the file itself.
    QStringList sezioni, chiavi;
    for (const QByteArray& riga : file.split('\n')) {
        const QString r = Cp1252::decode(riga).trimmed();
        if (r.startsWith(u'[') && r.contains(u']'))
            sezioni << r.mid(1, r.indexOf(u']') - 1).trimmed();
        else if (r.contains(u'='))
            chiavi << r.left(r.indexOf(u'=')).trimmed();
    }
    const QString sezione = nome(caso, sezioni, kSezioni.data(), kSezioni.size());
    const QString chiave = nome(caso, chiavi, kChiavi.data(), kChiavi.size());
    QString valore;
    if (caso(4) != 0) {
        const qsizetype a = file.isEmpty() ? 0 : caso(static_cast<std::uint32_t>(file.size()));
        valore = Cp1252::decode(file.mid(a, caso(40)));
    }

    const QByteArray scritto = IniFile::writeTo(file, sezione, chiave, valore);
    // Names the format cannot hold (a key that starts with '[', say) are written as asked but
    // need not read back; the program's own names never are such.
    if (nomeFedele(sezione, true) && nomeFedele(chiave, false)) {
        // Written again: nothing changes. (Deleting again deletes the next duplicate of the key,
        // as the first match counts.)
        const QByteArray ancora = IniFile::writeTo(scritto, sezione, chiave, valore);
        if (ancora != scritto && !valore.isEmpty())
            std::fprintf(stderr, "[%s] %s=%s\n%s\n--\n%s\n", qPrintable(sezione),
                         qPrintable(chiave), qPrintable(valore),
                         scritto.toPercentEncoding(" =[];").constData(),
                         ancora.toPercentEncoding(" =[];").constData());
        FUZZ_CHECK(ancora == scritto || valore.isEmpty());
        bool trovato = false;
        const QString letto =
            IniFile::readFrom(scritto, sezione, chiave, QStringLiteral("\x01"), &trovato);
        if (valore.isEmpty())
            // One line less at most; a duplicate of the key may come to light.
            FUZZ_CHECK(scritto.size() <= file.size() &&
                       scritto.count('\n') + 1 >= file.count('\n'));
        else if (valoreFedele(valore))
            FUZZ_CHECK(trovato && letto == valore);
        // The other names read as before.
        for (const QString& s : sezioni.mid(0, 8)) {
            for (const QString& k : chiavi.mid(0, 8)) {
                if (s.compare(sezione, Qt::CaseInsensitive) == 0 &&
                    k.compare(chiave, Qt::CaseInsensitive) == 0)
                    continue;
                if (!nomeFedele(s, true) || !nomeFedele(k, false))
                    continue;
                FUZZ_CHECK(IniFile::readFrom(scritto, s, k, QStringLiteral("\x01")) ==
                           IniFile::readFrom(file, s, k, QStringLiteral("\x01")));
            }
        }
    }
    return 0;
}
