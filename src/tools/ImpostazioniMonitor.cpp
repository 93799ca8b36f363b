/*
 * Reads the monitor's settings for one installation and answers the two questions that depend on
 * them. carica starts from an object without restrictions and fills in only what it can read, so a
 * missing file or a malformed value leaves that setting off.
 */
#include "tools/ImpostazioniMonitor.h"

#include "shell/AppState.h"
#include "shell/IniFile.h"
#include "shell/SiteSettings.h"

#include <QFile>

namespace {

// The whole text must be a number, spaces around it aside: "12a" gives nothing, and so does the
// empty text of a missing key.
std::optional<std::int64_t> intero(const QString& testo) {
    bool ok = false;
    const qlonglong v = testo.trimmed().toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(v) : std::nullopt;
}

} // namespace

ImpostazioniMonitor ImpostazioniMonitor::carica(const QString& percorso, std::int32_t IDLumicarta) {
    ImpostazioniMonitor m;
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly))
        return m;
    // A settings file is small; a larger one is no settings file.
    const QByteArray testo = f.read(1 << 20);
    const QString sezione = QStringLiteral("Monitor");
    auto leggi = [&](const QString& chiave) {
        return IniFile::readFrom(testo, sezione, chiave, QString());
    };
    const QStringList giorno = leggi(QStringLiteral("SlowDay")).split(u'/');
    if (giorno.size() == 2) {
        const auto g = intero(giorno.at(0));
        const auto me = intero(giorno.at(1));
        const auto ms = intero(leggi(QStringLiteral("SlowIntervalMs")));
        // Day, month and interval are taken together or not at all; the interval may be at most 24
        // hours.
        if (g && me && ms && *g >= 1 && *g <= 31 && *me >= 1 && *me <= 12 && *ms > 0 &&
            *ms <= 24 * 3600 * 1000) {
            m.giornoLento = static_cast<int>(*g);
            m.meseLento = static_cast<int>(*me);
            m.intervalloLentoMs = static_cast<int>(*ms);
        }
    }
    const QString sito = QString::number(IDLumicarta);
    const QStringList intervallo = leggi(QStringLiteral("ExtensionRange") + sito).split(u'-');
    // Installation 0 has neither range nor offset. Each bound stands by itself: "1001-" sets only
    // the minimum.
    if (IDLumicarta != 0 && intervallo.size() == 2) {
        m.internoMinimo = intero(intervallo.at(0));
        m.internoMassimo = intero(intervallo.at(1));
    }
    if (IDLumicarta != 0)
        m.scostamentoTessere = intero(leggi(QStringLiteral("TileOffset") + sito));
    return m;
}

ImpostazioniMonitor ImpostazioniMonitor::carica(const AppState& state) {
    return carica(SiteSettings::defaultPath(state.percorsi), state.IDLumicarta);
}

bool ImpostazioniMonitor::giornoRallentato(int giorno, int mese) const {
    return giornoLento && meseLento && *giornoLento == giorno && *meseLento == mese;
}

// Both bounds are included, and a missing one does not limit: with 1001-9999, 1001 passes and 1000
// does not.
bool ImpostazioniMonitor::internoAmmesso(std::int64_t interno) const {
    if (internoMinimo && interno < *internoMinimo)
        return false;
    if (internoMassimo && interno > *internoMassimo)
        return false;
    return true;
}
