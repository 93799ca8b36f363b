#include "shell/Frm_Main_Asterisk.h"
#include "support/TempProgramFolder.h"

#include <QLabel>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// Caller names and channels come from the PBX: the main window shows them as they are.
TEST(FinestraPrincipale, NetworkTextIsNeverRichText) {
    TempProgramFolder tmp;
    Frm_Main_Asterisk w(tmp.state());
    for (QLabel* l : w.findChildren<QLabel*>())
        EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->objectName().toStdString();

    const QString nome = QStringLiteral("<img src=x><a href='y'>Rossi</a> & C.");
    QTextDocument doc;
    doc.setHtml(Frm_Main_Asterisk::suggerimento(nome));
    EXPECT_EQ(doc.toPlainText(), nome);
    EXPECT_TRUE(Frm_Main_Asterisk::suggerimento(QString()).isEmpty());
}

} // namespace
