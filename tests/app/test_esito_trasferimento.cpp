// A transfer's outcome on the phone window: the whole program in this process on the scripted
// voice engine, driven with real clicks on its real keys.
#include "app/ProgrammaTelefono.h"
#include "phone/StatoTelefono.h"
#include "ui/Frm_Solo_Telefono.h"
#include "ui/TastoSkin.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Everything the phone's displays show: the number, the message line and the extra labels.
QString schermo(ProgrammaTelefono& p) {
    Frm_Solo_Telefono* t = p.telefono();
    QStringList righe{t->testoControllo(QStringLiteral("dispNum")),
                      t->testoControllo(QStringLiteral("dispMex"))};
    for (std::int32_t n = 0; n <= t->skin().NumLabelAggiuntive; ++n)
        righe << t->testoEtichetta(n);
    return righe.join(QStringLiteral(" | "));
}

// A click on the phone's key, where the operator clicks it.
void premi(ProgrammaTelefono& p, int indice) {
    TastoSkin* t = p.telefono()->tasto(indice);
    ASSERT_NE(t, nullptr) << indice;
    QTest::mouseClick(t, Qt::LeftButton, {}, t->rect().center());
    ProgrammaTelefono::pompa(20);
}

void componi(ProgrammaTelefono& p, const QString& cifre) {
    for (QChar c : cifre)
        premi(p, c.digitValue());
}

} // namespace

// A transfer the PBX carries out ends the call at once (the 22 series hangs up our leg as it
// answers): the outcome stays on the display beside the ready display that follows the call,
// and goes at the operator's next key, or by itself a few seconds later.
TEST(SchermoTelefono, TheTransfersOutcomeStaysUntilTheNextKeyOrAWhile) {
    ProgrammaTelefono p;
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    const QString esito = QStringLiteral("Trasferimento a 600 effettuato");
    auto trasferita = [&] {
        componi(p, QStringLiteral("202"));
        premi(p, 13);
        ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return p.stato().Linee[1].StatoIax == 22; }))
            << schermo(p).toStdString();
        premi(p, p.indice(QStringLiteral("tog_XFER")));
        componi(p, QStringLiteral("600"));
        premi(p, p.indice(QStringLiteral("tog_XFER")));
        ASSERT_TRUE(p.motore()->elenco().contains(QStringLiteral("blindTransferCall 0 600")))
            << p.motore()->elenco().join(u',').toStdString();
        p.motore()->emitTransferResult(0, QStringLiteral("600"), true);
        p.motore()->emitCallState(0, 0);
        // The ready display is back, the outcome with it.
        ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
            return schermo(p).contains(QStringLiteral("last:202"));
        })) << schermo(p).toStdString();
        ProgrammaTelefono::pompa(100);
        EXPECT_TRUE(schermo(p).contains(esito)) << schermo(p).toStdString();
        EXPECT_EQ(p.stato().Linee[1].Stato, 0);
    };

    trasferita();
    // The operator's next key takes it away, and shows what the ready display put there.
    premi(p, 5);
    EXPECT_FALSE(schermo(p).contains(esito)) << schermo(p).toStdString();
    EXPECT_TRUE(schermo(p).contains(QStringLiteral("last:202"))) << schermo(p).toStdString();
    // The digit the operator typed goes again.
    QTest::keyClick(p.telefono(), Qt::Key_Backspace);
    ASSERT_EQ(p.telefono()->testoControllo(QStringLiteral("dispNum")), QString());

    // Untouched, it goes by itself.
    p.motore()->azzera();
    trasferita();
    EXPECT_TRUE(ProgrammaTelefono::attendi([&] { return !schermo(p).contains(esito); }, 60000))
        << schermo(p).toStdString();
    EXPECT_TRUE(schermo(p).contains(QStringLiteral("last:202"))) << schermo(p).toStdString();
}
