#include "ami/RinfrescoMonitor.h"

#include "ami/MonitorInterni.h"

RinfrescoMonitor::RinfrescoMonitor(MonitorInterni* monitor, QObject* parent)
    : QObject(parent), monitor_(monitor) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &RinfrescoMonitor::esegui);
}

void RinfrescoMonitor::richiedi() {
    if (timer_.isActive())
        return;
    qint64 attesa = 0;
    if (ultimo_.isValid())
        attesa = std::max<qint64>(0, intervalloMs_ - ultimo_.elapsed());
    // Served from the event loop, never inside the event handling that asked for it.
    timer_.start(static_cast<int>(attesa));
}

void RinfrescoMonitor::esegui() {
    ultimo_.start();
    if (monitor_)
        monitor_->DumpMonitor();
}
