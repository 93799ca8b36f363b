// Manager mode's main window as the operator meets it: the whole program in this process, the
// window driven with real input events, and what it shows.
#include "app/ProgrammaTelefono.h"
#include "support/Controllo.h"
#include "ui/Frm_Main_Asterisk.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>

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
