#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The command-link line: how a datagram's text is cut into lines, a line into its command word,
// argument and fields, and how the operator messages between instances are put together.
struct ComandoUdp {
    // First five characters of the line, taken before anything is removed from it.
    QString parola;
    // The line once the origin suffix "|IP=..." is removed (the whole line for "MESS:",
    // "CLID:", "ACKM:" and "NACK:", whose fields carry an operator's name).
    QString riga;
    // The address the sender wrote after "|IP=", or empty when the line has no suffix. It is
    // what the sender claims, never the datagram's real source.
    QString origineDichiarata;
    bool haOrigineDichiarata = false;
    // The text after the command word, blanks around it removed.
    QString argomento;
    // The argument cut at every "|", numbered from 0.
    QStringList campi;

    static ComandoUdp leggi(const QString& riga);

    // The lines of a datagram's text: cut at every CR LF, empty pieces left out.
    static QStringList righe(const QString& testo);

    // Leading and trailing blanks (spaces only) removed.
    static QString togliSpazi(const QString& s);

    // Words that the instances broadcast to each other; they are accepted from any host.
    static bool parolaEsente(const QString& parola);

    // One field of an outgoing operator message, made safe for the wire: a "|" would shift the
    // fields the receivers see and a line break would split the line, so "|" becomes a broken
    // bar, CR and LF become blanks and the other control characters (NUL among them) go.
    static QString pulisciCampo(const QString& campo);

    // The operator message: the word directly followed by the recipient, then "|" and the
    // seven further fields; no "|" after the word and none at the end. Every field is cleaned.
    static QString MsgBroadcast(const QString& tipo, const QString& achi, const QString& dachi,
                                const QString& dachinome, const QString& Testo,
                                const QString& DestinazioneRisposta, const QString& IdMsg,
                                const QString& CallerID, const QString& CallerIDName);

    // The presence line: "MESS:" to "vers" whose sender-name field carries identity, action
    // word and time joined by "|", text the version, reply destination "*", three empty
    // fields, ended by CR LF. Each value is cleaned on its own before the joining.
    static QString MsgVersione(const QString& interno, const QString& identita,
                               const QString& azione, const QString& ora, const QString& versione);
};
