// Brevoxtel: telephony client beside PQ71.
#include "shell/AppState.h"
#include "shell/DataFolder.h"
#include "shell/Frm_Main_Asterisk.h"
#include "shell/MainSettings.h"

#include <QApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcStart, "brevoxtel.start")

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("brevoxtel"));

    AppState state;
    QStringList args = QApplication::arguments();
    args.removeFirst();
    state.RigaComando = args.join(QLatin1Char(' '));

    if (!DataFolder::prepara(state))
        qCWarning(lcStart) << "program folder not ready:" << state.percorsi.programFolder();
    state.sito = SiteSettings::load(SiteSettings::defaultPath(state.percorsi));

    MainSettings::ScegliPathIni(state);
    qCInfo(lcStart) << "main settings file:" << state.PathIni;
    MainSettings::ImpostazioniDiRiserva(state);
    MainSettings::ImpostazioniPrincipali(state, false);
    if (state.UsaTelefonoInterno)
        MainSettings::LeggiMotoreVoce(state);
    qCInfo(lcStart) << "mode:" << (state.UsaTelefonoInterno ? "softphone" : "manager")
                    << "manager link:" << state.pannello.wsRemoteHost
                    << state.pannello.wsRemotePort;

    Frm_Main_Asterisk main(state);
    main.show();
    return QApplication::exec();
}
