#include "shell/ProfiloBrevox.h"

#include "shell/AppState.h"
#include "shell/CampiSequenziali.h"
#include "shell/Conv.h"
#include "shell/Cp1252.h"
#include "shell/ProtezioneSegreto.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcProfilo, "brevoxtel.profile")

namespace {

// Checked unless the value is False or a number equal to 0.
bool spuntaSalvoFalso(const QString& v) {
    const auto b = Conv::toBoolean(v);
    return !(b && !*b);
}

// Whether the value read from line `i` (counted from 0) reads as `nuovo`, the value of the line
// about to be written: the same text, and for the port and the switches the same setting.
bool stessoValore(std::size_t i, const QString& letto, const QString& nuovo) {
    switch (i) {
    case 1: {
        if (letto.isEmpty() || nuovo.isEmpty())
            return letto.isEmpty() && nuovo.isEmpty();
        const auto a = Conv::toLong(letto);
        const auto b = Conv::toLong(nuovo);
        return a && b && *a == *b && *a > 0 && *a < 65536;
    }
    case 8:
    case 9: {
        const auto a = Conv::toLong(letto);
        const auto b = Conv::toLong(nuovo);
        return a && b && (*a != 0) == (*b != 0);
    }
    case 10:
    case 11:
        return spuntaSalvoFalso(letto) == spuntaSalvoFalso(nuovo);
    default:
        return letto == nuovo;
    }
}

// A line that holds one value alone: no line break of its own, and no field separator outside
// one pair of quotes around the whole value.
bool rigaSemplice(const QString& riga) {
    if (riga.contains(u'\r') || riga.contains(u'\n'))
        return false;
    const QString t = riga.trimmed();
    if (t.count(u'"') == 0)
        return !t.contains(u',');
    return t.count(u'"') == 2 && t.startsWith(u'"') && t.endsWith(u'"');
}

// The value a line written alone reads as.
QString rilettura(const QString& riga) {
    return CampiSequenziali(Cp1252::encode(riga)).prossimo().value_or(QString());
}

} // namespace

ProfiloBrevox::ProfiloBrevox(AppState& state, ProtezioneSegreto& protezione)
    : FileProfilo(state.percorso(QStringLiteral("Brevox.ini"))), state_(state),
      protezione_(protezione) {}

bool ProfiloBrevox::LeggiProfilo() {
    CaricamentoProfilo = true;
    bool ok = false;
    bool segretoInChiaro = false;
    PannelloManager& p = state_.pannello;
    propri_ = {};
    esiste_ = false;
    valoriLetti_ = {};
    righeLette_ = {};
    QFile f(FileProfilo);
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) {
        state_.MnuPrimopiano = true;
        state_.mnuVisibilesuAttivita = false;
    } else {
        CampiSequenziali campi(f.readAll());
        f.close();
        ok = true;
        esiste_ = true;
        // Each value is kept with the line it came from, so that an unchanged value is written
        // back as it stood.
        std::size_t letti = 0;
        auto prossimo = [&]() -> std::optional<QString> {
            const auto v = campi.prossimo();
            if (v && letti < kRighe) {
                valoriLetti_[letti] = *v;
                righeLette_[letti] = campi.rigaDelValore();
                ++letti;
            }
            return v;
        };
        // A line the panel edits: the profile's own value is kept, and a value given takes
        // effect.
        auto proprio = [&](PannelloManager::RigaProfilo r, QString& target) {
            const auto v = prossimo();
            if (!v) {
                ok = false;
                return;
            }
            propri_[r] = *v;
            if (!v->isEmpty()) {
                target = *v;
                p.dalProfilo(r);
            }
        };
        auto numero = [&](auto apply) {
            const auto v = prossimo();
            if (!v) {
                ok = false;
                return;
            }
            if (v->isEmpty())
                return;
            const auto n = Conv::toLong(*v);
            if (!n) {
                ok = false;
                return;
            }
            apply(*n);
        };
        auto spunta = [&](bool& target) {
            const auto v = prossimo();
            if (!v) {
                ok = false;
                return;
            }
            target = spuntaSalvoFalso(*v);
        };

        proprio(PannelloManager::Server, p.wsRemoteHost);
        // A port that is no port (0, written by earlier versions for a port never given) gives
        // none: the main settings then give it.
        if (const auto v = prossimo(); !v) {
            ok = false;
        } else if (!v->isEmpty()) {
            if (const auto n = Conv::toLong(*v); !n) {
                ok = false;
            } else if (*n > 0 && *n < 65536) {
                p.wsRemotePort = *n;
                p.dalProfilo(PannelloManager::Porta);
                propri_[PannelloManager::Porta] = QString::number(*n);
            }
        }
        proprio(PannelloManager::Login, p.TxtLogin);
        segretoIlleggibile_.clear();
        if (const auto v = prossimo(); !v) {
            ok = false;
        } else if (!v->isEmpty()) {
            segretoInChiaro = !ProtezioneSegreto::protetto(*v);
            if (const auto segreto = protezione_.svela(*v)) {
                p.TxtSecret = *segreto;
                p.dalProfilo(PannelloManager::Secret);
                propri_[PannelloManager::Secret] = *segreto;
            } else {
                ok = false;
                segretoIlleggibile_ = *v;
                qCWarning(lcProfilo) << "the manager secret of the profile cannot be opened";
            }
        }
        if (const auto v = prossimo(); !v)
            ok = false;
        else if (!v->isEmpty() && p.TxtInterno.isEmpty())
            p.TxtInterno = *v;
        proprio(PannelloManager::CallerID, p.TxtCallerID);
        proprio(PannelloManager::Context, p.TxtContext);
        proprio(PannelloManager::Coda, p.TxtCodaOutgoing);
        numero([&](std::int32_t n) { state_.chkMini = n != 0; });
        numero([&](std::int32_t n) { p.chkPredictive = n != 0; });
        spunta(state_.MnuPrimopiano);
        spunta(state_.mnuVisibilesuAttivita);
        if (const auto v = prossimo(); v && !v->isEmpty())
            state_.TxtCoda = *v;
    }
    if (GestPrimoPiano)
        GestPrimoPiano();
    CaricamentoProfilo = false;
    // A secret found in clear (written by hand, or by an older version) does not stay so: the
    // profile is written back at once with the secret protected.
    if (segretoInChiaro && !SalvaProfilo())
        qCWarning(lcProfilo) << "the manager secret of the profile stays in clear:" << FileProfilo;
    return ok;
}

QString ProfiloBrevox::valoreDaScrivere(PannelloManager::RigaProfilo r) const {
    const PannelloManager& p = state_.pannello;
    if (!p.eDalProfilo(r))
        return propri_[r];
    switch (r) {
    case PannelloManager::Server:
        return p.wsRemoteHost;
    case PannelloManager::Porta:
        return QString::number(p.wsRemotePort);
    case PannelloManager::Login:
        return p.TxtLogin;
    case PannelloManager::Secret:
        return p.TxtSecret;
    case PannelloManager::CallerID:
        return p.TxtCallerID;
    case PannelloManager::Context:
        return p.TxtContext;
    case PannelloManager::Coda:
        return p.TxtCodaOutgoing;
    case PannelloManager::NumRighe:
        break;
    }
    return {};
}

bool ProfiloBrevox::SalvaProfilo() {
    if (CaricamentoProfilo)
        return true;
    const PannelloManager& p = state_.pannello;
    auto v = [this](PannelloManager::RigaProfilo r) { return valoreDaScrivere(r); };
    QString segreto;
    if (const QString chiaro = v(PannelloManager::Secret); !chiaro.isEmpty()) {
        const auto protetto = protezione_.proteggi(chiaro);
        if (!protetto) {
            // Never written in clear: the profile is kept as it is.
            qCWarning(lcProfilo) << "profile not saved: the secret cannot be protected";
            return false;
        }
        segreto = *protetto;
        segretoIlleggibile_.clear();
    } else {
        segreto = segretoIlleggibile_;
    }
    auto t = [](const QString& v) { return CampiSequenziali::scrivibile(v); };
    auto cifra = [](bool b) { return b ? QStringLiteral(" 1 ") : QStringLiteral(" 0 "); };
    auto vero = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
    // A port is written with a blank on either side; none given leaves the line empty.
    const QString porta = v(PannelloManager::Porta);
    QStringList righe = {
        t(v(PannelloManager::Server)),
        porta.isEmpty() ? QString() : QLatin1Char(' ') + porta + QLatin1Char(' '),
        t(v(PannelloManager::Login)),
        segreto,
        t(p.TxtInterno),
        t(v(PannelloManager::CallerID)),
        t(v(PannelloManager::Context)),
        t(v(PannelloManager::Coda)),
        cifra(state_.chkMini),
        cifra(p.chkPredictive),
        vero(state_.MnuPrimopiano),
        vero(state_.mnuVisibilesuAttivita),
        t(state_.TxtCoda),
    };
    // What the file says already stays as it is written there.
    std::array<QString, kRighe> valori;
    for (std::size_t i = 0; i < kRighe; ++i) {
        const qsizetype r = static_cast<qsizetype>(i);
        valori[i] = rilettura(righe[r]);
        if (righeLette_[i] && valoriLetti_[i] && stessoValore(i, *valoriLetti_[i], valori[i]) &&
            rigaSemplice(*righeLette_[i]))
            righe[r] = *righeLette_[i];
    }
    // A profile of twelve lines gets the thirteenth only for a queue number.
    const bool senzaCoda = esiste_ && !valoriLetti_[kRighe - 1] && valori[kRighe - 1].isEmpty();
    if (senzaCoda)
        righe.removeLast();
    QByteArray bytes;
    for (const QString& r : righe)
        bytes += Cp1252::encode(r) + "\r\n";
    QSaveFile f(FileProfilo);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        qCWarning(lcProfilo) << "profile not saved:" << FileProfilo << f.errorString();
        return false;
    }
    // The file now says what was written.
    esiste_ = true;
    for (std::size_t i = 0; i < kRighe; ++i) {
        if (senzaCoda && i == kRighe - 1)
            continue;
        valoriLetti_[i] = valori[i];
        righeLette_[i] = righe[static_cast<qsizetype>(i)];
    }
    return true;
}
