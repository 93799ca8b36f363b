/*
 * Checks an operator's extension, user code and password and records the outcome in AppState.
 * Form_Load fills the labels and the extension through LeggiInterno; cmdOK_Click then works on the
 * public box fields, trying the user allowed without a database before it queries the operator
 * table. A full login stores the user, extension and site identifier and ends in dopoLogin, while
 * the password-only mode leaves earlier through chiamataAutorizzata.
 */
#include "shell/LoginPq71.h"

#include <QRegularExpression>

#include "shell/AppState.h"
#include "shell/ConnString.h"
#include "shell/Conv.h"
#include "shell/DatabasePq71.h"
#include "shell/DialoghiUtente.h"
#include "shell/IniFile.h"
#include "shell/PasswordSalata.h"
#include "shell/RigheProfilo.h"
#include "shell/Utilita.h"
#include "shell/VersioneProgramma.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>

Q_LOGGING_CATEGORY(lcLogin, "brevoxtel.login")

namespace {
const QString kDatiServer = QStringLiteral("datiserver");
} // namespace

LoginPq71::LoginPq71(AppState& state, DialoghiUtente& dialoghi)
    : state_(state), dialoghi_(dialoghi) {
    const QString sito = SiteSettings::defaultPath(state.percorsi);
    prefissoSito3004 =
        LeggiIni(sito, QStringLiteral("SiteCodes"), QStringLiteral("Connstring3004"), {});
    prefissoSito192 =
        LeggiIni(sito, QStringLiteral("SiteCodes"), QStringLiteral("Connstring192"), {});
}

// The password-only caption is set last because LeggiInterno writes a caption of its own and would
// overwrite it.
void LoginPq71::Form_Load() {
    lblVers = VersioneProgramma::testo();
    LeggiInterno();
    if (FlagSoloPerPassword)
        lblcaption = QStringLiteral("Password x Chiamata Manuale");
}

void LoginPq71::LeggiInterno() {
    QFile f(state_.percorso(QStringLiteral("profilo.ini")));
    const bool aperto = f.open(QIODevice::ReadOnly);
    // profilo.ini: one value per line (line 1 the extension, line 4 the server).
    const QStringList righe = RigheProfilo::leggi(aperto ? f.readAll() : QByteArray());
    // value() gives an empty string past the end of the list, so a missing or short profile needs
    // no length check.
    const QString primo = righe.value(0);
    if (!primo.isEmpty())
        TxtInterno = primo;
    else {
        const QString locale = LeggiIni(
            state_.percorso(QStringLiteral("C:\\work\\pq71ado\\local_vortiq.ini")),
            QStringLiteral("Settings"), QStringLiteral("LocalPhone"), QStringLiteral("201"));
        if (!locale.isEmpty())
            TxtInterno = locale;
    }
    // The server; never an earlier line, which may hold the IAX password.
    const QString ultimo = righe.value(3);
    lblInternoToolTip = aperto ? ultimo : QString();
    lblcaption = QStringLiteral("Accesso a PQ ");
    // cmdOK_Click searches this string for the site prefixes, so it has to be loaded before the
    // login.
    state_.Pq71Connstring = LeggiIni(state_.PathIni, kDatiServer, QStringLiteral("connstring"), {});
    lblcaptionToolTip = ConnString::senzaPassword(state_.Pq71Connstring);
}

void LoginPq71::cmdCancel_Click() {
    LoginSucceeded = false;
    visibile = false;
}

LoginPq71::Esito LoginPq71::cmdOK_Click() {
    // An extension that is not a number would log in as extension 0: refused like an empty one.
    static const QRegularExpression soloCifre(QStringLiteral("^[0-9]{1,9}$"));
    const QString testoInterno = TxtInterno.trimmed();
    // "0201" becomes 201, while "0", "12a" and anything over nine digits give 0 and are refused
    // below, in password-only mode too.
    const qint64 interno = soloCifre.match(testoInterno).hasMatch() ? testoInterno.toLongLong() : 0;
    if (interno < 1) {
        dialoghi_.msgBox(QStringLiteral("Inserire numero interno"));
        fuoco = Fuoco::Interno;
        return Esito::InternoMancante;
    }
    // Both password checks below see the stripped text: "a'b;c" is compared as "abc".
    txtPassword.remove(QLatin1Char('\'')).remove(QLatin1Char(';'));

    bool passato = false;
    // The one user code that may log in without the database: only with the password whose
    // salted hash the settings keep, and never for the manual-call authorisation.
    const QString senzaDb =
        LeggiIni(state_.PathIni, kDatiServer, QStringLiteral("UtenteSenzaDB"), {});
    if (!FlagSoloPerPassword && !senzaDb.isEmpty() && txtUserName == senzaDb &&
        PasswordSalata::verifica(
            LeggiIni(state_.PathIni, kDatiServer, QStringLiteral("UtenteSenzaDBHash"), {}),
            txtPassword)) {
        // While SenzaDB is set, a login through the operator table ends as ConnessioneImpossibile
        // and ContaOperatoriCollegati answers 0.
        state_.SenzaDB = true;
        passato = true;
    }

    if (!passato) {
        // Disabled before the events are pumped, so the busy state shows while the connection and
        // the query block. Each way out below has to enable the buttons again.
        pulsantiAbilitati = false;
        if (pompaEventi)
            pompaEventi();
        DatabasePq71& db = *state_.ConnPq71;
        if (!db.aperta())
            db.LeggiPq71Connstring();
        if (!db.aperta() || state_.SenzaDB) {
            dialoghi_.msgBox(QStringLiteral("Connessione al DB non possibile"));
            pulsantiAbilitati = true;
            visibile = false;
            return Esito::ConnessioneImpossibile;
        }
        QSqlQuery q(db.connessione());
        q.setForwardOnly(true);
        // The driver quotes the names; the typed texts are bound in the order of the question
        // marks, user code first. Only column 0, C_N_AGENT, is read afterwards.
        q.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ? AND %2 = ?")
                      .arg(db.campo(QStringLiteral("C_N_AGENT")), db.campo(QStringLiteral("pw")),
                           db.tabella(QStringLiteral("Esattori")),
                           db.campo(QStringLiteral("COD_AGENT"))));
        q.addBindValue(txtUserName);
        q.addBindValue(txtPassword);
        if (!q.exec()) {
            // The check could not run: never a login; the window stays usable.
            const QSqlError e = q.lastError();
            qCWarning(lcLogin) << "operator check failed";
            db.dopoErrore(e);
            dialoghi_.msgBox(QStringLiteral("Connessione al DB non possibile"));
            pulsantiAbilitati = true;
            fuoco = Fuoco::Password;
            return Esito::ErroreDb;
        }
        if (q.next()) {
            passato = true;
            state_.DescrizioneUtente = q.value(0).toString();
        }
        if (!passato) {
            dialoghi_.msgBox(QStringLiteral("Password non valida. Riprovare."),
                             QStringLiteral("Accesso"));
            fuoco = Fuoco::Password;
            pulsantiAbilitati = true;
            return Esito::PasswordErrata;
        }
    }

    LoginSucceeded = true;
    pulsantiAbilitati = true;
    // The flag serves one successful check and is cleared before the callback runs. UtenteAttuale,
    // the extension and UltimaAttivita stay those of the operator already logged in.
    if (FlagSoloPerPassword) {
        FlagSoloPerPassword = false;
        state_.ChiamataManualeAutorizzata = true;
        visibile = false;
        if (chiamataAutorizzata)
            chiamataAutorizzata();
        return Esito::ChiamataAutorizzata;
    }

    state_.UtenteAttuale = txtUserName;
    const QString numero = QString::number(interno);
    state_.IdTileInterno = numero;

    // An identifier already set is kept. 3004 is tested first, so a connection string holding both
    // prefixes gives 3004.
    if (!state_.Pq71Connstring.isEmpty() && state_.IDLumicarta == 0) {
        const bool prova = DataDiProva(*state_.clock);
        // contains() is true for an empty text, so without the isEmpty tests an unset prefix would
        // match every connection string.
        if ((!prefissoSito3004.isEmpty() && state_.Pq71Connstring.contains(prefissoSito3004)) ||
            prova)
            state_.IDLumicarta = 3004;
        if (state_.IDLumicarta == 0 &&
            ((!prefissoSito192.isEmpty() && state_.Pq71Connstring.contains(prefissoSito192)) ||
             prova))
            state_.IDLumicarta = 192;
    }
    // Extension 201 becomes SIP/201 under identifier 190 and IAX2/201 otherwise, so the identifier
    // must be settled before this line.
    state_.pannello.TxtInterno =
        (state_.IDLumicarta == 190 ? QStringLiteral("SIP/") : QStringLiteral("IAX2/")) + numero;
    state_.InternoLocale = numero;
    visibile = false;
    if (pompaEventi)
        pompaEventi();
    // Stamped before dopoLogin, so the callback already finds the time of this login.
    state_.UltimaAttivita = state_.clock->secondsSinceMidnight();
    if (dopoLogin)
        dopoLogin();
    return Esito::Riuscito;
}
