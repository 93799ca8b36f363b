#pragma once

#include "shell/KeyboardHook.h"
#include "shell/ParoleNascoste.h"

#include <QMainWindow>
#include <QPointer>
#include <QSet>

#include <functional>

class AppState;
class QAction;
class QCheckBox;
class QComboBox;
class AggiornamentoDifferito;
class QLabel;
class QLineEdit;
class QKeyEvent;
class ListaTraccia;
class QListWidget;
class QMenu;
class QPushButton;
class QSystemTrayIcon;

// The dial and hang-up actions of the main window; the manager link's call actions plug in
// here. Until then the window traces that nothing is wired.
class AzioniChiamataMain {
public:
    virtual ~AzioniChiamataMain() = default;
    virtual void cmdDialAsterisk_Click() = 0;
    virtual void cmdHangUP_Click() = 0;
    // The popup menu's action item, by its caption ("Chiama" / "Hangup").
    virtual void mnuAzione_Click(const QString& caption) {
        if (caption.compare(QLatin1String("hangup"), Qt::CaseInsensitive) == 0)
            cmdHangUP_Click();
        else
            cmdDialAsterisk_Click();
    }
    // Double click on a line's number label: that number is dialled again.
    virtual void lblNumero_DblClick(const QString&) {}
};

// The main window: a borderless strip with the dial field, the manager-mode call controls, the
// current line's state, the two trace lists, the tray icon and the popup menu through which
// every operator function is reached. Positions are design values in twips.
class Frm_Main_Asterisk : public QMainWindow, public KeyboardHook {
    Q_OBJECT
public:
    explicit Frm_Main_Asterisk(AppState& state, QWidget* parent = nullptr);
    ~Frm_Main_Asterisk() override;

    // Trace hooks of the manager link.
    void Mess(const QString& cosa);
    void Inn(const QString& cosa);
    void AzzeraFileLog();
    // The event trace follows its last line (at its next update).
    void Ultimo2();
    // A tooltip that shows `testo` as it is, whatever markup it holds.
    static QString suggerimento(const QString& testo);
    void aggiornaStato();

    // Views and tray.
    void Visualizza();
    // The start-up's view (mini or full), taken without saving the profile.
    void vistaIniziale(bool mini);
    void AbilitaTastoMini();
    void SettaToolTip();
    void mnuIconizza_Click();
    void ImgMinimizza_Click(int index);
    void trayConnesso(bool connesso, const QString& tooltip);
    // The tray icon's tooltip (the phone's status line in softphone mode).
    void mostraTooltipTray(const QString& testo);
    void mostraTray();
    void nascondiTray();
    bool trayDisponibile() const;
    // The end of the start-up in manager mode: hidden, the tray icon leading back to it; without
    // a tray it stays on the screen with its task bar entry, the way an operator finds it.
    void nascondiAllAvvio();
    void chkMonitor_Click();
    void cmd_TelefonoInterno_Click();
    // Every change of the dial field's text.
    void TxtNumeroDaChiamare_Change(const QString& testo);
    // Text the operator typed into the dial field: run its hidden words.
    void TxtNumeroDaChiamare_Digitato(const QString& testo);
    // Shows a number in the dial field (one to be dialled, a caller's): only what the operator
    // types is read for hidden words.
    void mostraNumero(const QString& numero);
    // A caller's number added to the dial field's list (the latest AppState::kNumeriDaChiamare).
    void aggiungiNumero(const QString& numero);

    // What the window shows, by what it is (lines 0 to 2; others are ignored).
    void mostraStatoLinea(int linea, const QString& testo);
    void mostraNumeroLinea(int linea, const QString& numero, const QString& nome);
    // Only the current AMI line's labels show, and its line key is bold.
    void mostraLineaCorrente(int linea);
    void svuotaLinee();
    // The status line, and the same text as the tooltip of a line key.
    void mostraStato(const QString& testo);
    void mostraStatoDiLinea(int linea, const QString& testo);
    // A line of the event trace, which then follows its last line.
    void aggiungiEvento(const QString& riga);
    void svuotaTracce();
    // The dial button; the hang-up button and the popup menu's "Riattacca".
    void abilitaChiamata(bool dial, bool hangup);
    void abilitaRiaggancio(bool attivo);
    // The popup menu's action item ("Chiama" / "Hangup").
    void mostraAzione(const QString& caption);
    // The pending call files.
    void mostraFileInCoda(const QStringList& file);
    void mnuEsci_Click();
    void GestPrimoPiano();
    void MnuPrimopiano_Click();
    void mnuRiposiziona_Click(int index);
    // The popup menu at a screen position.
    void mostraMenu(const QPoint& dove);

    // KeyboardHook.
    bool BlockControlAlt() override;
    bool BlockControlEscape() override { return true; }
    bool BlockAltEscape() override { return true; }
    bool BlockAltTab() override { return true; }

    bool VisualizzazioneMini = false;
    bool FlagAutenticato = false;
    bool AgendaVisibile = false;
    ParoleNascoste parole;
    AzioniChiamataMain* azioniChiamata = nullptr;

    // The softphone's load: the manual-call password item is disabled when manual calls are
    // allowed, the recordings item when there is no recordings folder.
    void abilitaVociSoftphone(bool passwordChiamataManuale, bool registrazioni);
    // The hidden-digits option changed elsewhere (the phone's menu): the check mark follows.
    void aggiornaNascondiDTMF();

    // Companion windows: the phone window (softphone mode), the monitor and the agenda.
    QWidget* finestraTelefono = nullptr;
    QWidget* finestraMonitor = nullptr;
    // The agenda, while it is loaded (its close unloads it).
    QPointer<QWidget> finestraAgenda;

    // Hooks the application wires.
    std::function<void()> esci;
    std::function<void()> salvaProfilo;
    std::function<void()> VisualizzaConfig;
    std::function<void()> mnuConfig;
    std::function<void()> Command3_Click;
    std::function<void()> mostraVersioni;
    std::function<void()> mostraLimiti;
    std::function<void()> chiudiCoda;
    std::function<void()> apriProfilo;
    std::function<void()> mnuFrmVortiq;
    std::function<void()> mnuHelp;
    std::function<void()> mnu_pwdxchman;
    std::function<void()> mnu_registrazioni;
    std::function<void()> cmdConnetti_Click;
    std::function<void()> cmdLanciaAgenda_Click;
    std::function<void()> avviaSoftphone;
    // F7: the extension monitor shown and its search box focused.
    std::function<void()> chkMonitor_F7;
    // The settings panel is shown (typed keys then stay where they are).
    std::function<bool()> pannelloAperto;

    // Menu items and switches whose state the program sets or reads.
    void impostaPrimoPiano(bool acceso);
    void impostaMini(bool acceso);
    void impostaVisibileSuAttivita(bool acceso);
    void impostaPredittivo(bool acceso);
    // The monitor toggle (its change is reported by monitorCambiato).
    void impostaMonitor(bool acceso);
    // The settings item's caption.
    void mostraVoceConfigurazione(const QString& caption);
    bool noCheckPrefissi() const;
    bool debugAttivo() const;

    // The own extension tile: its extension and state, and its login text (LOGGED_IN or
    // LOGGED_OUT, the manager link's login).
    void tileInterno(const QString& id, const QString& stato);
    void statoLoginTile(const QString& statoLogin);

signals:
    // What the operator did on the window.
    void predittivoCliccato(bool acceso);
    void fileInCodaCliccato(const QString& nomeFile);
    // A line key (0 to 2).
    void cmdLinea_Click(int Index);
    void monitorCambiato(bool acceso);
    // The view has changed: the mini view (true) or the full view.
    void vistaMiniCambiata(bool mini);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void costruisci();
    // Out of sight: hidden with a tray icon, minimised with a task bar button without one.
    void nascondi();
    // Back on the screen, in front.
    void ripristina();
    // The own channel in its box, whole.
    void mostraInterno();
    void costruisciMenu();
    void adattaDidascalie();
    void SeguiMouse();
    void applicaPrimoPiano(QWidget* w, bool sopra);
    // The window's key preview; true when the key was taken.
    bool tastiera(QKeyEvent* k, QObject* destinatario = nullptr);

    // Controls (tests find them by object name).
    QLabel* Label1_0 = nullptr;
    QComboBox* TxtNumeroDaChiamare = nullptr;
    QPushButton* cmdLinea[3] = {};
    QLabel* lblStatoLINEA[3] = {};
    // The line labels' whole texts (a label may show its text cut).
    QString testiStatoLinea_[3];
    // The line labels are fitted once a turn: which wait, and what each was fitted to last.
    AggiornamentoDifferito* etichetteLinea_ = nullptr;
    bool etichetteDaMostrare_[3] = {};
    QString testiMostrati_[3];
    QSize misureMostrate_[3];
    void mostraEtichetteLinea();
    QLabel* lblNumero[3] = {};
    QPushButton* cmdDialAsterisk = nullptr;
    QPushButton* cmdHangUp = nullptr;
    QLineEdit* TxtInterno = nullptr;
    QLineEdit* TxtCoda = nullptr;
    QLabel* user_Monitor = nullptr;
    QCheckBox* chkMini = nullptr;
    QCheckBox* chkPredictive = nullptr;
    QCheckBox* chkMonitor = nullptr;
    QPushButton* cmdConnetti = nullptr;
    QPushButton* cmdLanciaAgenda = nullptr;
    QPushButton* cmd_TelefonoInterno = nullptr;
    QLabel* ImgMinimizza[3] = {};
    QListWidget* FileListCodaOutgoing = nullptr;
    QPushButton* Command3 = nullptr;
    QLabel* lblstato = nullptr;
    ListaTraccia* List1 = nullptr;
    ListaTraccia* List2 = nullptr;
    QSystemTrayIcon* Tray = nullptr;
    QMenu* Menu = nullptr;

    QAction* mnuAzione = nullptr;
    QAction* mnuNoCheckPrefissi = nullptr;
    QAction* mnuAgenda = nullptr;
    QAction* mnuMonitor = nullptr;
    QAction* mnuNascondiDTMF = nullptr;
    QAction* mnuIconizza = nullptr;
    QAction* MnuPrimopiano = nullptr;
    QAction* mnuVisibilesuAttivita = nullptr;
    QAction* mnuRiposiziona[3] = {};
    QAction* mnuHangup = nullptr;
    QAction* mnuFrmVortiqAction = nullptr;
    QAction* mnuDebug = nullptr;
    QAction* mnuConfigAction = nullptr;
    QAction* mnuHelpAction = nullptr;
    QAction* mnuEsci = nullptr;
    QAction* mnu_pwdxchmanAction = nullptr;
    QAction* mnu_registrazioniAction = nullptr;

    QSet<QObject*> trascinano_;

    AppState& state_;
    QWidget* centro_ = nullptr;
    QIcon* iconaNonConnesso_ = nullptr;
    QIcon* iconaConnesso_ = nullptr;
    qreal fontInterno_ = 9.0;
    // What the own extension tile shows.
    QString tileId_;
    QString tileStato_;
    QString tileLogin_;
    // The text of the tile's tooltip as last set.
    QString tileSuggerito_;
    void mostraTile();
};
