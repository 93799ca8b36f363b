/*
 * Edits the telephone budget file in a grid. carica() reads the file and mostra() fills the rows,
 * keeping them as the loaded state; a save hands the grid, that state and the file's content of
 * the moment to LimitiTelefonici::unisci() and writes the result. While the file is busy a timer
 * repeats tentaSalvataggio(). After a successful write the rows written become both the grid and
 * the new loaded state, from which the next save starts.
 */
#include "ui/Frm_Limiti_Telefonici.h"

#include "phone/Saldo.h"
#include "phone/StatoTelefono.h"
#include "shell/IniFile.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
constexpr int kRighe = 999;
// The first attempt is made at once and the fiftieth busy one gives up, so 49 waits of 100 ms make
// about 4.9 seconds before a save is reported as failed.
constexpr int kTentativiMassimi = 50;
} // namespace

Frm_Limiti_Telefonici::Frm_Limiti_Telefonici(StatoTelefono& s, QWidget* parent)
    : QWidget(parent), s_(s) {
    setWindowTitle(QStringLiteral("Limiti Traffico Telefonico"));
    auto* layout = new QVBoxLayout(this);
    F1Book1 = new QTableWidget(kRighe, 3, this);
    F1Book1->setObjectName(QStringLiteral("F1Book1"));
    F1Book1->setHorizontalHeaderLabels(
        {QStringLiteral("Operatore"), QStringLiteral("Limite"), QStringLiteral("Consumo Attuale")});
    F1Book1->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(F1Book1);
    lblEsito = new QLabel(this);
    lblEsito->setTextFormat(Qt::PlainText);
    layout->addWidget(lblEsito);
    auto* buttons = new QHBoxLayout;
    cmdSalva = new QPushButton(QStringLiteral("Salva"), this);
    cmdChiudi = new QPushButton(QStringLiteral("Chiudi"), this);
    cmdSalva->setObjectName(QStringLiteral("cmdSalva"));
    cmdChiudi->setObjectName(QStringLiteral("cmdChiudi"));
    buttons->addWidget(cmdSalva);
    buttons->addWidget(cmdChiudi);
    layout->addLayout(buttons);
    connect(cmdSalva, &QPushButton::clicked, this, [this] { Command1_Click(0); });
    connect(cmdChiudi, &QPushButton::clicked, this, [this] { Command1_Click(1); });
    riprova_.setInterval(100);
    connect(&riprova_, &QTimer::timeout, this, &Frm_Limiti_Telefonici::tentaSalvataggio);
    resize(520, 400);
}

void Frm_Limiti_Telefonici::carica() {
    QFile f(Saldo::percorsoFile(s_));
    QByteArray content;
    // A file that does not open leaves the content empty; the label says so and the grid is still
    // refilled from that empty content.
    if (f.open(QIODevice::ReadOnly))
        content = f.readAll();
    else
        lblEsito->setText(QStringLiteral("File dei limiti non trovato: ") + f.fileName());
    mostra(LimitiTelefonici::leggi(content));
}

void Frm_Limiti_Telefonici::mostra(const QList<RigaLimiti>& righe) {
    caricate_ = righe;
    F1Book1->clearContents();
    for (int row = 0; row < caricate_.size() && row < kRighe; ++row) {
        const RigaLimiti& r = caricate_[row];
        F1Book1->setItem(row, 0, new QTableWidgetItem(r.operatore));
        F1Book1->setItem(row, 1, new QTableWidgetItem(r.limite));
        F1Book1->setItem(row, 2, new QTableWidgetItem(r.consumo));
    }
}

QList<RigaLimiti> Frm_Limiti_Telefonici::righeGriglia() const {
    QList<RigaLimiti> out;
    auto text = [this](int row, int col) {
        const QTableWidgetItem* item = F1Book1->item(row, col);
        // A cell that was never filled has no item, so it reads as an empty text.
        return item ? item->text().trimmed() : QString();
    };
    for (int row = 0; row < kRighe; ++row) {
        // A row without an operator is left out, whatever its amounts, so gaps in the grid do no
        // harm.
        const QString op = text(row, 0);
        if (!op.isEmpty())
            out.append({op, text(row, 1), text(row, 2)});
    }
    return out;
}

void Frm_Limiti_Telefonici::Salva() {
    // Starting the count again gives each save its full number of attempts.
    tentativi_ = 0;
    tentaSalvataggio();
}

void Frm_Limiti_Telefonici::tentaSalvataggio() {
    // The grid is read anew at each attempt, so changes typed while the file was busy are saved
    // too.
    const QList<RigaLimiti> righe = righeGriglia();
    QList<RigaLimiti> scritte;
    const IniFile::Esito esito = IniFile::modify(
        Saldo::percorsoFile(s_),
        [&](const QByteArray& attuale) {
            scritte = LimitiTelefonici::unisci(righe, caricate_, attuale);
            return LimitiTelefonici::scrivi(scritte);
        },
        0);
    if (esito == IniFile::Esito::Occupato && ++tentativi_ < kTentativiMassimi) {
        riprova_.start();
        return;
    }
    // The timer repeats by itself: if it were not stopped here, the save would run again at each
    // interval. salvato() is emitted for the final result only, not for the busy attempts.
    riprova_.stop();
    const bool ok = esito == IniFile::Esito::Fatto;
    if (ok) {
        // The grid shows the file as it now stands: its rows in order, the amounts as written.
        for (RigaLimiti& r : scritte) {
            r.limite = LimitiTelefonici::importo(r.limite);
            r.consumo = LimitiTelefonici::importo(r.consumo);
        }
        mostra(scritte);
        lblEsito->setText(QStringLiteral("Salvato"));
    } else {
        lblEsito->setText(QStringLiteral("Impossibile salvare il file dei limiti"));
    }
    emit salvato(ok);
}

void Frm_Limiti_Telefonici::Command1_Click(int index) {
    if (index == 0)
        Salva();
    else if (index == 1)
        close();
}
