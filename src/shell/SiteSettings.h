#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

class PathMapper;

// Site-specific values of the installation: the network-address prefixes that tell the site
// code, the PBX addresses, spool shares and manager accounts of the sites with rules of their
// own, and the default broadcast address. None has a built-in value: they come from the site
// settings file (site.ini in the program folder, or the file named by $BREVOXTEL_SITE).
struct SiteSettings {
    // Site code from the workstation's address: ten-character prefixes for sites 190 (up to
    // five), 224, 3004 and 912, then a six-character prefix for site 192.
    QStringList prefixes190;
    QStringList prefixes224;
    QStringList prefixes3004;
    QStringList prefixes912;
    QStringList prefixes192;

    // Addresses of the PBX servers whose workstations run in manager mode with the
    // 100..119 extension range.
    QStringList managedPbxAddresses;
    // Tail of a PBX server's address followed by a backslash: a profile spool folder containing
    // it is never replaced by the main settings.
    QString protectedHostFragment;

    QString site190PbxAddress;
    QString site190SpoolShare;
    QString site190ManagerAccount;
    QString site192SpoolShare;
    QString site192ManagerAccount;

    // Default destination of the operators' UDP broadcasts, and the ports they go to (none:
    // the command port, where every instance of the site listens). Several instances on one
    // machine each listen on a port of their own: the broadcasts then go to each listed port.
    QString broadcastAddress;
    QList<quint16> broadcastPorts;
    static constexpr int kPorteBroadcastMassime = 16;

    // Command link: whether the "DIAL:ALLIP" / "DIAL:NOIP" switch (and the window's check box)
    // may turn the localhost gate off and on, and whether "HALT:" and "BOOT:" may power the
    // workstation off or restart it (after the operator confirms). Both off unless set.
    bool commandLinkAllowGateSwitch = false;
    bool commandLinkAllowShutdown = false;

    // Operator messaging: whether this station's versions window may broadcast the remote
    // commands (PING, AGGI, QUIT, HALT, BOOT), and whether the directory words that change the
    // shared CT_Monitor table for everyone ("slogga", "canc", "azzeradb") are granted here.
    // Both off unless set.
    bool messagingAllowRemoteCommands = false;
    bool messagingAllowDirectoryChanges = false;
    // The PBX's parking slots, first and last ("ParkSlots=701-720", the PBX's own default when
    // the key is missing or not a range of two whole numbers): the numbers a park notice from
    // another station may have the pop-up dial.
    std::int32_t parkSlotFirst = 701;
    std::int32_t parkSlotLast = 720;

    // The softphone's IAX profile form: the user id it proposes, and the server address of its
    // site button (empty: the button is not shown). No password is ever proposed.
    QString iaxDefaultUser;
    QString iaxPresetServer;

    static QString defaultPath(const PathMapper& paths);
    static SiteSettings load(const QString& path);

    // The site code for a workstation address; 0 when no prefix matches.
    std::int32_t siteCodeForAddress(const QString& ip) const;
};
