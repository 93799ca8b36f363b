/*
 * Loads the configurable words from the site file over the built-in defaults, then turns a typed
 * text into the list of actions it triggers.
 */
#include "shell/ParoleNascoste.h"

#include "shell/IniFile.h"

ParoleNascoste ParoleNascoste::carica(const QString& fileSito) {
    ParoleNascoste p;
    const QString sezione = QStringLiteral("ParoleNascoste");
    auto leggi = [&](const char* chiave, QString& valore) {
        const QString v = LeggiIni(fileSito, sezione, QString::fromLatin1(chiave), QString());
        if (!v.isEmpty())
            valore = v;
    };
    leggi("Config", p.config);
    leggi("Limiti", p.limiti);
    leggi("Versioni", p.versioni);
    leggi("Aiuto", p.aiuto);
    return p;
}

QList<ParoleNascoste::Azione> ParoleNascoste::azioni(const QString& t) const {
    QList<Azione> a;
    // The tests are independent, not a chain: a site file that sets Versioni to "debug" makes that
    // word give Versioni and then Debug. The word in aiuto is not compared here.
    if (t == config)
        a << Azione::Config;
    if (t == QLatin1String("inbo") || t == QLatin1String("test"))
        a << Azione::Inbo;
    if (t == versioni)
        a << Azione::Versioni;
    if (t == limiti)
        a << Azione::Limiti;
    if (t == QLatin1String("nosaldivox"))
        a << Azione::NoSaldivox;
    if (t == QLatin1String("config"))
        a << Azione::ApriProfilo;
    if (t == QLatin1String("debug"))
        a << Azione::Debug;
    return a;
}
