#pragma once

#include <QString>

// Presence lines and operator messages to the other operators' instances.
class Presenza {
public:
    virtual ~Presenza() = default;
    // The operator's presence line with the action text, by broadcast.
    virtual void InviaVersioneBroadcast(const QString& Azione) = 0;
    // A new message identifier.
    virtual QString CreaIDMsg() = 0;
    // An operator message: the command word, the recipient and the "|"-separated fields.
    virtual QString CreaMsg(const QString& tipo, const QString& achi, const QString& dachi,
                            const QString& dachinome, const QString& Testo,
                            const QString& DestinazioneRisposta, const QString& IdMsg,
                            const QString& CallerID, const QString& CallerIDName) = 0;
    // One datagram to the site's broadcast address.
    virtual void AvvisaBroadCast(const QString& msg) = 0;
};
