// The program for the tests of softphone mode: the real program with the scripted voice engine
// in automatic mode (registrations accepted, calls answered), made by a test-only factory.
#include "app/Applicazione.h"
#include "phone/StatoTelefono.h"
#include "shell/DataFolder.h"
#include "shell/SiteSettings.h"
#include "support/ScriptedVoiceEngine.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("brevoxtel"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    QApplication::setQuitOnLastWindowClosed(false);

    StatoTelefono state;
    QStringList args = QApplication::arguments();
    args.removeFirst();
    state.RigaComando = args.join(QLatin1Char(' '));
    DataFolder::prepara(state);
    state.sito = SiteSettings::load(SiteSettings::defaultPath(state.percorsi));

    Applicazione programma(state, [] {
        auto motore = std::make_unique<ScriptedVoiceEngine>(std::make_shared<SystemClock>());
        motore->automatico = true;
        return std::unique_ptr<MotoreIax>(std::move(motore));
    });
    if (const std::optional<int> fine = programma.avvia())
        return *fine;
    return QApplication::exec();
}
