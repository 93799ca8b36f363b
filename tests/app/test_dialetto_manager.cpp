// The manager interface's generation, from the banner it greets with: the program follows the
// dialect of the 1.2 and 1.4 PBXes (Asterisk Call Manager/1.0); on a later one it still logs in,
// and tells the operator (status line, a notice that waits for nobody) and PQ71's trace that
// calls will not be followed. The real PBXes of both generations: tests/app_pbx.
#include "app/ProgrammaTelefono.h"
#include "crmlink/CollegamentoComandi.h"
#include "support/ScriptedAmiServer.h"
#include "ui/Frm_Main_Asterisk.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>

#include <gtest/gtest.h>

namespace {

TEST(DialettoManager, ABannerOfALaterGenerationIsSaidAtLogin) {
    const struct {
        const char* banner;
        bool detto;
    } casi[] = {
        {"Asterisk Call Manager/1.0", false},   // 1.2, 1.4
        {"Asterisk Call Manager/1.1", true},    // 1.6, 1.8
        {"Asterisk Call Manager/2.10.3", true}, // 13
        {"Asterisk Call Manager/11.0.0", true}, // 22
        {"Asterisk Call Manager", false},       // no version: nothing to go by
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.banner);
        ScriptedAmiServer pbx;
        pbx.banner = QByteArray(c.banner) + "\r\n";
        ASSERT_TRUE(pbx.avvia());
        ProgrammaTelefono::Opzioni o;
        o.softphone = false;
        o.asterisk = "ConnettiMonitorAsterisk=1\r\n";
        o.brevox = ProgrammaTelefono::profiloManager(pbx.porta());
        ProgrammaTelefono p(o);
        ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
        Frm_Main_Asterisk& main = p.programma().finestra();
        ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return main.FlagAutenticato; }));
        ProgrammaTelefono::pompa(100);
        const QString stato = main.findChild<QLabel*>(QStringLiteral("lblstato"))->text();
        const QString traccia = p.programma().link().traccia().testo();
        QMessageBox* avviso = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMessageBox*>(w); m && m->isVisible())
                avviso = m;
        if (!c.detto) {
            EXPECT_FALSE(stato.contains(QStringLiteral("non supportato"))) << stato.toStdString();
            EXPECT_FALSE(traccia.contains(QStringLiteral("non supportato")));
            EXPECT_EQ(avviso, nullptr);
            continue;
        }
        const QString atteso =
            QStringLiteral("Centralino non supportato (") + QLatin1String(c.banner) +
            QStringLiteral("): la modalità centralino segue solo Asterisk 1.2 e 1.4 (Asterisk "
                           "Call Manager/1.0); le chiamate non saranno seguite né avvisate a PQ71");
        EXPECT_EQ(stato, atteso);
        EXPECT_TRUE(traccia.contains(atteso)) << traccia.toStdString();
        ASSERT_NE(avviso, nullptr);
        EXPECT_EQ(avviso->text(), atteso);
        EXPECT_FALSE(avviso->isModal());
        avviso->close();
    }
}

} // namespace
