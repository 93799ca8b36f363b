/*
 * Drives the phone behind the skinned window with key presses, clicks and drops, and records what
 * it asks of the program. The fixture loads the default skin, fills a set of actions with lambdas
 * that append to lists, and then builds the phone over the window and the state. Effects are read
 * from those lists, from the display and label texts, or from the skin's file. The lists keep
 * their order and grow through a test, so some checks look at the end and some tests clear them
 * between steps.
 */
#include "phone/DatiLinea.h"
#include "phone/StatoTelefono.h"
#include "phonewindow/SkinPredefinita.h"
#include "support/TempProgramFolder.h"
#include "ui/Frm_Solo_Telefono.h"
#include "ui/ListaTraccia.h"
#include "ui/TastoSkin.h"
#include "ui/TelefonoSkin.h"
#include "ui/UserMonitor.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The default skin in a window, with a phone whose keypad records what reaches it.
struct TelefonoProva {
    // The phone, t, is declared last and so destroyed first, while the window, the state and the
    // lists its actions write to still exist.
    TempProgramFolder tmp;
    Frm_Solo_Telefono w{tmp.state()};
    QStringList cifre;
    QList<std::int32_t> clic;
    QStringList eventi;
    QList<QUrl> indirizzi;
    QString tray;
    std::unique_ptr<TelefonoSkin> t;

    TelefonoProva() {
        EXPECT_TRUE(SkinPredefinita::installa(tmp.paths().programFolder()));
        bool aggiorna = false;
        w.CaricaSkin(tmp.paths().programFolder() + QStringLiteral("/skins/Orvalis"), aggiorna);
        AzioniTelefonoSkin a;
        a.imgTasti_Click = [this](std::int32_t k) { clic << k; };
        // Stands in for the keypad: it records the digit and appends it to the display. t is null
        // until make_unique has returned, so actions that use it must not fire while the phone is
        // being built.
        a.GestTastoPremuto = [this](const QString& c) {
            cifre << c;
            t->setDispNum(t->dispNum() + c);
        };
        a.ChiamataManuale = [this] { eventi << QStringLiteral("manuale"); };
        a.Hangup = [this] { eventi << QStringLiteral("hangup"); };
        a.ChiSono = [this] { eventi << QStringLiteral("chisono"); };
        // Answers 215 whatever name is asked, so a search in these tests has a known result.
        a.CercaOperatore = [this](const QString& chi) {
            eventi << QStringLiteral("cerca ") + chi;
            return QStringLiteral("215");
        };
        a.AiutoComandi = [this](const QStringList& righe) {
            eventi << QStringLiteral("aiuto %1").arg(righe.size());
        };
        a.MostraComandi = [this] { eventi << QStringLiteral("comandi"); };
        a.Test = [this] { eventi << QStringLiteral("test"); };
        a.FinestraMotore = [this] { eventi << QStringLiteral("motore"); };
        a.Versioni = [this] { eventi << QStringLiteral("versioni"); };
        a.PubblicaVersione = [this] { eventi << QStringLiteral("versione"); };
        a.Limiti = [this] { eventi << QStringLiteral("limiti"); };
        a.Chiama = [this] { eventi << QStringLiteral("chiama ") + t->dispNum(); };
        a.captionAzione = [this](const QString& c) { eventi << QStringLiteral("azione ") + c; };
        a.tooltipTray = [this](const QString& c) { tray = c; };
        a.hostIax = [] { return QStringLiteral("pbx.sede"); };
        // Records the address and reports success without opening a browser.
        a.apriIndirizzo = [this](const QUrl& u) {
            indirizzi << u;
            return true;
        };
        t = std::make_unique<TelefonoSkin>(w, tmp.state(), ParoleDisplay{}, a);
    }
    StatoTelefono& s() { return tmp.state(); }
    // Sends the characters one by one, so the phone reacts after each of them and not to the
    // finished word.
    void scrivi(const char* testo) { QTest::keyClicks(&w, QString::fromUtf8(testo)); }
    QWidget* controllo(const char* nome) const {
        return w.findChild<QWidget*>(QString::fromLatin1(nome));
    }
    // The trace list's lines as the window holds them.
    QStringList traccia() const {
        QStringList out;
        // A missing list widget gives an empty result, the same as an emptied trace.
        if (const auto* l = w.findChild<ListaTraccia*>(QStringLiteral("ListDebug")))
            for (int i = 0; i < l->count(); ++i)
                out << l->riga(i);
        return out;
    }
    // isHidden() looks at the widget's own flag, so the answer holds even when the window itself
    // was never shown, as in the Esc test.
    bool tracciaVisibile() const { return !controllo("ListDebug")->isHidden(); }
    // The skin.ini the window's layout is saved into.
    QByteArray skinIni() const {
        // Read from disk at each call, so two results can be compared around a save.
        return tmp.read(tmp.paths().programFolder() + QStringLiteral("/skins/Orvalis/skin.ini"));
    }
};

// A drag of a control of the program over the number display, and its drop there: the mime
// data a monitor tile (its extension as text) or a key of the phone (its name and tag) carry.
struct Trascinamento {
    QMimeData mime;
    // A null string leaves its format out of the mime data, whereas an empty one would still add
    // it. The tests use this to make drags with just the text or just the control.
    Trascinamento(const QString& testo, const QString& controllo) {
        if (!testo.isNull())
            mime.setText(testo);
        if (!controllo.isNull())
            mime.setData(UserMonitor::kMimeControllo, controllo.toUtf8());
    }
    bool entra(QWidget* w) {
        QDragEnterEvent e(QPoint(4, 4), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Sent straight to the widget, without a real drag. Qt creates drag and drop events as
        // ignored, so true means that a handler took it.
        QApplication::sendEvent(w, &e);
        return e.isAccepted();
    }
    bool rilascia(QWidget* w) {
        QDropEvent e(QPointF(4, 4), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
        return e.isAccepted();
    }
};

TEST(TelefonoSkin, TypedDigitsGoToTheKeypadAndEnterToTheCallKey) {
    TelefonoProva p;
    p.scrivi("215");
    EXPECT_EQ(p.cifre, (QStringList{"2", "1", "5"}));
    // The manual-call action comes once for each typed digit, not once for the number.
    EXPECT_EQ(p.eventi.count(QStringLiteral("manuale")), 3);
    EXPECT_EQ(p.t->dispNum(), QStringLiteral("215"));

    // No current line: Enter does nothing; on a line it is the call key.
    QTest::keyClick(&p.w, Qt::Key_Return);
    EXPECT_TRUE(p.clic.isEmpty());
    p.s().LineaCorrente = 1;
    QTest::keyClick(&p.w, Qt::Key_Return);
    // The Enter pressed without a line left no entry, so the list holds this one key alone.
    EXPECT_EQ(p.clic, QList<std::int32_t>{13});

    // Waiting for the transfer target: Enter completes the transfer.
    p.s().Linee[1].Stato = StatoLineaSoftphone::AttesaTrasferimento;
    QTest::keyClick(&p.w, Qt::Key_Enter);
    EXPECT_EQ(p.clic.last(), p.w.skin().cTastoXFER);

    // The Enter that sent a panel message does not dial.
    p.t->SaltaInvio = true;
    const auto prima = p.clic.size();
    // The flag is good for one Enter: this press uses it up and adds no click, and the flag is
    // down again afterwards.
    QTest::keyClick(&p.w, Qt::Key_Return);
    EXPECT_EQ(p.clic.size(), prima);
    EXPECT_FALSE(p.t->SaltaInvio);

    // Backspace shortens the display, from 215 to 21.
    QTest::keyClick(&p.w, Qt::Key_Backspace);
    EXPECT_EQ(p.t->dispNum(), QStringLiteral("21"));
}

TEST(TelefonoSkin, LettersSpellWordsAndSearches) {
    TelefonoProva p;
    p.scrivi("whoi");
    // The word acts on its last letter, without Enter. The list holds nothing else, so letters do
    // not report a manual call the way digits do.
    EXPECT_EQ(p.eventi, QStringList{"chisono"});
    EXPECT_EQ(p.t->dispNum(), QStringLiteral("whoi")); // the word stays
    QTest::keyClick(&p.w, Qt::Key_Escape);
    EXPECT_TRUE(p.t->dispNum().isEmpty());

    p.scrivi("vitatosmo");
    // Only the last two entries are compared, because "chisono" is still in the list. The nine
    // help lines are handed over first and the window that shows them is opened after.
    EXPECT_EQ(p.eventi.mid(p.eventi.size() - 2), (QStringList{"aiuto 9", "comandi"}));
    EXPECT_EQ(p.w.testoEtichetta(0), QStringLiteral("GUARDA IN Frm_Vortiq"));
    // The help code never reaches the phone's trace.
    EXPECT_FALSE(p.traccia().join(QString()).contains(QStringLiteral("vitatosmo")));
    QTest::keyClick(&p.w, Qt::Key_Escape);

    QTest::keyClick(&p.w, Qt::Key_Escape);
    p.scrivi("rossi");
    // A word that is no command goes to the operator search on Enter. The 215 it returns replaces
    // the typed name on the display and is also written to label 0.
    QTest::keyClick(&p.w, Qt::Key_Return);
    EXPECT_EQ(p.eventi.last(), QStringLiteral("cerca rossi"));
    EXPECT_EQ(p.t->dispNum(), QStringLiteral("215"));
    EXPECT_EQ(p.w.testoEtichetta(0), QStringLiteral("215"));
}

TEST(TelefonoSkin, HandTypedExternalNumberRefusedWhereNotAllowed) {
    TelefonoProva p;
    p.s().ChiamataManualeNonPermessa = true;
    p.scrivi("1234");
    // The limit falls between four and five digits: 1234 stays, and the next digit replaces the
    // whole number with the refusal.
    EXPECT_EQ(p.t->dispNum(), QStringLiteral("1234"));
    p.scrivi("5");
    EXPECT_EQ(p.t->dispNum(), QStringLiteral("non possibile"));
    // With this flag up the same setting refuses nothing: ten digits stay on the display.
    p.s().ChiamoDaPq = true;
    p.t->setDispNum(QStringLiteral("0612345678"));
    EXPECT_EQ(p.t->dispNum(), QStringLiteral("0612345678"));
}

TEST(TelefonoSkin, EscClosesOneThingAtATime) {
    TelefonoProva p;
    p.s().LineaCorrente = 1;
    p.s().Linee[1].Stato = StatoLineaSoftphone::Uscente;
    p.t->setDispNum(QStringLiteral("215"));
    // The fixture gives no action that reports the panel's visibility, so here the phone has to
    // remember by itself that the panel is open.
    p.t->VisualizzaPicAvvisaInternoPerPark();
    p.t->InvertiListDebug();

    // While the panel is open, typed characters are the panel's.
    p.scrivi("7");
    EXPECT_TRUE(p.cifre.isEmpty());

    EXPECT_TRUE(p.tracciaVisibile());
    // Trace, panel and outgoing call are all up at once. Three presses take them in that order,
    // one each, and the number stays on the display through the first two.
    QTest::keyClick(&p.w, Qt::Key_Escape);
    EXPECT_FALSE(p.tracciaVisibile());
    EXPECT_TRUE(p.t->PannelloParkVisibile());
    QTest::keyClick(&p.w, Qt::Key_Escape);
    EXPECT_FALSE(p.t->PannelloParkVisibile());
    EXPECT_FALSE(p.eventi.contains(QStringLiteral("hangup")));
    EXPECT_EQ(p.t->dispNum(), QStringLiteral("215"));
    QTest::keyClick(&p.w, Qt::Key_Escape);
    // The whole list is compared, so the 7 typed while the panel was open has left no entry
    // either.
    EXPECT_EQ(p.eventi, QStringList{"hangup"});
}

// The park panel is a window of its own: the phone opens it in the layout asked, and what the
// phone believes follows the window, also when the operator closes it there.
TEST(TelefonoSkin, ParkPanelFollowsItsWindow) {
    TelefonoProva p;
    QWidget pannello;
    QStringList aperture;
    // azioni() reaches the phone's own set of actions, so one put in after construction takes
    // effect from then on.
    p.t->azioni().PannelloPark = [&](bool avviso) {
        aperture << (avviso ? QStringLiteral("avviso") : QStringLiteral("casella"));
        pannello.show();
    };
    p.t->azioni().pannelloParkVisibile = [&] { return pannello.isVisible(); };
    p.t->azioni().nascondiPannelloPark = [&] { pannello.hide(); };

    p.t->VisualizzaScegliCasellaPark();
    EXPECT_TRUE(p.t->PannelloParkVisibile());
    // Closing a plain QWidget hides it without deleting it, so the same window can be opened again
    // below. The phone is not told; it has to ask for the visibility.
    pannello.close();
    EXPECT_FALSE(p.t->PannelloParkVisibile());
    p.t->VisualizzaPicAvvisaInternoPerPark();
    EXPECT_EQ(aperture, (QStringList{"casella", "avviso"}));
    // Esc closes the panel first, and the call is left alone.
    QTest::keyClick(&p.w, Qt::Key_Escape);
    EXPECT_FALSE(pannello.isVisible());
    EXPECT_FALSE(p.eventi.contains(QStringLiteral("hangup")));
}

TEST(TelefonoSkin, LabelsTraceAndVoicemail) {
    TelefonoProva p;
    const std::int32_t n = p.w.skin().NumLabelAggiuntive;
    ASSERT_GT(n, 1);
    // Index 0 is the first label, -1 the message line of the display, and an index beyond the
    // labels is ignored: n + 5 changes neither of the texts checked below.
    p.t->MessPhone(QStringLiteral("Pronto"), 0);
    p.t->MessPhone(QStringLiteral("riga"), -1);
    p.t->MessPhone(QStringLiteral("nessuna"), n + 5);
    EXPECT_EQ(p.w.testoEtichetta(0), QStringLiteral("Pronto"));
    EXPECT_EQ(p.w.testoControllo(QStringLiteral("dispMex")), QStringLiteral("riga"));

    p.t->SalvaLabel();
    p.t->MessPhone(QStringLiteral("temporaneo"), 0);
    p.t->RipristinaLabel();
    EXPECT_EQ(p.w.testoEtichetta(0), QStringLiteral("Pronto"));

    for (int i = 0; i < 1000; ++i)
        p.t->Mess(QStringLiteral("riga %1").arg(i));
    EXPECT_EQ(p.traccia().size(), 1000);
    p.t->Mess(QStringLiteral("oltre"));
    EXPECT_TRUE(p.traccia().isEmpty());
    p.t->Mess(QStringLiteral("dopo"));
    ASSERT_EQ(p.traccia().size(), 1);
    // The window puts something before the text of each line, hence the check on its end.
    EXPECT_TRUE(p.traccia().first().endsWith(QStringLiteral(" dopo")));

    QTest::keyClick(&p.w, Qt::Key_F8);
    EXPECT_EQ(p.indirizzi, QList<QUrl>{QUrl(QStringLiteral("http://pbx.sede/recordings"))});
    // The host becomes part of an address. A value with slashes and a space is refused, and the
    // count stays at 1.
    p.t->azioni().hostIax = [] { return QStringLiteral("x/../y z"); };
    QTest::keyClick(&p.w, Qt::Key_F8);
    EXPECT_EQ(p.indirizzi.size(), 1);
}

TEST(TelefonoSkin, ReadyScreenWithEngineState) {
    TelefonoProva p;
    p.s().UtenteAttuale = QStringLiteral("mrossi");
    p.t->azioni().statoPronto = [] {
        StatoPronto s;
        s.motore = StatoPronto::Motore::Dll;
        s.DllRegistrato = true;
        s.UserName = QStringLiteral("215");
        s.UtenteAttuale = QStringLiteral("mrossi");
        return s;
    };
    p.t->azioni().residuo = [] { return QStringLiteral("100,00"); };
    // A leftover number, there to show that the ready screen empties the display.
    p.t->setDispNum(QStringLiteral("999"));
    p.t->AvvisaPronto();
    EXPECT_EQ(p.w.testoEtichetta(0), QStringLiteral("Pronto [mrossi] "));
    // The budget line is the last but one label; on a skin with three labels it is label 1.
    if (p.w.skin().NumLabelAggiuntive > 2) {
        // With NumLabelAggiuntive at 2 the budget line goes to index 2 - 1 = 1 and takes the place
        // of the extension. From 3 on the two have labels of their own and both can be checked.
        EXPECT_EQ(p.w.testoEtichetta(1), QStringLiteral("Il tuo Interno è 215"));
    }
    EXPECT_TRUE(p.t->dispNum().isEmpty());
    EXPECT_EQ(p.w.testoEtichetta(p.w.skin().NumLabelAggiuntive - 1),
              QStringLiteral("Residuo 100,00"));
}

} // namespace

TEST(TelefonoSkin, MissedCallKeyShowsWhileCallsWereMissed) {
    TelefonoProva p;
    // Key number 0 means that the skin has no such key.
    const std::int32_t k = p.w.skin().cTastoMissedCall;
    if (k == 0)
        GTEST_SKIP() << "the default skin has no missed-call key";
    p.w.show();
    // The count goes from 0 to 3 and back, so the key must also disappear again and not just
    // appear once.
    for (const auto& [perse, visibile] : {std::pair{0, false}, {3, true}, {0, false}}) {
        p.s().ChiamatePerse = perse;
        p.t->CheckMissedCall();
        EXPECT_EQ(p.w.tasto(k)->isVisible(), visibile) << perse;
    }
}

// Every word of the display, put there by the program (a caller's number, a dial request), runs
// nothing; typed by the operator it runs its action.
TEST(TelefonoSkin, WordsActOnlyWhenTyped) {
    TelefonoProva p;
    // Each word is tried twice: put on the display by the program, where it must leave no event,
    // no reload and an unchanged file, then typed. evento is the entry that the typed word must
    // leave; "test" and "inbo" lead to the same one.
    const struct {
        const char* parola;
        const char* evento; // nullptr: the skin's own action, checked below
    } casi[] = {
        {"whoi", "chisono"},      {"test", "test"},           {"inbo", "test"},
        {"407381", "motore"},     {"tosmovespi", "versioni"}, {"versione", "versione"},
        {"vitatosmo", "comandi"}, {"saldivox", "limiti"},     {"salvaskin", nullptr},
        {"*999#", nullptr},
    };
    QSignalSpy progresso(&p.w, &Frm_Solo_Telefono::progressoSkin);
    const QByteArray iniPrima = p.skinIni();
    for (const auto& c : casi) {
        const QString parola = QString::fromUtf8(c.parola);
        p.eventi.clear();
        // Emptied for each word, so the check after the loop sees just the signals of the last
        // row: "*999#" has to stay last in the table.
        progresso.clear();
        // Taken again for each word, because "salvaskin" rewrites the file when typed. A single
        // copy from before the loop would fail the row after it.
        const QByteArray ini = p.skinIni();
        p.t->setDispNum(parola);
        EXPECT_EQ(p.t->dispNum(), parola);
        EXPECT_TRUE(p.eventi.isEmpty()) << c.parola << ": " << p.eventi.join(' ').toStdString();
        EXPECT_TRUE(progresso.isEmpty()) << c.parola;
        EXPECT_EQ(p.skinIni(), ini) << c.parola;
        // Typed characters are added to what is on the display, so the word set by the program has
        // to go first.
        p.t->setDispNum(QString());

        p.scrivi(c.parola);
        EXPECT_EQ(p.t->dispNum(), parola);
        if (c.evento) {
            // Looks for the entry anywhere in the list, since digits such as those of "407381"
            // also leave their own manual-call entries.
            EXPECT_TRUE(p.eventi.contains(QString::fromUtf8(c.evento)))
                << c.parola << ": " << p.eventi.join(' ').toStdString();
        }
        QTest::keyClick(&p.w, Qt::Key_Escape);
    }
    // "salvaskin" saved the layout, "*999#" reloaded the skin.
    EXPECT_NE(p.skinIni(), iniPrima);
    EXPECT_FALSE(progresso.isEmpty());
}

TEST(TelefonoSkin, NumberDisplayCopiesReloadsAndTakesDrops) {
    TelefonoProva p;
    p.w.show();
    QWidget* display = p.controllo("dispNum");
    ASSERT_NE(display, nullptr);
    QGuiApplication::clipboard()->setText(QStringLiteral("vecchio"));
    p.t->setDispNum(QStringLiteral("0612345678"));
    QTest::mouseClick(display, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("0612345678"));
    // An empty display leaves the clipboard empty.
    p.t->setDispNum(QString());
    QTest::mouseClick(display, Qt::LeftButton);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());

    // A double click on the reload word reloads the skin, on anything else nothing.
    QSignalSpy progresso(&p.w, &Frm_Solo_Telefono::progressoSkin);
    // One character pair short of the reload word: a partial match must not reload.
    p.t->setDispNum(QStringLiteral("*99"));
    QTest::mouseDClick(display, Qt::LeftButton);
    EXPECT_TRUE(progresso.isEmpty());
    p.t->setDispNum(QStringLiteral("*999#"));
    QTest::mouseDClick(display, Qt::LeftButton);
    EXPECT_FALSE(progresso.isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The reload may have replaced the display, so it is looked up again; the old pointer could
    // refer to a deleted widget.
    display = p.controllo("dispNum");

    // A monitor tile dragged over the display asks to be dropped, and dropped calls its
    // extension.
    p.eventi.clear();
    // The control's name and its tag are joined by "|". Here the tag is empty, so the number comes
    // from the text.
    Trascinamento tessera(QStringLiteral("215"), QStringLiteral("user_Monitor|"));
    EXPECT_TRUE(tessera.entra(display));
    EXPECT_EQ(p.w.testoEtichetta(0), QStringLiteral("Rilasciare per chiamare"));
    EXPECT_TRUE(tessera.rilascia(display));
    EXPECT_EQ(p.t->dispNum(), QStringLiteral("215"));
    EXPECT_EQ(p.eventi, QStringList{"chiama 215"});

    // The first line key (a call dragged by its tag) carries no number: nothing.
    p.eventi.clear();
    Trascinamento linea(QString(), QStringLiteral("imgTasti|line_1"));
    // The drag is accepted when it enters, but "line_1" is no number, so the drop neither calls
    // nor changes the display.
    EXPECT_TRUE(linea.entra(display));
    linea.rilascia(display);
    EXPECT_TRUE(p.eventi.isEmpty());
    EXPECT_EQ(p.t->dispNum(), QStringLiteral("215"));
    // A key carrying a number in its tag calls it.
    Trascinamento tasto(QString(), QStringLiteral("lblSpeedNumber|301"));
    EXPECT_TRUE(tasto.entra(display));
    EXPECT_TRUE(tasto.rilascia(display));
    EXPECT_EQ(p.eventi, QStringList{"chiama 301"});

    // Text from another program is not taken: no call from outside the program.
    p.eventi.clear();
    // Without the control format nothing marks the drag as the program's own; the text alone is
    // refused both on entering and on dropping, although it looks like a number.
    Trascinamento estraneo(QStringLiteral("0612345678"), QString());
    EXPECT_FALSE(estraneo.entra(display));
    EXPECT_FALSE(estraneo.rilascia(display));
    EXPECT_TRUE(p.eventi.isEmpty());
    EXPECT_EQ(p.t->dispNum(), QStringLiteral("301"));
}

TEST(TelefonoSkin, VoicemailKeyByTheMessageCount) {
    TelefonoProva p;
    p.w.show();
    const std::int32_t k = p.w.skin().cTastoMailBox;
    ASSERT_TRUE(p.t->haTastoMailBox());
    TastoSkin* casella = p.w.tasto(k);
    EXPECT_FALSE(casella->isVisible());
    p.t->SettaIconaMailBox(3);
    EXPECT_TRUE(casella->isVisible());
    EXPECT_EQ(casella->toolTip(), QStringLiteral("3 nuovi messaggi "));
    // The engine's own texts, and a reload keeps what the key shows.
    p.t->SettaTastoMailBox(true, QStringLiteral("2 nuovi messaggi (tot=770,old=3)"));
    bool aggiorna = false;
    p.w.CaricaSkin(p.tmp.paths().programFolder() + QStringLiteral("/skins/Orvalis"), aggiorna);
    // A reload may build new keys, so the key is fetched again by its number. The loading goes
    // through the window and not the phone, and the tooltip must survive it.
    casella = p.w.tasto(k);
    EXPECT_TRUE(casella->isVisible());
    EXPECT_EQ(casella->toolTip(), QStringLiteral("2 nuovi messaggi (tot=770,old=3)"));
    p.t->SettaIconaMailBox(0);
    EXPECT_FALSE(casella->isVisible());
    // Calling the voicemail hides the key (the keypad names it).
    p.t->SettaIconaMailBox(1);
    p.t->NascondiTasto(k);
    EXPECT_FALSE(casella->isVisible());
    // The digit 0 is never hidden for a skin without a voicemail key.
    p.t->NascondiTasto(0);
    EXPECT_TRUE(p.w.tasto(0)->isVisible());
}

TEST(TelefonoSkin, MetersShowTheEngineLevelsAndSlidersReportTheirs) {
    TelefonoProva p;
    p.w.show();
    auto* ingresso = p.w.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
    auto* uscita = p.w.findChild<QProgressBar*>(QStringLiteral("ProgressBar2"));
    auto* altoparlante = p.w.findChild<QSlider*>(QStringLiteral("OSliderSpk"));
    ASSERT_TRUE(ingresso && uscita && altoparlante);
    EXPECT_TRUE(ingresso->isVisible());
    EXPECT_TRUE(altoparlante->isVisible());
    EXPECT_EQ(ingresso->value(), 80);
    // A meter shows 100 plus the level: -30 gives 70 and -60 gives 40. Results outside 1 to 99 are
    // dropped, so 0 (100), -100 (0) and 5 (105) keep the value of the row before. The rows
    // therefore depend on their order.
    const struct {
        int in, out, attesoIn, attesoOut;
    } casi[] = {
        {-30, -60, 70, 40},
        {-99, -1, 1, 99},
        {0, -100, 1, 99}, // out of 1..99: unchanged
        {-45, 5, 55, 99},
    };
    for (const auto& c : casi) {
        p.w.MostraLivelli(c.in, c.out);
        EXPECT_EQ(ingresso->value(), c.attesoIn) << c.in;
        EXPECT_EQ(uscita->value(), c.attesoOut) << c.out;
    }

    QSignalSpy spk(&p.w, &Frm_Solo_Telefono::livelloAltoparlante);
    QSignalSpy mic(&p.w, &Frm_Solo_Telefono::livelloMicrofono);
    altoparlante->setFocus();
    QTest::keyClick(altoparlante, Qt::Key_Right);
    QTest::keyClick(altoparlante, Qt::Key_PageDown);
    ASSERT_EQ(spk.size(), 2);
    // Right moves by one step, from 70 to 71. The size of the page step is not fixed here, so the
    // second signal is compared with the slider itself.
    EXPECT_EQ(spk.at(0).at(0).toInt(), 71);
    EXPECT_EQ(spk.at(1).at(0).toInt(), altoparlante->value());
    EXPECT_EQ(p.w.valoreSliderSpk(), altoparlante->value());
    // Each slider has its own signal, and moving the speaker must not report a microphone level.
    EXPECT_TRUE(mic.isEmpty());
}

TEST(TelefonoSkin, HangUpKeyAndStatusLineReachTheMainWindow) {
    TelefonoProva p;
    p.t->AbilitaIconaHangUp();
    // The hang-up key sends its caption to the main window as well as changing its own picture.
    EXPECT_EQ(p.eventi, QStringList{"azione Hangup"});
    EXPECT_EQ(p.w.tasto(FinestraSkin::kTastoHang)->immagine().cacheKey(),
              p.w.skin().PicImageIn[FinestraSkin::kTastoHang].cacheKey());
    p.t->DisabilitaIconaHangup();
    // Disabling takes the picture from a separate set, indexed by the same key number.
    EXPECT_EQ(p.w.tasto(FinestraSkin::kTastoHang)->immagine().cacheKey(),
              p.w.skin().imgTastiDisa[FinestraSkin::kTastoHang].cacheKey());
    p.t->MessPhone(QStringLiteral("Pronto  [mrossi] "), 0);
    EXPECT_EQ(p.tray, QStringLiteral("Pronto  [mrossi] "));
    p.t->MessPhone(QStringLiteral("altro"), 1);
    // Only label 0 is passed on to the tray; a text for label 1 leaves the tooltip as it was.
    EXPECT_EQ(p.tray, QStringLiteral("Pronto  [mrossi] "));
}
