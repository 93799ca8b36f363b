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

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QRect area() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

QWidget* finestraVisibile(const char* nome) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(nome) && w->isVisible())
            return w;
    return nullptr;
}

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
