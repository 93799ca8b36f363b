/*
 * Shows the message and input boxes as modal Qt dialogs over parent_, with the program's name as
 * title when the caller gives none.
 */
#include "shell/DialoghiUtente.h"

#include <QInputDialog>
#include <QMessageBox>

namespace {
QString titolo(const QString& t) {
    return t.isEmpty() ? QStringLiteral("BREVOXTEL") : t;
}
} // namespace

void DialoghiQt::msgBox(const QString& testo, const QString& t) {
    // Messages may carry numbers and names typed or received: shown as they are.
    QMessageBox box(QMessageBox::Information, titolo(t), testo, QMessageBox::Ok, parent_);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

std::optional<QString> DialoghiQt::inputBox(const QString& prompt, const QString& t,
                                            const QString& predefinito) {
    bool ok = false;
    const QString v =
        QInputDialog::getText(parent_, titolo(t), prompt, QLineEdit::Normal, predefinito, &ok);
    // An accepted empty text is still returned as an empty string; nothing stands for a cancelled
    // box.
    if (!ok)
        return std::nullopt;
    return v;
}
