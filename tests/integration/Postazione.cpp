/*
 * Runs the real program as a child process in a throwaway home folder and drives it from outside.
 * One of the two configuration methods writes the settings files, then `avvia()` picks a command
 * port and starts the program. `comando()` and `esci()` send datagrams to that port, and the last
 * methods read the files the program leaves behind. Set-up, start and exit failures put their
 * reason in `errore_`, and the longer waits pump the event loop so that sockets on this thread are
 * still served.
 */
#include "Postazione.h"

#include "support/PortaUdp.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QUdpSocket>

namespace {

// Port 0 lets the system pick a free port; the socket closes on return, which frees the number for
// the program to bind.
quint16 portaUdpLibera() {
    QUdpSocket s;
    s.bind(QHostAddress::LocalHost, 0);
    return s.localPort();
}

// The program takes commands once its command port is bound (the last start-up step).
bool portaInAscolto(quint16 porta) {
    return portaUdpInAscolto(porta);
}

// A missing or unreadable file gives the same empty result as an empty one.
QByteArray leggi(const QString& percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool scrivi(const QString& percorso, const QByteArray& dati) {
    QFile f(percorso);
    return f.open(QIODevice::WriteOnly) && f.write(dati) == dati.size();
}

// Starts with a slash because it is appended to `home()`; the constructor creates this folder and
// `registriGiornalieri()` reads it.
const QString kCartellaLog = QStringLiteral("/drives/z/work/pq71/dati/log");

} // namespace

// `fatto` is called at least twice, so it must be repeatable and free of side effects that matter.
// The last call still accepts a condition that came true during the final pass.
bool attendi(const std::function<bool()>& fatto, int ms) {
    QElapsedTimer t;
    t.start();
    while (!fatto() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return fatto();
}

// When the folder cannot be made, `db_` stays null, so `errore()` has to be checked before `db()`
// or either configuration method, which dereference it.
Postazione::Postazione() : pq71_(QHostAddress::LocalHost) {
    if (!dir_.isValid() || !QDir().mkpath(home() + kCartellaLog)) {
        errore_ = QStringLiteral("no temporary program folder");
        return;
    }
    db_ = std::make_unique<TestDatabase>(home());
    if (!db_->ok())
        errore_ = db_->errore();
}

Postazione::~Postazione() {
    // The program is killed and waited for here, before the members go, so that it is no longer
    // using the folder when `dir_` removes it.
    if (inEsecuzione()) {
        processo_.kill();
        processo_.waitForFinished(5000);
    }
}

QString Postazione::home() const {
    return dir_.filePath(QStringLiteral("home"));
}

bool Postazione::configura(quint16 portaAmi, const QString& utente, const QString& segreto,
                           const QString& canale, const QString& context) {
    // Thirteen lines: server, port, user, secret (in clear, as an operator may type it),
    // own channel, caller id, context, spool folder, mini view, predictive, on top, visible on
    // activity, queue number.
    const qsizetype barra = canale.indexOf(u'/');
    // "IAX2/201" gives "201"; a channel without a slash is used whole.
    const QString callerId = barra >= 0 ? canale.mid(barra + 1) : canale;
    // The values have no keys and are known by their position, so an empty one still needs its
    // line: the double line break after the context is the empty spool folder.
    const QByteArray profilo = "127.0.0.1\r\n " + QByteArray::number(portaAmi) + " \r\n" +
                               utente.toLatin1() + "\r\n" + segreto.toLatin1() + "\r\n" +
                               canale.toLatin1() + "\r\n" + callerId.toLatin1() + "\r\n" +
                               context.toLatin1() + "\r\n\r\n 0 \r\n 0 \r\nFalse\r\nFalse\r\n\r\n";
    const QByteArray ini = "[Asterisk]\r\nConnettiMonitorAsterisk=1\r\nUsaTelefonoInterno=0\r\n"
                           "[datiserver]\r\nconnstring=" +
                           db_->connstring().toLatin1() + "\r\n";
    if (!scrivi(home() + QStringLiteral("/Brevox.ini"), profilo) ||
        !scrivi(home() + QStringLiteral("/Asterisk.ini"), ini)) {
        errore_ = QStringLiteral("settings files not written");
        return false;
    }
    return true;
}

// Rewrites the same Asterisk.ini as `configura()` with the two mode switches reversed, so the last
// of the two calls decides the mode. `utente` serves both as the account and as the caller number.
bool Postazione::configuraSoftphone(quint16 portaIax, const QString& utente,
                                    const QString& password, bool dll) {
    // The explicit QByteArray is needed because the next operand is a plain character pointer, and
    // two of those cannot be joined with `+`.
    const QByteArray ini = QByteArray("[Asterisk]\r\nConnettiMonitorAsterisk=0\r\n"
                                      "UsaTelefonoInterno=1\r\n") +
                           (dll ? "UsaActiveX=0\r\nUsaDLL=1\r\n" : "UsaActiveX=1\r\nUsaDLL=0\r\n") +
                           "[datiserver]\r\nconnstring=" + db_->connstring().toLatin1() + "\r\n";
    // Fourteen lines: user, password, (unused), host, caller number and name, codec, devices
    // and switches left to their defaults.
    const QByteArray profilo = utente.toLatin1() + "\r\n" + password.toLatin1() +
                               "\r\n\r\n127.0.0.1:" + QByteArray::number(portaIax) + "\r\n" +
                               utente.toLatin1() +
                               "\r\nOperatore Uno\r\nRaw mu-law (G.711)\r\n"
                               "\r\n\r\n\r\n\r\n\r\n\r\n\r\n";
    if (!scrivi(home() + QStringLiteral("/Asterisk.ini"), ini) ||
        !scrivi(home() + QStringLiteral("/profilo.ini"), profilo)) {
        errore_ = QStringLiteral("settings files not written");
        return false;
    }
    return true;
}

bool Postazione::avvia() {
    // Chosen anew at each start and kept, since `comando()` sends to it; until then it is 0.
    portaComandi_ = portaUdpLibera();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BREVOXTEL_HOME"), home());
    // Runtime and configuration folders also point into the temporary folder, which keeps the run
    // apart from the user's own session.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("BREVOXTEL_PQ71_PORT"), QString::number(pq71_.port()));
    env.insert(QStringLiteral("BREVOXTEL_PORT"), QString::number(portaComandi_));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    processo_.setProcessEnvironment(env);
    processo_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    processo_.start(QStringLiteral(BREVOXTEL_EXE),
                    {QStringLiteral("USER:A12|Operatore Uno*PQ71ADO")});
    if (!processo_.waitForStarted(5000)) {
        errore_ = QStringLiteral("program did not start: ") + processo_.errorString();
        return false;
    }
    // The wait also ends when the program dies, so an early crash does not cost the full 30
    // seconds; the second check tells that case from a bound port. After a timeout the program is
    // still running and is left to the destructor.
    if (!attendi([this] { return portaInAscolto(portaComandi_) || !inEsecuzione(); }, 30000) ||
        !inEsecuzione()) {
        errore_ = QStringLiteral("command port not bound");
        return false;
    }
    return true;
}

bool Postazione::finitoBene() {
    if (processo_.exitStatus() == QProcess::NormalExit && processo_.exitCode() == 0)
        return true;
    errore_ = processo_.exitStatus() == QProcess::CrashExit
                  ? QStringLiteral("the program crashed (%1)").arg(processo_.errorString())
                  : QStringLiteral("the program exited with code %1").arg(processo_.exitCode());
    return false;
}

bool Postazione::comando(const QByteArray& riga) const {
    return Pq71Listener::send(riga, QHostAddress::LocalHost, QHostAddress::LocalHost,
                              portaComandi_);
}

// A program that has already ended gets no command and is judged by its exit alone, so an earlier
// crash is still reported here.
bool Postazione::esci() {
    if (!inEsecuzione())
        return finitoBene();
    if (!comando("QUIT:\r\n")) {
        errore_ = QStringLiteral("QUIT: not sent");
        return false;
    }
    if (!attendi([this] { return !inEsecuzione(); }, 15000)) {
        errore_ = QStringLiteral("the program did not end at QUIT:");
        return false;
    }
    return finitoBene();
}

QByteArray Postazione::chiamate() const {
    return leggi(home() + QStringLiteral("/chiamate.txt"));
}

// `entryList` sorts by name by default, so the order does not depend on the file system.
QList<std::pair<QString, QByteArray>> Postazione::registriGiornalieri() const {
    QList<std::pair<QString, QByteArray>> out;
    const QDir d(home() + kCartellaLog);
    for (const QString& nome : d.entryList({QStringLiteral("Call_*.txt")}, QDir::Files))
        out.append({nome, leggi(d.filePath(nome))});
    return out;
}
