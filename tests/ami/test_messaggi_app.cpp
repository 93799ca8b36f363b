// The messaging as the program holds it: the message and park panel opened in its three layouts
// over the phone window, the directory behind its recipient box, and the directory's listing
// in the command-link trace.
#include "ami/AzioniFinestra.h"
#include "app/MessaggiApp.h"
#include "app/PresentatorePopup.h"
#include "crmlink/CollegamentoComandi.h"
#include "phonewindow/AvvioSoftphone.h"
#include "support/TempProgramFolder.h"
#include "support/TestDatabase.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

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

// The pop-ups open on screen now, in the order of their places (right to left).
QList<Frm_Answer*> popupAperti() {
    QList<Frm_Answer*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<Frm_Answer*>(w); f && f->isVisible())
            out.append(f);
    std::sort(out.begin(), out.end(), [](Frm_Answer* a, Frm_Answer* b) { return a->x() > b->x(); });
    return out;
}

void giroDiEventi() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Call and message pop-ups stand in one row from the right edge of the screen's available area,
// each in its own place; a call pop-up closed and wanted again in the same turn (the line freed
// and a new call ringing) is on screen after the turn.
TEST(MessaggiApp, CallAndMessagePopUpsShareOneRowOfPlaces) {
    Messaggi m;
    PresentatorePopup chiamata(m.st, Frm_Answer::Azioni{});
    auto messaggio = [&](const QString& testo) {
        m.app->ricevi(QStringLiteral("MESS:"), QString(),
                      {QStringLiteral("*"), QStringLiteral("202"), QStringLiteral("Anna"), testo,
                       QString(), QStringLiteral("id-") + testo, QString()});
    };
    chiamata.mostraEntrata(QStringLiteral("0612345"), QStringLiteral("Rossi"));
    messaggio(QStringLiteral("primo"));
    messaggio(QStringLiteral("secondo"));
    giroDiEventi();

    const QScreen* schermo = QGuiApplication::primaryScreen();
    const QRect disponibile = schermo->availableGeometry();
    QList<Frm_Answer*> aperti = popupAperti();
    ASSERT_EQ(aperti.size(), 3);
    EXPECT_EQ(aperti[0], chiamata.aperto());
    EXPECT_EQ(aperti[1]->Label1[1]->text(), "primo");
    EXPECT_EQ(aperti[2]->Label1[1]->text(), "secondo");
    EXPECT_EQ(m.st.PostiAnswer.aperti(), 3);
    // 400 twips are 27 pixels at 96 dpi: the row stands that far above the screen's bottom,
    // never over the task bar and the tray.
    const int margine = qRound(400 / (1440.0 / schermo->logicalDotsPerInchY()));
    const int fondo =
        std::min(schermo->geometry().bottom() + 1 - margine, disponibile.bottom() + 1);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QRect g = aperti[i]->geometry();
        EXPECT_EQ(g.bottom() + 1, fondo);
        EXPECT_TRUE(disponibile.contains(g));
        // A window width and 0.5 % more to the left for each place.
        EXPECT_EQ(g.left(), disponibile.right() + 1 - qRound(g.width() * (i + 1) * 1.005));
        if (i > 0) {
            EXPECT_FALSE(g.intersects(aperti[i - 1]->geometry()));
        }
    }
    const QRect primoPosto = aperti[0]->geometry();

    // The call ends and the next one rings before the event loop turns again.
    chiamata.ChiudiFormAnswer();
    chiamata.mostraEntrata(QStringLiteral("0698765"), QStringLiteral("Bianchi"));
    giroDiEventi();
    aperti = popupAperti();
    ASSERT_EQ(aperti.size(), 3);
    ASSERT_NE(chiamata.aperto(), nullptr);
    EXPECT_TRUE(chiamata.aperto()->isVisible());
    EXPECT_EQ(aperti[0], chiamata.aperto());
    EXPECT_EQ(chiamata.aperto()->Label1[1]->text(), "0698765 Bianchi");
    EXPECT_EQ(chiamata.aperto()->NumeroEntrante, "0698765");
    EXPECT_EQ(chiamata.aperto()->geometry(), primoPosto);

    // A message closed by its operator gives its place to the next pop-up, of either kind.
    QTest::keyClick(aperti[1], Qt::Key_Escape);
    giroDiEventi();
    EXPECT_EQ(m.st.PostiAnswer.aperti(), 2);
    m.app->MostraRifiutoPark(QStringLiteral("Rifiuto da 203 x 71"), QStringLiteral("0612"),
                             QStringLiteral("71"), QStringLiteral("1234"));
    giroDiEventi();
    aperti = popupAperti();
    ASSERT_EQ(aperti.size(), 3);
    EXPECT_EQ(aperti[1]->Label1[0]->text(), "Rifiuto da 203 x 71");
    // The park refusal closed and shown again in one turn stays on screen too.
    aperti[1]->close();
    m.app->MostraRifiutoPark(QStringLiteral("Rifiuto da 204 x 72"), QStringLiteral("0613"),
                             QStringLiteral("72"), QStringLiteral("1235"));
    giroDiEventi();
    aperti = popupAperti();
    ASSERT_EQ(aperti.size(), 3);
    EXPECT_EQ(aperti[1]->Label1[0]->text(), "Rifiuto da 204 x 72");
    for (Frm_Answer* f : aperti)
        f->close();
    giroDiEventi();
    EXPECT_EQ(m.st.PostiAnswer.aperti(), 0);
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
