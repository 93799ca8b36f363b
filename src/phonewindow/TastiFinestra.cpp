/*
 * Maps keys to actions as pure functions of a state snapshot: nothing here changes the state or
 * touches a window. Function keys, Esc and typed characters enter separately, and the order of the
 * tests in each function is its priority. The caller carries out the action and, for characters
 * and Esc, stops the event when consumato is set.
 */
#include "phonewindow/TastiFinestra.h"

#include "phone/DatiLinea.h"
#include "shell/Conv.h"

namespace TastiFinestra {

Azione tastoFunzione(int tasto, const StatoTastiFinestra& s) {
    switch (tasto) {
    case Qt::Key_F1:
        return Azione::Aiuto;
    case Qt::Key_F2:
        return Azione::PannelloMessaggi;
    case Qt::Key_F4:
        return Azione::Trasferimento;
    case Qt::Key_F7:
        return s.monitorVisibile ? Azione::Nessuna : Azione::ApriMonitor;
    case Qt::Key_F8:
        return Azione::Voicemail;
    case Qt::Key_F9:
        return Azione::Park;
    default:
        return Azione::Nessuna;
    }
}

Esito esc(const StatoTastiFinestra& s) {
    if (s.listDebugVisibile)
        return {Azione::NascondiTraccia, true};
    if (s.pannelloVisibile)
        return {Azione::NascondiPannello, true};
    if (s.LineaCorrente != 0 && s.statoLinea == StatoLineaSoftphone::Uscente)
        return {Azione::Hangup, true};
    // Reached also with an empty display and on a connected line: only an outgoing call on a
    // current line is hung up by Esc.
    return {Azione::SvuotaDisplay, true};
}

Esito carattere(QChar c, const StatoTastiFinestra& s) {
    // Not consumed, so the character still reaches the panel's focused box. This comes before
    // every other rule, Enter and the digits included.
    if (s.pannelloVisibile)
        return {};
    const char16_t u = c.unicode();
    // Consumed even when there is nothing left to delete, so the focused control never sees it.
    if (u == 8)
        return {s.dispNum.isEmpty() ? Azione::Nessuna : Azione::CancellaUltimo, true};
    if (u == 9)
        return {};
    if (u == 13) {
        // Tested before the display is read, or the Enter that closed a message could also start a
        // call or a search.
        if (s.saltaInvio)
            return {Azione::SaltaInvio, false};
        const QString& t = s.dispNum;
        // This search comes before the line test below, so it works with no current line. On a
        // connected line the same text goes on to the line tests instead.
        const bool prefisso = t.startsWith(QLatin1Char('*')) || t.startsWith(QLatin1Char('#'));
        // A name (at least four characters, no number) searches the operators.
        if (!prefisso && Conv::numericValue(t) == 0 && t.size() > 3 && !s.connessa)
            return {Azione::CercaOperatore, false};
        // A service prefix alone is not dialled.
        if (prefisso && Conv::numericValue(t.mid(1)) == 0)
            return {};
        if (s.LineaCorrente == 0)
            return {};
        // The same Enter completes a transfer instead of calling when the line waits for its
        // target.
        if (s.statoLinea == StatoLineaSoftphone::AttesaTrasferimento)
            return {Azione::Trasferimento, false};
        return {Azione::TastoChiama, false};
    }
    if (u == 27)
        return esc(s);
    if ((u >= '0' && u <= '9') || u == '*' || u == '#')
        return {Azione::Cifra, true};
    if (u < 32)
        return {};
    return {Azione::Aggiungi, false};
}

QUrl indirizzoVoicemail(const QString& host) {
    const QString h = host.trimmed();
    if (h.isEmpty())
        return {};
    QUrl u;
    u.setScheme(QStringLiteral("http"));
    // The host is set on its own and strictly, so text with a slash inside is refused rather than
    // split into a host and a path. The path is added only once the host has passed.
    u.setHost(h, QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty())
        return {};
    u.setPath(QStringLiteral("/recordings"));
    return u;
}

} // namespace TastiFinestra
