/*
 * Reads the site file into a SiteSettings value and derives a site code from a workstation
 * address. load() takes the whole file into memory and looks the keys up in that content through
 * list() and text(). Ports, switches and parking slots are also checked, and a bad value is left
 * out or gives way to the default. siteCodeForAddress() works on the loaded prefixes alone.
 */
#include "shell/SiteSettings.h"

#include "shell/Conv.h"
#include "shell/IniFile.h"
#include "shell/PathMapper.h"

#include <QFile>
#include <QProcessEnvironment>

namespace {
QStringList list(const QByteArray& content, const char* section, const char* key) {
    const QString v = IniFile::readFrom(content, QLatin1String(section), QLatin1String(key), {});
    QStringList out;
    for (const QString& item : v.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // SkipEmptyParts drops only truly empty items; a blank one is caught after trimming, so
        // "a, ,b" gives a and b.
        const QString t = item.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

QString text(const QByteArray& content, const char* section, const char* key) {
    return IniFile::readFrom(content, QLatin1String(section), QLatin1String(key), {});
}

// `head` is the first characters of the address that count; a prefix matches when the head
// begins with it (a prefix longer than the head can only match on the head's length).
bool anyMatch(const QStringList& prefixes, const QString& head) {
    for (const QString& p : prefixes) {
        if (head.startsWith(p.left(head.size())))
            return true;
    }
    return false;
}
} // namespace

QString SiteSettings::defaultPath(const PathMapper& paths) {
    const QString env =
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("BREVOXTEL_SITE"));
    // A variable set to an empty text counts as not set.
    return env.isEmpty() ? paths.programFile(QStringLiteral("site.ini")) : env;
}

SiteSettings SiteSettings::load(const QString& path) {
    QByteArray content;
    QFile f(path);
    // A file that cannot be opened is no error: the keys are looked up in empty content.
    if (f.open(QIODevice::ReadOnly))
        content = f.readAll();
    SiteSettings s;
    s.prefixes190 = list(content, "SiteCodes", "Site190");
    s.prefixes224 = list(content, "SiteCodes", "Site224");
    s.prefixes3004 = list(content, "SiteCodes", "Site3004");
    s.prefixes912 = list(content, "SiteCodes", "Site912");
    s.prefixes192 = list(content, "SiteCodes", "Site192");
    s.managedPbxAddresses = list(content, "Pbx", "ManagedAddresses");
    s.protectedHostFragment = text(content, "Pbx", "ProtectedHostFragment");
    s.site190PbxAddress = text(content, "Site190", "PbxAddress");
    s.site190SpoolShare = text(content, "Site190", "SpoolShare");
    s.site190ManagerAccount = text(content, "Site190", "ManagerAccount");
    s.site192SpoolShare = text(content, "Site192", "SpoolShare");
    s.site192ManagerAccount = text(content, "Site192", "ManagerAccount");
    s.broadcastAddress = text(content, "Network", "Broadcast");
    for (const QString& p : list(content, "Network", "BroadcastPorts")) {
        const auto n = Conv::toLong(p);
        // The range is tested before the cast, which would turn 65537 into 1.
        // "5070,70000,5070,5071" gives 5070 and 5071; once the list is full, further ports are
        // ignored.
        if (n && *n > 0 && *n <= 65535 && s.broadcastPorts.size() < kPorteBroadcastMassime &&
            !s.broadcastPorts.contains(static_cast<quint16>(*n)))
            s.broadcastPorts << static_cast<quint16>(*n);
    }
    // Text that does not convert to a boolean leaves the switch off, here and in the three below.
    s.commandLinkAllowGateSwitch =
        Conv::toBoolean(text(content, "CommandLink", "AllowGateSwitch")).value_or(false);
    s.commandLinkAllowShutdown =
        Conv::toBoolean(text(content, "CommandLink", "AllowShutdown")).value_or(false);
    s.messagingAllowRemoteCommands =
        Conv::toBoolean(text(content, "Messaging", "AllowRemoteCommands")).value_or(false);
    s.messagingAllowDirectoryChanges =
        Conv::toBoolean(text(content, "Messaging", "AllowDirectoryChanges")).value_or(false);
    const QStringList slot = text(content, "Messaging", "ParkSlots").split(QLatin1Char('-'));
    if (slot.size() == 2) {
        const auto primo = Conv::toLong(slot.at(0).trimmed());
        const auto ultimo = Conv::toLong(slot.at(1).trimmed());
        // Both ends change together or not at all: "720-701" keeps the default range.
        if (primo && ultimo && *primo > 0 && *primo <= *ultimo) {
            s.parkSlotFirst = *primo;
            s.parkSlotLast = *ultimo;
        }
    }
    s.iaxDefaultUser = text(content, "Iax", "DefaultUser");
    s.iaxPresetServer = text(content, "Iax", "PresetServer");
    return s;
}

std::int32_t SiteSettings::siteCodeForAddress(const QString& ip) const {
    // The lists are tried in this order and the first match wins, so an address that fits both 190
    // and 224 gives 190.
    const QString head10 = ip.left(10);
    if (anyMatch(prefixes190, head10))
        return 190;
    if (anyMatch(prefixes224, head10))
        return 224;
    if (anyMatch(prefixes3004, head10))
        return 3004;
    if (anyMatch(prefixes912, head10))
        return 912;
    if (anyMatch(prefixes192, ip.left(6)))
        return 192;
    return 0;
}
