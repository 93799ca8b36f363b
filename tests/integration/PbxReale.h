#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real Asterisk PBX (1.4 series unless told otherwise) from the bundle in PBX_BUNDLE, started
// by its launcher on free loopback ports in a temporary folder of its own, with phones 201/202
// that answer. Stopped and its folder removed when the object goes away.
class PbxReale {
public:
    // `telefoni`: which phones register ("201,202", "202", "none"); `versione`: "14" or "22".
    explicit PbxReale(QString telefoni = QStringLiteral("201,202"),
                      QString versione = QStringLiteral("14"));
    ~PbxReale();
    PbxReale(const PbxReale&) = delete;
    PbxReale& operator=(const PbxReale&) = delete;

    // The launcher; empty when the bundle is not on this machine.
    static QString launcher();
    // Why a PBX of `versione` cannot run here: the bundle is missing, or its build of that
    // series stops on an instruction this machine's processor lacks. Empty when it can run.
    static QString nonDisponibile(const QString& versione);

    // Starts the PBX (on the ports of the previous start, when there was one) and reads the
    // launcher's key=value lines. False with `errore()` set when it did not come up.
    bool avvia();
    // Stops the PBX; the folder and the ports it had stay known for a later `avvia()`.
    bool ferma();

    // One key of the launcher's output (ami_port, iax_port, ami_user, context, log ...).
    QString valore(const QString& chiave) const { return valori_.value(chiave); }
    quint16 portaAmi() const { return valore(QStringLiteral("ami_port")).toUShort(); }
    const QString& errore() const { return errore_; }
    QString cartella() const { return dir_.path(); }

    // The output of a CLI command on the running PBX ("manager show connected").
    QString cli(const QString& comando);
    // The PBX's full log so far.
    QByteArray log() const;

private:
    bool lancia(const QStringList& argomenti, QByteArray* uscita, int timeoutMs);

    QString telefoni_;
    QString versione_;
    QTemporaryDir dir_;
    QMap<QString, QString> valori_;
    QString errore_;
    bool avviato_ = false;
};
