/*
 * Loads and stores the softphone profile as a list of text lines whose meaning depends on position
 * alone. LeggiProfilo walks the lines with one cursor and fills `campi`, and SalvaProfilo rebuilds
 * the same sequence from it, so both must change together. The password passes through
 * ProtezioneSegreto in each direction. A successful read or save ends by copying the prefixes into
 * the shared AppState.
 */
#include "voice/ProfiloIax.h"

#include "shell/AppState.h"
#include "shell/Cp1252.h"
#include "shell/ProtezioneSegreto.h"
#include "shell/RigheProfilo.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcProfiloIax, "brevoxtel.iaxprofile")

ProfiloIax::ProfiloIax(AppState& state, ProtezioneSegreto& protezione)
    : state_(state), protezione_(protezione) {}

// An empty prefix is skipped, so clearing the field in the form leaves the shared value in force.
void ProfiloIax::aggiornaPrefissi() {
    if (!campi.TxtPrefisso.isEmpty())
        state_.PrefissoFissi = campi.TxtPrefisso;
    if (!campi.TxtPrefissoCellulari.isEmpty())
        state_.PrefissoCellulari = campi.TxtPrefissoCellulari;
}

bool ProfiloIax::LeggiProfilo() {
    if (PathProfilo.isEmpty())
        PathProfilo = state_.percorso(QStringLiteral("profilo.ini"));
    QFile f(PathProfilo);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Each line is one value, commas and all.
    const QStringList valori = RigheProfilo::leggi(f.read(64 * 1024));
    f.close();

    qsizetype prossimo = 0;
    // Returns false only when the lines have run out. An empty line still uses up its position and
    // returns true; a null target skips a line.
    auto campo = [&](QString* target) {
        if (prossimo >= valori.size())
            return false;
        const QString& v = valori[prossimo++];
        if (target && !v.isEmpty())
            *target = v;
        return true;
    };
    DatiProfiloIax& c = campi;
    bool ok = campo(&c.txt_userid);
    QString password;
    if (!campo(&password)) {
        ok = false;
    } else if (!password.isEmpty()) {
        if (const auto p = protezione_.svela(password)) {
            c.txt_password = *p;
            passwordIlleggibile_.clear();
        } else {
            // The stored form is kept apart and `campi.txt_password` is not touched, so
            // SalvaProfilo can write the same text back.
            passwordIlleggibile_ = password;
            qCWarning(lcProfiloIax) << "the IAX password of the profile cannot be opened";
        }
    }
    // Eight targets that follow user id and password, making ten; the null one steps over the
    // third line.
    QString* primiDieci[] = {nullptr,       &c.txt_hostname,  &c.txt_myphone,    &c.txt_myname,
                             &c.ComboCodec, &c.cmb_input_dev, &c.cmb_output_dev, &c.cmb_ring_dev};
    for (QString* t : primiDieci)
        ok = campo(t) && ok;
    // These last four may be absent: a shorter file still counts as read.
    for (QString* t : {&c.TxtCodaOutgoing, &c.TxtCoda, &c.TxtPrefisso, &c.TxtPrefissoCellulari})
        campo(t);
    aggiornaPrefissi();
    return ok;
}

bool ProfiloIax::SalvaProfilo() {
    errore.clear();
    if (PathProfilo.isEmpty())
        PathProfilo = state_.percorso(QStringLiteral("profilo.ini"));
    QString password = passwordIlleggibile_;
    if (!campi.txt_password.isEmpty()) {
        const auto protetta = protezione_.proteggi(campi.txt_password);
        if (!protetta) {
            // Never written in clear: the file stays as it was.
            errore = QStringLiteral("la password non può essere protetta");
            return false;
        }
        password = *protetta;
        passwordIlleggibile_.clear();
    }
    auto t = [](const QString& v) { return RigheProfilo::scrivibile(v); };
    const DatiProfiloIax& c = campi;
    // The order is the file format: 2 + 8 + 4 values, as LeggiProfilo takes them.
    const QStringList righe = {t(c.txt_userid),
                               password,
                               QString(),
                               t(c.txt_hostname),
                               t(c.txt_myphone),
                               t(c.txt_myname),
                               t(c.ComboCodec),
                               t(c.cmb_input_dev),
                               t(c.cmb_output_dev),
                               t(c.cmb_ring_dev),
                               t(c.TxtCodaOutgoing),
                               t(c.TxtCoda),
                               t(c.TxtPrefisso),
                               t(c.TxtPrefissoCellulari)};
    QByteArray bytes;
    for (const QString& r : righe)
        bytes += Cp1252::encode(r) + "\r\n";
    QSaveFile f(PathProfilo);
    // A short write stops before commit(), and without commit QSaveFile drops its temporary file.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        errore = f.errorString();
        qCWarning(lcProfiloIax) << "IAX profile not saved:" << PathProfilo << errore;
        return false;
    }
    aggiornaPrefissi();
    return true;
}

QString ProfiloIax::hostAlternativo(const QString& host, const QString& ultima) {
    QStringList parti = host.split(QLatin1Char('.'));
    if (parti.size() != 4)
        return host;
    parti[3] = ultima;
    return parti.join(QLatin1Char('.'));
}
