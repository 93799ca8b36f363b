#include "app/Programma.h"

#include "phone/StatoTelefono.h"
#include "phonewindow/SkinPredefinita.h"
#include "shell/DataFolder.h"
#include "shell/SiteSettings.h"
#include "shell/VersioneProgramma.h"

#include <QApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcProgramma, "brevoxtel.start")

void fissaFusoOrario() {
    // Without TZ the C library checks the system's time-zone file again at every conversion to
    // local time (a file system call for each time of day the program reads: several a call);
    // naming the same file once takes it as it is at start.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
}

int eseguiProgramma(int argc, char** argv, FabbricaMotoreIax fabbricaMotore,
                    const std::function<void(Applicazione&)>& avviato) {
    fissaFusoOrario();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("brevoxtel"));
    QApplication::setApplicationVersion(VersioneProgramma::testo());
    // The main window lives hidden in the tray: closing the last window does not end the program.
    QApplication::setQuitOnLastWindowClosed(false);

    StatoTelefono state;
    QStringList args = QApplication::arguments();
    args.removeFirst();
    state.RigaComando = args.join(QLatin1Char(' '));

    if (!DataFolder::prepara(state))
        qCWarning(lcProgramma) << "program folder not ready:" << state.percorsi.programFolder();
    if (!SkinPredefinita::installa(state.percorsi.programFolder()))
        qCWarning(lcProgramma) << "default skin not installed in" << state.percorsi.programFolder();
    state.sito = SiteSettings::load(SiteSettings::defaultPath(state.percorsi));

    Applicazione programma(state, std::move(fabbricaMotore));
    if (const std::optional<int> fine = programma.avvia())
        return *fine;
    if (avviato)
        avviato(programma);
    return QApplication::exec();
}
