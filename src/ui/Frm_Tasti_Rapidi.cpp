/*
 * Builds the agenda's small editor in code and carries out the choices of its three menus. One
 * window holds two frames, one for a speed key and one for a phonebook entry, and shows one at a
 * time. RigaRubrica selects the mode: 0 means the key in IndiceTasto, any other value a phonebook
 * row counted from 1. It therefore has to be set before Form_Load, which reads it. Both apply
 * buttons check their fields, write through the agenda's own key table or phonebook, have the
 * agenda refresh its display and hide the window.
 */
#include "ui/Frm_Tasti_Rapidi.h"

#include "shell/Conv.h"
#include "tools/TastiRapidi.h"
#include "ui/Frm_Chiamate_Agenda.h"
#include "ui/TwipsFinestra.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// One caption per phonebook field, in the order of the field indexes: TxtRubrica[i] takes caption
// i here and field i of the entry in ModRubrica_Click. The list must stay as long as TxtRubrica,
// 11 items, since the constructor reads it with at().
const QStringList& etichetteRubrica() {
    static const QStringList e = {
        QStringLiteral("Cognome"),     QStringLiteral("Nome"),      QStringLiteral("Indirizzo"),
        QStringLiteral("Cap"),         QStringLiteral("Città"),     QStringLiteral("Recapito"),
        QStringLiteral("Tel.Ufficio"), QStringLiteral("Cellulare"), QStringLiteral("Tel.Casa"),
        QStringLiteral("Note 1"),      QStringLiteral("Note 2")};
    return e;
}

} // namespace

Frm_Tasti_Rapidi::Frm_Tasti_Rapidi(Frm_Chiamate_Agenda& agenda, QWidget* parent)
    : QWidget(parent, Qt::Tool), agenda_(agenda) {
    setObjectName(QStringLiteral("Frm_Tasti_Rapidi"));
    setWindowTitle(QStringLiteral("Tasto rapido"));
    // Both callbacks start as message boxes and can be replaced after construction; the methods
    // below reach the operator only through them.
    avviso = [this](const QString& t) { QMessageBox::information(this, windowTitle(), t); };
    conferma = [this](const QString& t) {
        // No is the default button, so pressing Enter straight away declines the question.
        return QMessageBox::question(this, windowTitle(), t, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };

    auto* h = new QHBoxLayout(this);
    FrmTastiRapidi = new QGroupBox(QStringLiteral("Tasti Rapidi"), this);
    FrmTastiRapidi->setObjectName(QStringLiteral("FrmTastiRapidi"));
    auto* ft = new QFormLayout(FrmTastiRapidi);
    for (std::size_t i = 0; i < 2; ++i) {
        Combo1[i] = new QComboBox(FrmTastiRapidi);
        Combo1[i]->setObjectName(QStringLiteral("Combo1_%1").arg(i));
        // Editable, so a name or number that is not in the phonebook can be typed in;
        // Command1_Click reads the text, not the chosen item.
        Combo1[i]->setEditable(true);
    }
    Text1 = new QLineEdit(FrmTastiRapidi);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->installEventFilter(this);
    ft->addRow(QStringLiteral("Nome"), Combo1[0]);
    ft->addRow(QStringLiteral("Nome Breve"), Text1);
    ft->addRow(QStringLiteral("Numero"), Combo1[1]);
    // The activated signal comes only from a choice by the operator. Form_Load and n_Click change
    // the combo in code without triggering a refill of the numbers.
    connect(Combo1[0], qOverload<int>(&QComboBox::activated), this,
            [this](int i) { Combo1_Click(i); });

    FrmRubrica = new QGroupBox(QStringLiteral("Rubrica"), this);
    FrmRubrica->setObjectName(QStringLiteral("FrmRubrica"));
    auto* fr = new QFormLayout(FrmRubrica);
    for (std::size_t i = 0; i < TxtRubrica.size(); ++i) {
        TxtRubrica[i] = new QLineEdit(FrmRubrica);
        TxtRubrica[i]->setObjectName(QStringLiteral("TxtRubrica_%1").arg(i));
        TxtRubrica[i]->installEventFilter(this);
        fr->addRow(etichetteRubrica().at(static_cast<qsizetype>(i)), TxtRubrica[i]);
    }
    // The captions follow the button indexes: 0 and 1 belong to the key frame, 2 and 3 to the
    // entry frame, where cancel comes before apply. The entry's row adds 3 before 2, so that apply
    // stands first in both frames.
    const QStringList testi = {QStringLiteral("&Applica"), QStringLiteral("Annulla"),
                               QStringLiteral("Annulla"), QStringLiteral("&Applica")};
    for (std::size_t i = 0; i < Command1.size(); ++i) {
        Command1[i] = new QPushButton(testi.at(static_cast<qsizetype>(i)), this);
        Command1[i]->setObjectName(QStringLiteral("Command1_%1").arg(i));
        connect(Command1[i], &QPushButton::clicked, this,
                [this, i] { Command1_Click(static_cast<int>(i)); });
    }
    auto* bt = new QHBoxLayout;
    bt->addWidget(Command1[0]);
    bt->addWidget(Command1[1]);
    ft->addRow(bt);
    auto* br = new QHBoxLayout;
    br->addWidget(Command1[3]);
    br->addWidget(Command1[2]);
    fr->addRow(br);
    h->addWidget(FrmTastiRapidi);
    h->addWidget(FrmRubrica);

    mnuu = new QMenu(QStringLiteral("mnu"), this);
    const QStringList voci = {QStringLiteral("Cancella Tasto"), QStringLiteral("Modifica Tasto"),
                              QStringLiteral("Invia Messaggio"), QStringLiteral("Chiama"),
                              QStringLiteral("Trasferisci Chiamata Corrente")};
    // The position in the list is the index n_Click switches on, so reordering the captions means
    // reordering its cases too.
    for (int i = 0; i < voci.size(); ++i)
        mnuu->addAction(voci.at(i), this, [this, i] { n_Click(i); });
    mnuu->addAction(QStringLiteral("Genera tasti dall'attuale"), this,
                    [this] { GenTastiDaAttuale_Click(); });
    mnuRubrica1 = new QMenu(QStringLiteral("mnuRubrica"), this);
    mnuRubrica1->addAction(QStringLiteral("Aggiungi Alla Rubrica"), this,
                           [this] { aggRubrica_Click(); });
    mnuRubrica2 = new QMenu(QStringLiteral("mnuRubrica"), this);
    mnuRubrica2->addAction(QStringLiteral("Modifica"), this, [this] { ModRubrica_Click(); });
    mnuRubrica2->addAction(QStringLiteral("Cancella"), this, [this] { Canc_Click(); });
    auto* barra = new QMenuBar(this);
    barra->setObjectName(QStringLiteral("barraMenu"));
    barra->addMenu(mnuu);
    barra->addMenu(mnuRubrica1);
    barra->addMenu(mnuRubrica2);
    h->setMenuBar(barra);
}

void Frm_Tasti_Rapidi::Form_Load() {
    if (RigaRubrica != 0) {
        const auto& voci = agenda_.rubrica().voci();
        // The row counts from 1 and the list from 0: row 3 reads entry 2. A row past the end of
        // the list gives an empty key in the caption.
        const QString chiave =
            RigaRubrica <= voci.size() ? voci.at(RigaRubrica - 1).chiave() : QString();
        setWindowTitle(QStringLiteral("Voce Rubrica Num. ") + QString::number(RigaRubrica) +
                       QStringLiteral(" key = ") + chiave);
        return;
    }
    setWindowTitle(QStringLiteral("Tasto rapido Num. ") + QString::number(IndiceTasto + 1));
    Combo1[0]->clear();
    Combo1[1]->clear();
    // No entry is skipped, so an item's index is also its phonebook row; Combo1_Click relies on
    // this when it looks up the numbers.
    for (const VoceRubrica& v : agenda_.rubrica().voci())
        Combo1[0]->addItem(v.campo(Rubrica::Cognome) + QLatin1Char(' ') + v.campo(Rubrica::Nome));
    // A combo box selects the first item added to it when empty; -1 undoes that, so the editor
    // opens with no contact chosen.
    Combo1[0]->setCurrentIndex(-1);
    Text1->clear();
}

void Frm_Tasti_Rapidi::apriTasto(int indice) {
    // The row pointer of an earlier phonebook edit does not carry over to a key.
    RigaRubrica = 0;
    IndiceTasto = indice;
    Form_Load();
    SoloTAsti();
}

void Frm_Tasti_Rapidi::SoloTAsti() {
    FrmRubrica->hide();
    FrmTastiRapidi->show();
    adjustSize();
}

void Frm_Tasti_Rapidi::VisualizzaMascheraRubrica() {
    FrmTastiRapidi->hide();
    FrmRubrica->show();
    adjustSize();
    // Changing a window flag hides a visible window in Qt, so show() has to come after this call.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    show();
    raise();
    // Typing goes to the entry's first field, not to the agenda control that opened it.
    activateWindow();
    TxtRubrica[Rubrica::Cognome]->setFocus();
}

void Frm_Tasti_Rapidi::Combo1_Click(int scelta) {
    Combo1[1]->clear();
    Combo1[1]->addItems(agenda_.rubrica().numeriTelefono(scelta));
}

void Frm_Tasti_Rapidi::Command1_Click(int index) {
    if (index == 0) {
        const QString contatto = Combo1[0]->currentText();
        const QString numero = Combo1[1]->currentText();
        const QString etichetta = Text1->text();
        // All three texts are required. A missing one leaves the editor open with what was typed,
        // and nothing is written.
        if (contatto.isEmpty() || numero.isEmpty() || etichetta.isEmpty()) {
            avviso(QStringLiteral("Inserire tutti i campi"));
            return;
        }
        agenda_.tasti().scrivi(IndiceTasto,
                               TastiRapidi::definizioneSalvata(numero, contatto, etichetta));
        agenda_.RileggeTasti();
        hide();
        return;
    }
    if (index == 3) {
        if (TxtRubrica[0]->text().isEmpty()) {
            avviso(QStringLiteral("Manca Il cognome"));
            return;
        }
        QStringList campi;
        for (QLineEdit* t : TxtRubrica)
            campi << t->text();
        // The texts were collected in field index order, and the row goes back to counting from 0:
        // RigaRubrica 5 replaces entry 4. The list is then redrawn before the same row is selected
        // in it.
        agenda_.rubrica().sostituisci(RigaRubrica - 1, campi);
        agenda_.mostraRubrica();
        agenda_.selezionaRiga(RigaRubrica - 1);
        hide();
        return;
    }
    // Both cancel buttons, 1 and 2, end here: the window hides and the fields are not applied.
    hide();
}

void Frm_Tasti_Rapidi::n_Click(int index) {
    switch (index) {
    case 0:
        agenda_.tasti().scrivi(IndiceTasto, TastiRapidi::kTastoCancellato);
        agenda_.RileggeTasti();
        return;
    case 1: {
        const int indice = IndiceTasto;
        apriTasto(indice);
        const QStringList p = DatiAttuali.split(QLatin1Char(','));
        // DatiAttuali is split at commas into number, contact and short name, with at least one
        // more part behind them: "201,Contact,Short,x" puts 201 in the number box. With fewer
        // parts the fields stay blank. They are filled after apriTasto because its Form_Load
        // clears them.
        if (p.size() >= 4) {
            Text1->setText(p.at(2));
            Combo1[0]->setCurrentText(p.at(1));
            Combo1[1]->setCurrentText(p.at(0));
        }
        show();
        raise();
        return;
    }
    default:
        avviso(QStringLiteral("Funzione da implementare"));
    }
}

void Frm_Tasti_Rapidi::GenTastiDaAttuale_Click() {
    if (!conferma(QStringLiteral("Confermi numerazione tasti dall'interno attuale?")))
        return;
    // The index is used below to read lblSpeedNumber, so one outside the agenda's keys ends the
    // action here.
    if (IndiceTasto < 0 || IndiceTasto >= agenda_.quantiTasti())
        return;
    // The number shown on the current key is the starting point of the numbering; when rounding
    // gives no value, it starts from 0.
    const auto n =
        Conv::roundToLong(Conv::numericValue(agenda_.lblSpeedNumber[IndiceTasto]->text()));
    agenda_.tasti().numeraDa(IndiceTasto, n.value_or(0));
    agenda_.RileggeTasti();
}

void Frm_Tasti_Rapidi::aggRubrica_Click() {
    for (QLineEdit* t : TxtRubrica)
        t->clear();
    VisualizzaMascheraRubrica();
    VoceRubrica nuovo;
    nuovo.campi = QStringList{QStringLiteral("nuovo")};
    // The new entry joins the phonebook at once under a placeholder surname, so applying it is a
    // replacement, just as for an existing entry. The row is set before Form_Load, which would
    // otherwise treat the window as a speed key's.
    RigaRubrica = agenda_.rubrica().aggiungi(nuovo) + 1;
    agenda_.mostraRubrica();
    Form_Load();
    TxtRubrica[Rubrica::TelUfficio]->setText(agenda_.NumeroPerRUbrica);
}

void Frm_Tasti_Rapidi::ModRubrica_Click() {
    // A negative row means that nothing is selected in the agenda, and the action ends without
    // opening the editor.
    const qsizetype r = agenda_.rigaSelezionata();
    if (r < 0)
        return;
    RigaRubrica = r + 1;
    VisualizzaMascheraRubrica();
    Form_Load();
    const VoceRubrica& v = agenda_.rubrica().voci().at(r);
    for (std::size_t i = 0; i < TxtRubrica.size(); ++i)
        TxtRubrica[i]->setText(v.campo(static_cast<qsizetype>(i)));
}

void Frm_Tasti_Rapidi::Canc_Click() {
    const qsizetype r = agenda_.rigaSelezionata();
    if (r < 0)
        return;
    const QString testo = agenda_.rubrica().voci().at(r).campo(Rubrica::Cognome);
    if (!conferma(QStringLiteral("Vuoi cancellare '") + testo + QStringLiteral("' ?")))
        return;
    // The surname for the question was copied before this point, and the list is redrawn only
    // after a confirmed removal.
    agenda_.rubrica().rimuovi(r);
    agenda_.mostraRubrica();
}

bool Frm_Tasti_Rapidi::eventFilter(QObject* o, QEvent* e) {
    // Selecting is queued until the current event is done: a mouse click that gives the focus also
    // places the cursor, which would drop a selection made right now.
    if (o == Text1 && e->type() == QEvent::FocusIn)
        QMetaObject::invokeMethod(Text1, &QLineEdit::selectAll, Qt::QueuedConnection);
    auto* campo = qobject_cast<QLineEdit*>(o);
    // The phonebook fields are marked with a background colour while they have the focus, and
    // Enter, Down and Up move between them. Returning true keeps those keys from the field itself;
    // other keys go on to it.
    if (campo && campo != Text1) {
        if (e->type() == QEvent::FocusIn)
            campo->setStyleSheet(QStringLiteral("background: #00ffff;"));
        else if (e->type() == QEvent::FocusOut)
            campo->setStyleSheet(QString());
        else if (e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(e)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Down) {
                focusNextChild();
                return true;
            }
            if (k == Qt::Key_Up) {
                focusPreviousChild();
                return true;
            }
        }
    }
    return QWidget::eventFilter(o, e);
}
