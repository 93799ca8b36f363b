#pragma once

#include "tools/GrigliaInterni.h"
#include "tools/LettoreCtMonitor.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class ConfermeOperatore;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class StatoTelefono;
class UserMonitor;

// The extension monitor window: the grid of extension tiles fed by the PBX and by CT_Monitor,
// the refresh and result labels, the find box, the call / transfer / list / close buttons, the
// "db" switch to database polling and the operator list. Tiles are repainted at most ten times
// a second, and only while the window is on show.
class Frm_Monitor_Asterisk : public QWidget {
    Q_OBJECT
public:
    // `lettore` reads CT_Monitor (it must outlive the window).
    Frm_Monitor_Asterisk(StatoTelefono& state, LettoreCtMonitor& lettore,
                         QWidget* parent = nullptr);
    ~Frm_Monitor_Asterisk() override;

    GrigliaInterni& griglia() { return griglia_; }
    const GrigliaInterni& griglia() const { return griglia_; }

    // The grid (built once per window) and the window docked under the main window.
    void CaricaGraficaInterni();
    void AllineaMonitor();
    // The program places the window (docking, sliding): not an operator's drag.
    void colloca(const QPoint& p);
    // PBX feed: shows the window when hidden, and every tile from the extension table.
    void DumpMonitor();
    // One database pass (the read runs apart; its rows fill the tiles when they arrive).
    void DumpDaDb();

    // The database timer: 0 stops it.
    void impostaIntervallo(int ms);
    int intervallo() const { return intervalloMs_; }
    bool timerAttivo() const { return Timer1.isActive(); }
    void Timer1_Timer();
    void chkUSADB_Click();

    // Find box and commands.
    void LavoraConFOundID();
    void PrendiDaLista();
    void AzzeraDB();
    void cmdOper_Click(int index);

    // Tiles' events.
    void user_Monitor_DragDrop(int index, const QString& nome, const QString& tag);
    void user_Monitor_MouseDown(int index, Qt::MouseButton pulsante);

    // The tiles are repainted now (normally at most ten times a second).
    void ridisegna();
    int ridisegni() const { return ridisegni_; }

    // The monitor is shown and docked under the main window.
    bool MonitorVisibile = false;
    std::int64_t IDTrovato = 0;

    // What the window reaches outside itself (each may be empty).
    std::function<QWidget*()> finestraPrincipale;
    // The phone window (softphone mode), to dock beside.
    std::function<QWidget*()> finestraTelefono;
    // The current call is connected.
    std::function<bool()> sonoConnesso;
    std::function<void(const QString&)> chiama;
    std::function<void(const QString&)> trasferisci;
    std::function<void(const QString&)> MessPhone;
    // A tile picked with the mouse: its extension and operator for the phone's display.
    std::function<void(const QString&, const QString&)> tesseraPresa;
    // The close button: the main window's monitor toggle is cleared.
    std::function<void()> chiudiMonitor;
    // "azzeradb" empties CT_Monitor for every station: granted by the site setting, asked of
    // the operator here, and traced with who did it.
    ConfermeOperatore* conferme = nullptr;
    std::function<void(const QString&)> traccia;

    // Slid in beside the phone: the find box takes the focus and the state label says so.
    void prontoPerRicerca();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void costruisci();
    void TxtFind_Change(const QString& testo);
    // The window's key preview; true when the key was taken.
    bool Form_KeyDown(QKeyEvent* k);
    void abilitaOper(bool si);
    void chiediAzzeramento();
    void tracciaAzzeramento(const QString& cosa);
    void richiediRidisegno();
    void letto(const QList<RigaCtMonitor>& righe);
    void posizionaLista();
    // The result label beside the find box.
    void mostraStato(const QString& testo);

    StatoTelefono& state_;
    LettoreCtMonitor& lettore_;
    GrigliaInterni griglia_;
    std::vector<UserMonitor*> tessere_;

    // Controls (tests find them by object name).
    QLabel* lblstato[2] = {};
    QLineEdit* TxtFind = nullptr;
    QPushButton* cmdOper[4] = {};
    QCheckBox* chkUSADB = nullptr;
    QListWidget* List = nullptr;
    QStringList righeLista_;
    QTimer Timer1;
    int intervalloMs_ = 1000;

    QTimer ridisegno_;
    QElapsedTimer ultimoRidisegno_;
    bool ridisegnoInAttesa_ = false;
    int ridisegni_ = 0;
    // A pass's rows are applied only while it is the latest one asked for.
    bool passataInCorso_ = false;
    bool confermaAzzeramento_ = false;
    // The operator is dragging the window (a drag above the screen docks it again).
    bool trascinatoDallOperatore_ = false;
    std::shared_ptr<bool> vivo_ = std::make_shared<bool>(true);
};
