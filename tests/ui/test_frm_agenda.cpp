#include "shell/IniFile.h"
#include "support/ManualClock.h"
#include "support/TempProgramFolder.h"
#include "ui/Frm_Chiamate_Agenda.h"
#include "ui/Frm_Tasti_Rapidi.h"
#include "ui/UserMonitor.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

QByteArray fixture(const char* nome) {
    QFile f(QStringLiteral(BREVOXTEL_SOURCE_DIR_TESTS "/fixtures/agenda/") + QLatin1String(nome));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nome;
    return f.readAll();
}

struct Agenda {
    TempProgramFolder tmp;
    QStringList chiamati;
    QStringList trasferiti;
    int led = 0;
    QStringList sopra;
    int focus = 0;
    std::unique_ptr<Frm_Chiamate_Agenda> w;

    explicit Agenda(const QByteArray& ini = "[Tapi]\r\nPrimoInterno=200\r\n") {
        StatoTelefono& s = tmp.state();
        s.PathIni = tmp.write(QStringLiteral("Asterisk.ini"), ini);
        tmp.write(QStringLiteral("chiamate.txt"), fixture("chiamate.txt"));
        tmp.write(QStringLiteral("agenda.txt"), fixture("agenda.txt"));
        w = std::make_unique<Frm_Chiamate_Agenda>(
            s, Frm_Chiamate_Agenda::Azioni{
                   [this](const QString& n) { chiamati << n; },
                   [this](const QString& n) {
                       trasferiti << n;
                       return true;
                   },
                   [this] { ++led; },
                   {},
                   [this](const QString& n, const QString& nome) { sopra << n + u'|' + nome; },
                   [this] { ++focus; }});
        w->editor().avviso = [this](const QString& t) { avvisi << t; };
        w->editor().conferma = [this](const QString& t) {
            domande << t;
            return true;
        };
    }
    QStringList avvisi;
    QStringList domande;
    QString pref() { return tmp.state().PathPrefLocali; }
};

TEST(Frm_Chiamate_Agenda, FirstActivationBuildsKeysAndPhonebookThenShowsTheCalls) {
    Agenda a;
    EXPECT_EQ(a.w->paginaCorrente(), Frm_Chiamate_Agenda::PaginaRubrica);
    a.w->Form_Activate();
    EXPECT_EQ(a.w->paginaCorrente(), Frm_Chiamate_Agenda::PaginaTasti);
    EXPECT_TRUE(a.w->AgendaVisibile);
    ASSERT_EQ(a.w->quantiTasti(), 12);
    EXPECT_EQ(a.w->lblSpeedNumber[3]->text(), QStringLiteral("203"));
    EXPECT_EQ(a.w->lblSpeedNome[3]->text(), QStringLiteral("Int 203"));
    EXPECT_EQ(a.w->lblquantiInRubrica->text(), QStringLiteral("Nominativi # 4"));
    EXPECT_GE(a.led, 1);

    // A second visit of the key page does not build the keys again.
    a.w->selezionaPagina(Frm_Chiamate_Agenda::PaginaRubrica);
    a.w->selezionaPagina(Frm_Chiamate_Agenda::PaginaTasti);
    EXPECT_EQ(a.w->quantiTasti(), 12);

    a.w->AttivaPannello = 1;
    a.w->Form_Activate();
    EXPECT_EQ(a.w->AttivaPannello, 0);
    EXPECT_EQ(a.w->paginaCorrente(), Frm_Chiamate_Agenda::PaginaChiamate);
    EXPECT_EQ(a.w->LvCHIAMATE[0]->topLevelItemCount(), 3);
    EXPECT_EQ(a.w->LvCHIAMATE[1]->topLevelItemCount(), 3);
    EXPECT_EQ(a.w->lblContatti[0]->text(), QStringLiteral("2"));
    EXPECT_EQ(a.w->Label1[1]->text(), QStringLiteral(" Chiamate Effettuate: 3 tempo: 00:02:15"));

    // A click puts the number to call in the label, the call picture dials it.
    a.w->LvCHIAMATE[1]->setCurrentItem(a.w->LvCHIAMATE[1]->topLevelItem(0));
    a.w->LvCHIAMATE_Click(1);
    a.w->imgTasti_Click();
    EXPECT_EQ(a.focus, 1);
    // A right click offers the call's number for a new phonebook entry.
    a.w->LvCHIAMATE_Destro(1, QPoint(5, 5));
    EXPECT_EQ(a.w->NumeroPerRUbrica, QStringLiteral("0612345678"));
    a.w->editor().mnuRubrica1->hide();
    // The next day has the one call of the fixture's first line; the day after has none:
    // empty lists, zero figures.
    a.w->cmdCambiaData_Click(1);
    EXPECT_EQ(a.w->LvCHIAMATE[0]->topLevelItemCount(), 1);
    a.w->cmdCambiaData_Click(1);
    EXPECT_EQ(a.w->LvCHIAMATE[0]->topLevelItemCount(), 0);
    EXPECT_EQ(a.w->Label1[0]->text(), QStringLiteral(" Chiamate Ricevute: 0 tempo: 00:00:00"));
    EXPECT_EQ(a.w->lblContatti[0]->text(), QStringLiteral("0"));
    a.w->cmdCambiaData_Click(2);
    EXPECT_EQ(a.w->LvCHIAMATE[0]->topLevelItemCount(), 3);
    // A speed key dials its number; a phonebook double click dials a phone field.
    a.w->ImgSpeed_Click(3);
    a.w->selezionaRiga(2); // sorted: Bianchi, Doppio, Ferramenta, Zeta
    a.w->LvRUBRICA_DblClick();
    EXPECT_EQ(a.chiamati, QStringList({"0612345678", "203", "065551234"}));
}

TEST(Frm_Chiamate_Agenda, NotesAreSavedWhenThePageIsLeftWithAltLetter) {
    Agenda a;
    a.w->show();
    a.w->selezionaPagina(Frm_Chiamate_Agenda::PaginaAppunti);
    a.w->TxtAppunti->setPlainText(QStringLiteral("prima riga\nC:\\dati"));
    QTest::keyClick(a.w->TxtAppunti, Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(a.w->paginaCorrente(), Frm_Chiamate_Agenda::PaginaChiamate);
    EXPECT_EQ(IniFile::read(a.pref(), "Note", "Note", {}),
              QStringLiteral("prima riga\\nC:\\\\dati"));
    a.w->TxtAppunti->clear();
    a.w->selezionaPagina(Frm_Chiamate_Agenda::PaginaAppunti);
    EXPECT_EQ(a.w->TxtAppunti->toPlainText(), QStringLiteral("prima riga\nC:\\dati"));

    // Closing the window on the notes page saves them and tells the owner.
    bool chiusa = false;
    a.w->chiusa = [&chiusa] { chiusa = true; };
    a.w->AgendaVisibile = true;
    a.w->TxtAppunti->setPlainText(QStringLiteral("ultima"));
    a.w->close();
    EXPECT_TRUE(chiusa);
    EXPECT_FALSE(a.w->AgendaVisibile);
    EXPECT_EQ(IniFile::read(a.pref(), "Note", "Note", {}), QStringLiteral("ultima"));
}

TEST(Frm_Tasti_Rapidi, KeyEditorAndPhonebookEntries) {
    Agenda a("[SpeedButtons]\r\nNumeroSpeedButtons=6\r\n");
    a.w->Form_Activate();
    ASSERT_EQ(a.w->quantiTasti(), 6);
    Frm_Tasti_Rapidi& e = a.w->editor();
    QStringList menu;
    for (const QAction* m : e.findChild<QMenuBar*>()->actions())
        menu << m->text();
    EXPECT_EQ(menu, QStringList({"mnu", "mnuRubrica", "mnuRubrica"}));

    // Phonebook entry: edit the selected contact, then a new one cancelled.
    a.w->selezionaRiga(2); // Ferramenta
    e.ModRubrica_Click();
    EXPECT_EQ(e.RigaRubrica, 3);
    EXPECT_TRUE(e.windowTitle().startsWith(QStringLiteral("Voce Rubrica Num. 3 key = c7")));
    e.TxtRubrica[0]->clear();
    e.Command1_Click(3);
    EXPECT_EQ(a.avvisi, QStringList({"Manca Il cognome"}));
    e.TxtRubrica[0]->setText(QStringLiteral("Ferramenta Srl"));
    e.Command1_Click(3);
    EXPECT_EQ(a.w->rubrica().voci().at(2).campo(0), QStringLiteral("Ferramenta Srl"));

    a.w->NumeroPerRUbrica = QStringLiteral("3331234567");
    e.aggRubrica_Click();
    EXPECT_EQ(e.TxtRubrica[6]->text(), QStringLiteral("3331234567"));
    e.Command1_Click(2);
    EXPECT_EQ(a.w->rubrica().conta(), 5);
    EXPECT_EQ(a.w->rubrica().voci().last().campo(0), QStringLiteral("nuovo"));

    // Key 0 (PrimoInterno missing: number 0) is empty: a click opens the editor for it, and
    // the row pointer of the edit above does not carry over.
    a.w->ImgSpeed_Click(0);
    EXPECT_TRUE(e.isVisible());
    EXPECT_TRUE(e.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(e.RigaRubrica, 0);
    EXPECT_EQ(e.windowTitle(), QStringLiteral("Tasto rapido Num. 1"));
    EXPECT_EQ(e.Combo1[0]->count(), 5);
    e.Command1_Click(0);
    EXPECT_EQ(a.avvisi.last(), QStringLiteral("Inserire tutti i campi"));
    const int ferramenta = e.Combo1[0]->findText(QStringLiteral("Ferramenta Srl Luigi"));
    ASSERT_GE(ferramenta, 0);
    e.Combo1[0]->setCurrentIndex(ferramenta);
    e.Combo1_Click(ferramenta);
    EXPECT_EQ(e.Combo1[1]->count(), 2);
    e.Text1->setText(QStringLiteral("Ferr"));
    e.Command1_Click(0);
    EXPECT_EQ(IniFile::read(a.pref(), "SpeedButtons", "Speed0", {}),
              QStringLiteral("06 5551234,Ferramenta Srl Luigi,Ferr,true,"));
    EXPECT_EQ(a.w->lblSpeedNome[0]->text(), QStringLiteral("Ferr"));

    // Key menu: number the keys after key 2, clear key 0.
    e.IndiceTasto = 2;
    e.GenTastiDaAttuale_Click();
    EXPECT_EQ(a.w->lblSpeedNumber[5]->text(), QStringLiteral("5"));
    e.IndiceTasto = 0;
    e.n_Click(0);
    EXPECT_EQ(a.w->lblSpeedNumber[0]->text(), QStringLiteral("----"));
    e.n_Click(3);
    EXPECT_EQ(a.avvisi.last(), QStringLiteral("Funzione da implementare"));

    // Lights: the first key of an extension, a known colour only.
    a.w->SettaColoreLedSpeed(3, 1, QStringLiteral("Ufficio Recupero Crediti"), QStringLiteral("t"));
    EXPECT_EQ(a.w->lblSpeedNome[3]->text(), QStringLiteral("ufficiorecupe"));
    a.w->SettaColoreLedSpeed(4, 9, QStringLiteral("Nessuno"), QString());
    EXPECT_NE(a.w->lblSpeedNome[4]->text(), QStringLiteral("nessuno"));

    // The phonebook saved, the new contact read back with its position as ID.
    ASSERT_TRUE(a.w->salvaRubrica());
    a.w->LeggiRubrica();
    EXPECT_EQ(a.w->lblquantiInRubrica->text(), QStringLiteral("Nominativi # 5"));
}

TEST(Frm_Chiamate_Agenda, ACallDroppedOnAKeyIsTransferredAndTheLabelsActAsTheKey) {
    Agenda a;
    a.w->Form_Activate();
    ASSERT_EQ(a.w->quantiTasti(), 12);
    // Drags of the program's controls, as the phone window and the monitor's tiles start them.
    auto trascina = [](QWidget* su, const QByteArray& controllo, bool rilascia) {
        QMimeData mime;
        mime.setData(UserMonitor::kMimeControllo, controllo);
        QDragEnterEvent entra(QPoint(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(su, &entra);
        EXPECT_TRUE(entra.isAccepted());
        if (!rilascia)
            return;
        QDropEvent cade(QPointF(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(su, &cade);
    };
    // Over a key: its name in red, the phone shows where the call would go.
    trascina(a.w->ImgSpeed[3], "dispNum|", false);
    EXPECT_TRUE(a.w->lblSpeedNome[3]->styleSheet().contains(QStringLiteral("red")));
    EXPECT_EQ(a.sopra, QStringList({"203|Int 203"}));
    trascina(a.w->lblSpeedNome[4], "dispNum|", false);
    EXPECT_FALSE(a.w->lblSpeedNome[3]->styleSheet().contains(QStringLiteral("red")));
    EXPECT_TRUE(a.w->lblSpeedNome[4]->styleSheet().contains(QStringLiteral("red")));

    // The number display and a line key carry the call; a monitor's tile does not.
    trascina(a.w->ImgSpeed[3], "dispNum|", true);
    trascina(a.w->lblSpeedNome[4], "imgTasti_20|line_1", true);
    trascina(a.w->ImgSpeed[5], "UserMonitor_3|", true);
    EXPECT_EQ(a.trasferiti, QStringList({"203", "204"}));
    EXPECT_TRUE(a.w->lblSpeedNome[4]->styleSheet().isEmpty());

    // The hand pointer on the key and its labels; a click on a label is a click on the key.
    EXPECT_EQ(a.w->ImgSpeed[0]->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(a.w->lblSpeedNumber[0]->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(a.w->lblSpeedNumber[2], Qt::LeftButton);
    QTest::mouseClick(a.w->lblSpeedNome[6], Qt::LeftButton);
    EXPECT_EQ(a.chiamati, QStringList({"202", "206"}));
    QTest::mouseClick(a.w->lblSpeedNome[7], Qt::RightButton);
    EXPECT_EQ(a.w->editor().IndiceTasto, 7);
    EXPECT_EQ(a.w->editor().DatiAttuali, QStringLiteral("207,Int 207,Int 207,true,"));
    a.w->editor().mnuu->hide();
}

TEST(Frm_Chiamate_Agenda, DockedBesideThePhoneWindowAndKeptOnTheScreen) {
    Agenda a;
    StatoTelefono& s = a.tmp.state();
    // A borderless window as the skinned phone window is.
    QWidget tel(nullptr, Qt::Window | Qt::FramelessWindowHint);
    tel.setGeometry(40, 60, 200, 300);
    tel.show();
    const int destra = tel.screen()->geometry().right() + 1;

    s.ChiamatePerse = 3;
    a.w->AgganciaAgenda(&tel);
    EXPECT_TRUE(a.w->AgendaVisibile);
    EXPECT_TRUE(a.w->isVisible());
    EXPECT_EQ(a.w->paginaCorrente(), Frm_Chiamate_Agenda::PaginaChiamate);
    EXPECT_EQ(s.ChiamatePerse, 0);
    const int dentro = tel.frameGeometry().right() + 1 - a.w->frameGeometry().x();
    EXPECT_GT(dentro, 0); // it overlaps the phone's right edge
    EXPECT_EQ(a.w->frameGeometry().y(), tel.frameGeometry().y());
    const int larghezza = a.w->frameGeometry().width();

    // Minimised, the docking key brings it back instead of hiding it.
    a.w->showMinimized();
    ASSERT_TRUE(a.w->isMinimized());
    a.w->AgganciaAgenda(&tel);
    EXPECT_FALSE(a.w->isMinimized());
    EXPECT_TRUE(a.w->AgendaVisibile);

    // The docking key again hides it; shown again near the screen's right edge it is put flush
    // with that edge and the phone moves left, the overlap kept.
    a.w->AgganciaAgenda(&tel);
    EXPECT_FALSE(a.w->AgendaVisibile);
    EXPECT_FALSE(a.w->isVisible());
    tel.move(destra - 250, 60);
    a.w->AgganciaAgenda(&tel);
    EXPECT_EQ(a.w->frameGeometry().right() + 1, destra);
    EXPECT_EQ(a.w->frameGeometry().width(), larghezza);
    EXPECT_EQ(tel.frameGeometry().right() + 1 - a.w->frameGeometry().x(), dentro);

    // Shown already: the missed-call key does not move it, it shows the calls and clears the
    // counter.
    a.w->selezionaPagina(Frm_Chiamate_Agenda::PaginaRubrica);
    const QPoint dove = a.w->pos();
    s.ChiamatePerse = 2;
    a.w->MostraAgenda(&tel);
    EXPECT_EQ(a.w->pos(), dove);
    EXPECT_EQ(a.w->paginaCorrente(), Frm_Chiamate_Agenda::PaginaChiamate);
    EXPECT_EQ(s.ChiamatePerse, 0);
    EXPECT_TRUE(a.w->AgendaVisibile);
}

// The four pages as images, for reviewers (not asserted); taken when
// BREVOXTEL_AGENDA_SCREENSHOTS names a folder.
TEST(Frm_Chiamate_Agenda, ScreenshotsOfTheFourPages) {
    const QString cartella = qEnvironmentVariable("BREVOXTEL_AGENDA_SCREENSHOTS");
    if (cartella.isEmpty())
        GTEST_SKIP() << "BREVOXTEL_AGENDA_SCREENSHOTS not set";
    QDir().mkpath(cartella);
    Agenda a;
    IniFile::write(a.pref(), "Note", "Note",
                   "Richiamare Rossi dopo le 15\\nPratica 4471: inviato sollecito");
    a.w->show();
    a.w->Form_Activate();
    a.w->SettaColoreLedSpeed(201, 1, QStringLiteral("Mario Rossi"), QStringLiteral("libero"));
    a.w->SettaColoreLedSpeed(202, 2, QStringLiteral("Anna Bianchi"), QStringLiteral("occupato"));
    a.w->SettaColoreLedSpeed(203, 4, QStringLiteral("Ufficio Recupero Crediti"), QString());
    const char* nomi[] = {"agenda-chiamate.png", "agenda-rubrica.png", "agenda-appunti.png",
                          "agenda-tasti.png"};
    for (int p = 0; p < Frm_Chiamate_Agenda::kPagine; ++p) {
        a.w->selezionaPagina(p);
        if (p == Frm_Chiamate_Agenda::PaginaRubrica)
            a.w->selezionaRiga(2);
        QTest::qWait(50);
        EXPECT_TRUE(a.w->grab().save(cartella + QLatin1Char('/') + QLatin1String(nomi[p])));
    }
}

} // namespace
