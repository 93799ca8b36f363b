// The example site of the repository, copied as a technician copies it and pointed at the
// site's PBX: the program started on it reads what its files say.
#include "app/ProgrammaTelefono.h"
#include "phone/Saldo.h"
#include "shell/IniFile.h"
#include "support/Controllo.h"
#include "support/OrologioSpostabile.h"
#include "support/ScriptedAmiServer.h"
#include "ui/Frm_Config_IAX.h"
#include "ui/Frm_Main_Asterisk.h"
#include "ui/Frm_Solo_Telefono.h"
#include "ui/ListaTraccia.h"
#include "ui/TastoSkin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

bool attendi(const std::function<bool()>& fatto, int ms = 5000) {
    return ProgrammaTelefono::attendi(fatto, ms);
}

QByteArray leggi(const QString& file) {
    return ProgrammaTelefono::leggiFile(file);
}

template <class T> T* visibile() {
    return ProgrammaTelefono::visibile<T>();
}

void clicca(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// The last action the PBX received whose first line is `inizio` (letter case aside).
QByteArray ultimaAzione(const ScriptedAmiServer& pbx, const QByteArray& inizio) {
    for (qsizetype i = pbx.azioni.size() - 1; i >= 0; --i)
        if (pbx.azioni[i].toLower().startsWith(inizio.toLower() + "\r\n"))
            return pbx.azioni[i];
    return {};
}

} // namespace

// examples/site with only the PBX's address and manager port changed: the manager link logs
// in with the site's account; PQ71's dial rings the operator's own channel (IAX2/201) in the
// site's context; the broadcasts go to the site's address; the settings panel saved untouched
// leaves the operator's profile as it stands; in softphone mode ("tel.") a long-distance call
// is charged at the site's rates to the operator's budget, which reads back as written, and
// the park key hands the call to the PBX's park extension.
TEST(SitoEsempio, TheProgramReadsWhatTheExampleSitesFilesSay) {
    ScriptedAmiServer pbx;
    ASSERT_TRUE(pbx.avvia());
    pbx.risposte.insert("originate", "Response: Success\r\nActionID: %ACTIONID%\r\nMessage: "
                                     "Originate successfully queued\r\n\r\n");
    auto orologio = std::make_shared<OrologioSpostabile>();
    ProgrammaTelefono::Opzioni o;
    o.softphone = false;
    o.cartella = QStringLiteral(BREVOXTEL_ESEMPIO_SITO);
    o.orologio = orologio;
    ProgrammaTelefono p(o);
    const QString ini = p.home() + QStringLiteral("/Asterisk.ini");
    ScriviIni(ini, QStringLiteral("Asterisk"), QStringLiteral("server"),
              QStringLiteral("127.0.0.1"));
    ScriviIni(ini, QStringLiteral("Asterisk"), QStringLiteral("porta"),
              QString::number(pbx.porta()));
    const QString fileProfilo = p.home() + QStringLiteral("/Brevox.ini");
    const QByteArray profilo = leggi(fileProfilo);
    ASSERT_FALSE(profilo.isEmpty());
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();

    // The site's manager account.
    ASSERT_TRUE(attendi([&] { return !ultimaAzione(pbx, "Action: Login").isEmpty(); }));
    const QByteArray login = ultimaAzione(pbx, "Action: Login");
    EXPECT_TRUE(login.contains("\r\nUsername: brevox\r\n")) << login.toStdString();
    EXPECT_TRUE(login.contains("\r\nSecret: brevoxpass\r\n")) << login.toStdString();

    // PQ71's dial, once the main window's trace says the PBX accepted the login: the PBX rings
    // the operator's own channel first, in the site's context.
    const auto* traccia =
        p.programma().finestra().findChild<ListaTraccia*>(QStringLiteral("List1"));
    ASSERT_NE(traccia, nullptr);
    ASSERT_TRUE(attendi([&] {
        for (int i = 0; i < traccia->count(); ++i)
            if (traccia->riga(i) == QLatin1String("Autenticazione OK"))
                return true;
        return false;
    }));
    p.daPq71("DIAL:0612345678|CAMP1|4711\r\n");
    ASSERT_TRUE(attendi([&] { return !ultimaAzione(pbx, "Action: Originate").isEmpty(); }));
    const QByteArray originate = ultimaAzione(pbx, "Action: Originate");
    EXPECT_TRUE(originate.contains("\r\nChannel: IAX2/201\r\n")) << originate.toStdString();
    EXPECT_TRUE(originate.contains("\r\nContext: internal\r\n")) << originate.toStdString();
    EXPECT_TRUE(originate.contains("\r\nExten: 0612345678\r\n")) << originate.toStdString();

    // The operators' broadcasts go to the site network's broadcast address.
    EXPECT_EQ(p.stato().BroadcastUDP, QStringLiteral("192.168.1.255"));

    // The settings panel, opened by its code in the dial field and saved untouched, leaves the
    // operator's profile byte for byte as it was.
    p.daPq71("SHOW:");
    Frm_Main_Asterisk& main = p.programma().finestra();
    ASSERT_TRUE(attendi([&] { return main.isVisible(); }));
    auto* campo = controllo<QComboBox>(main, "TxtNumeroDaChiamare");
    // Over the number dialled the field still shows.
    campo->lineEdit()->setFocus();
    QTest::keyClick(campo->lineEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(campo->lineEdit(), QStringLiteral("407381"));
    auto* pannello = main.findChild<QFrame*>(QStringLiteral("Frame1"));
    ASSERT_NE(pannello, nullptr);
    ASSERT_TRUE(attendi([&] { return pannello->isVisible(); }));
    EXPECT_EQ(controllo<QLineEdit>(*pannello, "TxtServer")->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(controllo<QLineEdit>(*pannello, "TxtLogin")->text(), QStringLiteral("brevox"));
    clicca(controllo<QPushButton>(*pannello, "Command1_2"));
    ASSERT_TRUE(attendi([&] { return !pannello->isVisible(); }));
    EXPECT_EQ(leggi(fileProfilo), profilo);

    // Softphone mode: the phone window reads the site's rates. There is no IAX profile yet: its
    // form proposes the operator's IAX2 peer on the site's PBX, and the operator types the
    // peer's password and saves it.
    QStringList proposti;
    QTimer::singleShot(0, [&] {
        Frm_Config_IAX* f = nullptr;
        attendi([&] { return (f = visibile<Frm_Config_IAX>()) != nullptr; });
        ASSERT_NE(f, nullptr);
        proposti << f->txt_userid->text() << f->txt_hostname->text();
        f->txt_password->setFocus();
        QTest::keyClicks(f->txt_password, QStringLiteral("pw201"));
        clicca(f->cmdSalvaProfilo[2]);
    });
    clicca(controllo<QAbstractButton>(main, "cmd_TelefonoInterno"));
    ASSERT_TRUE(attendi([&] { return p.telefono() != nullptr && p.motore() != nullptr; }));
    EXPECT_EQ(proposti, (QStringList{QStringLiteral("201"), QStringLiteral("192.168.1.10")}));
    ASSERT_TRUE(attendi([&] {
        return p.motore()->elenco().join(u' ').contains(QStringLiteral("registerAccount"));
    })) << p.motore()->elenco().join(u',').toStdString();

    // Ten minutes to a long-distance number: 0.08 a minute (0.0013 a second, cut to whole
    // cents) and 0.06 at the answer, charged to A12's budget in the file's one form.
    const qsizetype connesse = p.aPq71("STAT:256").size();
    p.daPq71("DIAL:0612345678|CAMP1|4711\r\n");
    ASSERT_TRUE(attendi([&] { return p.aPq71("STAT:256").size() > connesse; }))
        << p.motore()->elenco().join(u',').toStdString();
    orologio->avanza(600000);
    clicca(p.tasto(QStringLiteral("hang")));
    const QString saldi = Saldo::percorsoFile(p.stato());
    EXPECT_TRUE(attendi([&] { return leggi(saldi).contains("Consumo=0,84\r\n"); }))
        << leggi(saldi).constData();
    EXPECT_EQ(leggi(saldi).toStdString(), "[A12]\r\nLimite=50\r\nConsumo=0,84\r\n");
    // What was written reads back as the amounts charged.
    auto importo = [&](const char* chiave) {
        return Saldo::leggiImporto(
            LeggiIni(saldi, QStringLiteral("A12"), QLatin1String(chiave), QStringLiteral("0")));
    };
    EXPECT_EQ(importo("Limite"), Currency::fromUnits(50));
    EXPECT_EQ(importo("Consumo"), Currency::fromRaw(8400));

    // The park key hands a connected call to the PBX's park extension.
    ASSERT_TRUE(attendi([&] { return p.stato().Linee[1].Stato == 0; }));
    const qsizetype connesseOra = p.aPq71("STAT:256").size();
    p.daPq71("DIAL:0612345678|CAMP1|4711\r\n");
    ASSERT_TRUE(attendi([&] { return p.aPq71("STAT:256").size() > connesseOra; }));
    clicca(p.tasto(QStringLiteral("tog_PARK")));
    EXPECT_TRUE(attendi([&] {
        return p.motore()->elenco().contains(QStringLiteral("blindTransferCall 0 700"));
    })) << p.motore()->elenco().join(u',').toStdString();
}
