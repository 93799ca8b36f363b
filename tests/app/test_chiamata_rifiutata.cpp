// The assembled program in manager mode on a scripted PBX that refuses PQ71's call: the own
// channel holds a bare extension ("201"), which the PBX cannot ring. The operator reads why on
// the status line and in the trace, PQ71 learns that no call started, and the line is free for
// the next one.
#include "app/ProgrammaTelefono.h"
#include "support/Controllo.h"
#include "support/ScriptedAmiServer.h"
#include "ui/Frm_Main_Asterisk.h"
#include "ui/ListaTraccia.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

bool attendi(const std::function<bool()>& fatto, int ms = 10000) {
    return ProgrammaTelefono::attendi(fatto, ms);
}

QList<QByteArray> originate(const ScriptedAmiServer& pbx) {
    QList<QByteArray> out;
    for (const QByteArray& a : pbx.azioni)
        if (a.startsWith("Action: Originate"))
            out.append(a);
    return out;
}

TEST(ChiamataRifiutata, ARefusedOriginateIsSaidToTheOperatorAndToPq71) {
    ScriptedAmiServer pbx;
    ASSERT_TRUE(pbx.avvia());
    // The 1.4 PBX's answer to an Originate whose channel names no technology.
    pbx.risposte.insert("originate",
                        "Response: Error\r\nActionID: 201-0\r\nMessage: Invalid channel\r\n\r\n");
    ProgrammaTelefono::Opzioni o;
    o.softphone = false;
    o.brevox = "127.0.0.1\r\n " + QByteArray::number(pbx.porta()) +
               " \r\nbrevox\r\nsegreto\r\n201\r\n201\r\ninternal\r\n\r\n 0 \r\n 0 \r\n"
               "False\r\nFalse\r\n\r\n";
    o.asterisk = "ConnettiMonitorAsterisk=1\r\n";
    ProgrammaTelefono p(o);
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    ASSERT_TRUE(attendi([&] { return pbx.clientConnesso() && !pbx.azioni.isEmpty(); }));
    ProgrammaTelefono::pompa(200);
    const qsizetype prima = p.aPq71("STAT:").size();

    for (int volta = 1; volta <= 2; ++volta) {
        const qsizetype prime = originate(pbx).size();
        p.daPq71("DIAL:0612345678|CAMP7|4700\r\n");
        ASSERT_TRUE(attendi([&] { return originate(pbx).size() == prime + 1; }));
        EXPECT_TRUE(originate(pbx).last().contains("Channel: 201\r\n"));
        // PQ71: the line is idle, once for each refused call, and nothing else.
        ASSERT_TRUE(attendi([&] { return p.aPq71("STAT:").size() == prima + volta; })) << volta;
        EXPECT_EQ(p.aPq71("STAT:").last(), QByteArray("STAT:1|in attesa\r\n"));
    }
    ProgrammaTelefono::pompa(200);
    EXPECT_EQ(p.aPq71("STAT:").size(), prima + 2);

    // The operator reads it on the status line and in the trace, with the PBX's words.
    Frm_Main_Asterisk& main = p.programma().finestra();
    auto* stato = controllo<QLabel>(main, "lblstato");
    // (The number is the one dialled: with the outside-line prefix of the site's rules.)
    EXPECT_TRUE(attendi([&] {
        return stato->text().startsWith(QStringLiteral("Chiamata ")) &&
               stato->text().contains(QStringLiteral("612345678 non partita: il centralino "
                                                     "rifiuta la chiamata (Invalid channel)"));
    })) << stato->text().toStdString();
    auto* traccia = controllo<ListaTraccia>(main, "List1");
    bool detto = false;
    for (int i = 0; i < traccia->count(); ++i)
        detto = detto || traccia->riga(i).contains(QStringLiteral("Invalid channel"));
    EXPECT_TRUE(detto);
    // The line is free again: the dial key is enabled.
    EXPECT_TRUE(
        attendi([&] { return controllo<QPushButton>(main, "cmdDialAsterisk")->isEnabled(); }));
}

} // namespace
