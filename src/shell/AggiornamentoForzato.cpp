/*
 * Replaces the running executable in two stages. esegui() checks the published file against its
 * checksum, stages it with a shell script in the program folder, starts that script detached and
 * asks the program to end. The script does the replacement, because it must outlive this process.
 * Failed steps in esegui() go through rifiuta(), and the shut-down is requested only after the
 * script has started.
 */
#include "shell/AggiornamentoForzato.h"

#include "shell/AppState.h"
#include "shell/DialoghiUtente.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcAgg, "brevoxtel.update")

AggiornamentoForzato::AggiornamentoForzato(AppState& state, DialoghiUtente& dialoghi)
    : eseguibile(QCoreApplication::applicationFilePath()), s_(state), dlg_(dialoghi) {
    avvia = [](const QString& programma, const QStringList& argomenti) {
        return QProcess::startDetached(programma, argomenti);
    };
}

// kill -0 sends no signal, it only tests whether the process still exists; the wait gives up after
// 30 rounds of one second and goes on. The new file is first copied beside the executable and then
// moved over its name, because writing into a running executable can be refused. The && chain
// leaves the old executable in place when the copy or chmod fails.
QByteArray AggiornamentoForzato::script() {
    // Arguments: staged copy, executable to replace, process id of the program.
    return QByteArrayLiteral(
        "#!/bin/sh\n"
        "clear\n"
        "echo \"AGGIORNAMENTO FORZATO DI BREVOXTEL\"\n"
        "echo \"PREMERE UN TASTO PER CONTINUARE L'AGGIORNAMENTO.\"\n"
        "echo .\n"
        "echo \"ASSICURARSI CHE IL TELEFONO NON SIA IN ESECUZIONE\"\n"
        "echo .\n"
        "echo \"SE IL TELEFONO NON RIPARTE, LANCIARLO CON L'APPOSITA ICONA\"\n"
        "read tasto\n"
        "n=0\n"
        "while kill -0 \"$3\" 2>/dev/null && [ \"$n\" -lt 30 ]; do sleep 1; n=$((n+1)); done\n"
        "cp -f -- \"$1\" \"$2.nuovo\" && chmod 755 -- \"$2.nuovo\" && mv -f -- \"$2.nuovo\" "
        "\"$2\"\n");
}

// Returns false in every case, so that esegui() can report and leave in one statement. The trace
// is optional, the operator's notice is not.
bool AggiornamentoForzato::rifiuta(const QString& perche) {
    qCWarning(lcAgg) << "update refused:" << perche;
    if (traccia)
        traccia(QStringLiteral("Aggiornamento non eseguito: ") + perche);
    dlg_.avviso(QStringLiteral("Aggiornamento non eseguito: ") + perche);
    return false;
}

bool AggiornamentoForzato::esegui() {
    const QString sorgente = s_.percorso(fileAggiornamento());
    QFile f(sorgente);
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return rifiuta(QStringLiteral("file ") + fileAggiornamento() + QStringLiteral(" mancante"));
    // Read once into memory: the bytes hashed below are the bytes staged, even if the published
    // file changes meanwhile. A short read ends as a checksum mismatch.
    const QByteArray nuovo = f.readAll();
    QFile c(sorgente + QStringLiteral(".sha256"));
    if (!c.open(QIODevice::ReadOnly))
        return rifiuta(QStringLiteral("checksum mancante"));
    // Takes the first word of the line, as sha256sum writes the digest before the file name. Lower
    // case matches what toHex() produces.
    const QByteArray atteso = c.readLine().trimmed().split(' ').value(0).toLower();
    const QByteArray calcolato =
        QCryptographicHash::hash(nuovo, QCryptographicHash::Sha256).toHex();
    if (atteso.isEmpty() || atteso != calcolato)
        return rifiuta(QStringLiteral("checksum non corrispondente"));

    const QString copia = s_.percorsi.programFile(QStringLiteral("brevoxtel.aggiornamento"));
    const QString bat = s_.percorsi.programFile(QStringLiteral("doagg.sh"));
    // QSaveFile puts the file in place only on commit(), so a failed write leaves an earlier copy
    // or script untouched.
    for (const auto& [file, dati] : {std::pair{copia, nuovo}, std::pair{bat, script()}}) {
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(dati) != dati.size() || !out.commit())
            return rifiuta(QStringLiteral("file ") + file + QStringLiteral(" non scritto"));
    }
    // The script path comes first because /bin/sh takes it as its own argument; the other three
    // become $1, $2 and $3. Passed as a list, paths with blanks need no quoting. Naming the shell
    // also spares the script an execute permission.
    const QStringList argomenti = {bat, copia, eseguibile,
                                   QString::number(QCoreApplication::applicationPid())};
    // The script prints a prompt and waits for input, so a terminal window is preferred; without
    // one the shell is started directly.
    const QString terminale = QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator"));
    const bool avviato =
        terminale.isEmpty()
            ? avvia(QStringLiteral("/bin/sh"), argomenti)
            : avvia(terminale,
                    QStringList{QStringLiteral("-e"), QStringLiteral("/bin/sh")} + argomenti);
    if (!avviato)
        return rifiuta(QStringLiteral("script non avviato"));
    if (traccia)
        traccia(QStringLiteral("Aggiornamento forzato avviato"));
    // The script is already waiting for this process id. With no esci set, the program keeps
    // running and the result is still true.
    if (esci)
        esci();
    return true;
}
