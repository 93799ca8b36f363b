/*
 * Runs the program's closing steps in a fixed order through passo(), which turns an exception into
 * a trace and a count in falliti_ so that the next step still runs. Form_Unload() first sends the
 * notices and releases the hook, then unloads the windows, and closes the splash last because it
 * shows the progress of the unloading. Callbacks left unset are skipped and do not count as
 * failures.
 */
#include "shell/Spegnimento.h"

#include "shell/AppState.h"

#include <exception>
#include <utility>

Spegnimento::Spegnimento(AppState& state, Passi passi) : s_(state), p_(std::move(passi)) {}

bool Spegnimento::passo(const QString& nome, const std::function<void()>& f) {
    if (!f)
        return true;
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        ++falliti_;
        if (p_.traccia)
            p_.traccia(QStringLiteral("Chiusura: ") + nome + QStringLiteral(" fallito: ") +
                       QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ++falliti_;
        if (p_.traccia)
            p_.traccia(QStringLiteral("Chiusura: ") + nome + QStringLiteral(" fallito"));
    }
    return false;
}

int Spegnimento::Form_Unload() {
    falliti_ = 0;
    if (s_.UtenteLoggato)
        passo(QStringLiteral("AvvisaPQ"), [this] {
            // The lambda itself is never empty, so passo() cannot see an unset callback; calling
            // one would throw and count as a failure.
            if (p_.AvvisaPQ)
                p_.AvvisaPQ(-1);
        });
    passo(QStringLiteral("RimuoviHook"), p_.RimuoviHook);
    if (presenzaAnnunciata)
        passo(QStringLiteral("presenza"), [this] {
            if (p_.InviaVersioneBroadcast)
                p_.InviaVersioneBroadcast(QStringLiteral("shutdown "));
        });
    if (FlagAutenticato)
        *FlagAutenticato = false;
    passo(QStringLiteral("tray"), p_.nascondiTray);
    passo(QStringLiteral("splash"), [this] {
        if (p_.SettaFormLogin)
            p_.SettaFormLogin(QStringLiteral("Chiusura in corso"));
    });
    const QList<Finestra> finestre = p_.finestreAperte ? p_.finestreAperte() : QList<Finestra>();
    for (qsizetype i = 0; i < finestre.size(); ++i) {
        const Finestra& f = finestre[i];
        passo(QStringLiteral("splash"), [&] {
            if (p_.SettaFormLogin)
                p_.SettaFormLogin(QString::number(i) + QStringLiteral(") Scarico ") + f.nome);
        });
        bool ok = false;
        // passo() has already counted a window that threw; only one that returned false is counted
        // here, so none counts twice.
        if (passo(f.nome, [&] { ok = !f.scarica || f.scarica(); }) && !ok) {
            ++falliti_;
            if (p_.traccia)
                p_.traccia(QStringLiteral("Chiusura: ") + f.nome +
                           QStringLiteral(" non scaricata"));
        }
    }
    passo(QStringLiteral("chiudiSplash"), p_.chiudiSplash);
    return falliti_;
}
