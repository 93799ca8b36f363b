#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class MonitorInterni;

// Coalesces the extension monitor's refreshes: however often one is asked for, the monitor is
// repainted at most once per interval (100 ms: ten a second), and a request is never lost:
// the last one is served at the end of the interval it fell in.
class RinfrescoMonitor : public QObject {
    Q_OBJECT
public:
    explicit RinfrescoMonitor(MonitorInterni* monitor = nullptr, QObject* parent = nullptr);

    void setMonitor(MonitorInterni* monitor) { monitor_ = monitor; }
    void setIntervalloMs(int ms) { intervalloMs_ = ms; }
    int intervalloMs() const { return intervalloMs_; }

    // Asks for a refresh (the design's DumpMonitor).
    void richiedi();
    bool inAttesa() const { return timer_.isActive(); }

private:
    void esegui();

    MonitorInterni* monitor_;
    QTimer timer_;
    QElapsedTimer ultimo_;
    int intervalloMs_ = 100;
};
