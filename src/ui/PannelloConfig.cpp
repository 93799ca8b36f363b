/*
 * Fills the settings boxes from AppState, takes back what the operator edited and has the profile
 * written. VisualizzaConfig records in mostrati_ the text it puts in each box, and the save branch
 * of Command1_Click compares against that record, so the panel has to be opened through
 * VisualizzaConfig before a save. Edits go into state_ first, and salva then calls the profile
 * object without arguments. Closing the link, clearing the traces and restoring the main window
 * are left to callbacks, which are tested before each call because they may be unset.
 */
#include "ui/PannelloConfig.h"

#include "shell/AppState.h"
#include "shell/Conv.h"
#include "shell/ProfiloBrevox.h"
#include "ui/TwipsFinestra.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Shown when the state holds an empty caller id or context. The text is recorded in mostrati_ like
// any other, so leaving it alone counts as unchanged and the state stays empty.
const QString kCallerIDProgetto = QStringLiteral("Asterisk x $CALLED");
const QString kContextProgetto = QStringLiteral("from-internal");
} // namespace

PannelloConfig::PannelloConfig(AppState& state, ProfiloBrevox& profilo, QWidget* parent)
    : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint), state_(state), profilo_(profilo) {
    setObjectName(QStringLiteral("Frame1"));
    // Opaque, with a border: nothing of the window beneath shows through.
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(pal);
    auto* g = new QGridLayout(this);
    int riga = 0;
    // Adds one labelled row; riga moves on only after the edit is placed, so label and edit share
    // it. The nine boxes fill rows 0 to 8, the check boxes go on row 9 and the four buttons on row
    // 10, which is why an edit spans columns 1 to 3.
    auto box = [&](const char* nome, const QString& etichetta, const QString& valore = {}) {
        auto* e = new QLineEdit(valore, this);
        e->setObjectName(QLatin1String(nome));
        auto* l = new QLabel(etichetta, this);
        l->setBuddy(e);
        g->addWidget(l, riga, 0);
        g->addWidget(e, riga++, 1, 1, 3);
        return e;
    };
    TxtServer = box("TxtServer", QStringLiteral("server"));
    TxtPorta = box("TxtPorta", QStringLiteral("porta"), QStringLiteral("5038"));
    TxtLogin = box("TxtLogin", QStringLiteral("Login"));
    TxtSecret = box("TxtSecret", QStringLiteral("Secret"));
    TxtSecret->setEchoMode(QLineEdit::Password);
    TxtCallerID = box("TxtCallerID", QStringLiteral("CallerID"), kCallerIDProgetto);
    TxtContext = box("TxtContext", QStringLiteral("Context"), kContextProgetto);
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
        Command1[i]->setAutoDefault(false);
        g->addWidget(Command1[i], riga, i);
        connect(Command1[i], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    }
    ++riga;
    Command1[3]->setToolTip(QStringLiteral("Annulla"));
    lblEsito = new QLabel(this);
    lblEsito->setObjectName(QStringLiteral("lblEsito"));
    lblEsito->setTextFormat(Qt::PlainText);
    lblEsito->setWordWrap(true);
    lblEsito->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    lblEsito->hide();
    g->addWidget(lblEsito, riga, 0, 1, 4);
    hide();
}

void PannelloConfig::VisualizzaConfig() {
    const PannelloManager& p = state_.pannello;
    auto mostra = [this](Casella c, QLineEdit* e, const QString& valore) {
        e->setText(valore);
        e->setCursorPosition(0);
        mostrati_[c] = valore;
    };
    mostra(Server, TxtServer, p.wsRemoteHost);
    mostra(Porta, TxtPorta, QString::number(p.wsRemotePort));
    mostra(Login, TxtLogin, p.TxtLogin);
    mostra(Secret, TxtSecret, p.TxtSecret);
    mostra(CallerID, TxtCallerID, p.TxtCallerID.isEmpty() ? kCallerIDProgetto : p.TxtCallerID);
    mostra(Context, TxtContext, p.TxtContext.isEmpty() ? kContextProgetto : p.TxtContext);
    mostra(CodaOutgoing, TxtCodaOutgoing, p.TxtCodaOutgoing);
    mostra(QuantiInterni, TxtQuantiInterni, QString::number(state_.QuantiInterni));
    mostra(PrimoInterno, TxtPrimoInterno, QString::number(state_.PrimoInterno));
    lblEsito->hide();
    // Comes before posiziona, which can align to the main window only once that is visible.
    if (parentWidget() && parentWidget()->window()->isHidden() && ripristinaFinestra)
        ripristinaFinestra();
    adjustSize();
    posiziona();
    show();
    raise();
    activateWindow();
    TxtServer->setFocus();
}

void PannelloConfig::posiziona() {
    // Over the main window's top left corner, whole on the screen.
    const QWidget* finestra = parentWidget() ? parentWidget()->window() : nullptr;
    // A main window that is not visible gives no usable corner, so the available screen area
    // supplies one.
    const QPoint angolo = finestra && finestra->isVisible()
                              ? finestra->mapToGlobal(QPoint(0, 0))
                              : Twips::areaDisponibile(pos()).topLeft();
    Twips::dentroSchermo(this, angolo);
}

bool PannelloConfig::salva() {
    if (profilo_.SalvaProfilo()) {
        lblEsito->hide();
        return true;
    }
    lblEsito->setText(QStringLiteral("Profilo non salvato: ") + profilo_.FileProfilo);
    lblEsito->show();
    // A panel already open is not refilled, as that would overwrite what the operator typed.
    // Refilling also hides lblEsito, so it is shown once more before the size is adjusted to
    // include it.
    if (!isVisible())
        VisualizzaConfig();
    lblEsito->show();
    adjustSize();
    return false;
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
        // next connect. Only what the operator changed is taken: the rest stays as it is in
        // force, and the profile keeps its own values for it.
        if (chiudiCollegamento)
            chiudiCollegamento();
        // Compares text, not values: with 5038 shown, 05038 counts as a change, while typing 5038
        // again does not.
        auto cambiata = [this](Casella c, const QLineEdit* e) { return e->text() != mostrati_[c]; };
        // Casella finds the recorded text and RigaProfilo names the setting for dalProfilo; they
        // are separate enums, so each call must pair them correctly. An emptied box counts as a
        // change and stores an empty string.
        auto prendi = [&](Casella c, const QLineEdit* e, QString& target,
                          PannelloManager::RigaProfilo r) {
            if (!cambiata(c, e))
                return;
            target = e->text();
            p.dalProfilo(r);
        };
        prendi(Server, TxtServer, p.wsRemoteHost, PannelloManager::Server);
        p.TxtServer = p.wsRemoteHost;
        if (cambiata(Porta, TxtPorta)) {
            // Accepts 1 to 65535. With 5038 in force, 70000 or text that does not convert leaves
            // 5038 in place and dalProfilo is not called.
            if (const auto porta = Conv::toLong(TxtPorta->text());
                porta && *porta > 0 && *porta < 65536) {
                p.wsRemotePort = *porta;
                p.dalProfilo(PannelloManager::Porta);
            }
        }
        // Written from the number in force, so a rejected entry does not reach this text copy.
        p.TxtPorta = QString::number(p.wsRemotePort);
        prendi(Login, TxtLogin, p.TxtLogin, PannelloManager::Login);
        prendi(Secret, TxtSecret, p.TxtSecret, PannelloManager::Secret);
        prendi(CallerID, TxtCallerID, p.TxtCallerID, PannelloManager::CallerID);
        prendi(Context, TxtContext, p.TxtContext, PannelloManager::Context);
        prendi(CodaOutgoing, TxtCodaOutgoing, p.TxtCodaOutgoing, PannelloManager::Coda);
        // The extension range: a whole number above 0 takes effect at the monitor's next grid.
        auto intervallo = [&](Casella c, const QLineEdit* e, std::int32_t& target) {
            if (!cambiata(c, e))
                return;
            // With 20 in force, an entry of 0 keeps 20 and the save still goes on.
            if (const auto n = Conv::toLong(e->text()); n && *n > 0)
                target = *n;
        };
        intervallo(QuantiInterni, TxtQuantiInterni, state_.QuantiInterni);
        intervallo(PrimoInterno, TxtPrimoInterno, state_.PrimoInterno);
        p.TxtQuantiInterni = QString::number(state_.QuantiInterni);
        p.TxtPrimoInterno = QString::number(state_.PrimoInterno);
        // The new values are already in force here, and a failed write does not take them back.
        // The panel then stays open with mostrati_ unchanged, so pressing the button again takes
        // the same edits and retries the write.
        if (salva())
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
    // Hidden first, so that a failed save finds the panel invisible and reopens it, refilled from
    // the state. Edits left in the boxes are not applied on this path.
    hide();
    salva();
}

void PannelloConfig::hideEvent(QHideEvent* e) {
    QFrame::hideEvent(e);
    // The keys go back to the main window (its dial field), not to a panel out of sight.
    if (QWidget* finestra = parentWidget() ? parentWidget()->window() : nullptr;
        finestra && finestra->isVisible())
        finestra->activateWindow();
}

bool PannelloConfig::asincrono() const {
    return chkAsync->isChecked();
}
