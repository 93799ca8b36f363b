#pragma once

// What the window tests look at on the screen this run was given: the screen's free area, the
// program's windows on it and, on the X display of a run under a window manager
// (scripts/finestre-x.sh), what the X server and the window manager hold of them.
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace schermo {

inline QRect area() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The program's window of this object name on the screen, or null.
inline QWidget* finestraVisibile(const char* nome) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(nome) && w->isVisible())
            return w;
    return nullptr;
}

inline bool suX() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

inline QString xprop(const QStringList& argomenti) {
    QProcess p;
    p.start(QStringLiteral("xprop"), argomenti);
    p.waitForFinished(5000);
    return QString::fromLatin1(p.readAllStandardOutput());
}

// The windows the window manager manages, from the bottom of the stack to its top.
inline QList<WId> pilaX() {
    QList<WId> pila;
    const QString r = xprop({QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    static const QRegularExpression id(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto m = id.globalMatch(r); m.hasNext();)
        pila << static_cast<WId>(m.next().captured(0).toULongLong(nullptr, 16));
    return pila;
}

// The window's X id as the X server knows it now (the native window is made anew when its
// stay-on-top setting changes before it is shown).
inline WId idX(const QWidget* w) {
    return w->windowHandle() ? w->windowHandle()->winId() : w->winId();
}

inline QString statoX(WId id) {
    return xprop({QStringLiteral("-id"), QString::number(id), QStringLiteral("_NET_WM_STATE")});
}

inline QString statoX(const QWidget* w) {
    return statoX(idX(w));
}

// The window is on the screen for the operator: managed, mapped, not iconified.
inline bool vistaSuX(WId id) {
    if (!pilaX().contains(id))
        return false;
    QProcess p;
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(id)});
    p.waitForFinished(5000);
    return p.readAllStandardOutput().contains("Map State: IsViewable") &&
           !statoX(id).contains(QStringLiteral("_NET_WM_STATE_HIDDEN"));
}

inline bool vistaSuX(const QWidget* w) {
    return vistaSuX(idX(w));
}

// A picture of the whole screen for reviewers, into the folder that BREVOXTEL_FINESTRE_SCREENSHOT
// names (nothing without it), under `nome` with the screen's size in front.
inline void fotografa(const QString& nome) {
    const QString cartella = qEnvironmentVariable("BREVOXTEL_FINESTRE_SCREENSHOT");
    if (cartella.isEmpty())
        return;
    // The window system's drawing of what moved catches up first.
    QTest::qWait(300);
    QScreen* s = QGuiApplication::primaryScreen();
    QDir().mkpath(cartella);
    s->grabWindow(0).save(cartella + QLatin1Char('/') + QString::number(s->size().width()) +
                          QLatin1Char('x') + QString::number(s->size().height()) +
                          QLatin1Char('-') + nome + QStringLiteral(".png"));
}

} // namespace schermo
