// The skinned phone window with the program's own skin, driven by the real lines and keypad:
// what the keys show as calls come and go, the mute key on the real slider, the reload word,
// and the words that a caller's number must never run.
#include "phone/DatiLinea.h"
#include "phone/LineeSoftphone.h"
#include "phone/StatoTelefono.h"
#include "phone/TastieraTelefono.h"
#include "phone/ToniTelefono.h"
#include "phonewindow/SkinPredefinita.h"
#include "support/LineeFinte.h"
#include "support/TastieraFinta.h"
#include "support/TempProgramFolder.h"
#include "ui/Frm_Solo_Telefono.h"
#include "ui/TastoSkin.h"
#include "ui/TelefonoSkin.h"

#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The window, its view for the lines and the keypad, and the real lines and keypad wired the
// way the program wires them.
struct TelefonoVero {
    TempProgramFolder tmp;
    StatoTelefono& s = tmp.state();
    QString orvalis;
    Frm_Solo_Telefono w{s};
    QStringList eventi;
    TelefonoSkin t{w, s, ParoleDisplay{}, azioni()};
    AvvisoRegistrato avviso{s};
    ServiziFinti servizi{s};
    PresenzaFinta presenza;
    Pq71Finto pq71;
    LineeSoftphone linee{s, CollegamentiLinee{&avviso, &t, &servizi, &presenza, &pq71}};
    TonePlayerRegistrato player{std::make_shared<SystemClock>()};
    Suoni suoni{player};
    CompagniFinti compagni;
    ListaCoda coda;
    Saldo saldo{s, coda};
    ToniTelefono toni{s, linee, suoni, &t, &compagni, &coda};
    TastieraTelefono tastiera{s, linee, toni, suoni,
                              CollegamentiTastiera{&t, &compagni, &presenza, &saldo}};

    AzioniTelefonoSkin azioni() {
        AzioniTelefonoSkin a;
        a.MostraMenu = [this] { eventi << QStringLiteral("menu"); };
        a.Limiti = [this] { eventi << QStringLiteral("limiti"); };
        a.Test = [this] { eventi << QStringLiteral("test"); };
        a.GestTastoPremuto = [this](const QString& c) { tastiera.GestTastoPremuto(c); };
        a.imgTasti_Click = [this](std::int32_t k) { tastiera.imgTasti_Click(k); };
        return a;
    }

    TelefonoVero() {
        EXPECT_TRUE(SkinPredefinita::installa(tmp.paths().programFolder()));
        orvalis = tmp.paths().programFolder() + QStringLiteral("/skins/Orvalis");
        s.UsaTelefonoInterno = true;
        bool aggiorna = false;
        w.CaricaSkin(orvalis, aggiorna);
        w.setTastiTelefono(&linee.tasti());
        QObject::connect(&linee, &LineeSoftphone::tastoCambiato, &w,
                         &Frm_Solo_Telefono::MostraTasto);
        QObject::connect(&w, &Frm_Solo_Telefono::imgTasti_Click, &tastiera,
                         [this](std::int32_t k) { tastiera.imgTasti_Click(k); });
        tastiera.cTastoMailBox = w.skin().cTastoMailBox;
        w.show();
    }

    FinestraSkin& f() { return w.skin(); }
    std::int32_t indice(const QString& tag) const {
        const auto& tasti = w.skin().tasti;
        for (std::size_t i = 0; i < tasti.size(); ++i)
            if (tasti[i].tag == tag)
                return static_cast<std::int32_t>(i);
        return -1;
    }
    // The picture of the skin's file `nome`.
    QImage file(const QString& nome) const {
        return QImage(orvalis + QLatin1Char('/') + nome).convertToFormat(QImage::Format_ARGB32);
    }
    // What key `k` shows now, in the same format.
    QImage mostrata(std::int32_t k) const {
        TastoSkin* t = w.tasto(k);
        return t ? t->immagine().convertToFormat(QImage::Format_ARGB32) : QImage();
    }
    bool mostra(std::int32_t k, const char* nome) const {
        const QImage a = mostrata(k);
        return !a.isNull() && a == file(QString::fromLatin1(nome));
    }
    void clic(std::int32_t k) { QTest::mouseClick(w.tasto(k), Qt::LeftButton, {}, QPoint(6, 6)); }
    void scrivi(const char* testo) { QTest::keyClicks(&w, QString::fromUtf8(testo)); }
};

TEST(TelefonoSkinLinee, LineKeysShowTheirCallsAndTheHangUpKeyFollows) {
    TelefonoVero p;
    const std::int32_t l1 = p.indice(QStringLiteral("line_1"));
    const std::int32_t hang = FinestraSkin::kTastoHang;
    ASSERT_GT(l1, 0);
    // At rest: free lines, the hang-up key disabled even under the pointer.
    EXPECT_TRUE(p.mostra(l1, "line_1_N.png"));
    EXPECT_TRUE(p.mostra(hang, "hang_D.png"));
    QTest::mouseMove(p.w.tasto(hang), QPoint(5, 5));
    QMouseEvent sopra(QEvent::MouseMove, QPointF(5, 5), p.w.tasto(hang)->mapToGlobal(QPointF(5, 5)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(p.w.tasto(hang), &sopra);
    EXPECT_TRUE(p.mostra(hang, "hang_D.png"));

    // An incoming call rings on line 1: its key rings, the call key answers, the hang-up key
    // is enabled.
    p.linee.SettaDatiCallerID(0, QStringLiteral("0612345"), QStringLiteral("Rossi"));
    p.linee.SettaStato(0, 3);
    EXPECT_TRUE(p.mostra(l1, "line_1_ring_N.png"));
    EXPECT_TRUE(
        p.w.tasto(l1)->toolTip().startsWith(QStringLiteral("Linea 1: Chiamata in ingresso")))
        << p.w.tasto(l1)->toolTip().toStdString();
    EXPECT_EQ(p.w.tasto(13)->toolTip(), QStringLiteral("Rispondi"));
    EXPECT_TRUE(p.mostra(hang, "hang_N.png"));

    // Answered, held, waiting for a transfer: each set of the line's pictures.
    const struct {
        std::int32_t icona;
        const char* file;
    } stati[] = {{CodiceIcona::Attiva, "line_1_att_N.png"},
                 {CodiceIcona::Hold, "line_1_hold_N.png"},
                 {CodiceIcona::Trasferimento, "line_1_xfer_N.png"},
                 {CodiceIcona::Attiva, "line_1_att_N.png"}};
    for (const auto& st : stati) {
        p.s.Linee[1].Icona = st.icona;
        p.linee.SettaStato(0, 4);
        EXPECT_TRUE(p.mostra(l1, st.file)) << st.file;
    }
    // A second call ringing on line 4 leaves line 1 as it is.
    const std::int32_t l4 = p.indice(QStringLiteral("line_4"));
    p.linee.SettaStato(3, 3);
    EXPECT_TRUE(p.mostra(l4, "line_4_ring_N.png"));
    EXPECT_TRUE(p.mostra(l1, "line_1_att_N.png"));

    // Freed: the free picture again and the hang-up key disabled.
    p.linee.LineaLibera(3, QString());
    p.linee.LineaLibera(0, QString());
    EXPECT_TRUE(p.mostra(l1, "line_1_N.png"));
    EXPECT_TRUE(p.mostra(l4, "line_4_N.png"));
    EXPECT_TRUE(p.mostra(hang, "hang_D.png"));
    EXPECT_EQ(p.w.tasto(13)->toolTip(), QStringLiteral("Chiama"));
}

TEST(TelefonoSkinLinee, ReloadWordKeepsTheKeysAndWhatTheyShow) {
    TelefonoVero p;
    const std::int32_t menu = p.indice(QStringLiteral("cmd_popupmenu"));
    const std::int32_t l2 = p.indice(QStringLiteral("line_2"));
    ASSERT_GT(menu, 0);
    p.linee.SettaStato(1, 3);
    p.s.LineaCorrente = 0;
    QSignalSpy progresso(&p.w, &Frm_Solo_Telefono::progressoSkin);

    // The site names no skin: the reload word loads the skin in use again, not a bare phone.
    p.scrivi("*999#");
    EXPECT_FALSE(progresso.isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(p.f().numTasti(), p.linee.tasti().numTasti());
    EXPECT_EQ(p.w.size(), QSize(260, 540));
    EXPECT_TRUE(p.mostra(l2, "line_2_ring_N.png"));
    EXPECT_TRUE(p.mostra(FinestraSkin::kTastoHang, "hang_N.png"));
    // The menu key is the menu key, not a line.
    p.clic(menu);
    EXPECT_EQ(p.eventi, QStringList{"menu"});

    // The menu's "Aggiorna Skin Corrente": the same, with a fresh local copy.
    progresso.clear();
    bool aggiorna = true;
    p.w.RicaricaSkin(aggiorna);
    EXPECT_FALSE(progresso.isEmpty());
    EXPECT_EQ(p.f().numTasti(), p.linee.tasti().numTasti());
    EXPECT_EQ(p.linee.tasti().tag(menu), QStringLiteral("cmd_popupmenu"));

    // A site skin is what the reload loads.
    p.tmp.write("Z:\\skins\\sito\\skin.ini",
                "[skin]\r\nnomeskin=sito\r\nversione=1\r\nNumLines=2\r\nTastoPopUpMenu=1\r\n");
    p.s.PathIni = p.tmp.write(QStringLiteral("Asterisk.ini"),
                              "[Asterisk]\r\nSkinTelefonoInterno=Z:\\skins\\sito\r\n");
    aggiorna = false;
    p.w.RicaricaSkin(aggiorna);
    EXPECT_EQ(p.f().numTasti(), 17 + 2 + 1);
    EXPECT_EQ(p.linee.tasti().numTasti(), 17 + 2 + 1);
    EXPECT_EQ(p.linee.tasti().tag(19), QStringLiteral("cmd_popupmenu"));
}

TEST(TelefonoSkinLinee, MuteKeySavesAndRestoresTheRealSlider) {
    TelefonoVero p;
    FinestraSkin& f = p.f();
    const std::int32_t muto = f.cTastoMUTE;
    ASSERT_GT(muto, 0);
    auto* slider = p.w.findChild<QSlider*>(QStringLiteral("oSliderMic"));
    auto* segno = p.w.findChild<QLabel*>(QStringLiteral("ImgMicMuto"));
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(segno, nullptr);
    ASSERT_TRUE(slider->isVisible());
    QSignalSpy livelli(&p.w, &Frm_Solo_Telefono::livelloMicrofono);

    // The operator sets the level with the slider.
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Left);
    EXPECT_EQ(slider->value(), 69);
    ASSERT_EQ(livelli.size(), 1);
    EXPECT_EQ(livelli.takeFirst().at(0).toInt(), 69);

    p.clic(muto);
    EXPECT_EQ(slider->value(), 0);
    ASSERT_EQ(livelli.size(), 1);
    EXPECT_EQ(livelli.takeFirst().at(0).toInt(), 0);
    EXPECT_EQ(p.tastiera.VolumeMicSalvato(), 69);
    EXPECT_TRUE(p.mostra(muto, "tog_mute_on_N.png"));
    EXPECT_EQ(p.w.testoEtichetta(0), QStringLiteral("Microfono muto"));
    // The muted sign near the voicemail key (left of it where the skin leaves room there; in
    // this skin the missed-call key stands there), covering no key.
    EXPECT_TRUE(segno->isVisible());
    const QRect casella = f.tasti[static_cast<std::size_t>(f.cTastoMailBox)].geometria;
    const QPoint voluto(casella.left() - segno->width() - 12, casella.top() - 5);
    EXPECT_LE((segno->geometry().topLeft() - voluto).manhattanLength(), 240);
    for (const ControlloSkin& t : f.tasti)
        EXPECT_FALSE(t.geometria.intersects(segno->geometry())) << t.tag.toStdString();
    // Under the pointer and away again: the muted pictures, not the key's own.
    QMouseEvent via(QEvent::MouseMove, QPointF(2, 2), p.w.tasto(5)->mapToGlobal(QPointF(2, 2)),
                    Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(p.w.tasto(5), &via);
    EXPECT_TRUE(p.mostra(muto, "tog_mute_on_N.png"));

    // A reload keeps the level and the muted key.
    bool aggiorna = false;
    p.w.CaricaSkin(p.orvalis, aggiorna);
    slider = p.w.findChild<QSlider*>(QStringLiteral("oSliderMic"));
    EXPECT_EQ(slider->value(), 0);
    EXPECT_TRUE(p.mostra(muto, "tog_mute_on_N.png"));
    EXPECT_TRUE(livelli.isEmpty());

    p.clic(muto);
    EXPECT_EQ(slider->value(), 69);
    ASSERT_EQ(livelli.size(), 1);
    EXPECT_EQ(livelli.takeFirst().at(0).toInt(), 69);
    EXPECT_TRUE(p.mostra(muto, "tog_MUTE_N.png") || p.mostra(muto, "tog_MUTE_O.png"));
    EXPECT_FALSE(segno->isVisible());
    EXPECT_EQ(p.w.testoEtichetta(0), QStringLiteral("Microfono attivo"));
}

TEST(TelefonoSkinLinee, RecordKeyShowsTheRecording) {
    TelefonoVero p;
    const std::int32_t rec = p.f().cTastoRECORD;
    ASSERT_GT(rec, 0);
    p.s.SonoInRecord = true;
    p.t.SettaIconaRecord();
    EXPECT_TRUE(p.mostra(rec, "tog_record_on_N.png"));
    EXPECT_EQ(p.w.testoEtichetta(0), QStringLiteral("Reg.vocale in corso"));
    p.s.SonoInRecord = false;
    p.t.SettaIconaNORecord();
    EXPECT_TRUE(p.mostra(rec, "tog_RECORD_N.png"));
    EXPECT_EQ(p.w.testoEtichetta(0), QStringLiteral("Annullo Reg.vocale"));
}

// A caller's number that happens to be a word, shown by the redial key, runs nothing; the
// operator typing the same word does.
TEST(TelefonoSkinLinee, CallerNumberNeverRunsAWord) {
    TelefonoVero p;
    p.linee.SettaDatiCallerID(0, QStringLiteral("saldivox"), QString());
    p.linee.LineaLibera(0, QString());
    p.clic(p.indice(QStringLiteral("cmd_redial")));
    EXPECT_EQ(p.t.dispNum(), QStringLiteral("saldivox"));
    EXPECT_TRUE(p.eventi.isEmpty()) << p.eventi.join(' ').toStdString();
    // Typing on after the program's text does not make it the operator's word either.
    QTest::keyClick(&p.w, Qt::Key_Backspace);
    p.scrivi("x");
    EXPECT_EQ(p.t.dispNum(), QStringLiteral("saldivox"));
    EXPECT_TRUE(p.eventi.isEmpty());

    QTest::keyClick(&p.w, Qt::Key_Escape);
    p.scrivi("saldivox");
    EXPECT_EQ(p.eventi, QStringList{"limiti"});

    // Keypad keys clicked with the mouse are the operator's typing too; the same word put
    // there by the program is not.
    QSignalSpy progresso(&p.w, &Frm_Solo_Telefono::progressoSkin);
    QTest::keyClick(&p.w, Qt::Key_Escape);
    p.t.setDispNum(QStringLiteral("*999#"));
    EXPECT_TRUE(progresso.isEmpty());
    QTest::keyClick(&p.w, Qt::Key_Escape);
    for (const std::int32_t k : {11, 9, 9, 9, 10})
        p.clic(k);
    EXPECT_EQ(p.t.dispNum(), QStringLiteral("*999#"));
    EXPECT_FALSE(progresso.isEmpty());
}

TEST(TelefonoSkinLinee, FifthAndSixthLineKeysHaveTheirTooltips) {
    TelefonoVero p;
    const std::int32_t l5 = p.indice(QStringLiteral("line_5"));
    const std::int32_t l6 = p.indice(QStringLiteral("line_6"));
    EXPECT_EQ(p.w.tasto(l5)->toolTip(), QStringLiteral("Attiva/Disattiva Prefisso"));
    EXPECT_EQ(p.w.tasto(l6)->toolTip(), QStringLiteral("Copia il Numero Visualizzato"));
    // A call on line 5 writes its own; a reload keeps the one the call wrote.
    p.linee.SettaStato(4, 3);
    EXPECT_TRUE(p.w.tasto(l5)->toolTip().startsWith(QStringLiteral("Linea 5:")));
    bool aggiorna = false;
    p.w.CaricaSkin(p.orvalis, aggiorna);
    EXPECT_TRUE(p.w.tasto(l5)->toolTip().startsWith(QStringLiteral("Linea 5:")));
    EXPECT_EQ(p.w.tasto(l6)->toolTip(), QStringLiteral("Copia il Numero Visualizzato"));
}

} // namespace
