// The phone window and its companions (queue view, extension monitor, agenda) as the operator
// meets them, on the screen this run was given: the whole program in this process, its windows
// driven with real input events, and where and what they show.
#include "app/ProgrammaTelefono.h"
#include "phone/StatoTelefono.h"
#include "support/Controllo.h"
#include "ui/Frm_Main_Asterisk.h"
#include "ui/Frm_Monitor_Asterisk.h"
#include "ui/Frm_Solo_Telefono.h"
#include "ui/TastoSkin.h"

#include "SchermoFinestre.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace schermo;

namespace {

// The operator profile of a station that follows queue 600, its call files on the PBX's share.
QByteArray profiloConCoda() {
    return "127.0.0.1\r\n 5038 \r\nbrevox\r\n\r\nSIP/201\r\n201\r\nfrom-internal\r\n"
           "\\\\pbx\\spool\\outgoing\\\r\n 0 \r\n 0 \r\nFalse\r\nFalse\r\n600\r\n";
}

void clic(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

} // namespace

// The phone's "CODA" key opens the queue view and closes it again, as the menu's "Visualizza
// Coda" does; with no queue number neither opens anything.
TEST(FinestreTelefono, TheQueueKeyTogglesTheQueueViewAsTheMenuDoes) {
    {
        ProgrammaTelefono p;
        ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
        clic(p.tasto(QStringLiteral("tog_conf")));
        ASSERT_TRUE(p.scegliDalMenu(QStringLiteral("Visualizza Coda")));
        ProgrammaTelefono::pompa(50);
        EXPECT_EQ(finestraVisibile("Frm_Coda"), nullptr) << "no queue number, no queue view";
    }
    ProgrammaTelefono::Opzioni o;
    o.brevox = profiloConCoda();
    o.asterisk = "Coda=\\\\pbx\\spool\\outgoing\\\r\n";
    ProgrammaTelefono p(o);
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    TastoSkin* coda = p.tasto(QStringLiteral("tog_conf"));
    ASSERT_NE(coda, nullptr);
    for (int volta = 0; volta < 2; ++volta) {
        SCOPED_TRACE(volta);
        clic(coda);
        QWidget* vista = nullptr;
        ASSERT_TRUE(
            ProgrammaTelefono::attendi([&] { return (vista = finestraVisibile("Frm_Coda")); }));
        // Under the phone, both whole on the screen.
        EXPECT_TRUE(area().contains(vista->frameGeometry()));
        EXPECT_TRUE(area().contains(p.telefono()->frameGeometry()));
        clic(coda);
        ASSERT_TRUE(
            ProgrammaTelefono::attendi([&] { return finestraVisibile("Frm_Coda") == nullptr; }));
    }
    // The key and the menu item work the same view: the menu closes what the key opened.
    clic(coda);
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return finestraVisibile("Frm_Coda"); }));
    ASSERT_TRUE(p.scegliDalMenu(QStringLiteral("Visualizza Coda")));
    EXPECT_TRUE(
        ProgrammaTelefono::attendi([&] { return finestraVisibile("Frm_Coda") == nullptr; }));
}

namespace {

// The agenda's question about phonebook changes not saved, while it is on the screen.
QMessageBox* domandaRubrica() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMessageBox*>(w); m && m->isVisible())
            return m;
    return nullptr;
}

// The question's button of this caption, clicked; the question then goes.
::testing::AssertionResult rispondi(const QString& testo) {
    QMessageBox* m = nullptr;
    if (!ProgrammaTelefono::attendi([&] { return (m = domandaRubrica()); }))
        return ::testing::AssertionFailure() << "no question";
    QAbstractButton* scelto = nullptr;
    for (QAbstractButton* b : m->buttons())
        if (b->text() == testo)
            scelto = b;
    if (!scelto)
        return ::testing::AssertionFailure() << "no button " << testo.toStdString();
    QTest::mouseClick(scelto, Qt::LeftButton, {}, scelto->rect().center());
    if (!ProgrammaTelefono::attendi([] { return domandaRubrica() == nullptr; }))
        return ::testing::AssertionFailure() << "the question stays";
    return ::testing::AssertionSuccess();
}

// A key pressed where the keyboard's focus is.
void premi(Qt::Key tasto) {
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w, tasto);
}

QByteArray contenuto(const QString& percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Phonebook changes not yet in agenda.txt are never dropped without a word: closing the agenda
// or "leggi" asks whether to save them ("Salva" writes agenda.txt in its own layout,
// "Non salvare" leaves it as it was, "Annulla" keeps the window and the changes). Enter in the
// entry's fields moves to the next field, and Enter in the page reloads nothing; hiding the
// agenda with the arrow key keeps the changes without asking.
TEST(FinestreTelefono, UnsavedPhonebookChangesAreAskedForWhenTheAgendaClosesOrRereads) {
    ProgrammaTelefono p;
    const QString percorso = p.home() + QStringLiteral("/agenda.txt");
    const QByteArray primo =
        "ID;Cognome;Nome;Indirizzo;Cap;Citta;Recapito;Tel.Ufficio;Cellulare;Tel.Casa;"
        "Note1;Note2;\r\n7;Ferramenta;Luigi;Via Roma 1;00100;Roma;;06 5551234;;;;;\r\n";
    {
        QFile agenda(percorso);
        ASSERT_TRUE(agenda.open(QIODevice::WriteOnly));
        agenda.write(primo);
    }
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    TastoSkin* freccia = p.tasto(QStringLiteral("freccia_a_dx"));
    ASSERT_NE(freccia, nullptr);

    // The phonebook page's rows as the operator reads them.
    auto apri = [&]() -> QTreeWidget* {
        clic(freccia);
        QWidget* w = nullptr;
        if (!ProgrammaTelefono::attendi(
                [&] { return (w = finestraVisibile("Frm_Chiamate_Agenda")); }))
            return nullptr;
        auto* schede = controllo<QTabWidget>(*w, "SSTab1");
        QTest::mouseClick(schede->tabBar(), Qt::LeftButton, {},
                          schede->tabBar()->tabRect(1).center());
        return controllo<QTreeWidget>(*w, "LvRUBRICA");
    };
    auto cognomi = [](QTreeWidget* l) {
        QStringList c;
        for (int i = 0; i < l->topLevelItemCount(); ++i)
            c << l->topLevelItem(i)->text(0);
        return c;
    };
    // A new contact typed into the entry editor, Enter after each field, then "Applica".
    auto nuovo = [&](QWidget* agenda, const QStringList& campi) {
        clic(controllo<QPushButton>(*agenda, "cmdRileggiRubrica_2")); // "nuovo"
        QWidget* editor = nullptr;
        ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
            return (editor = finestraVisibile("Frm_Tasti_Rapidi")) &&
                   QApplication::focusWidget() == controllo<QLineEdit>(*editor, "TxtRubrica_0");
        }));
        for (int i = 0; i < 11; ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(
                QApplication::focusWidget(),
                controllo<QLineEdit>(*editor, qPrintable(QStringLiteral("TxtRubrica_%1").arg(i))));
            QTest::keyClicks(QApplication::focusWidget(), campi.value(i));
            premi(Qt::Key_Return);
        }
        clic(controllo<QPushButton>(*editor, "Command1_3")); // "&Applica"
        ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return !editor->isVisible(); }));
    };

    QTreeWidget* lista = apri();
    ASSERT_NE(lista, nullptr);
    QWidget* finestra = lista->window();
    ASSERT_EQ(cognomi(lista), QStringList{QStringLiteral("Ferramenta")});
    nuovo(finestra, {QStringLiteral("Rossi"), QStringLiteral("Mario")});
    ASSERT_EQ(cognomi(lista), QStringList({"Ferramenta", "Rossi"}));

    // Enter in the page's controls: nothing read again, nothing asked, the row stays.
    for (const char* nome : {"TxtCercaInRubrica", "LvRUBRICA", "cmdRileggiRubrica_0",
                             "cmdRileggiRubrica_1", "cmdRileggiRubrica_2"}) {
        SCOPED_TRACE(nome);
        QWidget* c = controllo<QWidget>(*finestra, nome);
        c->setFocus();
        QTest::keyClick(c, Qt::Key_Return);
        ProgrammaTelefono::pompa(20);
        EXPECT_EQ(domandaRubrica(), nullptr);
        EXPECT_EQ(cognomi(lista), QStringList({"Ferramenta", "Rossi"}));
    }
    EXPECT_EQ(contenuto(percorso), primo);

    // Hidden by the arrow key and shown again: kept, nothing asked.
    clic(freccia);
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return !finestra->isVisible(); }));
    EXPECT_EQ(domandaRubrica(), nullptr);
    ASSERT_EQ(apri(), lista);
    EXPECT_EQ(cognomi(lista), QStringList({"Ferramenta", "Rossi"}));

    // "leggi", then "Annulla": nothing read again.
    clic(controllo<QPushButton>(*finestra, "cmdRileggiRubrica_0"));
    ASSERT_TRUE(rispondi(QStringLiteral("Annulla")));
    EXPECT_EQ(cognomi(lista), QStringList({"Ferramenta", "Rossi"}));

    // Closed, then "Annulla": the window and the row stay.
    QPointer<QWidget> chiusa(finestra);
    finestra->close();
    ASSERT_TRUE(rispondi(QStringLiteral("Annulla")));
    ASSERT_FALSE(chiusa.isNull());
    EXPECT_TRUE(finestra->isVisible());
    EXPECT_EQ(cognomi(lista), QStringList({"Ferramenta", "Rossi"}));

    // Closed, then "Salva": agenda.txt holds the row in the phonebook's layout (the new
    // contact without an ID yet), the window goes, and the next opening shows the row.
    finestra->close();
    ASSERT_TRUE(rispondi(QStringLiteral("Salva")));
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return chiusa.isNull(); }));
    const QByteArray salvato =
        "ID;Cognome;Nome;Indirizzo;Cap;Citt\xe0;Recapito;Tel.Ufficio;Cellulare;Tel.Casa;"
        "Note1;Note2;\r\n7;Ferramenta;Luigi;Via Roma 1;00100;Roma;;06 5551234;;;;;\r\n"
        ";Rossi;Mario;;;;;;;;;;\r\n";
    EXPECT_EQ(contenuto(percorso), salvato);
    lista = apri();
    ASSERT_NE(lista, nullptr);
    finestra = lista->window();
    EXPECT_EQ(cognomi(lista), QStringList({"Ferramenta", "Rossi"}));

    // Another contact, closed with "Non salvare": the file stays as it was, and the next
    // opening no longer shows the contact.
    nuovo(finestra, {QStringLiteral("Verdi")});
    ASSERT_EQ(cognomi(lista), QStringList({"Ferramenta", "Rossi", "Verdi"}));
    chiusa = finestra;
    finestra->close();
    ASSERT_TRUE(rispondi(QStringLiteral("Non salvare")));
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return chiusa.isNull(); }));
    EXPECT_EQ(contenuto(percorso), salvato);
    lista = apri();
    ASSERT_NE(lista, nullptr);
    finestra = lista->window();
    EXPECT_EQ(cognomi(lista), QStringList({"Ferramenta", "Rossi"}));

    // "leggi" with "Non salvare" reads the file again; with "Salva" it writes it first.
    nuovo(finestra, {QStringLiteral("Neri")});
    clic(controllo<QPushButton>(*finestra, "cmdRileggiRubrica_0"));
    ASSERT_TRUE(rispondi(QStringLiteral("Non salvare")));
    EXPECT_EQ(cognomi(lista), QStringList({"Ferramenta", "Rossi"}));
    EXPECT_EQ(contenuto(percorso), salvato);
    nuovo(finestra, {QStringLiteral("Neri")});
    clic(controllo<QPushButton>(*finestra, "cmdRileggiRubrica_0"));
    ASSERT_TRUE(rispondi(QStringLiteral("Salva")));
    EXPECT_EQ(cognomi(lista), QStringList({"Ferramenta", "Neri", "Rossi"}));
    // (Rossi, read from the file since, has its line's position as ID.)
    EXPECT_EQ(contenuto(percorso),
              "ID;Cognome;Nome;Indirizzo;Cap;Citt\xe0;Recapito;Tel.Ufficio;Cellulare;Tel.Casa;"
              "Note1;Note2;\r\n7;Ferramenta;Luigi;Via Roma 1;00100;Roma;;06 5551234;;;;;\r\n"
              "2;Rossi;Mario;;;;;;;;;;\r\n;Neri;;;;;;;;;;;\r\n");

    // Nothing left unsaved: closing asks nothing.
    chiusa = finestra;
    finestra->close();
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return chiusa.isNull(); }));
    EXPECT_EQ(domandaRubrica(), nullptr);

    // The program's end waits for no answer: the agenda closes, agenda.txt stays as it was.
    lista = apri();
    ASSERT_NE(lista, nullptr);
    finestra = lista->window();
    nuovo(finestra, {QStringLiteral("Bianchi")});
    const QByteArray ultimo = contenuto(percorso);
    p.programma().chiudi(0);
    ProgrammaTelefono::pompa(50);
    EXPECT_EQ(domandaRubrica(), nullptr);
    EXPECT_EQ(finestraVisibile("Frm_Chiamate_Agenda"), nullptr);
    EXPECT_EQ(contenuto(percorso), ultimo);
}

// The versions window lists each station under its whole extension: 12345 and 1234 are two
// rows that read differently, and every row shows whole in the list.
TEST(FinestreTelefono, TheVersionsListShowsEveryExtensionWhole) {
    ProgrammaTelefono p;
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    Frm_Solo_Telefono* tel = p.telefono();
    // (Esc first: letters are appended to the display's welcome text.)
    QTest::keyClick(tel, Qt::Key_Escape);
    QTest::keyClicks(tel, p.programma().finestra().parole.versioni);
    QWidget* versioni = nullptr;
    ASSERT_TRUE(
        ProgrammaTelefono::attendi([&] { return (versioni = finestraVisibile("Frm_Versioni")); }));
    p.daPq71("MESS:vers|12345|A1 Anna|login|09:00:00|18.2|*|||\r\n");
    p.daPq71("MESS:vers|1234|B2 Bruno|login|09:00:01|18.2|*|||\r\n");
    auto* lista = controllo<QListWidget>(*versioni, "List1");
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return lista->count() == 4; })) << lista->count();
    const QString a = lista->item(2)->text();
    const QString b = lista->item(3)->text();
    EXPECT_TRUE(a.startsWith(QStringLiteral("12345 |"))) << a.toStdString();
    EXPECT_TRUE(b.startsWith(QStringLiteral("1234  |"))) << b.toStdString();
    // The columns stay aligned under the header.
    EXPECT_EQ(a.indexOf(u'|'), lista->item(0)->text().indexOf(u'|'));
    EXPECT_TRUE(area().contains(versioni->frameGeometry()));
}

namespace {

Frm_Monitor_Asterisk* monitorVisibile() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<Frm_Monitor_Asterisk*>(w); m && m->isVisible())
            return m;
    return nullptr;
}

// The monitor docked beside the phone once its slide has ended: left of the phone, overlapping
// it by 100 twips (or at the screen's left edge, the phone right of it), below the phone's top.
::testing::AssertionResult accanto(const QWidget* m, const QWidget* tel) {
    if (!m || !tel)
        return ::testing::AssertionFailure() << "no monitor or no phone";
    const QRect a = area();
    const QRect mg = m->frameGeometry();
    const QRect tg = tel->frameGeometry();
    const bool sovrapposto = std::abs(m->x() + m->width() - (tel->x() + 100 / 15)) <= 1;
    const bool alBordo = mg.x() == a.x() && tel->x() > m->x();
    if (a.contains(mg) && a.contains(tg) && mg.y() > tg.y() && (sovrapposto || alBordo))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "monitor at " << mg.x() << "," << mg.y() << " " << mg.width() << "x" << mg.height()
           << ", phone at " << tg.x() << "," << tg.y() << " " << tg.width() << "x" << tg.height();
}

} // namespace

// The monitor switched on in manager mode, then the main window's "tel.": the monitor docks
// beside the phone. F7 leaves it there; the phone's monitor key slides it out of sight and, at
// its next press, back beside the phone; F7 brings it back too.
TEST(FinestreTelefono, TheMonitorOfManagerModeDocksBesideThePhoneAndItsKeysSlideIt) {
    ProgrammaTelefono::Opzioni o;
    o.softphone = false;
    ProgrammaTelefono p(o);
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    Frm_Main_Asterisk& main = p.programma().finestra();
    p.daPq71("SHOW:");
    ASSERT_TRUE(
        ProgrammaTelefono::attendi([&] { return main.isVisible() && !main.isMinimized(); }));
    clic(controllo<QAbstractButton>(main, "chkMonitor"));
    Frm_Monitor_Asterisk* m = nullptr;
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return (m = monitorVisibile()); }));
    // Docked under the main window, whole on the screen.
    EXPECT_TRUE(area().contains(m->frameGeometry()));

    clic(controllo<QAbstractButton>(main, "cmd_TelefonoInterno"));
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return p.telefono() != nullptr; }));
    Frm_Solo_Telefono* tel = p.telefono();
    // The slide ends docked beside the phone.
    auto accostato = [&] {
        ProgrammaTelefono::attendi([&] { return accanto(monitorVisibile(), tel); });
        return accanto(monitorVisibile(), tel);
    };
    EXPECT_TRUE(accostato());

    QTest::keyClick(tel, Qt::Key_F7);
    EXPECT_TRUE(accostato());

    TastoSkin* freccia = p.tasto(QStringLiteral("freccia_a_sx"));
    for (int volta = 0; volta < 2; ++volta) {
        SCOPED_TRACE(volta);
        clic(freccia);
        ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return monitorVisibile() == nullptr; }));
        if (volta == 0)
            clic(freccia);
        else
            QTest::keyClick(tel, Qt::Key_F7);
        ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return monitorVisibile() != nullptr; }));
        EXPECT_TRUE(accostato());
    }
}

// The phone opens where it was left: at the start, from pref_locali.ini, and after "Esci" and the
// main window's "tel.", where "Esci" kept it.
TEST(FinestreTelefono, ThePhoneOpensWhereItWasKept) {
    ProgrammaTelefono::Opzioni o;
    o.prefLocali = "[posizione]\r\ntop=1350\r\nleft=1800\r\n";
    ProgrammaTelefono p(o);
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    EXPECT_EQ(p.telefono()->pos(), QPoint(120, 90));

    // The operator drags it by its surface, then leaves softphone mode.
    Frm_Solo_Telefono* tel = p.telefono();
    auto* fondo = tel->findChild<QLabel*>(QStringLiteral("PicSkin"));
    ASSERT_NE(fondo, nullptr);
    const QPoint presa(fondo->width() / 2, 4);
    QTest::mousePress(fondo, Qt::LeftButton, {}, presa);
    QMouseEvent mossa(QEvent::MouseMove, QPointF(presa + QPoint(80, 60)),
                      QPointF(fondo->mapToGlobal(presa + QPoint(80, 60))), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(fondo, &mossa);
    QTest::mouseRelease(fondo, Qt::LeftButton, {}, presa + QPoint(80, 60));
    const QPoint lasciato = tel->pos();
    EXPECT_EQ(lasciato, QPoint(200, 150));
    ASSERT_TRUE(p.scegliDalMenu(QStringLiteral("Esci")));
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return p.telefono() == nullptr; }));

    Frm_Main_Asterisk& main = p.programma().finestra();
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return main.isVisible(); }));
    clic(controllo<QAbstractButton>(main, "cmd_TelefonoInterno"));
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return p.telefono() != nullptr; }));
    EXPECT_EQ(p.telefono()->pos(), lasciato);
    EXPECT_TRUE(area().contains(p.telefono()->frameGeometry()));
}

namespace {

// The label's text, in its font, lies within the label.
::testing::AssertionResult entra(const QLabel* l) {
    if (!l)
        return ::testing::AssertionFailure() << "no label";
    const QRect r =
        l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    int flags = static_cast<int>(l->alignment());
    if (l->wordWrap())
        flags |= Qt::TextWordWrap;
    const QRect b = QFontMetrics(l->font()).boundingRect(r, flags, l->text());
    if (b.width() <= r.width() && b.height() <= r.height())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << l->objectName().toStdString() << " \"" << l->text().toStdString() << "\" needs "
           << b.width() << "x" << b.height() << " in " << r.width() << "x" << r.height();
}

// What the label says, whole: its text, or its tooltip while the text is cut to fit.
QString intero(const QLabel* l) {
    return l->text().contains(QChar(0x2026)) ? l->toolTip() : l->text();
}

} // namespace

// The phone's labels show their longest texts within their bounds: the voicemail notice, a long
// line of the display; the muted sign covers no key; the docked agenda shows its pages whole
// beside the phone.
TEST(FinestreTelefono, ThePhonesTextsAndSignsFitAndCoverNothing) {
    ProgrammaTelefono p;
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    Frm_Solo_Telefono* tel = p.telefono();
    p.motore()->emitMessageWaiting(QStringLiteral("201@default"), 2);
    const std::int32_t n = tel->skin().NumLabelAggiuntive;
    ASSERT_GT(n, 0);
    ASSERT_TRUE(ProgrammaTelefono::attendi(
        [&] { return tel->testoEtichetta(n).startsWith(QStringLiteral("MailBox NewMsg = 2")); }));
    for (QLabel* l : tel->findChildren<QLabel*>()) {
        if (!l->isVisible() || l->text().isEmpty())
            continue;
        EXPECT_TRUE(entra(l));
    }
    QLabel* casella = nullptr;
    for (QLabel* l : tel->findChildren<QLabel*>())
        if (l->isVisible() && intero(l) == tel->testoEtichetta(n))
            casella = l;
    ASSERT_NE(casella, nullptr) << "the voicemail notice is shown, whole or in its tooltip";

    // The mute key: the muted sign shows and covers no key.
    clic(p.tasto(QStringLiteral("tog_mute")));
    QLabel* segno = tel->findChild<QLabel*>(QStringLiteral("ImgMicMuto"));
    ASSERT_NE(segno, nullptr);
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return segno->isVisible(); }));
    for (std::int32_t k = 0; k < tel->skin().numTasti(); ++k) {
        TastoSkin* t = tel->tasto(k);
        if (!t || t->geometry().isEmpty())
            continue;
        EXPECT_FALSE(t->geometry().intersects(segno->geometry()))
            << tel->skin().tasti[static_cast<std::size_t>(k)].tag.toStdString();
    }
    EXPECT_TRUE(tel->rect().contains(segno->geometry()));

    // The agenda docked beside the phone: its pages start right of the phone, even with the
    // phone in front.
    clic(p.tasto(QStringLiteral("freccia_a_dx")));
    QWidget* agenda = nullptr;
    ASSERT_TRUE(ProgrammaTelefono::attendi(
        [&] { return (agenda = finestraVisibile("Frm_Chiamate_Agenda")); }));
    tel->raise();
    auto* schede = controllo<QTabWidget>(*agenda, "SSTab1");
    const QRect pagine(schede->mapToGlobal(QPoint(0, 0)), schede->size());
    EXPECT_FALSE(pagine.intersects(tel->frameGeometry()))
        << pagine.x() << " against the phone's right edge " << tel->frameGeometry().right();
    EXPECT_TRUE(area().contains(agenda->frameGeometry()));
}

// A long recording's name shows whole in the list under the phone, the list whole on the screen.
TEST(FinestreTelefono, ALongRecordingNameShowsWhole) {
    ProgrammaTelefono::Opzioni o;
    o.asterisk = "DirMonitor=registrazioni\r\n";
    ProgrammaTelefono p(o);
    QDir().mkpath(p.home() + QStringLiteral("/registrazioni"));
    const QString nome = QStringLiteral(
        "auto-0612345678-201-20261218-101500-Rossi_Mario_pratica_44718_sollecito.wav");
    QFile wav(p.home() + QStringLiteral("/registrazioni/") + nome);
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    wav.write(QByteArray(1600, '\0'));
    wav.close();
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    ASSERT_TRUE(p.scegliDalMenu(QStringLiteral("Visualizza Registrazioni Orig")));
    QWidget* coda = nullptr;
    QListWidget* lista = nullptr;
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        coda = finestraVisibile("Frm_Coda");
        lista = coda ? coda->findChild<QListWidget*>(QStringLiteral("LstCoda")) : nullptr;
        return lista && lista->count() > 0;
    }));
    ProgrammaTelefono::pompa(50);
    QListWidgetItem* riga = nullptr;
    for (int i = 0; i < lista->count(); ++i)
        if (lista->item(i)->text().contains(QStringLiteral("sollecito")))
            riga = lista->item(i);
    ASSERT_NE(riga, nullptr);
    EXPECT_LE(lista->visualItemRect(riga).left() +
                  QFontMetrics(lista->font()).horizontalAdvance(riga->text()),
              lista->viewport()->width())
        << riga->text().toStdString();
    EXPECT_TRUE(area().contains(coda->frameGeometry()));
}
