// The messaging as the program holds it: the message and park panel opened in its three layouts
// over the phone window, the directory behind its recipient box, and the directory's listing
// in the command-link trace.
#include "ami/AzioniFinestra.h"
#include "app/MessaggiApp.h"
#include "crmlink/CollegamentoComandi.h"
#include "phonewindow/AvvioSoftphone.h"
#include "support/TempProgramFolder.h"
#include "support/TestDatabase.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

struct Messaggi {
    TempProgramFolder dir;
    StatoTelefono& st = dir.state();
    AzioniFinestra azioni{st};
    CollegamentoComandi comandi{st, &azioni, nullptr};
    QWidget telefono;
    QStringList chiamati;
    bool fisso = false;
    std::unique_ptr<MessaggiApp> app;

    Messaggi() {
        st.InternoLocale = QStringLiteral("201");
        telefono.move(100, 100);
        telefono.resize(250, 300);
        MessaggiApp::Telefono t;
        t.ChiamaNumero = [this](const QString& n) { chiamati << n; };
        t.finestraTelefono = [this] { return &telefono; };
        t.CarattereFissoComandi = [this] { fisso = true; };
        app = std::make_unique<MessaggiApp>(st, comandi, nullptr, Frm_Answer::Azioni{}, t);
    }
};

TEST(MessaggiApp, PanelOpensInItsThreeLayoutsOverThePhone) {
    Messaggi m;
    m.st.SenzaDB = true;
    m.telefono.show();
    EXPECT_EQ(m.app->pannello(), nullptr);
    // The phone's load gives the slots before any panel exists.
    m.app->impostaCaselle(AvvioSoftphone::captionPark(QStringLiteral("70")));
    m.app->mostraPannello();
    PicAvvisaInternoPerPark* p = m.app->pannello();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->isVisible());
    EXPECT_TRUE(p->isWindow());
    EXPECT_EQ(p->pos(), m.telefono.mapToGlobal(QPoint(37, 48)));
    EXPECT_TRUE(p->CmdSendMsg->isVisibleTo(p));
    EXPECT_EQ(p->TxtMessaggioPer->currentText(), "*");
    EXPECT_EQ(p->TxtMsgPark->text(), "Testo del msg");

    // The same panel, brought forward in the park-notice layout, then the slot choice.
    m.app->mostraPannello(MessaggiApp::Pannello::AvvisoPark);
    EXPECT_EQ(m.app->pannello(), p);
    EXPECT_FALSE(p->CmdSendMsg->isVisibleTo(p));
    EXPECT_TRUE(p->OptPark[0]->isVisibleTo(p));
    EXPECT_EQ(p->TxtMsgPark->text(), "Chiamata in PARK su");
    m.app->mostraPannello(MessaggiApp::Pannello::SceltaCasella);
    EXPECT_FALSE(p->TxtMessaggioPer->isVisibleTo(p));
    EXPECT_EQ(p->Label1->text(), "Cliccare su un pulsante");
    m.st.UsaActiveX = true;
    EXPECT_EQ(p->cmdNumInternoPark[7]->text(), "78");
    p->cmdNumInternoPark[2]->click();
    EXPECT_EQ(m.chiamati, QStringList{"73"});
    EXPECT_FALSE(p->isVisible());
}

// The directory on the real database (SQLite; PostgreSQL through ODBC in the second run).
TEST(DbMessaggiApp, RecipientListAndListingComeFromTheDirectory) {
    Messaggi m;
    TestDatabase db(m.dir.root());
    ASSERT_TRUE(db.ok()) << db.errore().toStdString();
    db.configura(m.dir);
    const QString ins = R"(INSERT INTO "CT_Monitor" ("Interno", "Descrizione", "statolog")
                           VALUES (?, ?, ?))";
    ASSERT_TRUE(db.exec(ins, {"202", "Rossi Mario", "LOGGED_IN"}));
    ASSERT_TRUE(db.exec(ins, {"203", "Bianchi Luca", "LOGGED_OUT"}));
    m.app->mostraPannello(MessaggiApp::Pannello::AvvisoPark);
    PicAvvisaInternoPerPark* p = m.app->pannello();
    ASSERT_EQ(p->TxtMessaggioPer->count(), 1);
    EXPECT_EQ(p->TxtMessaggioPer->itemText(0), "Rossi Mario   |202");

    EXPECT_EQ(m.app->elenco.CercaOperatore("Rossi"), "202 LOGGED_IN [L] ");
    m.app->elenco.CercaOperatore("list");
    EXPECT_TRUE(m.fisso);
    const QString traccia = m.comandi.traccia().testo();
    EXPECT_TRUE(traccia.contains("INT=202  Rossi Mario")) << traccia.toStdString();
    EXPECT_TRUE(traccia.contains("INT=203  Bianchi Luca")) << traccia.toStdString();
}

} // namespace
