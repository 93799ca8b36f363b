#pragma once

#include <QWidget>

#include <array>
#include <functional>

class Frm_Chiamate_Agenda;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;

// The small editor of the agenda: one speed key defined from a phonebook contact, or one
// phonebook contact edited or added; and the agenda's three pop-up menus (on a speed key, on a
// call row, on a phonebook row). A speed key is written at once; a contact only changes the
// agenda's list ("salva" writes the file).
class Frm_Tasti_Rapidi : public QWidget {
    Q_OBJECT
public:
    explicit Frm_Tasti_Rapidi(Frm_Chiamate_Agenda& agenda, QWidget* parent = nullptr);

    // Set by the agenda before it opens the editor or a menu.
    int IndiceTasto = 0;
    QString DatiAttuali;
    // The phonebook row being edited, counted from 1; 0 for a speed key.
    qsizetype RigaRubrica = 0;

    // Fills the caption and the contact list for the current key or row.
    void Form_Load();
    // Speed-key mode: only the key's frame (the caller shows the window).
    void apriTasto(int indice);
    void SoloTAsti();
    // Phonebook-entry mode.
    void VisualizzaMascheraRubrica();
    void aggRubrica_Click();
    void ModRubrica_Click();
    void Canc_Click();
    // Buttons: 0 apply key, 1 cancel key, 2 cancel entry, 3 apply entry.
    void Command1_Click(int index);
    void Combo1_Click(int scelta);
    // Key menu: 0 clear, 1 modify, 2 message, 3 call, 4 transfer.
    void n_Click(int index);
    void GenTastiDaAttuale_Click();

    // Messages and questions; tests replace them.
    std::function<void(const QString&)> avviso;
    std::function<bool(const QString&)> conferma;

    QMenu* mnuu = nullptr;
    QMenu* mnuRubrica1 = nullptr;
    QMenu* mnuRubrica2 = nullptr;
    QGroupBox* FrmTastiRapidi = nullptr;
    QGroupBox* FrmRubrica = nullptr;
    std::array<QComboBox*, 2> Combo1{};
    QLineEdit* Text1 = nullptr;
    std::array<QLineEdit*, 11> TxtRubrica{};
    std::array<QPushButton*, 4> Command1{};

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    Frm_Chiamate_Agenda& agenda_;
};
