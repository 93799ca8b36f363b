/*
 * Launches the real executable with its folders, ports and display redirected through the
 * environment, and supplies the profile, port and event pumping a test needs around it. The
 * profile and the listeners should be ready before the launch.
 */
#include "ProgrammaDiProva.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QProcessEnvironment>
#include <QTimer>
#include <QUdpSocket>

void avviaProgramma(QProcess& p, const QString& home, const QString& runtime, quint16 portaPq71,
                    quint16 portaComandi, const QString& eseguibile,
                    QProcess::ProcessChannelMode modo) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BREVOXTEL_HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("BREVOXTEL_PQ71_PORT"), QString::number(portaPq71));
    env.insert(QStringLiteral("BREVOXTEL_PORT"), QString::number(portaComandi));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(modo);
    p.start(eseguibile.isEmpty() ? QStringLiteral(BREVOXTEL_EXE) : eseguibile,
            {QStringLiteral("USER:A12|Operatore Uno*PQ71ADO")});
}

bool scriviProfiloCompleto(const QString& home, quint16 portaAmi) {
    QFile profilo(home + QStringLiteral("/Brevox.ini"));
    if (!profilo.open(QIODevice::WriteOnly))
        return false;
    // The port and the two zeros carry spaces around them, so the start-up also has to read padded
    // numbers; the empty strings between line ends count as profile lines.
    const QByteArray righe = "127.0.0.1\r\n " + QByteArray::number(portaAmi) +
                             " \r\nbrevox\r\n\r\nSIP/201\r\n201\r\nfrom-internal\r\n\r\n 0 \r\n"
                             " 0 \r\nFalse\r\nFalse\r\n\r\n";
    return profilo.write(righe) == righe.size();
}

quint16 portaLibera() {
    QUdpSocket s;
    // Port 0 lets the system choose; the socket closes on return, which frees the number for the
    // program to bind.
    s.bind(QHostAddress::LocalHost, 0);
    return s.localPort();
}

bool attendiEventi(const std::function<bool()>& fatto, int ms, int passoMs) {
    QElapsedTimer t;
    t.start();
    while (!fatto() && t.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(passoMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // The condition is evaluated again here, so `fatto` must bear repeated calls.
    return fatto();
}
