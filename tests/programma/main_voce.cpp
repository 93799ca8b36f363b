// The program for the tests of softphone mode: the real program with the scripted voice engine
// in automatic mode (registrations accepted, calls answered), made by a test-only factory.
//
// It also plays the operator at the phone window: a file "operatore.txt" appearing in the
// program folder (BREVOXTEL_HOME) is read and removed, and each of its lines acts on the
// window: "tasti <text>" types the text ("\r" is Enter, "\e" is Esc), "clic <index or tag>"
// clicks that key with the left button, "voce <caption>" picks the item of that caption in the
// popup menu on screen (submenus included), "tasto <name>" presses a named key ("F7").
#include "app/Programma.h"
#include "shell/Clock.h"
#include "support/ScriptedVoiceEngine.h"
#include "ui/Frm_Solo_Telefono.h"
#include "ui/TastoSkin.h"

#include <QApplication>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QTest>
#include <QTimer>

namespace {

Frm_Solo_Telefono* finestraTelefono() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<Frm_Solo_Telefono*>(w))
            return t;
    return nullptr;
}

void digita(Frm_Solo_Telefono& w, const QString& testo) {
    QString t = testo;
    t.replace(QStringLiteral("\\r"), QStringLiteral("\r"))
        .replace(QStringLiteral("\\e"), QStringLiteral("\x1b"));
    for (const QChar c : t) {
        if (c == QLatin1Char('\r'))
            QTest::keyClick(&w, Qt::Key_Return);
        else if (c == QLatin1Char('\x1b'))
            QTest::keyClick(&w, Qt::Key_Escape);
        else
            QTest::keyClicks(&w, QString(c));
    }
}

// Triggers the action `testo` of the popup menu shown, and closes the menu.
void scegli(const QString& testo) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* menu = qobject_cast<QMenu*>(w);
        if (!menu || !menu->isVisible() || menu->parent() == nullptr)
            continue;
        for (QAction* a : menu->findChildren<QAction*>()) {
            if (a->text() == testo && !a->menu()) {
                menu->close();
                a->trigger();
                return;
            }
        }
    }
}

void operatore() {
    const QString file = qEnvironmentVariable("BREVOXTEL_HOME") + QStringLiteral("/operatore.txt");
    Frm_Solo_Telefono* w = finestraTelefono();
    if (!w || !QFile::exists(file))
        return;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> righe = f.readAll().split('\n');
    f.close();
    f.remove();
    for (const QByteArray& r : righe) {
        const QString riga = QString::fromUtf8(r).trimmed();
        if (riga.startsWith(QStringLiteral("tasti ")))
            digita(*w, riga.mid(6));
        else if (riga.startsWith(QStringLiteral("clic "))) {
            const QString chi = riga.mid(5);
            bool numero = false;
            std::int32_t i = chi.toInt(&numero);
            for (std::size_t k = 0; !numero && k < w->skin().tasti.size(); ++k)
                if (w->skin().tasti[k].tag == chi)
                    i = static_cast<std::int32_t>(k), numero = true;
            if (TastoSkin* k = numero ? w->tasto(i) : nullptr)
                QTest::mouseClick(k, Qt::LeftButton, {}, k->rect().center());
        } else if (riga.startsWith(QStringLiteral("tasto "))) {
            const QKeySequence k = QKeySequence::fromString(riga.mid(6));
            if (!k.isEmpty())
                QTest::keyClick(w, k[0].key());
        } else if (riga.startsWith(QStringLiteral("voce "))) {
            scegli(riga.mid(5));
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    return eseguiProgramma(argc, argv, [] {
        auto* operatoreAlTelefono = new QTimer(QCoreApplication::instance());
        QObject::connect(operatoreAlTelefono, &QTimer::timeout, &operatore);
        operatoreAlTelefono->start(50);
        auto motore = std::make_unique<ScriptedVoiceEngine>(std::make_shared<SystemClock>());
        motore->automatico = true;
        return std::unique_ptr<MotoreIax>(std::move(motore));
    });
}
