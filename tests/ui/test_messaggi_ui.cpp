// The message and park panel, the message pop-ups and the versions window, driven through the
// messaging core of two instances whose broadcasts meet on loopback.
#include "crmlink/ComandoUdp.h"
#include "crmlink/MessaggiOperatore.h"
#include "crmlink/Pq71Uscita.h"
#include "crmlink/VistaMessaggi.h"
#include "shell/Cp1252.h"
#include "support/TempProgramFolder.h"
#include "ui/Frm_Answer.h"
#include "ui/Frm_Versioni.h"
#include "ui/PicAvvisaInternoPerPark.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Keeps the trace lines in righe and drops the bytes meant for Pq71, so the core runs without a
// peer.
struct Traccia : Pq71Uscita {
    QStringList righe;
    void inviaAPq71(const QByteArray&) override {}
    void minimess(const QString& s) override { righe << s; }
};

// One instance: its core, its pop-ups as the program opens them, its versions window.
struct Istanza : VistaMessaggi {
    // The order of the members matters. The core is built on tmp and traccia, and the panel, a
    // child of finestra, on the core; destruction in reverse order removes the panel first, then
    // the core, then what they stand on.
    TempProgramFolder tmp;
    Traccia traccia;
    // A pop-up may be deleted elsewhere; QPointer then turns null, and the delete in the
    // destructor does nothing.
    QList<QPointer<Frm_Answer>> popup;
    QStringList telefono;
    std::unique_ptr<MessaggiOperatore> core;
    QPointer<Frm_Versioni> versioni;
    QWidget finestra;
    PicAvvisaInternoPerPark* pannello = nullptr;
    std::function<void(const QString&)> rete_;

    Istanza(const QString& interno, const QString& nome, std::function<void(const QString&)> rete) {
        tmp.state().InternoLocale = interno;
        tmp.state().DescrizioneUtente = nome;
        tmp.state().UsaTelefonoInterno = true;
        // Copied before the move into the core, after which the content of rete is unspecified.
        // The pop-ups answer through this copy.
        rete_ = rete;
        core = std::make_unique<MessaggiOperatore>(tmp.state(), std::move(rete), traccia, this);
        finestra.resize(440, 220);
        finestra.setWindowTitle(QStringLiteral("Telefono ") + interno);
        pannello = new PicAvvisaInternoPerPark(*core, nullptr, &finestra);
        pannello->chiama = [this](const QString& n) { telefono << QStringLiteral("Chiama ") + n; };
    }
    ~Istanza() override {
        // The pop-ups get no parent, so nothing else here deletes them. They were built on
        // tmp.state() and must go before the members do.
        for (auto& p : popup)
            delete p.data();
        delete versioni.data();
    }

    // Turns a received message into a pop-up: title, text and, when there is one, the caller.
    // tagAccetta carries the destination for an accepting operator and tagRifiuta the message id
    // that goes back in the answer.
    void ApriMessaggio(const MessaggioRicevuto& m) override {
        Frm_Answer::Azioni azioni;
        azioni.prendiCasella = [this](const QString& n,
                                      std::function<void(bool, const QString&)> esito) {
            telefono << QStringLiteral("Chiama ") + n;
            // Reports success at once, as if the slot had been reached, so the acknowledgement
            // goes out within the click itself.
            esito(true, QString());
        };
        // The answer takes the same path as the core's broadcasts: it is recorded in filo and
        // reaches both instances.
        azioni.AvvisaBroadCast = [this](const QString& m) { rete_(m); };
        auto* w = new Frm_Answer(tmp.state(), azioni);
        w->Label1[0]->setText(m.titolo);
        w->Label1[1]->setText(m.testo);
        if (m.haChiamante)
            w->Label1[2]->setText(m.chiamante);
        w->tagAccetta = m.destinazioneRisposta;
        w->tagRifiuta = m.IdMsg;
        w->mostra();
        popup << w;
    }
    void MostraRifiutoPark(const QString& t, const QString&, const QString&,
                           const QString&) override {
        telefono << t;
    }
    void MessPhone(const QString& c, int) override { telefono << c; }
    int NumLabelAggiuntive() const override { return 0; }
    void MostraNumero(const QString& n) override { telefono << QStringLiteral("dispNum ") + n; }
    void ChiamaNumero(const QString& n) override { telefono << QStringLiteral("Chiama ") + n; }
    // A fixed current call. The park notice carries its number and name in the last two fields,
    // while a plain message leaves them empty.
    void DatiLineaCorrente(QString& numero, QString& nome) override {
        numero = QStringLiteral("0612345678");
        nome = QStringLiteral("VERDI LUCA");
    }
    void Mess(const QString& c) override { telefono << c; }
    bool VersioniAperto() const override { return !versioni.isNull(); }
    void AggiornaListaVersioni(const QString& i, const QString& o, const QString& a,
                               const QString& h, const QString& v) override {
        if (versioni)
            versioni->AggiornaListaVersioni(i, o, a, h, v);
    }
    bool ClidRicevuto(const QStringList&) override { return false; }
};

// Two instances; a broadcast reaches both, as the command link would hand it on.
struct Coppia {
    // The broadcasts as bytes, encoded in Cp1252, in the order they were sent.
    QList<QByteArray> filo;
    std::unique_ptr<Istanza> a;
    std::unique_ptr<Istanza> b;
    Coppia() {
        // The lambda holds this, so a Coppia must stay where it was built: moved elsewhere, its
        // instances would still broadcast through the old object.
        auto rete = [this](const QString& m) {
            filo << Cp1252::encode(m);
            // Delivery is synchronous: when a send returns, both cores have handled it, the
            // sender's own included. The pointers are not checked, so nothing may be broadcast
            // before both instances exist.
            for (Istanza* i : {a.get(), b.get()})
                for (const QString& riga : ComandoUdp::righe(m)) {
                    const ComandoUdp c = ComandoUdp::leggi(riga);
                    i->core->ricevi(c.parola, c.argomento, c.campi, QStringLiteral("127.0.0.1"));
                }
        };
        a = std::make_unique<Istanza>(QStringLiteral("204"), QStringLiteral("Anna"), rete);
        b = std::make_unique<Istanza>(QStringLiteral("305"), QStringLiteral("Bruno"), rete);
    }
};

void premi(QWidget* w, Qt::Key k) {
    QTest::keyClick(w, k);
}

TEST(PicAvvisaInternoPerPark, ThreeLayouts) {
    Coppia c;
    PicAvvisaInternoPerPark& p = *c.a->pannello;
    // isVisible() is true for a child when its window is shown too, so the host window comes up
    // before any check.
    c.a->finestra.show();
    p.VisualizzaInvioMsg();
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(p.TxtMessaggioPer->currentText(), "*");
    EXPECT_EQ(p.TxtMsgPark->text(), "Testo del msg");
    EXPECT_TRUE(p.CmdSendMsg->isVisible());
    EXPECT_FALSE(p.cmdNumInternoPark[0]->isVisible());
    EXPECT_FALSE(p.OptPark[0]->isVisible());

    p.VisualizzaPicAvvisaInternoPerPark();
    EXPECT_EQ(p.TxtMsgPark->text(), "Chiamata in PARK su");
    EXPECT_EQ(p.Label1->text(), "Msg x");
    EXPECT_FALSE(p.CmdSendMsg->isVisible());
    EXPECT_TRUE(p.cmdNumInternoPark[7]->isVisible());
    EXPECT_TRUE(p.OptPark[2]->isVisible());

    p.VisualizzaScegliCasellaPark();
    EXPECT_EQ(p.Label1->text(), "Cliccare su un pulsante");
    EXPECT_FALSE(p.TxtMessaggioPer->isVisible());
    EXPECT_FALSE(p.TxtMsgPark->isEnabled());
    p.impostaCaselle({"711", "712"});
    // The slots fill the buttons in order, so button 1 holds 712. In this layout a click puts the
    // slot on the display and hides the panel, without any broadcast.
    p.cmdNumInternoPark[1]->click();
    EXPECT_FALSE(p.isVisible());
    EXPECT_TRUE(c.a->telefono.contains("dispNum 712"));
    EXPECT_TRUE(c.filo.isEmpty());
}

TEST(PicAvvisaInternoPerPark, MessageAndParkNoticeFromTheKeys) {
    Coppia c;
    PicAvvisaInternoPerPark& p = *c.a->pannello;
    c.a->finestra.show();
    // Message to everyone: "*", Enter in the recipient box only moves on; Enter in the text
    // sends.
    p.VisualizzaInvioMsg();
    premi(p.TxtMessaggioPer->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(c.filo.isEmpty());
    p.TxtMsgPark->setText("Pausa caffe");
    premi(p.TxtMsgPark, Qt::Key_Return);
    ASSERT_EQ(c.filo.size(), 1);
    // After the word come the recipient, the sender's extension and name, and the text. The last
    // four fields are "*" and three empty ones, since a plain message has no slot, id or caller.
    EXPECT_EQ(c.filo.at(0), QByteArray("MESS:*|204|Anna|Pausa caffe|*|||"));
    EXPECT_FALSE(p.isVisible());
    EXPECT_TRUE(p.SaltaInvio);
    ASSERT_EQ(c.b->popup.size(), 1);
    EXPECT_EQ(c.b->popup.at(0)->Label1[0]->text(), "Msg da 204 Anna");
    EXPECT_EQ(c.b->popup.at(0)->Label1[1]->text(), "Pausa caffe");
    // The sender is part of everyone, so the message pops up at Anna's as well.
    EXPECT_EQ(c.a->popup.size(), 1);

    // Park notice to 305 by message: Enter, Enter.
    p.VisualizzaPicAvvisaInternoPerPark();
    p.TxtMessaggioPer->setEditText("305");
    premi(p.TxtMessaggioPer->lineEdit(), Qt::Key_Return);
    premi(p.TxtMsgPark, Qt::Key_Return);
    ASSERT_EQ(c.filo.size(), 2);
    // Read back from the core that sent the notice: the pop-up must keep this id and the
    // acknowledgement must return it.
    const QString id = QString::number(c.a->core->ParkIdMsg);
    // The slot appears twice, added to the end of the panel's text and alone in the fifth field;
    // the id, the caller's number and the name follow.
    EXPECT_EQ(c.filo.at(1),
              ("MESS:305|204|Anna|Chiamata in PARK su 701|701|" + id + "|0612345678|VERDI LUCA")
                  .toLatin1());
    ASSERT_EQ(c.b->popup.size(), 2);
    EXPECT_EQ(c.b->popup.at(1)->Label1[2]->text(), "0612345678 VERDI LUCA");
    EXPECT_EQ(c.b->popup.at(1)->tagRifiuta, id);
    // Anna's core receives this notice too but opens nothing, as it is addressed to 305. The one
    // pop-up is from the earlier message.
    EXPECT_EQ(c.a->popup.size(), 1);

    // Bruno accepts on the pop-up: he calls the slot and Anna's phone says so.
    c.b->popup.at(1)->Image1[0]->click();
    EXPECT_TRUE(c.b->telefono.contains("Chiama 701"));
    ASSERT_EQ(c.filo.size(), 3);
    EXPECT_EQ(c.filo.at(2), ("ACKM:" + id + "|305|Bruno").toLatin1());
    // Either way of showing it counts: MostraNumero records the text after "dispNum ", while Mess
    // and MessPhone record it bare.
    EXPECT_TRUE(c.a->telefono.contains(" OK da 305") ||
                c.a->telefono.contains("dispNum  OK da 305"));
    // Takes the acknowledgement off again, so that the size checked at the end counts the panel's
    // own sends and must still be 2.
    c.filo.removeLast();

    // "tel": Enter on an extension rings it and leaves the panel open.
    p.VisualizzaPicAvvisaInternoPerPark();
    p.OptPark[1]->setChecked(true);
    p.TxtMessaggioPer->setEditText("305");
    premi(p.TxtMessaggioPer->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(c.a->telefono.contains("Chiama 305"));
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(c.filo.size(), 2);
}

TEST(Frm_Versioni, ListButtonsAndCopy) {
    Coppia c;
    int inviati = 0;
    c.b->versioni = new Frm_Versioni(
        [&](const QString& parola) {
            ++inviati;
            return c.b->core->InviaComandoRemoto(parola, QStringLiteral("18.2"));
        },
        false, [] { return QStringLiteral("10:00:00"); });
    c.b->versioni->show();
    // After "vers" come extension, operator, action, time and version. The list shows them in
    // another order, with the version second and the action last.
    c.b->core->ricevi("MESS:", QString(),
                      QStringLiteral("vers|204|A12 Anna|login|09:05:07|18.2|*|||").split('|'),
                      "127.0.0.1");
    c.b->core->ricevi("MESS:", QString(),
                      QStringLiteral("vers|3000|B7 Bruno|pong|09:05:08|18.1|*|||").split('|'),
                      "127.0.0.1");
    QTest::qWait(20);
    QListWidget* l = c.b->versioni->List1;
    // Two lines stand before the entries, so two answers give a count of 4 and the first answer
    // sits at row 2.
    ASSERT_EQ(l->count(), 4);
    EXPECT_EQ(l->item(2)->text(),
              "204  | 18.2 | A12 Anna                       | 09:05:07 | login");
    // Without the setting the command buttons are off.
    EXPECT_FALSE(c.b->versioni->cmd_COMANDI[0]->isEnabled());
    // Calls the handler directly, past the disabled button: the handler itself must refuse to send
    // without the setting.
    c.b->versioni->cmd_COMANDI_Click(0);
    EXPECT_TRUE(c.filo.isEmpty());
    c.b->versioni->cmd_COMANDI[6]->click();
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(
        "Int. | Ver.| Operatore                      |  Orario  | Azione\r\n"));
    // A double click on the first line empties the whole list, heading included.
    l->setCurrentRow(0);
    c.b->versioni->List1_DblClick();
    EXPECT_EQ(l->count(), 0);
}

// The message and park panel and a received message, for reviewers, under a real X display.
TEST(PicAvvisaInternoPerPark, ScreenshotOfThePanelAndAMessage) {
    const QString uscita = qEnvironmentVariable("BREVOXTEL_MESSAGGI_SCREENSHOT");
    if (uscita.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "no X display for the screenshot";
    Coppia c;
    c.a->finestra.move(40, 40);
    c.a->finestra.show();
    c.a->pannello->VisualizzaPicAvvisaInternoPerPark();
    c.a->pannello->TxtMessaggioPer->setEditText("305");
    // Sent from the other instance, so the pop-up opens at extension 204, beside the panel being
    // pictured.
    c.b->core->CmdSendMsg_Click("204", "Ti ho passato la chiamata sul 701");
    QTest::qWait(800);
    const QImage schermo = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    ASSERT_FALSE(schermo.isNull());
    EXPECT_TRUE(schermo.save(uscita));
}

} // namespace
