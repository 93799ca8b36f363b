#include "ui/DialoghiQt.h"

#include "ui/PosizioneDialoghi.h"

#include <QInputDialog>
#include <QMessageBox>

namespace {
QString titolo(const QString& t) {
    return t.isEmpty() ? QStringLiteral("BREVOXTEL") : t;
}
} // namespace

DialoghiQt::DialoghiQt(QWidget* parent) : parent_(parent) {
    PosizioneDialoghi::installa();
}

void DialoghiQt::msgBox(const QString& testo, const QString& t) {
    // Messages may carry numbers and names typed or received: shown as they are.
    QMessageBox box(QMessageBox::Information, titolo(t), testo, QMessageBox::Ok, parent_);
    box.setTextFormat(Qt::PlainText);
    // The program waits on the box: it opens above every window that stays on top, those of
    // another process too (a second start's notice above the running instance's phone).
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.exec();
}

void DialoghiQt::avviso(const QString& testo, const QString& t) {
    auto* box =
        new QMessageBox(QMessageBox::Information, titolo(t), testo, QMessageBox::Ok, parent_);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->setWindowModality(Qt::NonModal);
    avvisi_.removeAll(nullptr);
    while (avvisi_.size() >= kAvvisiAperti) {
        if (QMessageBox* vecchio = avvisi_.takeFirst())
            vecchio->close();
    }
    avvisi_.append(box);
    box->show();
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
