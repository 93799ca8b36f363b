#include "ui/Frm_Vortiq.h"

#include "crmlink/CollegamentoComandi.h"
#include "crmlink/TracciaComandi.h"
#include "shell/AppState.h"
#include "ui/AggiornamentoDifferito.h"
#include "ui/TwipsFinestra.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

void Frm_Vortiq::usaCarattereFisso() {
    QFont f(QStringLiteral("Courier new"));
    f.setStyleHint(QFont::Monospace);
    Text1->setFont(f);
}

Frm_Vortiq::Frm_Vortiq(AppState& state, CollegamentoComandi& link, QWidget* parent)
    : QWidget(parent, Qt::Window), state_(state), link_(link) {
    setObjectName(QStringLiteral("Frm_Vortiq"));
    // Plain text only: the trace holds what datagrams carried.
    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    // The trace is never edited: no undo history that would keep every removed line.
    Text1->setUndoRedoEnabled(false);
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    chkOnlyLocalhost = new QCheckBox(QStringLiteral("Rispondi Solo a Localhost"), Frame1);
    chkOnlyLocalhost->setObjectName(QStringLiteral("chkOnlyLocalhost"));
    CmdClear = new QPushButton(QStringLiteral("clear"), Frame1);
    CmdClear->setObjectName(QStringLiteral("CmdClear"));
    auto* riga = new QHBoxLayout(Frame1);
    riga->setContentsMargins(4, 2, 4, 2);
    riga->addWidget(chkOnlyLocalhost);
    riga->addStretch();
    riga->addWidget(CmdClear);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Text1, 1);
    layout->addWidget(Frame1, 0);

    chkOnlyLocalhost->setChecked(link_.chkOnlyLocalhost());
    // The gate can only be turned off where the site allows it.
    chkOnlyLocalhost->setEnabled(link_.gateModificabile());
    connect(chkOnlyLocalhost, &QCheckBox::toggled, this, [this](bool acceso) {
        if (!link_.impostaSoloLocalhost(acceso))
            chkOnlyLocalhost->setChecked(true);
    });
    connect(&link_, &CollegamentoComandi::soloLocalhostCambiato, chkOnlyLocalhost,
            &QCheckBox::setChecked);
    connect(CmdClear, &QPushButton::clicked, &link_, &CollegamentoComandi::CmdClear_Click);
    connect(&link_, &CollegamentoComandi::voceTraccia, this, &Frm_Vortiq::voceAggiunta);
    connect(&link_, &CollegamentoComandi::tracciaSvuotata, this, &Frm_Vortiq::svuotata);

    setWindowTitle(QStringLiteral("FrmVortiq - Asterisk - debug"));
    resize(520, 360);
    // The trace may hold entries already: the first showing lays them out.
    aggiornamento_ = new AggiornamentoDifferito(this, [this] { applica(); });
    aggiornamento_->richiedi();
}

void Frm_Vortiq::Form_Load(const QWidget* mainWindow) {
    setWindowTitle(QStringLiteral("FrmVortiq - Asterisk - debug cmd$=") + state_.RigaComando +
                   QStringLiteral(" Port:") + QString::number(link_.portaLocale()));
    const QScreen* screen = this->screen();
    if (screen) {
        const QRect area = screen->geometry();
        int top = mainWindow ? mainWindow->frameGeometry().bottom() + 1 : 0;
        if (top > area.bottom())
            top = 0;
        // Whole on the screen, frame included: under a main window as high as the screen it
        // rises over the main window's bottom.
        const QMargins m = Twips::cornice(this);
        Twips::dentroSchermo(this, QPoint(area.right() + 1 - width() - m.left() - m.right(), top));
    }
    hide();
}

void Frm_Vortiq::mnuFrmVortiq_Click() {
    setVisible(!isVisible());
    if (isVisible())
        Twips::dentroSchermo(this);
}

void Frm_Vortiq::closeEvent(QCloseEvent* e) {
    // Closed by the operator: only hidden; the link goes on. At shut-down it closes.
    if (state_.InChiusura) {
        e->accept();
        return;
    }
    e->ignore();
    hide();
}

void Frm_Vortiq::voceAggiunta(const QString& voce) {
    if (!isVisible()) {
        // Hidden: nothing is laid out now; the text is laid anew when the window is shown.
        ricostruire_ = true;
        inAttesa_.clear();
        caratteriInAttesa_ = 0;
    } else if (!ricostruire_) {
        inAttesa_.append(voce);
        caratteriInAttesa_ += voce.size();
        if (caratteriInAttesa_ > TracciaComandi::kLunghezzaMassima) {
            ricostruire_ = true;
            inAttesa_.clear();
            caratteriInAttesa_ = 0;
        }
    }
    aggiornamento_->richiedi();
}

void Frm_Vortiq::svuotata() {
    inAttesa_.clear();
    caratteriInAttesa_ = 0;
    ricostruire_ = false;
    Text1->clear();
}

void Frm_Vortiq::applica() {
    if (ricostruire_) {
        ricostruire_ = false;
        inAttesa_.clear();
        caratteriInAttesa_ = 0;
        Text1->setPlainText(link_.traccia().testo());
        return;
    }
    if (inAttesa_.isEmpty())
        return;
    // The newest entry goes on top: the entries of this turn in reverse order, before the rest.
    QString nuove;
    nuove.reserve(caratteriInAttesa_);
    for (auto i = inAttesa_.crbegin(); i != inAttesa_.crend(); ++i)
        nuove += *i;
    inAttesa_.clear();
    caratteriInAttesa_ = 0;
    QTextDocument* doc = Text1->document();
    QTextCursor c(doc);
    c.movePosition(QTextCursor::Start);
    c.insertText(nuove);
    // The oldest characters beyond what the trace keeps go (the view holds no CR).
    const int tieni = static_cast<int>(link_.traccia().lunghezzaSenzaCr());
    if (doc->characterCount() - 1 > tieni) {
        c.setPosition(tieni);
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
}
