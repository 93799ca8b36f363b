/*
 * Shows the list of client versions and sends the remote commands. Incoming presence lines go into
 * lista_, which holds the data; List1 is only a picture of it, rebuilt whole by ridisegna. Updates
 * ask for a delayed redraw, while sorting and showing the window redraw at once.
 */
#include "ui/Frm_Versioni.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

Frm_Versioni::Frm_Versioni(std::function<bool(const QString&)> comando, bool comandiAbilitati,
                           std::function<QString()> ora, QWidget* parent)
    : QWidget(parent, Qt::Window), comando_(std::move(comando)), lista_(std::move(ora)) {
    setObjectName(QStringLiteral("Frm_Versioni"));
    setWindowTitle(QStringLiteral("Versioni client Brevoxtel"));
    // Closing the window destroys it, so a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(this);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    List1->setFont(f);
    v->addWidget(List1);
    auto* g = new QGridLayout;
    const char* titoli[7] = {"PING", "AGGI", "QUIT", "HALT", "BOOT", "ORDINA", "COPIA LISTA"};
    for (int i = 0; i < 7; ++i) {
        cmd_COMANDI[i] = new QPushButton(QString::fromLatin1(titoli[i]), this);
        cmd_COMANDI[i]->setObjectName(QStringLiteral("cmd_COMANDI_%1").arg(i));
        // Only the first five buttons send commands to other stations; sorting and copying work
        // locally and stay enabled.
        if (i < 5)
            cmd_COMANDI[i]->setEnabled(comandiAbilitati);
        connect(cmd_COMANDI[i], &QPushButton::clicked, this, [this, i] { cmd_COMANDI_Click(i); });
        g->addWidget(cmd_COMANDI[i], 0, i);
    }
    v->addLayout(g);
    connect(List1, &QListWidget::itemDoubleClicked, this, [this] { List1_DblClick(); });
    resize(760, 360);
}

void Frm_Versioni::AggiornaListaVersioni(const QString& interno, const QString& Operatore,
                                         const QString& Azione, const QString& ora,
                                         const QString& versione) {
    lista_.AggiornaListaVersioni(interno, Operatore, Azione, ora, versione);
    ridisegnaPresto();
}

void Frm_Versioni::ridisegnaPresto() {
    if (ridisegnoInAttesa_)
        return;
    ridisegnoInAttesa_ = true;
    // A burst of updates shares one redraw: the flag turns further requests away until this timer
    // runs. It is cleared even when the window is hidden, and showEvent then catches up.
    QTimer::singleShot(0, this, [this] {
        ridisegnoInAttesa_ = false;
        if (isVisible())
            ridisegna();
    });
}

void Frm_Versioni::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    ridisegna();
}

void Frm_Versioni::ridisegna() {
    const int sel = List1->currentRow();
    List1->clear();
    List1->addItems(lista_.righe());
    // The selection is kept by row number, not by content; it is dropped when the list has become
    // shorter.
    if (sel >= 0 && sel < List1->count())
        List1->setCurrentRow(sel);
}

void Frm_Versioni::Ordina() {
    lista_.Ordina();
    ridisegna();
}

void Frm_Versioni::cmd_COMANDI_Click(int Index) {
    static const char* parole[5] = {"PING:", "AGGI:", "QUIT:", "HALT:", "BOOT:"};
    if (Index >= 0 && Index < 5) {
        // An empty std::function throws when called, hence the test.
        if (comando_)
            comando_(QString::fromLatin1(parole[Index]));
    } else if (Index == 5) {
        Ordina();
    } else if (Index == 6) {
        // Cleared first, so an empty list leaves no earlier text to be pasted by mistake.
        QApplication::clipboard()->clear();
        const QString t = lista_.testoDaCopiare();
        if (!t.isEmpty())
            QApplication::clipboard()->setText(t);
    }
}

void Frm_Versioni::List1_DblClick() {
    if (lista_.List1_DblClick(List1->currentRow()))
        ridisegna();
}
