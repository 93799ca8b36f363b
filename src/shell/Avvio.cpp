#include "shell/Avvio.h"

#include "shell/AppState.h"
#include "shell/Conv.h"
#include "shell/DialoghiUtente.h"
#include "shell/RigaComando.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAvvio, "brevoxtel.start")

Avvio::Avvio(AppState& state, DialoghiUtente& dialoghi, ServiziAvvio& servizi)
    : s_(state), dlg_(dialoghi), sv_(servizi) {}

QString Avvio::senzaTecnologia(const QString& interno) {
    QString t = interno.toLower();
    t.remove(QStringLiteral("sip/"));
    t.remove(QStringLiteral("iax2/"));
    t.remove(QStringLiteral("iax/"));
    return t;
}

QString Avvio::ChiediInterno() {
    for (;;) {
        const QString interno = senzaTecnologia(s_.pannello.TxtInterno);
        if (Conv::numericValue(interno) != 0)
            return interno;
        const std::optional<QString> r = dlg_.inputBox(QStringLiteral("Numero Interno"));
        const double v = r ? Conv::numericValue(*r) : 0;
        if (v == 0)
            continue;
        s_.pannello.TxtInterno = QString::number(v, 'g', 15);
        sv_.nonVisibileSuAttivita();
        sv_.SalvaProfilo();
    }
}

Avvio::Esito Avvio::Form_Load() {
    // 2. One instance per session.
    if (sv_.altraIstanzaAttiva()) {
        qCInfo(lcAvvio) << "another instance is running: SHOW: sent, leaving";
        sv_.inviaShow();
        dlg_.msgBox(QStringLiteral("BREVOXTEL già in esecuzione"));
        return Esito::SecondaIstanza;
    }
    // 3. Files beside the program are set by AppState. 4. Command line, site code, identity.
    const int utenti = RigaComando::Analizza(s_, s_.RigaComando);
    for (int i = 0; i < utenti; ++i)
        sv_.LeggiSaldo(s_.UtenteAttuale);
    if (s_.IDLumicarta == 0)
        s_.IDLumicarta = s_.sito.siteCodeForAddress(sv_.indirizzoLocale().left(10));
    identita = RigaComando::IdentitaLocale(s_);
    // 5. Prefix exceptions. 7. Tray icon. 8. Main settings file.
    sv_.CaricaEccezioniPrefisso();
    sv_.mostraTray();
    sv_.ScegliPathIni();
    qCInfo(lcAvvio) << "main settings file:" << s_.PathIni;

    // 9. Run mode.
    daPq71 = RigaComando::SonoPq71Ado(s_) || RigaComando::SonoCallerID(s_);
    if (daPq71) {
        sv_.AvvisaPQ(0);
    } else {
        if (!sv_.login()) {
            dlg_.msgBox(QStringLiteral("Utente non autenticato. Il programma termina"));
            return Esito::LoginFallito;
        }
        sv_.SettaFormLogin(QString());
        sv_.SettaFormLogin(QStringLiteral("Avvisa PQ"));
        if (!s_.UtenteAttuale.isEmpty())
            sv_.AvvisaPQ(0);
    }
    // 10. Both run modes.
    sv_.SettaFormLogin(QString());
    s_.UtenteLoggato = true;
    sv_.contaOperatori();
    sv_.pompaEventi();

    // 11. The manager-link address from the panel's boxes: their design values, which only a
    // profile, the main settings or the operator replace. An empty box or one that holds no
    // port leaves the address as it is.
    PannelloManager& p = s_.pannello;
    if (!p.TxtServer.isEmpty())
        p.wsRemoteHost = p.TxtServer;
    if (const auto porta = Conv::roundToLong(Conv::numericValue(p.TxtPorta));
        porta && *porta > 0 && *porta < 65536)
        p.wsRemotePort = *porta;
    p.daImpostazioni(PannelloManager::Server);
    p.daImpostazioni(PannelloManager::Porta);
    // 12. The dial field's list.
    s_.NumeriDaChiamare.clear();
    // 13. Profile, or the fallback settings.
    const bool profiloLetto = sv_.LeggiProfilo();
    if (!profiloLetto)
        sv_.impostazioniDiRiserva();
    // 14. The view: the profile's (line 9), the mini view when there is none. Nothing is
    // saved: the operator changed nothing.
    if (!profiloLetto)
        s_.chkMini = true;
    sv_.vistaMini();
    // 15. Extension range.
    s_.QuantiInterni = 30;
    s_.PrimoInterno = 3000;
    // 16. Extension prompt. 17. Own tile.
    const QString interno = ChiediInterno();
    s_.IdTileInterno = interno;
    sv_.tileInterno(interno, QStringLiteral("IDLE"));

    // 18-21. Main settings and mode.
    if (sv_.esisteIni()) {
        sv_.impostazioniPrincipali(profiloLetto);
        if (!s_.UsaTelefonoInterno) {
            sv_.SettaFileListCodaOutGoing();
        } else {
            sv_.LeggiMotoreVoce();
            sv_.avviaSoftphone();
            if (s_.UsaActiveX || s_.UsaDLL)
                sv_.IniziaIAX();
            else
                sv_.MessPhone(QStringLiteral("ActiveX non ancora inizializzato") + identita, 0);
        }
    }
    // 22. Manager link at start-up only when configured.
    if (s_.ConnettiMonitorAsterisk)
        sv_.cmdConnetti_Click();
    // 23-27.
    sv_.captionConfig(QStringLiteral("Salva Config.Interno/Coda"));
    sv_.preparaEtichetteLinee();
    sv_.SettaLineaCorrente();
    sv_.preparaFrmVortiq();
    sv_.chiudiSplash();
    // 28. Commands are received from now on.
    sv_.ascolta();
    // 29.
    if (!s_.UsaTelefonoInterno)
        sv_.nascondiFinestra();
    return Esito::Avviato;
}
