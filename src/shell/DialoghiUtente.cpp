#include "shell/DialoghiUtente.h"

#include <QInputDialog>
#include <QMessageBox>

namespace {
QString titolo(const QString& t) {
    return t.isEmpty() ? QStringLiteral("BREVOXTEL") : t;
}
} // namespace

void DialoghiQt::msgBox(const QString& testo, const QString& t) {
    QMessageBox::information(parent_, titolo(t), testo);
}

std::optional<QString> DialoghiQt::inputBox(const QString& prompt, const QString& t,
                                            const QString& predefinito) {
    bool ok = false;
    const QString v =
        QInputDialog::getText(parent_, titolo(t), prompt, QLineEdit::Normal, predefinito, &ok);
    if (!ok)
        return std::nullopt;
    return v;
}
