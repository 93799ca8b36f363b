#pragma once

#include "crmlink/ListaVersioni.h"

#include <QWidget>

#include <functional>

class QListWidget;
class QPushButton;

// The supervisor's versions window, "Versioni client Brevoxtel": the instances of the site as
// their presence lines announce them, and the buttons of the remote commands. The list is
// redrawn at most once per turn of the event loop, and not while the window is hidden.
class Frm_Versioni : public QWidget {
    Q_OBJECT
public:
    // `comando` broadcasts a remote command ("PING:", "AGGI:", "QUIT:", "HALT:", "BOOT:") and
    // returns whether it went out; `comandiAbilitati` tells whether this station may send them.
    Frm_Versioni(std::function<bool(const QString&)> comando, bool comandiAbilitati,
                 std::function<QString()> ora, QWidget* parent = nullptr);

    QListWidget* List1 = nullptr;
    QPushButton* cmd_COMANDI[7] = {};

    void AggiornaListaVersioni(const QString& interno, const QString& Operatore,
                               const QString& Azione, const QString& ora, const QString& versione);
    void Ordina();
    void cmd_COMANDI_Click(int Index);
    void List1_DblClick();
    const ListaVersioni& lista() const { return lista_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void ridisegna();
    void ridisegnaPresto();

    std::function<bool(const QString&)> comando_;
    ListaVersioni lista_;
    bool ridisegnoInAttesa_ = false;
};
