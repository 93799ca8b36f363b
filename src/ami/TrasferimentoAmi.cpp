/*
 * Follows one blind transfer at a time from the request to its outcome. messaggio() keeps a small
 * table of bridges from the Link, Unlink and Hangup events, and Trasferisci() looks the far
 * channel up there, sends the Redirect and fills attesa_. From then on messaggio() or the
 * single-shot timer ends the wait through fine(), which empties attesa_ before it reports. A
 * bridge must have been seen by messaggio() before a transfer is asked for, or there is no channel
 * to move.
 */
#include "ami/TrasferimentoAmi.h"

#include "ami/CollegamentoAmi.h"
#include "ami/MessaggioAmi.h"
#include "ami/TabellaLineeAmi.h"
#include "ami/TestoAmi.h"
#include "shell/AppState.h"

#include <utility>

namespace {

// An extension or a number the dialplan can be sent to: nothing that could change the action.
bool destinazioneValida(const QString& achi) {
    // An empty target must be refused here for another reason too: inCorso() reads an empty
    // attesa_.achi as "no transfer waiting".
    if (achi.isEmpty() || achi.size() > 40)
        return false;
    for (const QChar c : achi) {
        // Plain ASCII ranges, so accented letters and the digits of other scripts are refused
        // along with blanks, commas and line ends: "34" and "*70" pass, "34,1" does not.
        const char16_t u = c.unicode();
        const bool ok = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') ||
                        (u >= u'A' && u <= u'Z') || u == u'*' || u == u'#' || u == u'+';
        if (!ok)
            return false;
    }
    return true;
}

QString testo(const MessaggioAmi& m, QByteArrayView chiave) {
    return TestoAmi::decodifica(m.valore(chiave));
}

} // namespace

TrasferimentoAmi::TrasferimentoAmi(AppState& state, CollegamentoAmi& link, TabellaLineeAmi& linee,
                                   QObject* parent)
    : QObject(parent), state_(state), link_(link), linee_(linee) {
    scadenza_.setSingleShot(true);
    connect(&scadenza_, &QTimer::timeout, this,
            [this] { fine(false, QStringLiteral("nessuna conferma dal centralino")); });
}

QString TrasferimentoAmi::testoRedirect(const QString& canale, const QString& achi,
                                        const QString& context, const QString& actionId) {
    // The empty line at the end closes the action. The four values go through valoreAzione(), so
    // that a CR LF inside one of them cannot close it sooner.
    return QStringLiteral("Action: Redirect\r\nChannel: ") + TestoAmi::valoreAzione(canale) +
           QStringLiteral("\r\nExten: ") + TestoAmi::valoreAzione(achi) +
           QStringLiteral("\r\nContext: ") + TestoAmi::valoreAzione(context) +
           QStringLiteral("\r\nPriority: 1\r\nActionID: ") + TestoAmi::valoreAzione(actionId) +
           QStringLiteral("\r\n\r\n");
}

TrasferimentoAmi::Ponte* TrasferimentoAmi::ponteDi(const QString& mio) {
    // A free place in the table has an empty `mio`, so an empty name would otherwise match a free
    // place as if it were a bridge.
    if (mio.isEmpty())
        return nullptr;
    for (Ponte& p : ponti_)
        if (p.mio == mio)
            return &p;
    return nullptr;
}

QString TrasferimentoAmi::canaleRemoto() const {
    auto suoDi = [this](std::int32_t i) -> QString {
        if (i < 0 || i > 2)
            return {};
        const StatoLinea& l = linee_[i];
        // The line must hold a call and know its own channel; that channel's name is then the key
        // into the bridge table.
        if (l.UniqueID.isEmpty() || l.Mio_Channel.isEmpty())
            return {};
        for (const Ponte& p : ponti_)
            if (p.mio == l.Mio_Channel)
                return p.suo;
        return {};
    };
    // With two connected calls the current line's wins. When the current line has no bridge, or
    // its index is outside 0 to 2, the lowest line that has one is taken.
    if (QString suo = suoDi(state_.LineaCorrenteAmi); !suo.isEmpty())
        return suo;
    for (std::int32_t i = 0; i < 3; ++i)
        if (QString suo = suoDi(i); !suo.isEmpty())
            return suo;
    return {};
}

bool TrasferimentoAmi::Trasferisci(const QString& achi) {
    const QString canale = canaleRemoto();
    if (canale.isEmpty()) {
        emit avviso(QStringLiteral("Nessuna telefonata da trasferire"));
        return false;
    }
    if (!destinazioneValida(achi)) {
        emit avviso(QStringLiteral("Trasferimento a ") + TestoAmi::valoreAzione(achi) +
                    QStringLiteral(" NON effettuato: numero non valido"));
        return false;
    }
    // This check must come before attesa_ is filled: a second request would overwrite the target
    // and ActionID by which the first one's outcome is recognised.
    if (inCorso()) {
        emit avviso(QStringLiteral("Trasferimento a ") + attesa_.achi +
                    QStringLiteral(" in corso: attendere"));
        return false;
    }
    if (!link_.FlagAutenticato || !link_.socketConnesso()) {
        emit avviso(QStringLiteral("Trasferimento a ") + achi +
                    QStringLiteral(" NON effettuato: centralino non collegato"));
        return false;
    }
    // Filled before the action goes out, so that the answer finds its ActionID here. The counter
    // is raised first: the first transfer is XFER-1.
    attesa_ = {achi, canale, QStringLiteral("XFER-%1").arg(++progressivo_)};
    link_.Out(testoRedirect(canale, achi, state_.pannello.TxtContext, attesa_.actionId));
    scadenza_.start(attesaMs);
    emit mess(QStringLiteral("Redirect ") + canale + QStringLiteral(" a ") + achi);
    emit stato(QStringLiteral("Trasferimento a ") + achi + QStringLiteral(" in corso"));
    return true;
}

void TrasferimentoAmi::fine(bool effettuato, const QString& perche) {
    if (!inCorso())
        return;
    scadenza_.stop();
    // Emptied before the signals go out, so a slot that asks for a new transfer finds none
    // waiting, and its new wait is not wiped afterwards.
    const QString achi = std::exchange(attesa_, {}).achi;
    // The reason goes to the trace alone; the operator's notice carries just the outcome.
    if (!perche.isEmpty())
        emit mess(QStringLiteral("Trasferimento a ") + achi + QStringLiteral(": ") + perche);
    emit avviso(QStringLiteral("Trasferimento a ") + achi +
                (effettuato ? QStringLiteral(" effettuato") : QStringLiteral(" NON effettuato")));
}

void TrasferimentoAmi::messaggio(const MessaggioAmi& m) {
    // The answer to the action.
    if (inCorso() && m.haRiga("Response:")) {
        // Just an error with this transfer's ActionID ends the wait. A success, or the answer to
        // another action, is dropped here while the timer runs on.
        if (testo(m, "ActionID:") == attesa_.actionId && m.haRiga("Response: Error"))
            fine(false, testo(m, "Message:"));
        return;
    }
    const QByteArrayView evento = m.valore("Event:");
    if (evento.isEmpty())
        return;
    if (evento == QByteArrayView("Link")) {
        const QString c1 = testo(m, "Channel1:");
        const QString c2 = testo(m, "Channel2:");
        const QString& interno = state_.pannello.TxtInterno;
        if (interno.isEmpty())
            return;
        // The own channel may stand on either side of the bridge: when it is Channel2 the pair is
        // stored swapped, so `suo` is the far end in both cases.
        Ponte nuovo;
        if (TabellaLineeAmi::MioCanale(c1, interno))
            nuovo = {c1, c2};
        else if (TabellaLineeAmi::MioCanale(c2, interno))
            nuovo = {c2, c1};
        else
            return;
        // A new Link of the same own channel replaces its far end in place. A second entry would
        // leave the old one to be found first.
        if (Ponte* p = ponteDi(nuovo.mio)) {
            *p = nuovo;
            return;
        }
        for (Ponte& p : ponti_) {
            if (p.mio.isEmpty()) {
                p = nuovo;
                return;
            }
        }
        // Every place taken by bridges whose end was never seen: the oldest goes.
        ponti_[static_cast<std::size_t>(prossimoPonte_)] = nuovo;
        prossimoPonte_ = (prossimoPonte_ + 1) % 3;
        return;
    }
    if (evento == QByteArrayView("Unlink")) {
        const QString c1 = testo(m, "Channel1:");
        const QString c2 = testo(m, "Channel2:");
        for (Ponte& p : ponti_)
            if (!p.mio.isEmpty() && (p.mio == c1 || p.mio == c2))
                p = {};
        return;
    }
    if (evento == QByteArrayView("Hangup")) {
        const QString canale = testo(m, "Channel:");
        // Either end's hangup frees the place. The check on the waiting transfer uses the channel
        // kept in attesa_, because an Unlink may already have removed the bridge from the table.
        for (Ponte& p : ponti_)
            if (!p.mio.isEmpty() && (p.mio == canale || p.suo == canale))
                p = {};
        // The far end's call ended where it was to be moved: nothing was transferred.
        if (inCorso() && canale == attesa_.canale)
            fine(false, QStringLiteral("la chiamata è stata chiusa dal centralino"));
        return;
    }
    if (evento == QByteArrayView("Newexten") && inCorso()) {
        if (testo(m, "Channel:") != attesa_.canale)
            return;
        // The extension is read from "Extension:", or from "Exten:" when the first is missing or
        // empty.
        QString exten = testo(m, "Extension:");
        if (exten.isEmpty())
            exten = testo(m, "Exten:");
        // With target 34, the moved channel at 34 is a success; at another extension the wait goes
        // on until a match, a hangup, an error or the timer.
        if (exten == attesa_.achi)
            fine(true, QString());
    }
}
