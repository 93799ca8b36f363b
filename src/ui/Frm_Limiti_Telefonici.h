#pragma once

#include "phone/LimitiTelefonici.h"

#include <QTimer>
#include <QWidget>

class StatoTelefono;
class QLabel;
class QPushButton;
class QTableWidget;

// The limits editor: one row per operator with limit and current consumption.
class Frm_Limiti_Telefonici : public QWidget {
    Q_OBJECT
public:
    explicit Frm_Limiti_Telefonici(StatoTelefono& s, QWidget* parent = nullptr);

    // Fills the grid from the budget file.
    void carica();
    // Writes the grid back to the budget file; while another station holds the file the
    // save is retried on a timer. Emits salvato() when done.
    void Salva();
    void Command1_Click(int index);

    QList<RigaLimiti> righeGriglia() const;
    void setIntervalloRiprova(int ms) { riprova_.setInterval(ms); }

signals:
    void salvato(bool ok);

private:
    // Controls (tests find them by object name).
    QTableWidget* F1Book1 = nullptr;
    QPushButton* cmdSalva = nullptr;
    QPushButton* cmdChiudi = nullptr;
    QLabel* lblEsito = nullptr;

    void tentaSalvataggio();
    // Puts the rows in the grid from its first row on, as the ones loaded.
    void mostra(const QList<RigaLimiti>& righe);

    StatoTelefono& s_;
    QList<RigaLimiti> caricate_;
    QTimer riprova_;
    int tentativi_ = 0;
};
