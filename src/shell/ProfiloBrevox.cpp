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

} // namespace

ProfiloBrevox::ProfiloBrevox(AppState& state, ProtezioneSegreto& protezione)
    : FileProfilo(state.percorso(QStringLiteral("Brevox.ini"))), state_(state),
      protezione_(protezione) {}

bool ProfiloBrevox::LeggiProfilo() {
    CaricamentoProfilo = true;
    bool ok = false;
    bool segretoInChiaro = false;
    PannelloManager& p = state_.pannello;
    QFile f(FileProfilo);
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) {
        state_.MnuPrimopiano = true;
        state_.mnuVisibilesuAttivita = false;
    } else {
        CampiSequenziali campi(f.readAll());
        f.close();
        ok = true;
        auto testo = [&](QString& target) {
            const auto v = campi.prossimo();
            if (!v) {
                ok = false;
                return;
            }
            if (!v->isEmpty())
                target = *v;
        };
        auto numero = [&](auto apply) {
            const auto v = campi.prossimo();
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
            const auto v = campi.prossimo();
            if (!v) {
                ok = false;
                return;
            }
            target = spuntaSalvoFalso(*v);
        };

        testo(p.wsRemoteHost);
        numero([&](std::int32_t n) { p.wsRemotePort = n; });
        testo(p.TxtLogin);
        segretoIlleggibile_.clear();
        if (const auto v = campi.prossimo(); !v) {
            ok = false;
        } else if (!v->isEmpty()) {
            segretoInChiaro = !ProtezioneSegreto::protetto(*v);
            if (const auto segreto = protezione_.svela(*v)) {
                p.TxtSecret = *segreto;
            } else {
                ok = false;
                segretoIlleggibile_ = *v;
                qCWarning(lcProfilo) << "the manager secret of the profile cannot be opened";
            }
        }
        if (const auto v = campi.prossimo(); !v)
            ok = false;
        else if (!v->isEmpty() && p.TxtInterno.isEmpty())
            p.TxtInterno = *v;
        testo(p.TxtCallerID);
        testo(p.TxtContext);
        testo(p.TxtCodaOutgoing);
        numero([&](std::int32_t n) { state_.chkMini = n != 0; });
        numero([&](std::int32_t n) { p.chkPredictive = n != 0; });
        spunta(state_.MnuPrimopiano);
        spunta(state_.mnuVisibilesuAttivita);
        if (const auto v = campi.prossimo(); v && !v->isEmpty())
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

bool ProfiloBrevox::SalvaProfilo() {
    if (CaricamentoProfilo)
        return true;
    const PannelloManager& p = state_.pannello;
    QString segreto;
    if (!p.TxtSecret.isEmpty()) {
        const auto protetto = protezione_.proteggi(p.TxtSecret);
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
    const QStringList righe = {
        t(p.wsRemoteHost),
        QLatin1Char(' ') + QString::number(p.wsRemotePort) + QLatin1Char(' '),
        t(p.TxtLogin),
        segreto,
        t(p.TxtInterno),
        t(p.TxtCallerID),
        t(p.TxtContext),
        t(p.TxtCodaOutgoing),
        cifra(state_.chkMini),
        cifra(p.chkPredictive),
        vero(state_.MnuPrimopiano),
        vero(state_.mnuVisibilesuAttivita),
        t(state_.TxtCoda),
    };
    QByteArray bytes;
    for (const QString& r : righe)
        bytes += Cp1252::encode(r) + "\r\n";
    QSaveFile f(FileProfilo);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        qCWarning(lcProfilo) << "profile not saved:" << FileProfilo << f.errorString();
        return false;
    }
    return true;
}
