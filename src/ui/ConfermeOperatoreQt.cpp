/*
 * Opens message boxes without waiting for them and passes the operator's answer to a callback once
 * the box finishes.
 */
#include "ui/ConfermeOperatoreQt.h"

#include <QMessageBox>

void ConfermeOperatoreQt::chiediConferma(const QString& titolo, const QString& testo,
                                         std::function<void(bool)> risposta) {
    auto* box = new QMessageBox(QMessageBox::Critical, titolo, testo,
                                QMessageBox::Yes | QMessageBox::No, parent_);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    // The handler compares buttons instead of reading the result code: anything but a click on
    // Yes, closing the box included, answers false. The box deletes itself on close, so nobody
    // else may own or delete it.
    QObject::connect(box, &QMessageBox::finished, box, [box, risposta](int) {
        if (risposta)
            risposta(box->clickedButton() == box->button(QMessageBox::Yes));
    });
    box->open();
}

void ConfermeOperatoreQt::avvisa(const QString& titolo, const QString& testo,
                                 std::function<void()> chiuso) {
    auto* box = new QMessageBox(QMessageBox::Information, titolo, testo, QMessageBox::Ok, parent_);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    QObject::connect(box, &QMessageBox::finished, box, [chiuso](int) {
        if (chiuso)
            chiuso();
    });
    box->open();
}
