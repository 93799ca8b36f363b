// Manager mode's main window as the operator meets it: the whole program in this process, the
// window driven with real input events, and what it shows.
#include "ami/CopioniAmi.h"
#include "app/ProgrammaTelefono.h"
#include "support/Controllo.h"
#include "support/ScriptedAmiServer.h"
#include "ui/Frm_Main_Asterisk.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QStringList righe(const QListWidget* l) {
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

} // namespace

// The list of this operator's pending call files follows the spool folder at every tick of the
// watch: a file the PBX has not taken yet shows, and goes once the PBX has taken it.
TEST(FinestraPrincipale, TheCallFileListFollowsTheSpoolFolder) {
    QTemporaryDir spool;
    ASSERT_TRUE(spool.isValid());
    ProgrammaTelefono::Opzioni o;
    o.softphone = false;
    // The spool folder from the main settings, predictive dialling on in the profile.
    o.asterisk = "Coda=" + spool.path().toLocal8Bit() + "\r\n";
    o.brevox = "127.0.0.1\r\n 5038 \r\nbrevox\r\n\r\nSIP/201\r\n201\r\nfrom-internal\r\n\r\n"
               " 0 \r\n 1 \r\nFalse\r\nFalse\r\n\r\n";
    ProgrammaTelefono p(o);
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    Frm_Main_Asterisk& main = p.programma().finestra();
    main.show();
    auto* lista = controllo<QListWidget>(main, "FileListCodaOutgoing");
    ASSERT_NE(lista, nullptr);
    EXPECT_EQ(lista->count(), 0);

    // The PBX's spool gets this operator's call file and another operator's.
    for (const char* nome : {"da_201_a_5000.txt", "da_202_a_5001.txt"}) {
        QFile f(QDir(spool.path()).filePath(QString::fromLatin1(nome)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("LineaUsata: 0\r\nChannel: SIP/5000\r\nMaxRetries: 3\r\n");
    }
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return lista->count() > 0; }));
    EXPECT_EQ(righe(lista), QStringList{QStringLiteral("da_201_a_5000.txt")});

    // The PBX takes it.
    ASSERT_TRUE(QFile::remove(QDir(spool.path()).filePath(QStringLiteral("da_201_a_5000.txt"))));
    EXPECT_TRUE(ProgrammaTelefono::attendi([&] { return lista->count() == 0; }))
        << righe(lista).join(u',').toStdString();
}

// The three line keys: the current line's key is bold and only its labels show, a line without
// a call asks for a number, the dial and hang-up controls follow the current line, and the
// own tile says whether the manager link is logged in.
TEST(FinestraPrincipale, TheLineKeysShowTheirLineAndItsControls) {
    ScriptedAmiServer pbx;
    ASSERT_TRUE(pbx.avvia());
    ProgrammaTelefono::Opzioni o;
    o.softphone = false;
    o.brevox = ProgrammaTelefono::profiloManager(pbx.porta());
    ProgrammaTelefono p(o);
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    Frm_Main_Asterisk& main = p.programma().finestra();
    main.show();
    QPushButton* tasti[3];
    QLabel* stati[3];
    QLabel* numeri[3];
    for (int i = 0; i < 3; ++i) {
        tasti[i] = controllo<QPushButton>(main, QStringLiteral("cmdLinea_%1").arg(i).toLatin1());
        stati[i] = controllo<QLabel>(main, QStringLiteral("lblStatoLINEA_%1").arg(i).toLatin1());
        numeri[i] = controllo<QLabel>(main, QStringLiteral("lblNumero_%1").arg(i).toLatin1());
        ASSERT_TRUE(tasti[i] && stati[i] && numeri[i]);
    }
    auto* dial = controllo<QPushButton>(main, "cmdDialAsterisk");
    auto* hangup = controllo<QPushButton>(main, "cmdHangUp");
    auto* tessera = controllo<QLabel>(main, "user_Monitor");
    QAction* riattacca = main.findChild<QAction*>(QStringLiteral("mnuHangup"));
    ASSERT_TRUE(dial && hangup && tessera && riattacca);
    // Line `n` is the one on show, with these controls enabled.
    auto mostra = [&](int n, bool dialAttivo) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(tasti[i]->font().bold(), i == n) << i;
            EXPECT_EQ(stati[i]->isVisible(), i == n) << i;
            EXPECT_EQ(numeri[i]->isVisible(), i == n) << i;
        }
        EXPECT_EQ(dial->isEnabled(), dialAttivo);
        EXPECT_EQ(hangup->isEnabled(), !dialAttivo);
        EXPECT_EQ(riattacca->isEnabled(), !dialAttivo);
    };

    // At start-up: line 1, no call, the link not logged in.
    // A line's label shows its text from the next drawing of the window.
    auto mostraTesto = [&](int n, const QString& atteso) {
        EXPECT_TRUE(ProgrammaTelefono::attendi([&] { return stati[n]->text() == atteso; }))
            << stati[n]->text().toStdString();
    };
    mostra(0, true);
    mostraTesto(0, QStringLiteral("Inserisci numero [Linea #1]"));
    // The own tile: extension and state whole in its box, the login greyed and in the tooltip.
    EXPECT_TRUE(tessera->toolTip().contains(QStringLiteral("LOGGED_OUT")))
        << tessera->toolTip().toStdString();
    EXPECT_TRUE(tessera->styleSheet().contains(QStringLiteral("color: rgb(110,110,110)")));
    for (const QString& riga : tessera->text().split(u'\n'))
        EXPECT_LE(tessera->fontMetrics().horizontalAdvance(riga), tessera->contentsRect().width())
            << riga.toStdString();

    // Connected and logged in, a call rings on line 1. The connect key shows the link.
    auto* conn = controllo<QPushButton>(main, "cmdConnetti");
    EXPECT_FALSE(conn->isChecked());
    QTest::mouseClick(conn, Qt::LeftButton);
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        return tessera->toolTip().contains(QStringLiteral("LOGGED_IN"));
    })) << tessera->toolTip().toStdString();
    EXPECT_TRUE(ProgrammaTelefono::attendi([&] { return conn->isChecked(); }));
    EXPECT_FALSE(tessera->styleSheet().contains(QStringLiteral("color: rgb(110,110,110)")));
    using CopioniAmi::newchannel, CopioniAmi::newstate;
    pbx.invia(newchannel("SIP/201-3333", "Down", "1800000000.21") +
              CopioniAmi::dial("SIP/trunk-4444", "SIP/201-3333", "0698765432", "Bianchi",
                               "1800000000.20", "1800000000.21") +
              newstate("SIP/201-3333", "Ringing", "0698765432", "1800000000.21"));
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return hangup->isEnabled(); }));
    mostra(0, false);
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        return !stati[0]->text().startsWith(QStringLiteral("Inserisci numero"));
    })) << stati[0]->text().toStdString();
    const QString statoLinea1 = stati[0]->text();

    // Line key 2: line 2, free, asks for a number.
    QTest::mouseClick(tasti[1], Qt::LeftButton);
    mostra(1, true);
    mostraTesto(1, QStringLiteral("Inserisci numero [Linea #2]"));
    // Line key 1 again: its call, as it was.
    QTest::mouseClick(tasti[0], Qt::LeftButton);
    mostra(0, false);
    mostraTesto(0, statoLinea1);

    // A click on the connect key now logs off: the key is released.
    QTest::mouseClick(conn, Qt::LeftButton);
    EXPECT_TRUE(ProgrammaTelefono::attendi([&] { return !conn->isChecked(); }));
}

// Enter in the dial field dials its number: the Originate leaves for the PBX.
TEST(FinestraPrincipale, EnterInTheDialFieldDials) {
    ScriptedAmiServer pbx;
    ASSERT_TRUE(pbx.avvia());
    ProgrammaTelefono::Opzioni o;
    o.softphone = false;
    o.brevox = ProgrammaTelefono::profiloManager(pbx.porta());
    ProgrammaTelefono p(o);
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    Frm_Main_Asterisk& main = p.programma().finestra();
    main.show();
    auto* tessera = controllo<QLabel>(main, "user_Monitor");
    auto* campo = controllo<QComboBox>(main, "TxtNumeroDaChiamare");
    ASSERT_TRUE(tessera && campo && campo->lineEdit());
    QTest::mouseClick(controllo<QPushButton>(main, "cmdConnetti"), Qt::LeftButton);
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        return tessera->toolTip().contains(QStringLiteral("LOGGED_IN"));
    })) << tessera->toolTip().toStdString();

    const auto originate = [&] {
        for (const QByteArray& a : pbx.azioni)
            if (a.contains("Action: Originate"))
                return a;
        return QByteArray();
    };
    campo->lineEdit()->setFocus();
    QTest::keyClicks(campo->lineEdit(), QStringLiteral("302"));
    EXPECT_TRUE(originate().isEmpty());
    QTest::keyClick(campo->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return !originate().isEmpty(); }));
    EXPECT_TRUE(originate().contains("Exten: 302")) << originate().constData();
}
