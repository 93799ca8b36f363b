/*
 * Asks for a file name in a window that does not block, and hands the result to a callback.
 * Confirming, by button or by Return in the field, sends the field's text and then closes the
 * window; closing it any other way sends nullopt. Both paths end in rispondi, which gives up the
 * callback as it uses it, so the closeEvent that follows a confirmation has nothing left to send.
 * The date-only button just rewrites the field after a second question, and the operator still has
 * to confirm.
 */
#include "ui/Frm_Nomefile.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

Frm_Nomefile::Frm_Nomefile(const QString& proposta, std::function<QString()> soloData,
                           std::function<void(std::optional<QString>)> risposta, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), soloData_(std::move(soloData)),
      risposta_(std::move(risposta)) {
    setObjectName(QStringLiteral("Frm_Nomefile"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Nome file della registrazione"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Txt_File = new QLineEdit(this);
    Txt_File->setObjectName(QStringLiteral("Txt_File"));
    Txt_File->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Txt_File->setMinimumWidth(Txt_File->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 48);
    Txt_File->installEventFilter(this);
    Command1 = new QPushButton(QStringLiteral("CONFERMA"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("solo data"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    auto* tasti = new QHBoxLayout;
    tasti->addWidget(Command1);
    tasti->addWidget(Command2);
    layout->addWidget(Label1);
    layout->addWidget(Txt_File);
    layout->addLayout(tasti);
    connect(Command1, &QPushButton::clicked, this, &Frm_Nomefile::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Frm_Nomefile::Command2_Click);

    Txt_File->setText(proposta);
    Txt_File->setCursorPosition(static_cast<int>(proposta.size()));
}

Frm_Nomefile::~Frm_Nomefile() {
    // Covers a window destroyed without a close, for example together with its parent; after an
    // earlier answer it does nothing.
    rispondi(std::nullopt);
}

void Frm_Nomefile::rispondi(std::optional<QString> nome) {
    if (!risposta_)
        return;
    // The member is emptied before the call, so a callback that closes this window re-enters
    // rispondi and stops at the test above.
    auto r = std::move(risposta_);
    risposta_ = nullptr;
    r(std::move(nome));
}

void Frm_Nomefile::Command1_Click() {
    rispondi(Txt_File->text());
    close();
}

void Frm_Nomefile::Command2_Click() {
    // One question at a time: domanda_ is a QPointer, so it turns null by itself once the box has
    // deleted itself.
    if (domanda_) {
        domanda_->raise();
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("ATTENZIONE"),
                                QStringLiteral("Conferma Nome File = data?"),
                                QMessageBox::Yes | QMessageBox::No, this);
    box->setObjectName(QStringLiteral("domandaSoloData"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    connect(box, &QMessageBox::finished, this, [this, box](int) {
        if (box->clickedButton() == box->button(QMessageBox::Yes) && soloData_)
            Txt_File->setText(soloData_());
    });
    domanda_ = box;
    box->show();
}

void Frm_Nomefile::closeEvent(QCloseEvent* e) {
    // After a confirmation this is a no-op, because Command1_Click answers before it calls
    // close().
    rispondi(std::nullopt);
    if (domanda_)
        domanda_->close();
    e->accept();
}

bool Frm_Nomefile::eventFilter(QObject* o, QEvent* e) {
    if (o == Txt_File && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            Command1_Click();
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}
