#pragma once

#include "tools/Rubrica.h"
#include "tools/TastiRapidi.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class AppState;
class Frm_Tasti_Rapidi;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;

// The operator's agenda: the calls of one day, the phonebook, the notes and the speed-dial
// keys, on four pages. It is shown docked to the right edge of the phone window (softphone
// mode) or of the main window (manager mode).
class Frm_Chiamate_Agenda : public QWidget {
    Q_OBJECT
public:
    // What the agenda uses of the rest of the program.
    struct Azioni {
        // Dials a number through the softphone or the main window's dial action.
        std::function<void(const QString&)> chiama;
        // Transfers the connected call to a number; false when no call is connected.
        std::function<bool(const QString&)> trasferisci;
        // Refreshes the speed keys' lights from the extension monitor.
        std::function<void()> rinfrescaLed;
        // The phonebook source; empty: agenda.txt beside the program.
        std::function<std::unique_ptr<FonteRubrica>(const QString& pathAgenda)> fonteRubrica;
        // A call dragged over a key: its number and name for the phone's displays.
        std::function<void(const QString& numero, const QString& nome)> sopra;
        // After a call dialled from the call page: the phone window takes the focus (softphone
        // mode).
        std::function<void()> focusTelefono;
    };

    static constexpr int kPagine = 4;
    enum Pagina { PaginaChiamate, PaginaRubrica, PaginaAppunti, PaginaTasti };

    Frm_Chiamate_Agenda(AppState& stato, Azioni azioni, QWidget* parent = nullptr);
    ~Frm_Chiamate_Agenda() override;

    // Docking: shows or hides the agenda beside `w` (a minimised agenda is restored).
    void AgganciaAgenda(QWidget* w);
    // Shows the agenda on the call page, docking it beside `w` first when hidden.
    void MostraAgenda(QWidget* w);
    void Form_Activate();
    bool AgendaVisibile = false;
    // Told when the operator closes the window (it is hidden, no longer docked).
    std::function<void()> chiusa;
    int AttivaPannello = 0;
    QString NumeroPerRUbrica;
    QString PathAgenda;

    void selezionaPagina(int pagina);
    int paginaCorrente() const;

    // Calls page.
    void LeggiChiamate();
    void cmdCambiaData_Click(int index);
    QDate giorno() const { return giorno_; }
    void impostaGiorno(QDate g);
    void LvCHIAMATE_Click(int index);
    void LvCHIAMATE_DblClick(int index);
    // A right click on a list: the "Aggiungi Alla Rubrica" menu for the selected row.
    void LvCHIAMATE_Destro(int index, const QPoint& dove);
    void imgTasti_Click();

    // Phonebook page.
    void LeggiRubrica();
    bool salvaRubrica();
    void LvRUBRICA_Click();
    void LvRUBRICA_DblClick();
    void CercaInRubrica(bool daqui);
    void cmdLetter_Click(int index);
    void CmdSpostaRubrica_Click(int index);
    Rubrica& rubrica() { return rubrica_; }
    // What the window starts outside itself, as the program gave it.
    const Azioni& azioni() const { return a_; }
    qsizetype rigaSelezionata() const;
    void selezionaRiga(qsizetype riga);
    // The list shown again from the phonebook (after the editor changed it).
    void mostraRubrica();

    // Notes page.
    void caricaNote();
    void salvaNote();

    // Speed-key page.
    void DumpInterni();
    void SettaTasti();
    void RileggeTasti();
    void SettaColoreLedSpeed(qint64 interno, int colore, const QString& nome, const QString& tip);
    void SettaTip(int indice, const QString& tip, const QString& nome);
    void ImgSpeed_Click(int indice);
    void ImgSpeed_Destro(int indice, const QPoint& dove);
    // A drop on a key: only the phone's number display or a line key carries the call.
    void sDragDrop(int indice, const QString& nomeControllo, const QString& tag);
    // A drag over a key: its name in red, the others black.
    void Over(int indice);
    void RipristinaColore();
    TastiRapidi& tasti() { return tasti_; }
    int quantiTasti() const { return static_cast<int>(ImgSpeed.size()); }

    Frm_Tasti_Rapidi& editor();
    // Closes the speed-key editor, when it is open (what it holds unsaved is dropped).
    void chiudiEditor();
    // The program is ending: closing no longer asks about unsaved phonebook changes.
    void chiusuraProgramma();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    // Closing the window hides it; the notes being edited are saved.
    void closeEvent(QCloseEvent* e) override;
    // Each later activation of the window runs Form_Activate (the docking runs the first).
    void changeEvent(QEvent* e) override;

private:
    // The designed size, or what the pages ask when they need more (the speed keys' rows); never
    // resized by the operator, so the window manager puts no resize border under it.
    void dimensioneFissa();
    // Moves the window grown on the screen in as far as its frame passes the screen's edge.
    void restaNelloSchermo();
    // Tries left to keep the grown window whole on the screen.
    int restaNelloSchermo_ = 0;
    void costruisciChiamate(QWidget* pagina);
    void costruisciRubrica(QWidget* pagina);
    void costruisciAppunti(QWidget* pagina);
    void costruisciTasti(QWidget* pagina);
    void SSTab1_Click(int lasciata);
    // The phonebook list holds changes agenda.txt has not (and could be saved as text).
    bool rubricaDaSalvare() const;
    // Asks whether to save the unsaved phonebook changes, without waiting for the answer:
    // "Salva" saves them and, once saved, runs `poi`; "Non salvare" runs `poi`; "Annulla"
    // does nothing.
    void chiediSeSalvare(std::function<void()> poi);
    // "leggi": the phonebook read again, once the unsaved changes are saved or given up.
    void rileggiRubrica();
    QString datoSelezionato(int lista, int colonna) const;
    // The mouse and a dragged call on a speed key, its name or its number; true when taken.
    bool eventoTasto(QObject* o, QEvent* e);

    AppState& s_;
    Azioni a_;
    Rubrica rubrica_;
    bool rubricaDaDatabase_ = false;
    TastiRapidi tasti_;
    QDate giorno_;
    bool inizializzato_ = false;
    int paginaPrecedente_ = -1;
    Frm_Tasti_Rapidi* editor_ = nullptr;
    QPointer<QMessageBox> domanda_;
    // The next close goes ahead without asking (the operator has answered, or the program ends).
    bool chiudiSenzaChiedere_ = false;
    bool chiusuraProgramma_ = false;

public:
    // Controls (tests find them by object name).
    QTabWidget* SSTab1 = nullptr;
    QLabel* lblDATA = nullptr;
    std::array<QPushButton*, 3> cmdCambiaData{};
    std::array<QTreeWidget*, 3> LvCHIAMATE{};
    std::array<QLabel*, 2> lblContatti{};
    std::array<QLabel*, 2> Label1{};
    QLabel* lblPerChiamare = nullptr;
    QPushButton* imgTasti = nullptr;
    QTreeWidget* LvRUBRICA = nullptr;
    QLineEdit* TxtCercaInRubrica = nullptr;
    QLabel* lblquantiInRubrica = nullptr;
    std::array<QPushButton*, 26> cmdLetter{};
    std::array<QPushButton*, 3> cmdRileggiRubrica{};
    std::array<QPushButton*, 2> CmdSpostaRubrica{};
    QPushButton* CmdCercaProssimo = nullptr;
    QPlainTextEdit* TxtAppunti = nullptr;
    QList<QToolButton*> ImgSpeed;
    QList<QLabel*> lblSpeedNome;
    QList<QLabel*> lblSpeedNumber;
    QList<QLabel*> ImgLed;
};
