// Brevoxtel: telephony client beside PQ71.
#include "app/Applicazione.h"
#include "phone/StatoTelefono.h"
#include "phonewindow/SkinPredefinita.h"
#include "shell/DataFolder.h"
#include "shell/SiteSettings.h"
#include "voice/MotoreIax2.h"

#include <QApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcProgramma, "brevoxtel.start")

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("brevoxtel"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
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

    // Softphone mode carries its calls on the program's own IAX2 engine.
    Applicazione programma(state, [] { return std::make_unique<MotoreIax2>(); });
    if (const std::optional<int> fine = programma.avvia())
        return *fine;
    return QApplication::exec();
}
