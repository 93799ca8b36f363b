/*
 * Decides what a text in the phone's number display sets off. azioni combines the words matched by
 * parole with the separate check on external numbers, and returns the actions for the caller to
 * run. The static helpers recognise single keystrokes and placeholder texts and choose the number
 * for a dropped control.
 */
#include "phonewindow/ParoleDisplay.h"

#include "shell/Conv.h"

QList<ParoleDisplay::Azione> ParoleDisplay::azioni(const QString& t,
                                                   const ContestoDisplay& c) const {
    QList<Azione> a;
    // The number check below does not depend on this flag, so a text set by the program can still
    // be refused: 9999 passes, 10000 does not.
    if (c.digitato)
        a = parole(t);
    // Extensions have at most four digits: anything above is an external number.
    if (!c.ChiamoDaPq && c.ChiamataManualeNonPermessa && !c.ChiamataManualeAutorizzata &&
        Conv::numericValue(t) > 9999)
        a << Azione::NonPossibile;
    return a;
}

// The tests are independent rather than an else chain: a configured code equal to another word
// yields both actions.
QList<ParoleDisplay::Azione> ParoleDisplay::parole(const QString& t) const {
    QList<Azione> a;
    if (t == QLatin1String("whoi"))
        a << Azione::ChiSono;
    if (t == QLatin1String("test") || t == QLatin1String("inbo"))
        a << Azione::Test;
    if (t == QLatin1String("salvaskin"))
        a << Azione::SalvaSkin;
    if (t == parolaRicarica())
        a << Azione::RicaricaSkin;
    // An unset code is skipped, otherwise an empty display would match it.
    if (!codici_.config.isEmpty() && t == codici_.config)
        a << Azione::FinestraMotore;
    if (!codici_.versioni.isEmpty() && t == codici_.versioni)
        a << Azione::Versioni;
    if (t == QLatin1String("versione"))
        a << Azione::PubblicaVersione;
    if (!codici_.aiuto.isEmpty() && t == codici_.aiuto)
        a << Azione::AiutoComandi;
    if (!codici_.limiti.isEmpty() && t == codici_.limiti)
        a << Azione::Limiti;
    return a;
}

bool ParoleDisplay::segnaposto(const QString& testo) {
    return testo == nonPossibile() || testo == QLatin1String("puoi chiamare") ||
           testo == QLatin1String("benvenuto");
}

// From "12", both "123" and "1" count, but "1234" does not. "benvenuto" replaced by "5" counts
// through the last test.
bool ParoleDisplay::battuta(const QString& prima, const QString& dopo) {
    if (dopo.size() == prima.size() + 1 && dopo.startsWith(prima))
        return true;
    if (dopo.size() + 1 == prima.size() && prima.startsWith(dopo))
        return true;
    return dopo.size() == 1 && segnaposto(prima);
}

QStringList ParoleDisplay::righeAiuto() const {
    return {
        QStringLiteral("'%1'     Frm_Telefono_IAX.Visible = True ").arg(codici_.config),
        QStringLiteral("'versione'   Set pq71.ini Vers.Asterisk "),
        QStringLiteral("'%1' FrmVersioni.show ").arg(codici_.versioni),
        QStringLiteral("in dispnum:  canc[*][XXX] "),
        QStringLiteral("in dispnum:  slogga[*][XXX] "),
        QStringLiteral("in dispnum:   [aaa.] cerca utente"),
        QStringLiteral("in dispnum:  +[aaa.] cerca solo loggati "),
        QStringLiteral("in dispnum:  'list'  lista utenti in CT_Monitor "),
        QStringLiteral("in dispnum:  'salvaskin' - caricaskin='") + parolaRicarica() +
            QLatin1Char('\''),
    };
}

// Returns the text itself, not the parsed value. Zero counts as no number, so an id of "0" falls
// through to the tag.
QString ParoleDisplay::numeroTrascinato(const QString& id, const QString& tag) {
    if (Conv::numericValue(id) != 0)
        return id;
    if (Conv::numericValue(tag) != 0)
        return tag;
    return {};
}
