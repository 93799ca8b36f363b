// The program in softphone mode on the scripted voice engine (a test-only build of the
// program): it registers, dials what PQ71 asks and reports the call to PQ71.
#include "ProgrammaDiProva.h"
#include "support/PortaUdp.h"
#include "support/Pq71Listener.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace {

bool scrivi(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool attendi(const std::function<bool()>& fatto, QProcess& p, int ms) {
    for (int i = 0; i < ms / 50; ++i) {
        if (fatto())
            return true;
        p.waitForFinished(50);
    }
    return fatto();
}

} // namespace

TEST(ProgrammaSoftphone, RegistersDialsForPq71AndReportsTheCall) {
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    ASSERT_TRUE(scriviProfiloCompleto(home));
    ASSERT_TRUE(scrivi(home + "/Asterisk.ini",
                       "[Asterisk]\r\nUsaTelefonoInterno=1\r\nUsaActiveX=1\r\nUsaDLL=0\r\n"));
    ASSERT_TRUE(scrivi(home + "/profilo.ini", "201\r\nsegreta\r\n\r\n127.0.0.1\r\n201\r\n"
                                              "Operatore\r\nGSM\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"));

    Pq71Listener pq71(QHostAddress::LocalHost);
    const quint16 porta = portaLibera();
    QProcess p;
    avviaProgramma(p, home, dir.path(), pq71.port(), porta, QStringLiteral(BREVOXTEL_VOCE_EXE));
    ASSERT_TRUE(p.waitForStarted(5000));
    ASSERT_TRUE(attendi([&] { return portaUdpInAscolto(porta); }, p, 10000));

    // The registration was asked for at start-up and logged without the password.
    QFile log(home + "/REGISTER.LOG");
    ASSERT_TRUE(attendi([&] { return log.exists(); }, p, 5000));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray righe = log.readAll();
    EXPECT_TRUE(righe.contains(" Registro interno 201 Motivo = Ingresso programma\r\n"));
    EXPECT_FALSE(righe.contains("segreta"));

    pq71.settle(200);
    const qsizetype prima = pq71.dati().size();
    Pq71Listener::send("DIAL:0612345678\r\n", QHostAddress::LocalHost, QHostAddress::LocalHost,
                       porta);
    auto stat = [&] {
        QList<QByteArray> out;
        for (qsizetype i = prima; i < pq71.dati().size(); ++i)
            if (pq71.dati().at(i).startsWith("STAT:"))
                out.append(pq71.dati().at(i));
        return out;
    };
    ASSERT_TRUE(attendi(
        [&] {
            pq71.settle(10);
            return stat().size() >= 2;
        },
        p, 10000))
        << stat().size();
    EXPECT_EQ(stat().at(0), QByteArray("STAT:32|ring-back \r\n"));
    EXPECT_EQ(stat().at(1), QByteArray("STAT:256|connesso\r\n"));

    Pq71Listener::send("HANG:\r\n", QHostAddress::LocalHost, QHostAddress::LocalHost, porta);
    ASSERT_TRUE(attendi(
        [&] {
            pq71.settle(10);
            return stat().size() >= 3;
        },
        p, 10000));
    EXPECT_EQ(stat().at(2), QByteArray("STAT:1|in attesa\r\n"));

    Pq71Listener::send("QUIT:\r\n", QHostAddress::LocalHost, QHostAddress::LocalHost, porta);
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    // The call log holds the call.
    QFile chiamate(home + "/chiamate.txt");
    ASSERT_TRUE(chiamate.open(QIODevice::ReadOnly));
    EXPECT_TRUE(chiamate.readAll().contains("0612345678"));
}
