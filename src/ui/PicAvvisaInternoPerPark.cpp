/*
 * Lets an operator announce a parked call, send a text message or pick a park slot with one set of
 * widgets. VisualizzaPicAvvisaInternoPerPark sets up the park layout, and the other two layouts
 * call it first and then change what differs. No mode is stored: the handlers tell the layouts
 * apart by whether CmdSendMsg is visible or TxtMessaggioPer is hidden, so a change of visibility
 * changes behaviour. Key presses that eventFilter sees on the entry fields go to the KeyDown
 * methods, which look recipients up in elenco_, send through core_ or dial through chiama.
 */
#include "ui/PicAvvisaInternoPerPark.h"

#include "crmlink/ElencoOperatori.h"
#include "crmlink/MessaggiOperatore.h"
#include "shell/Conv.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Gives whole-number text, dropping any fraction toward zero: a value of 201.7 becomes "201".
QString valoreDecimale(const QString& s) {
    return QString::number(static_cast<qint64>(std::trunc(Conv::numericValue(s))));
}
} // namespace

PicAvvisaInternoPerPark::PicAvvisaInternoPerPark(MessaggiOperatore& core, ElencoOperatori* elenco,
                                                 QWidget* parent)
    : QFrame(parent), core_(core), elenco_(elenco) {
    setObjectName(QStringLiteral("PicAvvisaInternoPerPark"));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(2);
    auto* riga = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("Msg x"), this);
    Label1->setTextFormat(Qt::PlainText);
    TxtMessaggioPer = new QComboBox(this);
    TxtMessaggioPer->setObjectName(QStringLiteral("TxtMessaggioPer"));
    TxtMessaggioPer->setEditable(true);
    TxtMessaggioPer->setInsertPolicy(QComboBox::NoInsert);
    QFont fisso(QStringLiteral("Courier New"));
    fisso.setStyleHint(QFont::Monospace);
    TxtMessaggioPer->setFont(fisso);
    riga->addWidget(Label1);
    riga->addWidget(TxtMessaggioPer, 1);
    cmdTastiMsgPark = new QPushButton(QStringLiteral("x"), this);
    cmdTastiMsgPark->setObjectName(QStringLiteral("cmdTastiMsgPark"));
    cmdTastiMsgPark->setFixedWidth(22);
    riga->addWidget(cmdTastiMsgPark);
    v->addLayout(riga);
    auto* opzioni = new QHBoxLayout;
    const char* nomi[3] = {"msg", "tel", "msg+tel"};
    for (int i = 0; i < 3; ++i) {
        OptPark[i] = new QRadioButton(QString::fromLatin1(nomi[i]), this);
        OptPark[i]->setObjectName(QStringLiteral("OptPark%1").arg(i));
        opzioni->addWidget(OptPark[i]);
        // The operator's choice (a click, never a choice made by the program).
        connect(OptPark[i], &QRadioButton::clicked, this, [this, i] { emit opzioneParkScelta(i); });
    }
    OptPark[0]->setChecked(true);
    v->addLayout(opzioni);
    auto* testo = new QHBoxLayout;
    TxtMsgPark = new QLineEdit(this);
    TxtMsgPark->setObjectName(QStringLiteral("TxtMsgPark"));
    testo->addWidget(TxtMsgPark, 1);
    CmdSendMsg = new QPushButton(QStringLiteral("invia"), this);
    CmdSendMsg->setObjectName(QStringLiteral("CmdSendMsg"));
    testo->addWidget(CmdSendMsg);
    v->addLayout(testo);
    auto* caselle = new QGridLayout;
    caselle->setSpacing(1);
    for (int i = 0; i < kCaselle; ++i) {
        // The caption is also data: a click hands the button's text to the core as the slot.
        // Captions run from 701 to 708 until impostaCaselle replaces them.
        cmdNumInternoPark[i] = new QPushButton(QString::number(701 + i), this);
        cmdNumInternoPark[i]->setObjectName(QStringLiteral("cmdNumInternoPark_%1").arg(i));
        cmdNumInternoPark[i]->setMaximumWidth(44);
        caselle->addWidget(cmdNumInternoPark[i], 0, i);
        connect(cmdNumInternoPark[i], &QPushButton::clicked, this,
                [this, i] { cmdNumInternoPark_Click(i); });
    }
    v->addLayout(caselle);
    connect(CmdSendMsg, &QPushButton::clicked, this, [this] { CmdSendMsg_Click(); });
    connect(cmdTastiMsgPark, &QPushButton::clicked, this, [this] { cmdTastiMsgPark_Click(); });
    // activated is raised by the operator's choice, not by changes made in code. Choosing puts the
    // whole item text in the edit, so it is replaced with the extension kept as item data, which
    // destinatario then returns.
    connect(TxtMessaggioPer, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
        TxtMessaggioPer->setEditText(QString::number(TxtMessaggioPer->itemData(i).toInt()));
        if (TxtMsgPark->isEnabled())
            TxtMsgPark->setFocus();
    });
    TxtMessaggioPer->lineEdit()->installEventFilter(this);
    TxtMsgPark->installEventFilter(this);
    hide();
}

void PicAvvisaInternoPerPark::impostaCaselle(const QStringList& caselle) {
    // Stops at the shorter of the two: with three captions, buttons 3 to 7 keep their text, and a
    // ninth caption is ignored.
    for (int i = 0; i < kCaselle && i < caselle.size(); ++i)
        cmdNumInternoPark[i]->setText(caselle.at(i));
}

void PicAvvisaInternoPerPark::scegliOpzionePark(int indice) {
    if (indice >= 0 && indice < 3)
        OptPark[indice]->setChecked(true);
}

QString PicAvvisaInternoPerPark::destinatario() const {
    return TxtMessaggioPer->currentText();
}

int PicAvvisaInternoPerPark::opzione() const {
    for (int i = 0; i < 3; ++i)
        if (OptPark[i]->isChecked())
            return i;
    return 0;
}

void PicAvvisaInternoPerPark::VisualizzaPicAvvisaInternoPerPark() {
    if (parentWidget())
        setGeometry(37, 48, std::max(217, sizeHint().width()), std::max(110, sizeHint().height()));
    show();
    raise();
    // State is set again in full because the message or slot layout may have hidden, disabled or
    // realigned these widgets earlier.
    Label1->setVisible(true);
    TxtMessaggioPer->setVisible(true);
    for (QRadioButton* o : OptPark)
        o->setVisible(true);
    TxtMsgPark->setEnabled(true);
    TxtMsgPark->setAlignment(Qt::AlignLeft);
    TxtMsgPark->setText(QStringLiteral("Chiamata in PARK su"));
    Label1->setText(QStringLiteral("Msg x"));
    for (QPushButton* b : cmdNumInternoPark)
        b->setVisible(true);
    CmdSendMsg->setVisible(false);
    CaricaComboInterniDisponibili();
}

void PicAvvisaInternoPerPark::VisualizzaInvioMsg() {
    VisualizzaPicAvvisaInternoPerPark();
    for (QPushButton* b : cmdNumInternoPark)
        b->setVisible(false);
    CmdSendMsg->setVisible(true);
    TxtMessaggioPer->setEditText(QStringLiteral("*"));
    for (QRadioButton* o : OptPark)
        o->setVisible(false);
    TxtMsgPark->setText(QStringLiteral("Testo del msg"));
    TxtMsgPark->setAlignment(Qt::AlignLeft);
    TxtMsgPark->setEnabled(true);
    TxtMessaggioPer->setFocus();
    TxtMessaggioPer->lineEdit()->selectAll();
}

void PicAvvisaInternoPerPark::VisualizzaScegliCasellaPark() {
    VisualizzaPicAvvisaInternoPerPark();
    TxtMessaggioPer->setVisible(false);
    for (QRadioButton* o : OptPark)
        o->setVisible(false);
    Label1->setText(QStringLiteral("Cliccare su un pulsante"));
    TxtMsgPark->setText(QStringLiteral("scegli la casella PARK"));
    TxtMsgPark->setAlignment(Qt::AlignCenter);
    TxtMsgPark->setEnabled(false);
}

void PicAvvisaInternoPerPark::CaricaComboInterniDisponibili() {
    if (!elenco_)
        return;
    QList<ElencoOperatori::Voce> voci;
    if (!elenco_->InterniDisponibili(voci))
        return;
    // clear() empties the edit too, and the first item added to an empty combo becomes current and
    // fills it, so a recipient already typed is saved and put back. With no directory or a failed
    // query the method has returned by now, leaving the old list.
    const QString testo = TxtMessaggioPer->currentText();
    TxtMessaggioPer->clear();
    for (const auto& v : voci)
        TxtMessaggioPer->addItem(v.testo, v.interno);
    TxtMessaggioPer->setEditText(testo);
}

void PicAvvisaInternoPerPark::cmdNumInternoPark_Click(int Index) {
    if (Index < 0 || Index >= kCaselle)
        return;
    // isHidden reports the explicit hide done by the slot layout; a test on isVisible would also
    // react to a hidden parent.
    const bool sceltaCasella = TxtMessaggioPer->isHidden();
    // The button index is cast as it is, so the order of OptPark has to match the values of
    // OpzionePark.
    const auto o = static_cast<MessaggiOperatore::OpzionePark>(opzione());
    if (core_.cmdNumInternoPark_Click(sceltaCasella, cmdNumInternoPark[Index]->text(),
                                      destinatario(), o, TxtMsgPark->text()))
        hide();
}

void PicAvvisaInternoPerPark::CmdSendMsg_Click() {
    core_.CmdSendMsg_Click(destinatario(), TxtMsgPark->text());
    // Nothing in this class resets the flag; the code that reads it has to clear it.
    SaltaInvio = true;
    hide();
}

void PicAvvisaInternoPerPark::cmdTastiMsgPark_Click() {
    hide();
}

// Returning true keeps the key from the field, while false lets the field handle it as well. On
// FocusIn the selection waits for a zero timer, because the click that gave the focus would
// otherwise move the cursor and drop it. The field is the timer's context, so nothing runs if it
// is destroyed first.
bool PicAvvisaInternoPerPark::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        const int tasto = static_cast<QKeyEvent*>(e)->key();
        if (o == TxtMessaggioPer->lineEdit())
            return TxtMessaggioPer_KeyDown(tasto);
        if (o == TxtMsgPark)
            return TxtMsgPark_KeyDown(tasto);
    } else if (e->type() == QEvent::FocusIn) {
        // Typing replaces the whole text.
        if (auto* l = qobject_cast<QLineEdit*>(o))
            QTimer::singleShot(0, l, [l] { l->selectAll(); });
    }
    return QFrame::eventFilter(o, e);
}

bool PicAvvisaInternoPerPark::TxtMessaggioPer_KeyDown(int tasto) {
    if (tasto != Qt::Key_Return && tasto != Qt::Key_Enter)
        return false;
    const QString d = destinatario();
    // In the message layout Return goes on to the text even when the search finds nothing; the
    // recipient then stays as typed.
    if (CmdSendMsg->isVisible()) {
        if (ElencoOperatori::TestRicerca(d) && elenco_) {
            const QString r = elenco_->CercaOperatore(d);
            if (Conv::numericValue(r) != 0)
                TxtMessaggioPer->setEditText(valoreDecimale(r));
        }
        TxtMsgPark->setFocus();
        return true;
    }
    const bool tel = OptPark[1]->isChecked();
    if (ElencoOperatori::TestInterno(d)) {
        if (tel) {
            if (chiama)
                chiama(valoreDecimale(d));
            return false;
        }
        TxtMsgPark->setFocus();
        return true;
    }
    // If the entry is not an extension, a search needs four characters: "ross" is looked up, "ros"
    // is not. A result with numeric value 0 counts as no match, and the focus stays here.
    if (d.size() >= 4 && elenco_) {
        const QString r = elenco_->CercaOperatore(d);
        if (Conv::numericValue(r) != 0) {
            if (tel) {
                hide();
                if (chiama)
                    chiama(valoreDecimale(r));
                return false;
            }
            TxtMessaggioPer->setEditText(valoreDecimale(r));
            TxtMsgPark->setFocus();
            return true;
        }
    }
    return false;
}

bool PicAvvisaInternoPerPark::TxtMsgPark_KeyDown(int tasto) {
    if (tasto == Qt::Key_Up) {
        if (TxtMessaggioPer->isVisible())
            TxtMessaggioPer->setFocus();
        return false;
    }
    if (tasto != Qt::Key_Return && tasto != Qt::Key_Enter)
        return false;
    const QString d = destinatario();
    if (CmdSendMsg->isVisible()) {
        // "*" is what VisualizzaInvioMsg puts in the recipient field, so it has to be accepted
        // beside an extension. With another recipient Return sends nothing.
        if (ElencoOperatori::TestInterno(d) || d == QLatin1String("*")) {
            CmdSendMsg_Click();
            return true;
        }
        return false;
    }
    // In the park layout Return stands for a click on the first slot button, whose caption, 701
    // unless replaced, goes to the core.
    if (ElencoOperatori::TestInterno(d)) {
        cmdNumInternoPark_Click(0);
        return true;
    }
    return false;
}
