/*
 * Exercises the phone budget each operator has in a shared INI file: a limit and a consumption,
 * with the residual as their difference. A charge goes in through AddebitaChiamata, stays counted
 * as pending until a writer thread has added it to the file, and then puts its lines in the list
 * window. Checks of a new charge's result therefore first wait for the pending count to reach 0.
 * The editor form works on the same file, so its saves must merge with charges made in the
 * meantime. The amounts in the file are text with a decimal comma, while the tests build theirs
 * with a dot.
 */
#include "phone/LimitiTelefonici.h"
#include "phone/Saldo.h"
#include "shell/IniFile.h"
#include "support/Controllo.h"
#include "support/ManualClock.h"
#include "support/TempProgramFolder.h"
#include "tools/ListaCoda.h"
#include "ui/Frm_Limiti_Telefonici.h"

#include <QLockFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A program path, not a real one: TempProgramFolder maps it into the temporary folder, and
// tmp.write returns the place where the file really lies.
const char* kFile = "z:\\WORK\\PQ71\\DATI\\Saldivox.ini";

// The result is dereferenced unchecked, so the text must begin with a number.
Currency cur(const char* text) {
    return *Currency::leadingValue(QString::fromLatin1(text));
}

// Member order matters: saldo is built on the state and the list, so it is declared last and
// destroyed first.
struct SaldoFixture : ::testing::Test {
    TempProgramFolder tmp;
    ListaCoda coda;
    Saldo saldo{tmp.state(), coda};
};

// The residual is limit minus consumption, e.g. 50 - 48,99 = 1.01, and goes negative when
// overspent (10 - 12,5 = -2.50). With no limit, or a limit of 0, the answer is a fixed 100
// whatever was consumed. Section names match without regard to case.
TEST_F(SaldoFixture, ResidualAgainstTheOneUnitThreshold) {
    struct Case {
        const char* file;
        const char* residual;
    } cases[] = {
        {"", "100"},
        {"[A12]\r\nLimite=50\r\nConsumo=49.50\r\n", "0.50"},
        {"[A12]\r\nLimite=50\r\nConsumo=48,99\r\n", "1.01"},
        {"[a12]\r\nLimite=10\r\nConsumo=12,5\r\n", "-2.50"},
        {"[A12]\r\nLimite=0\r\nConsumo=12\r\n", "100"},
        {"[A12]\r\nLimite=5\r\n[A12]\r\nLimite=70\r\n", "5"}, // first section wins
    };
    tmp.state().UtenteAttuale = "A12";
    for (const Case& c : cases) {
        // The same Saldo serves all the cases, so each query has to read the file again to pass.
        tmp.write(kFile, c.file);
        EXPECT_EQ(saldo.TrafficoResiduo(), cur(c.residual)) << c.file;
    }
}

// The limit in the file belongs to B1, not to A12. The charge appends a section for A12 with
// Consumo alone and leaves B1's text as it was; without a limit there is no residual to show.
TEST_F(SaldoFixture, ChargeWithoutLimitIsWrittenButShowsNothing) {
    tmp.state().UtenteAttuale = "A12";
    tmp.write(kFile, "[B1]\r\nLimite=10\r\n");
    saldo.AddebitaChiamata("A12", cur("0.25"), 60, "3355551234");
    // The file is written on the writer's thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return saldo.addebitiInSospeso() == 0; }, 2000));
    EXPECT_EQ(tmp.read(kFile), QByteArray("[B1]\r\nLimite=10\r\n[A12]\r\nConsumo=0,25\r\n"));
    EXPECT_TRUE(coda.righe().isEmpty());

    // A cost of 0 leaves the file untouched.
    saldo.AddebitaChiamata("A12", Currency(), 60, "201");
    EXPECT_EQ(tmp.read(kFile), QByteArray("[B1]\r\nLimite=10\r\n[A12]\r\nConsumo=0,25\r\n"));
}

TEST_F(SaldoFixture, ChargeRereadsTheFileAndShowsTheBudgetLines) {
    tmp.state().UtenteAttuale = "A12";
    tmp.write(kFile, "[A12]\r\nLimite=50\r\nConsumo=10\r\n");
    // Loads a consumption of 10 that is out of date by the time of the charge. The sum must start
    // from the file: 12,35 + 0,25 = 12,6, where the remembered value would give 10,25 and lose the
    // other station's charge.
    saldo.LeggiSaldo("A12");
    // Another station charged meanwhile: its charge is kept.
    tmp.write(kFile, "[A12]\r\nLimite=50\r\nConsumo=12,35\r\n");
    saldo.AddebitaChiamata("A12", cur("0.25"), 65, "03355551234");
    ASSERT_TRUE(QTest::qWaitFor([&] { return saldo.addebitiInSospeso() == 0; }, 2000));
    EXPECT_EQ(tmp.read(kFile), QByteArray("[A12]\r\nLimite=50\r\nConsumo=12,6\r\n"));
    EXPECT_EQ(tmp.state().Consumo, cur("12.6"));
    // The window shows amounts with two decimals (50 - 12,6 = 37,40), while the file drops
    // trailing zeros. The 65 seconds appear as 00:01:05.
    EXPECT_EQ(coda.righe(), QStringList({" Ultima chiamata a 03355551234",
                                         QString::fromUtf8(" Ultimo addebito € 0,25 00:01:05"),
                                         QString::fromUtf8(" Traffico Residuo € 37,40")}));
    EXPECT_EQ(coda.titolo(), "Limiti Traffico Telefonico");
}

TEST_F(SaldoFixture, HeldFileDefersChargesInOrderWithoutLosingThem) {
    tmp.state().UtenteAttuale = "A12";
    const QString path = tmp.write(kFile, "[A12]\r\nLimite=50\r\nConsumo=1\r\n");
    saldo.setIntervalloRiprova(10);
    // Stands in for another station: the writer takes the lock file of this same name, so holding
    // it keeps every charge pending.
    QLockFile held(path + ".lock");
    ASSERT_TRUE(held.tryLock(0));
    saldo.AddebitaChiamata("A12", cur("0.10"), 10, "0811");
    saldo.AddebitaChiamata("A12", cur("0.20"), 20, "0812");
    EXPECT_EQ(saldo.addebitiInSospeso(), 2u);
    EXPECT_EQ(LeggiIni(path, "A12", "Consumo", ""), "1");
    // Leaves time for failed retries, which must neither drop a charge nor write it.
    QTest::qWait(50);
    EXPECT_EQ(saldo.addebitiInSospeso(), 2u);
    held.unlock();
    EXPECT_TRUE(QTest::qWaitFor([&] { return saldo.addebitiInSospeso() == 0; }, 2000));
    // 1 + 0,10 + 0,20: both charges arrive, each counted once.
    EXPECT_EQ(LeggiIni(path, "A12", "Consumo", ""), "1,3");
    EXPECT_EQ(coda.righe().first(), " Ultima chiamata a 0811");
}

TEST_F(SaldoFixture, ChargeWaitsWhileTheFileCannotBeWritten) {
    tmp.state().UtenteAttuale = "A12";
    saldo.setIntervalloRiprova(10);
    // The share is away: the budget folder does not exist.
    saldo.AddebitaChiamata("A12", cur("0.40"), 30, "0811");
    EXPECT_EQ(saldo.addebitiInSospeso(), 1u);
    QTest::qWait(50);
    EXPECT_EQ(saldo.addebitiInSospeso(), 1u);
    // The share comes back: the charge is written.
    tmp.write(kFile, "[A12]\r\nLimite=5\r\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return saldo.addebitiInSospeso() == 0; }, 2000));
    // The returned file has no Consumo, which counts as 0, so the charge alone is the new value.
    EXPECT_EQ(LeggiIni(Saldo::percorsoFile(tmp.state()), "A12", "Consumo", ""), "0,4");
}

TEST_F(SaldoFixture, AvvisaResiduoShowsDateAndResidual) {
    tmp.state().UtenteAttuale = "A12";
    // A fixed clock lets the date line be compared exactly.
    tmp.clock().set(QDateTime(QDate(2026, 12, 17), QTime(9, 5, 3)));
    tmp.write(kFile, "[A12]\r\nLimite=20\r\nConsumo=5\r\n");
    saldo.AvvisaResiduo(Currency());
    EXPECT_TRUE(coda.visibile());
    EXPECT_EQ(coda.righe(), QStringList({" Dati al 17/12/2026 09:05:03",
                                         QString::fromUtf8(" Traffico Residuo € 15,00")}));
}

// Each header opens a row, even a repeated or nameless one, and lines before the first header are
// ignored. Key case does not matter, but a blank before the equals sign makes another key, so both
// "Limite = 50" and "Consumo =3" leave their field empty.
TEST(LimitiTelefonici, ReadAndWriteTheBudgetFile) {
    const QByteArray file = "; header\r\nstray=1\r\n[A12]\r\nLimite = 50\r\nConsumo=12,35\r\n"
                            "Altro=x\r\n[ A12 ]\r\nlimite=7\r\n[]\r\n[B7]\r\nConsumo =3\r\n";
    const QList<RigaLimiti> righe = LimitiTelefonici::leggi(file);
    ASSERT_EQ(righe.size(), 4);
    EXPECT_EQ(righe[0].operatore, "A12");
    EXPECT_EQ(righe[0].limite, ""); // "limite " with a blank is another key
    EXPECT_EQ(righe[0].consumo, "12,35");
    EXPECT_EQ(righe[1].limite, "7");
    EXPECT_EQ(righe[2].operatore, "");
    EXPECT_EQ(righe[3].consumo, "");
    // Writing is not a copy of the input: the comment, the unknown key and the nameless row
    // disappear, and both keys are written even when empty.
    EXPECT_EQ(LimitiTelefonici::scrivi(righe),
              QByteArray("[A12]\r\nLimite=\r\nConsumo=12,35\r\n[A12]\r\nLimite=7\r\nConsumo=\r\n"
                         "[B7]\r\nLimite=\r\nConsumo=\r\n"));
}

TEST(LimitiTelefonici, EditorSaveKeepsChargesMadeWhileItWasOpen) {
    TempProgramFolder tmp;
    tmp.write(kFile, "[A12]\r\nLimite=50\r\nConsumo=12,35\r\n[B7]\r\nLimite=10\r\nConsumo=1\r\n");
    Frm_Limiti_Telefonici editor(tmp.state());
    editor.carica();
    // Grid columns are 0 operator, 1 limit, 2 consumption; rows follow the file's order.
    EXPECT_EQ(controllo<QTableWidget>(editor, "F1Book1")->item(0, 2)->text(), "12,35");
    // The administrator raises A12's limit and resets B7's consumption ...
    controllo<QTableWidget>(editor, "F1Book1")->item(0, 1)->setText("60");
    controllo<QTableWidget>(editor, "F1Book1")->item(1, 2)->setText("0");
    // ... while a station charges both operators.
    // ... and a first charge to an operator the grid does not show.
    tmp.write(kFile, "[A12]\r\nLimite=50\r\nConsumo=13\r\n[B7]\r\nLimite=10\r\nConsumo=2\r\n"
                     "[C3]\r\nConsumo=0,5\r\n");
    QSignalSpy saved(&editor, &Frm_Limiti_Telefonici::salvato);
    editor.Salva();
    ASSERT_EQ(saved.count(), 1);
    EXPECT_TRUE(saved.first().first().toBool());
    // Only cells edited since loading override the file. A12 gets the new limit 60 but keeps the
    // charged 13, B7's typed 0 wins over the charged 2, and C3 is kept though the grid never had
    // it.
    EXPECT_EQ(tmp.read(kFile),
              QByteArray("[A12]\r\nLimite=60\r\nConsumo=13\r\n[B7]\r\nLimite=10\r\nConsumo=0\r\n"
                         "[C3]\r\nLimite=\r\nConsumo=0,5\r\n"));
}

// A budget file holding amounts typed with either separator (a limit "5.00" beside a charged
// "0,07"): the editor saves every amount in the one form a charge writes, and what it saved
// reads back as the same amounts; an amount typed in the grid is saved the same way, and the
// grid then shows the file as written.
TEST(LimitiTelefonici, EveryAmountIsSavedInTheFormAChargeWrites) {
    TempProgramFolder tmp;
    tmp.write(kFile, "[A12]\r\nLimite=5.00\r\nConsumo=0,07\r\n[B7]\r\nLimite=12.345\r\n"
                     "Consumo=\r\n[C3]\r\nLimite=50\r\nConsumo=1.5\r\n");
    const QString path = Saldo::percorsoFile(tmp.state());
    // Reads the amounts back as values in one notation, so that "5.00" and "5" compare equal and
    // only a real change of amount shows.
    auto importi = [&] {
        QStringList out;
        for (const char* op : {"A12", "B7", "C3"})
            for (const char* chiave : {"Limite", "Consumo"})
                out << Saldo::leggiImporto(LeggiIni(path, QLatin1String(op), QLatin1String(chiave),
                                                    QStringLiteral("0")))
                           .toText(QLatin1Char('.'));
        return out;
    };
    const QStringList prima = importi();
    Frm_Limiti_Telefonici editor(tmp.state());
    editor.carica();
    auto* griglia = controllo<QTableWidget>(editor, "F1Book1");
    EXPECT_EQ(griglia->item(0, 1)->text(), "5.00") << "shown as the file has it";
    QTest::mouseClick(controllo<QPushButton>(editor, "cmdSalva"), Qt::LeftButton);
    // The dot is read as a decimal separator, never as thousands: 12.345 becomes 12,345. An empty
    // amount stays empty instead of turning into 0.
    EXPECT_EQ(tmp.read(kFile).toStdString(),
              "[A12]\r\nLimite=5\r\nConsumo=0,07\r\n[B7]\r\nLimite=12,345\r\nConsumo=\r\n"
              "[C3]\r\nLimite=50\r\nConsumo=1,5\r\n");
    EXPECT_EQ(importi(), prima);
    EXPECT_EQ(griglia->item(0, 1)->text(), "5");

    // The administrator types amounts with a dot: saved with the comma.
    griglia->item(0, 1)->setText("60.50");
    // The surrounding blanks are dropped on saving as well.
    griglia->item(2, 2)->setText(" 0.25 ");
    QTest::mouseClick(controllo<QPushButton>(editor, "cmdSalva"), Qt::LeftButton);
    EXPECT_EQ(tmp.read(kFile).toStdString(),
              "[A12]\r\nLimite=60,5\r\nConsumo=0,07\r\n[B7]\r\nLimite=12,345\r\nConsumo=\r\n"
              "[C3]\r\nLimite=50\r\nConsumo=0,25\r\n");
    EXPECT_EQ(griglia->item(0, 1)->text(), "60,5");
    EXPECT_EQ(griglia->item(2, 2)->text(), "0,25");

    // B7's row emptied: the file and the grid close up, each operator beside its own amounts.
    griglia->item(1, 0)->setText("");
    QTest::mouseClick(controllo<QPushButton>(editor, "cmdSalva"), Qt::LeftButton);
    const auto riga = [&](int r) {
        return QStringList{griglia->item(r, 0)->text(), griglia->item(r, 1)->text(),
                           griglia->item(r, 2)->text()};
    };
    EXPECT_EQ(riga(1), (QStringList{"C3", "50", "0,25"}));
    // The last row moved up, so its old place must hold no leftover cells.
    EXPECT_EQ(griglia->item(2, 0), nullptr);

    // A charge beside them keeps the one form.
    ListaCoda coda;
    Saldo saldo(tmp.state(), coda);
    // 0,07 + 0,93 comes to a whole unit, written as "1" without decimals.
    saldo.AddebitaChiamata("A12", cur("0.93"), 60, "0612345678");
    ASSERT_TRUE(QTest::qWaitFor([&] { return saldo.addebitiInSospeso() == 0; }, 2000));
    EXPECT_EQ(tmp.read(kFile).toStdString(),
              "[A12]\r\nLimite=60,5\r\nConsumo=1\r\n[C3]\r\nLimite=50\r\nConsumo=0,25\r\n");
}

} // namespace

// A day of charged calls: the budget lines of the list window stay few, the newest kept.
TEST(ListaCoda, KeepsTheNewestLinesOnly) {
    ListaCoda lista;
    for (int i = 0; i < ListaCoda::kRigheMassime + 50; ++i)
        lista.aggiungi(QStringLiteral(" Ultima chiamata a %1").arg(i));
    ASSERT_EQ(lista.righe().size(), ListaCoda::kRigheMassime);
    EXPECT_EQ(lista.righe().first(), QStringLiteral(" Ultima chiamata a 50"));
    EXPECT_EQ(lista.righe().last(),
              QStringLiteral(" Ultima chiamata a %1").arg(ListaCoda::kRigheMassime + 49));
}
