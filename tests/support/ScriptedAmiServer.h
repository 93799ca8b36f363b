#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A scripted manager-interface server on 127.0.0.1 for the tests: it greets with the banner,
// answers the login (accepted, refused or never), answers actions from a table, and sends
// whatever the test hands it: whole, cut at chosen bytes, or as many messages in one write.
// It can stall (send nothing) and drop the connection.
class ScriptedAmiServer : public QObject {
    Q_OBJECT
public:
    enum class Login { Accetta, Rifiuta, Mai };

    explicit ScriptedAmiServer(QObject* parent = nullptr);
    ~ScriptedAmiServer() override;

    // Listens on a free port (or on `porta` when given); false when it cannot.
    bool avvia(quint16 porta = 0);
    // Stops listening and drops the client: the PBX is away.
    void ferma();
    quint16 porta() const { return porta_; }

    QByteArray banner = "Asterisk Call Manager/1.0\r\n";
    bool inviaBanner = true;
    Login login = Login::Accetta;
    // Events sent right after an accepted login.
    QByteArray dopoLogin;
    // Answers by action name in lower case ("sippeers", "iaxpeers"); an unknown action gets
    // "Response: Error". "%ACTIONID%" in an answer stands for the action's ActionID.
    QHash<QByteArray, QByteArray> risposte;

    // Every complete action received, in order, and the connections accepted.
    QList<QByteArray> azioni;
    int connessioni = 0;

    bool clientConnesso() const;
    // One write of `dati` to the client.
    void invia(const QByteArray& dati);
    // Drops the client's connection.
    void chiudiClient();

    // The bytes of a recorded stream in tests/fixtures/pbx.
    static QByteArray fixture(const QString& nome);
    // The messages of a recorded stream after the login answer and before the log-off answer,
    // each with its blank line.
    static QByteArray eventiDi(const QString& nome);

signals:
    void azioneRicevuta(const QByteArray& azione);

private:
    void nuovaConnessione();
    void leggi();
    void rispondi(const QByteArray& azione);

    QTcpServer server_;
    QPointer<QTcpSocket> client_;
    QByteArray ricevuti_;
    quint16 porta_ = 0;
};
