// Manager mode logs in on the real PBXes of both generations: on the 1.4 PBX (the manager
// dialect the program follows) nothing more is said; on the 22 PBX, whose manager interface
// reports calls in a later dialect, the login is recognised and the operator is told plainly, on
// the main window's status line and in a notice, and so is PQ71's trace. Skipped where the PBX
// bundle is not on the machine.
#include "app/ProgrammaTelefono.h"
#include "crmlink/CollegamentoComandi.h"
#include "integration/PbxReale.h"
#include "ui/Frm_Main_Asterisk.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

namespace {

QMessageBox* avvisoVisibile() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMessageBox*>(w); m && m->isVisible())
            return m;
    return nullptr;
}

TEST(DialettoManager, TheLoginOnAPbxOfALaterGenerationIsRecognisedAndSaid) {
    if (PbxReale::launcher().isEmpty())
        GTEST_SKIP() << "../shared/pbx not found: the real-PBX manager-mode test was skipped";
    const struct {
        const char* versione;
        const char* banner; // empty: a dialect the program follows, nothing said
    } casi[] = {{"14", ""}, {"22", "Asterisk Call Manager/11.0.0"}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.versione);
        if (const QString assente = PbxReale::nonDisponibile(QString::fromLatin1(c.versione));
            !assente.isEmpty()) {
            std::cout << assente.toStdString() << std::endl;
            continue;
        }
        PbxReale pbx(QStringLiteral("201,202"), QString::fromLatin1(c.versione));
        ASSERT_TRUE(pbx.avvia()) << pbx.errore().toStdString();
        ProgrammaTelefono::Opzioni o;
        o.softphone = false;
        // The desk phone IAX2/201 on the PBX's manager interface, connected at start-up.
        o.brevox = "127.0.0.1\r\n " + QByteArray::number(pbx.portaAmi()) + " \r\n" +
                   pbx.valore(QStringLiteral("ami_user")).toLatin1() + "\r\n" +
                   pbx.valore(QStringLiteral("ami_secret")).toLatin1() +
                   "\r\nIAX2/201\r\n201\r\ninternal\r\n\r\n 0 \r\n 0 \r\nFalse\r\nFalse\r\n\r\n";
        o.asterisk = "ConnettiMonitorAsterisk=1\r\n";
        ProgrammaTelefono p(o);
        ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
        Frm_Main_Asterisk& main = p.programma().finestra();
        ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return main.FlagAutenticato; }, 15000))
            << pbx.log().right(2000).toStdString();
        ProgrammaTelefono::pompa(300);
        const QString stato = main.findChild<QLabel*>(QStringLiteral("lblstato"))->text();
        const QString traccia = p.programma().link().traccia().testo();
        QMessageBox* avviso = avvisoVisibile();
        if (QByteArray(c.banner).isEmpty()) {
            EXPECT_FALSE(stato.contains(QStringLiteral("non supportato"))) << stato.toStdString();
            EXPECT_FALSE(traccia.contains(QStringLiteral("non supportato")));
            EXPECT_EQ(avviso, nullptr);
            continue;
        }
        const QString atteso = QStringLiteral("Centralino non supportato (") +
                               QLatin1String(c.banner) +
                               QStringLiteral("): la modalità centralino segue solo Asterisk 1.2 e "
                                              "1.4 (Asterisk Call Manager/1.0); le chiamate non "
                                              "saranno seguite né avvisate a PQ71");
        EXPECT_EQ(stato, atteso);
        EXPECT_TRUE(traccia.contains(atteso)) << traccia.toStdString();
        ASSERT_NE(avviso, nullptr);
        EXPECT_EQ(avviso->text(), atteso);
        EXPECT_FALSE(avviso->isModal()) << "a notice from the network waits for nobody";
        avviso->close();
    }
}

} // namespace
