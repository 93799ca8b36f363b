/*
 * Accepts one client at a time, cuts its byte stream into actions at each blank line and answers
 * them in order. Each action is recorded and signalled before its answer is chosen from the login
 * mode or the answer table. Every write goes through one method that does nothing without a
 * connected client, so a test may drop the connection at any point.
 */
#include "support/ScriptedAmiServer.h"

#include <QFile>

#ifndef BREVOXTEL_PBX_FIXTURES
#error "BREVOXTEL_PBX_FIXTURES must name the folder of the recorded PBX streams"
#endif

ScriptedAmiServer::ScriptedAmiServer(QObject* parent) : QObject(parent) {
    connect(&server_, &QTcpServer::newConnection, this, &ScriptedAmiServer::nuovaConnessione);
}

ScriptedAmiServer::~ScriptedAmiServer() {
    ferma();
}

bool ScriptedAmiServer::avvia(quint16 porta) {
    if (!server_.listen(QHostAddress::LocalHost, porta))
        return false;
    // With port 0 the system picks the port, so the real one is read back; it stays readable after
    // ferma().
    porta_ = server_.serverPort();
    return true;
}

void ScriptedAmiServer::ferma() {
    server_.close();
    chiudiClient();
}

bool ScriptedAmiServer::clientConnesso() const {
    return client_ && client_->state() == QAbstractSocket::ConnectedState;
}

void ScriptedAmiServer::invia(const QByteArray& dati) {
    if (!clientConnesso())
        return;
    client_->write(dati);
    client_->flush();
}

void ScriptedAmiServer::chiudiClient() {
    if (client_) {
        client_->abort();
        // Deletion is deferred because this can run inside the socket's own readyRead, when a slot
        // of azioneRicevuta drops the client.
        client_->deleteLater();
        client_ = nullptr;
    }
}

void ScriptedAmiServer::nuovaConnessione() {
    while (QTcpSocket* s = server_.nextPendingConnection()) {
        chiudiClient();
        client_ = s;
        client_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // A half-received action of the previous client must not be joined to the first bytes of
        // this one.
        ricevuti_.clear();
        ++connessioni;
        connect(s, &QTcpSocket::readyRead, this, &ScriptedAmiServer::leggi);
        if (inviaBanner)
            invia(banner);
    }
}

void ScriptedAmiServer::leggi() {
    if (!client_)
        return;
    ricevuti_ += client_->readAll();
    while (true) {
        const qsizetype fine = ricevuti_.indexOf("\r\n\r\n");
        if (fine < 0)
            return;
        // The blank line stays with the action: for "Action: Ping" the index is 12 and 16 bytes
        // are taken. An incomplete tail waits for the next read.
        const QByteArray azione = ricevuti_.left(fine + 4);
        ricevuti_.remove(0, fine + 4);
        azioni.append(azione);
        // A directly connected slot can still change `login` or `risposte` for this very action.
        emit azioneRicevuta(azione);
        rispondi(azione);
    }
}

void ScriptedAmiServer::rispondi(const QByteArray& azione) {
    QByteArray nome;
    for (const QByteArray& riga : azione.split('\n')) {
        if (riga.toLower().startsWith("action:")) {
            nome = riga.mid(7).trimmed().toLower();
            break;
        }
    }
    // Login is handled before the table, so a "login" entry in `risposte` has no effect.
    if (nome == "login") {
        switch (login) {
        case Login::Accetta:
            invia("Response: Success\r\nMessage: Authentication accepted\r\n\r\n" + dopoLogin);
            break;
        case Login::Rifiuta:
            // As the PBX does: the error, then the connection is closed.
            invia("Response: Error\r\nMessage: Authentication failed\r\n\r\n");
            // Unlike abort(), this lets the pending error text go out before closing.
            if (client_)
                client_->disconnectFromHost();
            break;
        case Login::Mai:
            break;
        }
        return;
    }
    if (risposte.contains(nome)) {
        QByteArray id;
        for (const QByteArray& riga : azione.split('\n'))
            if (riga.toLower().startsWith("actionid:"))
                id = riga.mid(9).trimmed();
        // Without an ActionID line the placeholder becomes empty.
        invia(QByteArray(risposte.value(nome)).replace("%ACTIONID%", id));
        return;
    }
    invia("Response: Error\r\nMessage: Invalid/unknown command\r\n\r\n");
}

QByteArray ScriptedAmiServer::fixture(const QString& nome) {
    QFile f(QStringLiteral(BREVOXTEL_PBX_FIXTURES "/") + nome);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QByteArray ScriptedAmiServer::eventiDi(const QString& nome) {
    QByteArray s = fixture(nome);
    const qsizetype login = s.indexOf("Message: Authentication accepted\r\n\r\n");
    // 36 is the length of the searched text, 32 characters plus two line ends; without a login
    // answer the start is kept.
    if (login >= 0)
        s.remove(0, login + 36);
    const qsizetype addio = s.indexOf("Response: Goodbye");
    if (addio >= 0)
        s.truncate(addio);
    return s;
}
