// The centre's connection string: its translation to a Qt SQL driver, the form shown without
// its password, and the debug log's masking. The input is the string, in Windows-1252.
// Properties: the shown form holds no password entry; the debug log never shows a password
// that the string holds.
#include "FuzzSupport.h"
#include "shell/ConnString.h"
#include "shell/Cp1252.h"
#include "shell/DebugLog.h"

namespace {

bool soloLettereCifre(const QString& s) {
    for (QChar c : s) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::applicazione();
    TempProgramFolder& cartella = fuzz::cartella();
    const QString testo = Cp1252::decode(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));

    const ConnString cs = ConnString::traduci(testo, cartella.paths());
    FUZZ_CHECK(cs.valida() != (cs.driver.isEmpty()));
    FUZZ_CHECK(cs.driver.isEmpty() || cs.driver == QLatin1String("QSQLITE") ||
               cs.driver == QLatin1String("QODBC"));

    const QString mostrata = ConnString::senzaPassword(testo);
    FUZZ_CHECK(!mostrata.contains(QLatin1String("pwd"), Qt::CaseInsensitive));
    FUZZ_CHECK(!mostrata.contains(QLatin1String("password"), Qt::CaseInsensitive));

    const QStringList password = DebugLog::passwordDi(testo);
    const QString mascherato = DebugLog::mascheraSegreti(testo, password);
    for (const QString& p : password) {
        if (p.size() >= DebugLog::kSegretoMinimo && soloLettereCifre(p))
            FUZZ_CHECK(!mascherato.contains(p));
    }
    // The translated form carries the password on to the driver: masked alike in a trace.
    const QString tradotta = DebugLog::mascheraSegreti(cs.databaseName, password);
    for (const QString& p : password) {
        if (p.size() >= DebugLog::kSegretoMinimo && soloLettereCifre(p))
            FUZZ_CHECK(!tradotta.contains(p));
    }
    return 0;
}
