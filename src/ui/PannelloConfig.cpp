#include "ui/PannelloConfig.h"

#include "shell/AppState.h"
#include "shell/Conv.h"
#include "shell/ProfiloBrevox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

PannelloConfig::PannelloConfig(AppState& state, ProfiloBrevox& profilo, QWidget* parent)
    : QWidget(parent), state_(state), profilo_(profilo) {
    setObjectName(QStringLiteral("Frame1"));
    auto* g = new QGridLayout(this);
    int riga = 0;
    auto box = [&](const char* nome, const QString& etichetta, const QString& valore = {}) {
        auto* e = new QLineEdit(valore, this);
        e->setObjectName(QLatin1String(nome));
        g->addWidget(new QLabel(etichetta, this), riga, 0);
        g->addWidget(e, riga++, 1, 1, 3);
        return e;
    };
    TxtServer = box("TxtServer", QStringLiteral("server"));
    TxtPorta = box("TxtPorta", QStringLiteral("porta"), QStringLiteral("5038"));
    TxtLogin = box("TxtLogin", QStringLiteral("Login"));
    TxtSecret = box("TxtSecret", QStringLiteral("Secret"));
    TxtSecret->setEchoMode(QLineEdit::Password);
    TxtCallerID =
        box("TxtCallerID", QStringLiteral("CallerID"), QStringLiteral("Asterisk x $CALLED"));
    TxtContext = box("TxtContext", QStringLiteral("Context"), QStringLiteral("from-internal"));
    TxtCodaOutgoing = box("TxtCodaOutgoing", QStringLiteral("Coda Outgoing"));
    TxtQuantiInterni = box("TxtQuantiInterni", QStringLiteral("N.Interni"));
    TxtPrimoInterno = box("TxtPrimoInterno", QStringLiteral("1o  Int."));
    chkAsync = new QCheckBox(QStringLiteral("Async"), this);
    chkAsync->setObjectName(QStringLiteral("chkAsync"));
    chkAsync->setChecked(true);
    chkAllEvents = new QCheckBox(QStringLiteral("all events"), this);
    chkAllEvents->setObjectName(QStringLiteral("chkAllEvents"));
    g->addWidget(chkAsync, riga, 0);
    g->addWidget(chkAllEvents, riga++, 1);
    const QString testi[4] = {QStringLiteral("close"), QStringLiteral("cls"),
                              QStringLiteral("&Salva"), QStringLiteral("x")};
    for (int i = 0; i < 4; ++i) {
        Command1[i] = new QPushButton(testi[i], this);
        Command1[i]->setObjectName(QStringLiteral("Command1_%1").arg(i));
        g->addWidget(Command1[i], riga, i);
        connect(Command1[i], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    }
    Command1[3]->setToolTip(QStringLiteral("Annulla"));
    hide();
}

void PannelloConfig::VisualizzaConfig() {
    const PannelloManager& p = state_.pannello;
    TxtServer->setText(p.wsRemoteHost);
    TxtPorta->setText(QString::number(p.wsRemotePort));
    TxtLogin->setText(p.TxtLogin);
    TxtSecret->setText(p.TxtSecret);
    TxtCallerID->setText(p.TxtCallerID.isEmpty() ? TxtCallerID->text() : p.TxtCallerID);
    TxtContext->setText(p.TxtContext.isEmpty() ? TxtContext->text() : p.TxtContext);
    TxtCodaOutgoing->setText(p.TxtCodaOutgoing);
    TxtQuantiInterni->setText(p.TxtQuantiInterni);
    TxtPrimoInterno->setText(p.TxtPrimoInterno);
    move(0, 0);
    if (parentWidget() && parentWidget()->window()->isHidden() && ripristinaFinestra)
        ripristinaFinestra();
    show();
    raise();
}

void PannelloConfig::Command1_Click(int index) {
    PannelloManager& p = state_.pannello;
    switch (index) {
    case 0:
        if (chiudiCollegamento)
            chiudiCollegamento();
        break;
    case 1:
        if (pulisciTracce)
            pulisciTracce();
        break;
    case 2: {
        // The link is closed with both of its flags; a new server or port takes effect at the
        // next connect.
        if (chiudiCollegamento)
            chiudiCollegamento();
        p.TxtServer = TxtServer->text();
        p.wsRemoteHost = p.TxtServer;
        if (const auto porta = Conv::toLong(TxtPorta->text());
            porta && *porta > 0 && *porta < 65536)
            p.wsRemotePort = *porta;
        p.TxtPorta = QString::number(p.wsRemotePort);
        p.TxtLogin = TxtLogin->text();
        p.TxtSecret = TxtSecret->text();
        p.TxtCallerID = TxtCallerID->text();
        p.TxtContext = TxtContext->text();
        p.TxtCodaOutgoing = TxtCodaOutgoing->text();
        p.TxtQuantiInterni = TxtQuantiInterni->text();
        p.TxtPrimoInterno = TxtPrimoInterno->text();
        profilo_.SalvaProfilo();
        hide();
        break;
    }
    case 3:
        hide();
        break;
    default:
        break;
    }
}

void PannelloConfig::mnuConfig_Click() {
    hide();
    profilo_.SalvaProfilo();
}
bool PannelloConfig::asincrono() const {
    return chkAsync->isChecked();
}
