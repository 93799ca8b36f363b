#pragma once

#include "ami/MonitorInterni.h"
#include "tools/LettoreCtMonitor.h"
#include "ui/Frm_Monitor_Asterisk.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class ConfermeOperatore;
class Frm_Main_Asterisk;
class StatoTelefono;

// The extension monitor as the program holds it: the window, loaded on first use and unloaded
// by its close button, the reader of CT_Monitor that outlives it, and the main window's monitor
// toggle and F7 key. The manager link reaches it as MonitorInterni.
class MonitorApp : public QObject, public MonitorInterni {
    Q_OBJECT
public:
    MonitorApp(StatoTelefono& state, Frm_Main_Asterisk& main);
    ~MonitorApp() override;

    // MonitorInterni. Asking whether the window is shown does not load it.
    bool visibile() override;
    bool perTastiRapidi() override { return perTasti_ && !acceso_; }
    QStringList idTessere() override;
    int indiceTessera(const QString& id) override;
    void CaricaGraficaInterni() override;
    void DumpMonitor() override;
    void impostaIntervalloAggiornamento(int ms) override;

    // The main window's monitor toggle: checked shows the monitor, builds its grid, keeps it on
    // top and asks the PBX for its peers; unchecked stops its timer and hides it.
    void chkMonitor_Click(bool acceso);
    // F7 on the main window.
    void tastoF7();
    // The agenda's speed keys show the extensions' states from the PBX: with the monitor
    // switched off its tiles go on following the PBX without a window (a grid of their own,
    // built from the same settings, so the extension table's entries stay where they are), and
    // their states as they stand now are told at once.
    void seguiPerTastiRapidi();

    // The window, loaded when needed.
    Frm_Monitor_Asterisk& finestra();
    Frm_Monitor_Asterisk* finestraCaricata() const { return finestra_.data(); }
    LettoreCtMonitor& lettore() { return *lettore_; }

    // Wired by the program.
    std::function<void()> InviaRichiestaListaPeers;
    std::function<bool()> sonoConnesso;
    std::function<void(const QString&)> chiama;
    std::function<void(const QString&)> trasferisci;
    std::function<void(const QString&)> MessPhone;
    std::function<void(const QString&, const QString&)> tesseraPresa;
    std::function<void(bool)> impostaToggle;
    // The monitor's "azzeradb": the operator's confirmation, and the trace of who emptied it.
    ConfermeOperatore* conferme = nullptr;
    std::function<void(const QString&)> traccia;
    // Every extension state the monitor's feeds write (GrigliaInterni::statoInterno).
    std::function<void(std::int64_t, int, const QString&, const QString&)> statoInterno;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    StatoTelefono& state_;
    Frm_Main_Asterisk& main_;
    // The grid the PBX feed writes: the window's, or the speed keys' own while the monitor is
    // switched off; null when there is none.
    GrigliaInterni* grigliaSeguita();
    void diStato(GrigliaInterni& g);

    std::unique_ptr<LettoreCtMonitor> lettore_;
    QPointer<Frm_Monitor_Asterisk> finestra_;
    // The main window's monitor toggle is ticked.
    bool acceso_ = false;
    // The speed keys follow the PBX; their grid, made when first needed.
    bool perTasti_ = false;
    std::unique_ptr<GrigliaInterni> grigliaTasti_;
};
