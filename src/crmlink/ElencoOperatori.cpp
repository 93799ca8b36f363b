/*
 * Looks up, lists and changes the operators' rows in the CT_Monitor table, and shows the outcome
 * through the view. CercaOperatore is the entry for typed text: its opening word leads to the
 * list, to a change, or else to a search by name. Each path calls apri before it touches the
 * database, and a failed query is traced and handed to dopoErrore. A change passes through a
 * question to the operator, so it runs later, from the answer, and not within the call that asked
 * for it.
 */
#include "crmlink/ElencoOperatori.h"

#include "crmlink/ConfermeOperatore.h"
#include "crmlink/ListaVersioni.h"
#include "crmlink/Pq71Uscita.h"
#include "shell/AppState.h"
#include "shell/Conv.h"
#include "shell/DatabasePq71.h"
#include "shell/OperatoriCollegati.h"

#include <QDateTime>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// A column of the row as text; a column the table lacks, or a null, is empty; dates in the
// system's format.
QString colonna(const QSqlRecord& r, const char* nome) {
    // The searches use SELECT *, so the columns depend on the table found and are looked up by
    // name for each row.
    const int i = r.indexOf(QString::fromLatin1(nome));
    if (i < 0 || r.isNull(i))
        return QString();
    const QVariant v = r.value(i);
    if (v.typeId() == QMetaType::QDateTime)
        return QLocale::system().toString(v.toDateTime(), QLocale::ShortFormat);
    return v.toString();
}

QString f(const QString& s, int n) {
    return ListaVersioni::Filla(s, n);
}

} // namespace

// The view may be null, so each use of it is guarded; a null conferme turns the changes off, since
// nobody could be asked.
ElencoOperatori::ElencoOperatori(AppState& stato, Pq71Uscita& traccia, ConfermeOperatore* conferme,
                                 VistaElenco* v)
    : vista(v), s_(stato), traccia_(traccia), conferme_(conferme) {}

// Both bounds are excluded: 100 is the lowest whole number accepted and 3098 the highest.
bool ElencoOperatori::TestInterno(const QString& d) {
    const double v = Conv::numericValue(d);
    return v > 99 && v < 3099;
}

// Decides whether text is worth a search by name: a numeric value of 0, not the "*" that stands
// for all extensions, and at least four characters, so "ROSS" can qualify and "ROS" cannot.
bool ElencoOperatori::TestRicerca(const QString& d) {
    return Conv::numericValue(d) == 0 && d != QLatin1String("*") && d.size() >= 4;
}

// Tries to connect once when the connection is closed, unless SenzaDB says to work without a
// database. The state is asked again at the end, so the result tells whether the connection is
// open now, however the attempt went.
bool ElencoOperatori::apri() {
    if (!s_.ConnPq71)
        return false;
    if (!s_.ConnPq71->aperta() && !s_.SenzaDB)
        s_.ConnPq71->LeggiPq71Connstring();
    return s_.ConnPq71->aperta();
}

// The words are matched in lower case and at the start only, and what follows is taken as it
// stands: "canc101" targets "101", while "canc 101" targets " 101" with its blank. The list and
// the changes return an empty string because their results go to the view; only a search returns
// text.
QString ElencoOperatori::CercaOperatore(const QString& Cosa) {
    if (Cosa.startsWith(QLatin1String("list"))) {
        elenco();
        return QString();
    }
    if (Cosa.startsWith(QLatin1String("slogga"))) {
        cambia(QStringLiteral("slogga"), Cosa.mid(6));
        return QString();
    }
    if (Cosa.startsWith(QLatin1String("canc"))) {
        cambia(QStringLiteral("canc"), Cosa.mid(4));
        return QString();
    }
    return cerca(Cosa);
}

void ElencoOperatori::elenco() {
    // Asking for the list is a new attempt to connect: with SenzaDB left on, apri would not try at
    // all.
    if (s_.ConnPq71 && !s_.ConnPq71->aperta())
        s_.SenzaDB = false;
    if (!apri()) {
        if (vista)
            vista->Avviso(QStringLiteral("DB non collegato "));
        return;
    }
    DatabasePq71& db = *s_.ConnPq71;
    QSqlQuery q(db.connessione());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY %2")
                    .arg(db.tabella(QStringLiteral("CT_Monitor")),
                         db.campo(QStringLiteral("statolog"))))) {
        traccia_.minimess(QStringLiteral("Elenco operatori: ") + q.lastError().text());
        db.dopoErrore(q.lastError());
        return;
    }
    // This count is obtained apart from the rows below, so the two need not agree; without a count
    // the heading shows 0.
    const auto collegati = ContaOperatoriCollegati(s_);
    QString t = QLocale::system().toString(s_.clock->now().time(), QLocale::LongFormat) +
                QStringLiteral(" LOGGATI (a 10 minuti fa') ") +
                QString::number(collegati.value_or(0)) + QStringLiteral("\r\n");
    int n = 0;
    // The limit is tested before next(), so no row is fetched beyond it. Rows past the limit are
    // left out of the text.
    while (n < kRigheMassime && q.next()) {
        ++n;
        const QSqlRecord r = q.record();
        t += QStringLiteral("ID=") + f(colonna(r, "ID_Agent"), 4) + QStringLiteral(" INT=") +
             f(colonna(r, "Interno"), 4) + QLatin1Char(' ') + f(colonna(r, "Descrizione"), 20) +
             QStringLiteral(" SL=") + f(colonna(r, "statolog"), 11) + QStringLiteral(" SL=") +
             f(colonna(r, "statoLinea"), 11) + QStringLiteral(" SA=") +
             f(colonna(r, "statoAction"), 4) + QStringLiteral(" SACD=") +
             f(colonna(r, "statoACD"), 4) + QStringLiteral(" Li=") + colonna(r, "OraLogin") +
             QStringLiteral(" Lo=") + colonna(r, "OraLogout") + QStringLiteral(" KeepAlive=") +
             colonna(r, "KeepAlive") + QStringLiteral("\r\n");
    }
    if (vista)
        vista->MostraElenco(t);
}

void ElencoOperatori::cambia(const QString& parola, const QString& interno) {
    const QString chi =
        s_.UtenteAttuale + QStringLiteral(" (") + s_.internoProprio() + QLatin1Char(')');
    // A change needs both the site's permission and someone to put the question to. A refusal is
    // traced with the user and extension that asked.
    if (!s_.sito.messagingAllowDirectoryChanges || !conferme_) {
        traccia_.minimess(QStringLiteral("CT_Monitor: ") + parola + QLatin1Char(' ') + interno +
                          QStringLiteral(" non abilitato (") + chi + QLatin1Char(')'));
        if (vista)
            vista->MessPhone(parola + QStringLiteral(" non abilitato"),
                             vista->NumLabelAggiuntive());
        return;
    }
    // One question at a time: a request made while another is open is dropped, not queued.
    if (confermaAperta_)
        return;
    // Set before the question is put, because an answer given at once, inside chiediConferma,
    // would clear the flag first and leave it stuck on afterwards.
    confermaAperta_ = true;
    const QString bersaglio = interno == QLatin1String("*")
                                  ? QStringLiteral("tutti gli interni")
                                  : QStringLiteral("l'interno \"") + interno + QLatin1Char('"');
    const QString testo =
        (parola == QLatin1String("canc") ? QStringLiteral("Cancellare da CT_Monitor ")
                                         : QStringLiteral("Sloggare in CT_Monitor ")) +
        bersaglio + QStringLiteral(" per tutte le postazioni?");
    // The answer may come after this object is gone. The weak pointer reveals that without
    // touching a member, so it must be tested before anything else in the callback; the word and
    // the extension are captured by value for the same reason.
    std::weak_ptr<bool> vivo = vivo_;
    conferme_->chiediConferma(QStringLiteral("CT_Monitor"), testo,
                              [this, vivo, parola, interno](bool si) {
                                  if (vivo.expired())
                                      return;
                                  // Cleared for a no as well as a yes, otherwise no further change
                                  // could be asked for.
                                  confermaAperta_ = false;
                                  if (si)
                                      eseguiCambio(parola, interno);
                              });
}

// Runs after a yes. The connection is checked again because it may have closed while the question
// was open; in that case n stays 0 and the change is reported as failed.
void ElencoOperatori::eseguiCambio(const QString& parola, const QString& interno) {
    const bool canc = parola == QLatin1String("canc");
    const QString etichetta = canc ? QStringLiteral("canc ") : QStringLiteral("Slog ");
    const QString chi =
        s_.UtenteAttuale + QStringLiteral(" (") + s_.internoProprio() + QLatin1Char(')');
    int n = 0;
    if (apri()) {
        DatabasePq71& db = *s_.ConnPq71;
        const QString tabella = db.tabella(QStringLiteral("CT_Monitor"));
        const QString campoInterno = db.campo(QStringLiteral("Interno"));
        QString sql = canc ? QStringLiteral("DELETE FROM %1").arg(tabella)
                           : QStringLiteral("UPDATE %1 SET %2 = 'OFF', %3 = 'OFF'")
                                 .arg(tabella, db.campo(QStringLiteral("statoACD")),
                                      db.campo(QStringLiteral("statoLinea")));
        // With "*" the statement has no WHERE and acts on the whole table. The same flag guards
        // the placeholder and its value, which must be present or absent together.
        const bool tutti = interno == QLatin1String("*");
        if (!tutti)
            sql += QStringLiteral(" WHERE %1 = ?").arg(campoInterno);
        QSqlQuery q(db.connessione());
        q.prepare(sql);
        if (!tutti)
            q.addBindValue(interno);
        if (q.exec()) {
            n = q.numRowsAffected();
        } else {
            traccia_.minimess(QStringLiteral("CT_Monitor: ") + parola + QLatin1Char(' ') + interno +
                              QStringLiteral(" errore: ") + q.lastError().text());
            db.dopoErrore(q.lastError());
        }
    }
    // Traced whatever the outcome, so a failed statement leaves two entries: its error and this
    // one with 0 rows.
    traccia_.minimess(QStringLiteral("CT_Monitor: ") + parola + QLatin1Char(' ') + interno +
                      QStringLiteral(" da ") + chi + QStringLiteral(": ") + QString::number(n) +
                      QStringLiteral(" righe"));
    if (!vista)
        return;
    // Success means that at least one row was reported as changed. An extension not found, an
    // error, a closed database and the -1 Qt gives for an unknown count all show "fallito".
    if (n > 0)
        vista->MessPhone(etichetta + interno + QStringLiteral(" K= ") + QString::number(n),
                         vista->NumLabelAggiuntive());
    else
        vista->MessPhone(etichetta + interno + QStringLiteral(" fallito"),
                         vista->NumLabelAggiuntive());
}

// Returns an empty string for no match or a failure, the details for a single match, and the list
// of extensions for several.
QString ElencoOperatori::cerca(const QString& Cosa) {
    QString testo = Cosa;
    // A leading "+" limits the search to logged-in operators: "+ ROSSI" looks for "ROSSI" with
    // statolog equal to LOGGED_IN.
    const bool soloCollegati = testo.startsWith(QLatin1Char('+'));
    if (soloCollegati)
        testo = testo.mid(1).trimmed();
    if (!apri())
        return QString();
    DatabasePq71& db = *s_.ConnPq71;
    const QString statolog = db.campo(QStringLiteral("statolog"));
    QString sql =
        QStringLiteral("SELECT * FROM %1 WHERE %2 LIKE ?")
            .arg(db.tabella(QStringLiteral("CT_Monitor")), db.campo(QStringLiteral("Descrizione")));
    if (soloCollegati)
        sql += QStringLiteral(" AND %1 = ?").arg(statolog);
    QSqlQuery q(db.connessione());
    q.setForwardOnly(true);
    q.prepare(sql);
    // The text is bound, not written into the SQL, but "%" and "_" in it still act as LIKE
    // wildcards. Empty text gives "%%", which matches every description that is not null. Values
    // are bound in the order of the placeholders, so the state comes second.
    q.addBindValue(QLatin1Char('%') + testo + QLatin1Char('%'));
    if (soloCollegati)
        q.addBindValue(QStringLiteral("LOGGED_IN"));
    if (!q.exec()) {
        traccia_.minimess(QStringLiteral("Ricerca operatore: ") + q.lastError().text());
        db.dopoErrore(q.lastError());
        return QString();
    }
    QStringList interni;
    QString uno;
    while (interni.size() < kRigheMassime && q.next()) {
        const QSqlRecord r = q.record();
        interni << colonna(r, "Interno");
        // The details are built for the first row and used only if it stays the only one, for
        // example "101 LOGGED_IN IDLE[L] ".
        if (interni.size() == 1) {
            const QString sl = colonna(r, "statolog");
            uno = interni.first() + QLatin1Char(' ') + sl + QLatin1Char(' ') +
                  colonna(r, "statoLinea");
            if (sl == QLatin1String("LOGGED_IN"))
                uno += QStringLiteral("[L] ");
        }
    }
    if (interni.isEmpty()) {
        if (vista)
            vista->dispMex(QStringLiteral("NON trovato : ") + testo);
        return QString();
    }
    if (interni.size() == 1) {
        if (vista)
            vista->dispMex(testo);
        return uno;
    }
    // The number shown counts the rows read, so it never exceeds kRigheMassime.
    if (vista)
        vista->dispMex(QStringLiteral("Trovati : ") + QString::number(interni.size()));
    QString r = QStringLiteral("Int: ");
    for (const QString& i : interni)
        r += i + QLatin1Char(' ');
    return r;
}

// Fills the list with the logged-in operators, sorted by description; true with an empty list
// means that nobody is logged in.
bool ElencoOperatori::InterniDisponibili(QList<Voce>& voci) {
    if (!apri())
        return false;
    DatabasePq71& db = *s_.ConnPq71;
    QSqlQuery q(db.connessione());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ? ORDER BY %2")
                  .arg(db.campo(QStringLiteral("Interno")), db.campo(QStringLiteral("Descrizione")),
                       db.tabella(QStringLiteral("CT_Monitor")),
                       db.campo(QStringLiteral("statolog"))));
    q.addBindValue(QStringLiteral("LOGGED_IN"));
    if (!q.exec()) {
        traccia_.minimess(QStringLiteral("Interni disponibili: ") + q.lastError().text());
        db.dopoErrore(q.lastError());
        return false;
    }
    // Emptied only once the query has succeeded, so on a false return the caller's list is as it
    // was.
    voci.clear();
    while (voci.size() < kRigheMassime && q.next()) {
        const QString interno = q.value(0).toString();
        Voce v;
        v.testo = ListaVersioni::Filla(q.value(1).toString(), 14) + QLatin1Char('|') + interno;
        // An extension that does not read as a number becomes 0 here, while the label keeps its
        // text unchanged.
        v.interno = Conv::toLong(interno.trimmed()).value_or(0);
        voci << v;
    }
    return true;
}
