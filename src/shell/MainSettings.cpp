/*
 * Chooses the main settings file and copies its values into AppState and its manager panel.
 * ScegliPathIni has to run first, because the other readers take the file from PathIni. Values
 * that correspond to a profile line are also marked through daImpostazioni, which keeps them apart
 * from the operator's own. ImpostazioniPrincipali fills in what the profile lacks and finishes
 * with ImpostazioniSito, whose fixed rows depend on IDLumicarta and override both sources.
 */
#include "shell/MainSettings.h"

#include "shell/AppState.h"
#include "shell/Conv.h"
#include "shell/IniFile.h"

#include <QFileInfo>

namespace {

const QString kAsterisk = QStringLiteral("Asterisk");
const QString kDatiServer = QStringLiteral("datiserver");
const QString kTapi = QStringLiteral("Tapi");

QString asterisk(const AppState& s, const char* key, const QString& def = QString()) {
    return LeggiIni(s.PathIni, kAsterisk, QLatin1String(key), def);
}

// An empty value leaves the target alone, so a default already in AppState survives a missing key.
void setIfNotEmpty(QString& target, const QString& value) {
    if (!value.isEmpty())
        target = value;
}

// A value of a profile line taken from the main settings file: in force, but not the
// operator's (the profile does not keep it).
void daIni(PannelloManager& p, PannelloManager::RigaProfilo r, QString& target,
           const QString& value) {
    // Returning before the mark matters: an absent setting must not turn a value of the profile
    // into one of the settings file.
    if (value.isEmpty())
        return;
    target = value;
    p.daImpostazioni(r);
}

// The port of the main settings file: a whole number that is a port.
void portaDaIni(PannelloManager& p, const QString& porta) {
    if (porta.isEmpty())
        return;
    // 1 and 65535 are accepted, 0 and 65536 are not. A refused port changes neither the current
    // port nor its mark.
    if (const auto port = Conv::toLong(porta); port && *port > 0 && *port < 65536) {
        p.wsRemotePort = *port;
        p.daImpostazioni(PannelloManager::Porta);
    }
}

// "false only for exactly 0": any other text, the empty value included, gives true.
bool falseOnlyForZero(const QString& v) {
    // "00", "no" and "false" therefore all give true.
    return v != QLatin1String("0");
}

// A number read first from section Asterisk, then from Tapi, used when not empty.
void numberFromAsteriskOrTapi(const AppState& s, const char* key, std::int32_t& target) {
    // Tapi is consulted only when the Asterisk value is empty. An Asterisk value that is present
    // but not a number ends the search and leaves the target unchanged.
    QString v = asterisk(s, key);
    if (v.isEmpty())
        v = LeggiIni(s.PathIni, kTapi, QLatin1String(key), QString());
    if (v.isEmpty())
        return;
    if (const auto n = Conv::numberSetting(v))
        target = *n;
}

bool fileExists(const QString& path) {
    return QFileInfo(path).isFile();
}

} // namespace

namespace MainSettings {

void ScegliPathIni(AppState& s) {
    // A path already in PathIni takes the place of the network drive: if it names no file, the
    // search goes straight on to the local drive.
    if (s.PathIni.isEmpty())
        s.PathIni = s.percorso(QStringLiteral("Z:\\work\\pq71\\dati\\pq71.ini"));
    if (!fileExists(s.PathIni)) {
        s.PathIni = s.percorso(QStringLiteral("c:\\work\\pq71\\dati\\pq71.ini"));
        if (!fileExists(s.PathIni))
            s.PathIni = s.percorso(QStringLiteral("Asterisk.ini"));
    }
}

void ImpostazioniDiRiserva(AppState& s) {
    PannelloManager& p = s.pannello;
    QString defaultServer;
    if (s.IDLumicarta == 190) {
        p.TxtCodaOutgoing = s.sito.site190SpoolShare;
        p.daImpostazioni(PannelloManager::Coda);
        defaultServer = s.sito.site190PbxAddress;
    }
    // The site's address is only the default for a missing DefaultServer. Under other identifiers
    // that default is empty, so wsRemoteHost then keeps its value.
    daIni(p, PannelloManager::Server, p.wsRemoteHost, asterisk(s, "DefaultServer", defaultServer));
    daIni(p, PannelloManager::Login, p.TxtLogin, asterisk(s, "ManagerLogin"));
    daIni(p, PannelloManager::Secret, p.TxtSecret, asterisk(s, "ManagerSecret"));
    QString localPhone =
        LeggiIni(s.percorso(QStringLiteral("c:\\work\\pq71ado\\local_vortiq.ini")),
                 QStringLiteral("Settings"), QStringLiteral("LocalPhone"), QStringLiteral("201"));
    if (!localPhone.isEmpty()) {
        // With the default 201 the panel gets SIP/201 under identifier 190 and plain 201
        // otherwise; a full login later replaces it with a prefixed channel.
        if (s.IDLumicarta == 190)
            localPhone.prepend(QStringLiteral("SIP/"));
        p.TxtInterno = localPhone;
    }
}

void ImpostazioniPrincipali(AppState& s, bool profiloLetto) {
    // Without the file nothing below runs, so the site rows are not applied from here either.
    if (!fileExists(s.PathIni))
        return;
    PannelloManager& p = s.pannello;

    // Without a profile each setting that is present replaces the panel's value, and an empty one
    // leaves it as it was.
    if (!profiloLetto) {
        daIni(p, PannelloManager::Server, p.wsRemoteHost, asterisk(s, "server"));
        portaDaIni(p, asterisk(s, "porta"));
        daIni(p, PannelloManager::CallerID, p.TxtCallerID, asterisk(s, "Caller"));
        daIni(p, PannelloManager::Coda, p.TxtCodaOutgoing, asterisk(s, "Coda"));
        daIni(p, PannelloManager::Context, p.TxtContext, asterisk(s, "Contesto"));
        daIni(p, PannelloManager::Login, p.TxtLogin, asterisk(s, "ManagerLogin"));
        daIni(p, PannelloManager::Secret, p.TxtSecret, asterisk(s, "ManagerSecret"));
    } else {
        // The profile's values stand; what it does not give is taken from the main settings.
        auto manca = [&p](PannelloManager::RigaProfilo r, const QString& v) {
            // A line the profile did not give counts as missing even if the panel already holds a
            // value for it, such as a default.
            return !p.eDalProfilo(r) || v.isEmpty();
        };
        if (manca(PannelloManager::Server, p.wsRemoteHost))
            daIni(p, PannelloManager::Server, p.wsRemoteHost, asterisk(s, "server"));
        // The port is a number with no empty state, so only its origin is tested.
        if (!p.eDalProfilo(PannelloManager::Porta))
            portaDaIni(p, asterisk(s, "porta"));
        if (manca(PannelloManager::CallerID, p.TxtCallerID))
            daIni(p, PannelloManager::CallerID, p.TxtCallerID, asterisk(s, "Caller"));
        if (manca(PannelloManager::Context, p.TxtContext))
            daIni(p, PannelloManager::Context, p.TxtContext, asterisk(s, "Contesto"));
        if (manca(PannelloManager::Login, p.TxtLogin))
            daIni(p, PannelloManager::Login, p.TxtLogin, asterisk(s, "ManagerLogin"));
        if (manca(PannelloManager::Secret, p.TxtSecret))
            daIni(p, PannelloManager::Secret, p.TxtSecret, asterisk(s, "ManagerSecret"));
        // The site's spool folder, when the main settings name one, replaces the profile's
        // (unless the profile's is on the protected server); a main settings file that names
        // none leaves the profile's folder in force: an empty value never erases it.
        const QString coda = asterisk(s, "Coda");
        // The isEmpty test is needed because contains() is true for an empty text: an unset
        // fragment would otherwise protect every folder.
        const QString& fragment = s.sito.protectedHostFragment;
        const bool protetta = !fragment.isEmpty() && p.TxtCodaOutgoing.contains(fragment);
        // When both folders are equal nothing is written, so the line still counts as the
        // profile's own.
        if (!coda.isEmpty() && coda != p.TxtCodaOutgoing && !protetta) {
            p.TxtCodaOutgoing = coda;
            p.daImpostazioni(PannelloManager::Coda);
        }
    }

    s.SqlCercaTelefoni = LeggiIni(s.PathIni, kDatiServer, QStringLiteral("SqlCercaTelefoni"), {});
    // The two masks keep their current value when their key is empty, whereas the plain
    // assignments around them are overwritten, with an empty text if need be.
    setIfNotEmpty(s.MaskEventUser, asterisk(s, "MaskEventUser"));
    setIfNotEmpty(s.MaskEventManager, asterisk(s, "MaskEventManager"));
    s.PrefissoCellulari = asterisk(s, "PrefissoCellulari");
    s.PrefissoFissi = asterisk(s, "PrefissoFissi");
    s.AggiungiSemprePrefisso = asterisk(s, "AggiungiSemprePrefisso") == QLatin1String("1");
    s.OverRidePrefissoLinea5 = asterisk(s, "OverRidePrefissoLinea5");
    s.GlobalChannelToDial = asterisk(s, "GlobalChannelToDial");
    numberFromAsteriskOrTapi(s, "Interni", s.QuantiInterni);
    numberFromAsteriskOrTapi(s, "PrimoInterno", s.PrimoInterno);

    // These texts are copies for the panel, so they are made after the server, port and extension
    // numbers have been read.
    p.TxtServer = p.wsRemoteHost;
    p.TxtPorta = QString::number(p.wsRemotePort);
    p.TxtPrimoInterno = QString::number(s.PrimoInterno);
    p.TxtQuantiInterni = QString::number(s.QuantiInterni);

    // The default "0" makes a missing key mean false, although falseOnlyForZero takes an empty
    // text as true.
    s.UsaTelefonoInterno = falseOnlyForZero(asterisk(s, "UsaTelefonoInterno", QStringLiteral("0")));
    s.FlagSuonaDTMF = falseOnlyForZero(asterisk(s, "SuonaDTMF", QStringLiteral("0")));
    s.ConnettiMonitorAsterisk =
        falseOnlyForZero(asterisk(s, "ConnettiMonitorAsterisk", QStringLiteral("0")));
    // A missing key gives 3000; a text that is not a number leaves TimerDB as it was.
    if (const auto t = Conv::numberSetting(asterisk(s, "TimerDB", QStringLiteral("3000"))))
        s.TimerDB = *t;
    s.InternoPARK = asterisk(s, "InternoPARK", QStringLiteral("70"));
    s.BroadcastUDP =
        LeggiIni(s.PathIni, kDatiServer, QStringLiteral("BroadcastUDP"), s.sito.broadcastAddress);

    // Must stay last, since the site rows overwrite values read above.
    ImpostazioniSito(s);
}

void ImpostazioniSito(AppState& s) {
    PannelloManager& p = s.pannello;
    // The address rule runs before the identifier rows, so the identifier wins: a managed address
    // under identifier 192 ends with the softphone on and 2000 and 75, not 100 and 20.
    if (!p.wsRemoteHost.isEmpty() && s.sito.managedPbxAddresses.contains(p.wsRemoteHost)) {
        s.UsaTelefonoInterno = false;
        s.ConnettiMonitorAsterisk = true;
        s.PrimoInterno = 100;
        s.QuantiInterni = 20;
    }
    // Sets a whole row at once, with no test for empty values, so it replaces what the profile or
    // the file gave. The marks record that login, secret and folder are not the operator's.
    auto siteRow = [&](bool softphone, bool connect, std::int32_t primo, std::int32_t quanti,
                       const QString& account, const QString& spool, bool telefonoVisibile) {
        s.UsaTelefonoInterno = softphone;
        s.ConnettiMonitorAsterisk = connect;
        s.PrimoInterno = primo;
        s.QuantiInterni = quanti;
        p.TxtLogin = account;
        p.TxtSecret = account;
        p.TxtCodaOutgoing = spool;
        p.daImpostazioni(PannelloManager::Login);
        p.daImpostazioni(PannelloManager::Secret);
        p.daImpostazioni(PannelloManager::Coda);
        p.chkPredictive = false;
        p.chkPredictiveVisibile = false;
        p.chkMonitorVisibile = false;
        p.cmdTelefonoInternoVisibile = telefonoVisibile;
    };
    // Only 190 and 192 have a row; under another identifier, 3004 included, the values stay as
    // they are.
    if (s.IDLumicarta == 190)
        siteRow(false, true, 200, 100, s.sito.site190ManagerAccount, s.sito.site190SpoolShare,
                false);
    if (s.IDLumicarta == 192)
        siteRow(true, false, 2000, 75, s.sito.site192ManagerAccount, s.sito.site192SpoolShare,
                true);
}

// A missing key gives UsaActiveX on and UsaDLL off; a text that toBoolean cannot read leaves the
// flag unchanged.
void LeggiMotoreVoce(AppState& s) {
    if (const auto v = Conv::toBoolean(asterisk(s, "UsaActiveX", QStringLiteral("1"))))
        s.UsaActiveX = *v;
    if (const auto v = Conv::toBoolean(asterisk(s, "UsaDLL", QStringLiteral("0"))))
        s.UsaDLL = *v;
}

} // namespace MainSettings
