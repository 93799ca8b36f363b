/*
 * Shows the login dialog as a thin face over LoginPq71: the boxes are copied into the logic, the
 * logic runs, and its fields are copied back. carica starts a showing, and cmdOK_Click carries out
 * a check and closes the dialog when the logic's visibile has become false. mostraStato brings
 * caption, tooltips, buttons and cursor in line with the logic and has to follow whatever call may
 * change them. The logic is held by reference and must outlive the window.
 */
#include "ui/frm_Login.h"

#include "shell/LoginPq71.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frm_Login::frm_Login(LoginPq71& logica, QWidget* parent) : QDialog(parent), logica_(logica) {
    setObjectName(QStringLiteral("frm_Login"));
    setWindowTitle(QStringLiteral("BREVOXTEL"));
    QFont f(QStringLiteral("Verdana"));
    setFont(f);
    auto* g = new QGridLayout(this);
    // As large as its texts ask, and no larger or smaller: the window manager puts no resize
    // border under it.
    g->setSizeConstraint(QLayout::SetFixedSize);
    lblcaption = new QLabel(logica_.lblcaption, this);
    lblcaption->setObjectName(QStringLiteral("lblcaption"));
    g->addWidget(lblcaption, 0, 0, 1, 3);
    // Builds one row: a label in the first column and its box across the other two. The label is
    // handed back through lbl only where it is needed later, as for the extension, whose tooltip
    // mostraStato sets.
    auto box = [&](const char* nome, const QString& etichetta, int riga, QLabel** lbl) {
        auto* l = new QLabel(etichetta, this);
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(nome));
        // The buddy makes the "&" letter in the label a shortcut that moves the focus to the box.
        l->setBuddy(e);
        g->addWidget(l, riga, 0);
        g->addWidget(e, riga, 1, 1, 2);
        if (lbl)
            *lbl = l;
        return e;
    };
    txtUserName = box("txtUserName", QStringLiteral("&Codice PQ71:"), 1, nullptr);
    txtUserName->setMaxLength(4);
    txtPassword = box("txtPassword", QStringLiteral("&Password:"), 2, nullptr);
    txtPassword->setEchoMode(QLineEdit::Password);
    TxtInterno = box("TxtInterno", QStringLiteral("Interno:"), 3, &lblInterno);
    // Four characters are just enough for the word "conf", which the textChanged handler below
    // waits for.
    TxtInterno->setMaxLength(4);
    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new QPushButton(QStringLiteral("Annulla"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdConf = new QPushButton(QStringLiteral("CONF"), this);
    cmdConf->setObjectName(QStringLiteral("Command1_3"));
    lblVers = new QLabel(QStringLiteral("Vers"), this);
    lblVers->setObjectName(QStringLiteral("lblVers"));
    g->addWidget(cmdOK, 4, 0);
    g->addWidget(cmdCancel, 4, 1);
    g->addWidget(cmdConf, 4, 2);
    g->addWidget(lblVers, 5, 0, 1, 3);

    connect(cmdOK, &QPushButton::clicked, this, &frm_Login::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frm_Login::cmdCancel_Click);
    // Enter in the code moves to the password, Enter in the password runs the check: each is
    // taken by its box, so that the window's default button does not run the check as well.
    txtUserName->installEventFilter(this);
    txtPassword->installEventFilter(this);
    connect(cmdConf, &QPushButton::clicked, this, [this] {
        if (apriProfiloIAX)
            apriProfiloIAX();
        // The extension of the profile as the form left it.
        logica_.LeggiInterno();
        TxtInterno->setText(logica_.TxtInterno);
        mostraStato();
    });
    // textChanged also fires on setText, so a value of "conf" that comes from the logic opens the
    // profile too, just as typing its last letter does. Capitals make no difference.
    connect(TxtInterno, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (t.toLower() == QLatin1String("conf") && apriProfiloIAX)
            apriProfiloIAX();
    });
    // Lets the logic keep the windows alive during a long step. Clicks and keys can then arrive
    // while a call into the logic is still running. The function captures nothing, so it does not
    // depend on this window.
    logica_.pompaEventi = [] { QApplication::processEvents(); };
}

bool frm_Login::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress && (o == txtUserName || o == txtPassword)) {
        const int tasto = static_cast<QKeyEvent*>(e)->key();
        // Return is the main key and Enter the one on the keypad.
        if (tasto == Qt::Key_Return || tasto == Qt::Key_Enter) {
            if (o == txtUserName) {
                txtPassword->setFocus();
                // With the old password selected, the first key typed replaces it.
                txtPassword->selectAll();
            } else {
                cmdOK_Click();
            }
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void frm_Login::carica(const QString& codiceUtente) {
    logica_.txtUserName = codiceUtente;
    logica_.txtPassword.clear();
    // cmdOK_Click takes a false visibile as the order to close. Left false from an earlier
    // showing, it could close the window after a check that failed.
    logica_.visibile = true;
    logica_.Form_Load();
    // Filled only after Form_Load, so that the boxes show what it has left in the logic rather
    // than what was there before.
    txtUserName->setText(logica_.txtUserName);
    txtPassword->setText(logica_.txtPassword);
    TxtInterno->setText(logica_.TxtInterno);
    lblVers->setText(logica_.lblVers);
    mostraStato();
    // With the code given, the password is what the operator types.
    if (!codiceUtente.isEmpty())
        txtPassword->setFocus();
}

void frm_Login::mostraStato() {
    lblcaption->setText(logica_.lblcaption);
    lblcaption->setToolTip(logica_.lblcaptionToolTip);
    lblInterno->setToolTip(logica_.lblInternoToolTip);
    // One flag drives both buttons and the cursor: while it is false the pointer shows waiting.
    // The CONF button is not touched.
    cmdOK->setEnabled(logica_.pulsantiAbilitati);
    cmdCancel->setEnabled(logica_.pulsantiAbilitati);
    setCursor(logica_.pulsantiAbilitati ? Qt::ArrowCursor : Qt::WaitCursor);
}

void frm_Login::cmdOK_Click() {
    logica_.txtUserName = txtUserName->text();
    logica_.txtPassword = txtPassword->text();
    logica_.TxtInterno = TxtInterno->text();
    // Cleared so that a focus request left by an earlier check is not obeyed again after this one.
    logica_.fuoco = LoginPq71::Fuoco::Nessuno;
    setCursor(Qt::WaitCursor);
    const auto esito = logica_.cmdOK_Click();
    // The logic may have changed the password, so the box is brought back in line before the focus
    // is set.
    txtPassword->setText(logica_.txtPassword);
    mostraStato();
    if (logica_.fuoco == LoginPq71::Fuoco::Interno)
        TxtInterno->setFocus();
    if (logica_.fuoco == LoginPq71::Fuoco::Password) {
        txtPassword->setFocus();
        txtPassword->selectAll();
    }
    // If the logic keeps the window visible, the dialog stays open for another try. Once hidden,
    // only the two successful outcomes accept; any other closes it as rejected.
    if (!logica_.visibile) {
        if (esito == LoginPq71::Esito::Riuscito || esito == LoginPq71::Esito::ChiamataAutorizzata)
            accept();
        else
            reject();
    }
}

void frm_Login::cmdCancel_Click() {
    logica_.cmdCancel_Click();
    reject();
}

void frm_Login::mostraDidascalia(const QString& testo) {
    lblcaption->setText(testo);
    // setText only schedules a paint for the event loop. repaint draws now, so the text appears
    // even if the caller goes on working without returning to the loop.
    lblcaption->repaint();
}
