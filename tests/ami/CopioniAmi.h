/*
 * Builds manager events as raw bytes and strings them together into whole calls. The small
 * builders each return one complete message, and the three scripts join them in the order the
 * parser is to see them. Unique ids tie the events of a channel together, so within a script each
 * channel keeps its own from first to last. The closing blank line matters: BancoAmi::analizza
 * splits on it and BancoChiamate::pbxInvia counts it.
 */
#pragma once

#include <QByteArray>

// Event scripts in the PBX's dialect (as recorded from it), for the operator's own desk phone
// SIP/201. Each message ends with its blank line.
namespace CopioniAmi {

inline QByteArray newchannel(const char* ch, const char* state, const char* uid) {
    // Starts from a QByteArray because two plain char pointers cannot be joined with +.
    return QByteArray("Event: Newchannel\r\nPrivilege: call,all\r\nChannel: ") + ch +
           "\r\nState: " + state +
           "\r\nCallerIDNum: <unknown>\r\nCallerIDName: <unknown>\r\nUniqueid: " + uid + "\r\n\r\n";
}
inline QByteArray newstate(const char* ch, const char* state, const char* cid, const char* uid) {
    return QByteArray("Event: Newstate\r\nPrivilege: call,all\r\nChannel: ") + ch +
           "\r\nState: " + state + "\r\nCallerID: " + cid +
           "\r\nCallerIDName: <unknown>\r\nUniqueid: " + uid + "\r\n\r\n";
}
// The source is the calling channel and the destination the one being rung. The caller can be
// given as a bare number with a separate name, or as "Name <number>" with the name left empty.
inline QByteArray dial(const char* src, const char* dst, const char* cid, const char* cidName,
                       const char* srcUid, const char* dstUid) {
    return QByteArray("Event: Dial\r\nPrivilege: call,all\r\nSource: ") + src +
           "\r\nDestination: " + dst + "\r\nCallerID: " + cid + "\r\nCallerIDName: " + cidName +
           "\r\nSrcUniqueID: " + srcUid + "\r\nDestUniqueID: " + dstUid + "\r\n\r\n";
}
// `ev` is the event name, "Link" or "Unlink", as both carry the same fields. The two caller ids
// are fixed, whatever channels are passed.
inline QByteArray link(const char* ev, const char* c1, const char* c2, const char* u1,
                       const char* u2) {
    return QByteArray("Event: ") + ev + "\r\nPrivilege: call,all\r\nChannel1: " + c1 +
           "\r\nChannel2: " + c2 + "\r\nUniqueid1: " + u1 + "\r\nUniqueid2: " + u2 +
           "\r\nCallerID1: 0612345678\r\nCallerID2: 201\r\n\r\n";
}
// `cause` and `txt` are written as given, so the caller must pass a matching pair, such as "16"
// with "Normal Clearing".
inline QByteArray hangup(const char* ch, const char* uid, const char* cause, const char* txt) {
    return QByteArray("Event: Hangup\r\nPrivilege: call,all\r\nChannel: ") + ch +
           "\r\nUniqueid: " + uid + "\r\nCause: " + cause + "\r\nCause-txt: " + txt + "\r\n\r\n";
}
// Context, extension and priority are fixed; only the channel, application, its data and the id
// vary.
inline QByteArray newexten(const char* ch, const char* app, const char* data, const char* uid) {
    return QByteArray("Event: Newexten\r\nPrivilege: call,all\r\nChannel: ") + ch +
           "\r\nContext: internal\r\nExtension: 0612345678\r\nPriority: 1\r\nApplication: " + app +
           "\r\nAppData: " + data + "\r\nUniqueid: " + uid + "\r\n\r\n";
}

// An incoming call from an outside number, answered on the desk phone, then hung up.
inline QByteArray entrataRisposta() {
    // Nine messages: the trunk is id .10 and the desk phone .11, and Dial is what joins them.
    // Ringing and Up are reported on the desk phone's channel. The Unlink comes before both
    // hangups.
    return newchannel("SIP/trunk-1111", "Ring", "1800000000.10") +
           newchannel("SIP/201-2222", "Down", "1800000000.11") +
           dial("SIP/trunk-1111", "SIP/201-2222", "Rossi Mario <0612345678>", "", "1800000000.10",
                "1800000000.11") +
           newstate("SIP/201-2222", "Ringing", "0612345678", "1800000000.11") +
           newstate("SIP/201-2222", "Up", "0612345678", "1800000000.11") +
           link("Link", "SIP/trunk-1111", "SIP/201-2222", "1800000000.10", "1800000000.11") +
           link("Unlink", "SIP/trunk-1111", "SIP/201-2222", "1800000000.10", "1800000000.11") +
           hangup("SIP/201-2222", "1800000000.11", "16", "Normal Clearing") +
           hangup("SIP/trunk-1111", "1800000000.10", "16", "Normal Clearing");
}

// An incoming call that rings and is given up by the caller.
inline QByteArray entrataPersa() {
    // Four messages, with no Up and no Link: the desk phone goes from Ringing to a hangup with
    // cause 19. The trunk channel appears only as the source of the Dial.
    return newchannel("SIP/201-3333", "Down", "1800000000.21") +
           dial("SIP/trunk-4444", "SIP/201-3333", "0698765432", "Bianchi", "1800000000.20",
                "1800000000.21") +
           newstate("SIP/201-3333", "Ringing", "0698765432", "1800000000.21") +
           hangup("SIP/201-3333", "1800000000.21", "19", "User alerting, no answer");
}

// A call placed from the desk phone: dialing, dialled out on the trunk, connected, hung up.
inline QByteArray uscita() {
    // Here the desk phone (.1) is the source of the Dial and the trunk (.2) its destination, so
    // Ringing and Up arrive on the trunk while the desk phone's last reported state is Dialing.
    // The call ends with the two hangups, without an Unlink.
    return newchannel("SIP/201-0a1b", "Down", "1800000000.1") +
           newstate("SIP/201-0a1b", "Dialing", "201", "1800000000.1") +
           newchannel("SIP/trunk-0c0d", "Down", "1800000000.2") +
           dial("SIP/201-0a1b", "SIP/trunk-0c0d", "201", "Operatore", "1800000000.1",
                "1800000000.2") +
           newstate("SIP/trunk-0c0d", "Ringing", "0612345678", "1800000000.2") +
           newstate("SIP/trunk-0c0d", "Up", "0612345678", "1800000000.2") +
           link("Link", "SIP/201-0a1b", "SIP/trunk-0c0d", "1800000000.1", "1800000000.2") +
           hangup("SIP/trunk-0c0d", "1800000000.2", "16", "Normal Clearing") +
           hangup("SIP/201-0a1b", "1800000000.1", "16", "Normal Clearing");
}

} // namespace CopioniAmi
