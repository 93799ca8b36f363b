// The program itself, started as PQ71 starts it and closed by PQ71's "QUIT:".
#include "ProgrammaDiProva.h"
#include "support/PortaUdp.h"
#include "support/Pq71Listener.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace {} // namespace

TEST(Programma, AvviatoDaPq71SiChiudeConQuit) {
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    // A complete operator profile: nothing is asked.
    ASSERT_TRUE(scriviProfiloCompleto(home));
    QFile profilo(home + QStringLiteral("/Brevox.ini"));

    Pq71Listener pq71(QHostAddress::LocalHost);
    const quint16 porta = portaLibera();
    QProcess p;
    avviaProgramma(p, home, dir.path(), pq71.port(), porta);
    ASSERT_TRUE(p.waitForStarted(5000));

    ASSERT_TRUE(pq71.waitFor(1, 10000));
    EXPECT_TRUE(pq71.dati().front().startsWith("STAT:")) << pq71.dati().front().toStdString();
    // The command link listens last: "QUIT:" is sent until the program takes it.
    bool finito = false;
    for (int i = 0; i < 50 && !finito; ++i) {
        Pq71Listener::send("QUIT:\r\n", QHostAddress::LocalHost, QHostAddress::LocalHost, porta);
        finito = p.waitForFinished(200);
    }
    ASSERT_TRUE(finito);
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    pq71.settle(100);
    ASSERT_FALSE(pq71.dati().isEmpty());
    EXPECT_EQ(pq71.dati().back(), QByteArray("STAT:-1|LOGOUT\r\n"));

    // The start-up took the profile's full view (line 9 " 0 ") and, the operator having
    // changed nothing, left the profile as it was.
    ASSERT_TRUE(profilo.open(QIODevice::ReadOnly));
    const QList<QByteArray> righe = profilo.readAll().split('\n');
    ASSERT_GE(righe.size(), 13);
    EXPECT_EQ(righe[8], QByteArray(" 0 \r"));
    EXPECT_EQ(righe[0], QByteArray("127.0.0.1\r"));
    EXPECT_EQ(righe[4], QByteArray("SIP/201\r"));
    EXPECT_EQ(righe[9], QByteArray(" 0 \r"));
}

// A dial that the call budget refuses shows its notice without waiting for the operator: the
// command link goes on taking PQ71's commands, "QUIT:" included.
TEST(Programma, BudgetRefusalDoesNotStopTheCommandLink) {
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    ASSERT_TRUE(scriviProfiloCompleto(home));
    // Operator A12's budget is used up.
    const QString dati = home + QStringLiteral("/drives/z/work/pq71/dati");
    QDir().mkpath(dati);
    QFile saldo(dati + QStringLiteral("/Saldivox.ini"));
    ASSERT_TRUE(saldo.open(QIODevice::WriteOnly));
    saldo.write("[A12]\r\nLimite=10\r\nConsumo=10\r\n");
    saldo.close();

    Pq71Listener pq71(QHostAddress::LocalHost);
    const quint16 porta = portaLibera();
    QProcess p;
    avviaProgramma(p, home, dir.path(), pq71.port(), porta);
    ASSERT_TRUE(p.waitForStarted(5000));
    ASSERT_TRUE(pq71.waitFor(1, 10000));
    // Until the command port is bound a datagram is lost.
    bool inAscolto = false;
    for (int i = 0; i < 100 && !(inAscolto = portaUdpInAscolto(porta)); ++i)
        p.waitForFinished(100);
    ASSERT_TRUE(inAscolto);

    Pq71Listener::send("DIAL:0612345678|CAMP7|4711\r\n", QHostAddress::LocalHost,
                       QHostAddress::LocalHost, porta);
    p.waitForFinished(300);
    ASSERT_EQ(p.state(), QProcess::Running);
    Pq71Listener::send("QUIT:\r\n", QHostAddress::LocalHost, QHostAddress::LocalHost, porta);
    ASSERT_TRUE(p.waitForFinished(10000)) << "QUIT: not taken while the notice is open";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
}
