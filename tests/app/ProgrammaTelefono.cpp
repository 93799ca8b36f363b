/*
 * Runs the whole program inside a test process, with a temporary home folder, a voice engine that
 * can be scripted and sockets standing for the other parties. The constructor sets the environment
 * and writes the settings files first, because the program's state takes its paths from them;
 * avvia() then starts the program and waits until it is ready. Tests act through the window's
 * buttons, the popup menu and datagrams, and read back what the sockets collected. Everything
 * shares one thread, so nothing arrives unless attendi() or pompa() runs the event loop. Failures
 * are kept as text in errore.
 */
#include "app/ProgrammaTelefono.h"

#include "phonewindow/SkinPredefinita.h"
#include "shell/Clock.h"
#include "shell/DataFolder.h"
#include "shell/SiteSettings.h"
#include "ui/Frm_Solo_Telefono.h"
#include "ui/TastoSkin.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QNetworkDatagram>
#include <QTest>
#include <QTimer>

namespace {

// True only if every byte was accepted, so a short write counts as a failure.
bool scrivi(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Copies the folder `da` with everything in it into `a`.
bool copiaCartella(const QString& da, const QString& a) {
    // Only files are walked and their folders are made on the way, so an empty subfolder is not
    // carried over. The first failure stops the copy and leaves the files already copied.
    const QDir sorgente(da);
    if (!sorgente.exists() || !QDir().mkpath(a))
        return false;
    QDirIterator it(da, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString dest = a + QLatin1Char('/') + sorgente.relativeFilePath(file);
        if (!QDir().mkpath(QFileInfo(dest).absolutePath()) || !QFile::copy(file, dest))
            return false;
        // A copy takes over the permissions of its source; without this, a read-only sample would
        // stay read-only for the program that has to write to it.
        QFile::setPermissions(dest, QFile::permissions(dest) | QFileDevice::WriteOwner);
    }
    return true;
}

// The action of this caption on the popup menu on screen (submenus included), or null.
QAction* voceDiMenu(const QString& testo) {
    // The search goes down the object tree, so entries of submenus not yet opened are found too.
    // Entries that merely open a submenu are passed over, as are menus that exist but are hidden.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* menu = qobject_cast<QMenu*>(w);
        if (!menu || !menu->isVisible())
            continue;
        for (QAction* a : menu->findChildren<QAction*>())
            if (a->text() == testo && !a->menu())
                return a;
    }
    return nullptr;
}

} // namespace

ProgrammaTelefono::ProgrammaTelefono(Opzioni o) : o_(std::move(o)) {
    home_ = dir_.filePath(QStringLiteral("home"));
    QDir().mkpath(home_);
    QDir().mkpath(dir_.filePath(QStringLiteral("run")));
    // A runtime folder has to be accessible to its owner alone, or libraries may refuse it.
    QFile::setPermissions(dir_.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The other station of the site: the broadcasts go to the IPv6 loopback address at the
    // command port, where the program's own IPv4 socket does not hear them.
    for (int i = 0; i < 20 && porta_ == 0; ++i) {
        // The system picks a free IPv4 port, which is released for the program and then claimed on
        // the IPv6 side for the station. The number is read before close(), which resets it. After
        // 20 failed tries porta_ stays 0 and avvia() reports it.
        QUdpSocket prova;
        prova.bind(QHostAddress::LocalHost, 0);
        const quint16 libera = prova.localPort();
        prova.close();
        if (stazione_.bind(QHostAddress(QStringLiteral("::1")), libera))
            porta_ = libera;
    }
    QObject::connect(&stazione_, &QUdpSocket::readyRead, &stazione_, [this] {
        // All waiting datagrams are read at once, since readyRead is not signalled again while one
        // is left unread.
        while (stazione_.hasPendingDatagrams())
            ricevuti_.append(QString::fromLatin1(stazione_.receiveDatagram().data()));
    });
    runtimePrima_ = qgetenv("XDG_RUNTIME_DIR");
    // The session's sound server stays reachable from the program's private runtime folder
    // (the voice engine then carries audio, as at a real workstation).
    const QString pulse = QString::fromLocal8Bit(runtimePrima_) + QStringLiteral("/pulse/native");
    // A server already chosen in the environment is respected. The flag records that the variable
    // was set here, so the destructor removes only its own.
    if (!runtimePrima_.isEmpty() && qEnvironmentVariableIsEmpty("PULSE_SERVER") &&
        QFile::exists(pulse)) {
        qputenv("PULSE_SERVER", (QStringLiteral("unix:") + pulse).toLocal8Bit());
        pulseImpostato_ = true;
    }
    qputenv("XDG_RUNTIME_DIR", dir_.filePath(QStringLiteral("run")).toLocal8Bit());
    qputenv("BREVOXTEL_HOME", home_.toLocal8Bit());
    qputenv("BREVOXTEL_PQ71_PORT", QByteArray::number(pq71_.port()));
    qputenv("BREVOXTEL_PORT", QByteArray::number(porta_));
    // A given folder replaces the generated files altogether: the options for single files are
    // then not used.
    if (!o_.cartella.isEmpty()) {
        if (!copiaCartella(o_.cartella, home_))
            errore = QStringLiteral("folder not copied: ") + o_.cartella;
    } else {
        scriviFile();
    }
    stato_ = o_.orologio
                 ? std::make_unique<StatoTelefono>(PathMapper::fromEnvironment(), o_.orologio)
                 : std::make_unique<StatoTelefono>();
    stato_->RigaComando = o_.rigaComando;
}

void ProgrammaTelefono::scriviFile() {
    scrivi(home_ + QStringLiteral("/Brevox.ini"),
           !o_.brevox.isEmpty() ? o_.brevox : profiloManager(5038));
    // Three cases: not set, a file is generated below; set but empty, no file is written; set with
    // text, that text is written as it is.
    if (o_.asteriskIni) {
        if (!o_.asteriskIni->isEmpty())
            scrivi(home_ + QStringLiteral("/Asterisk.ini"), *o_.asteriskIni);
    } else {
        // The extra lines of o_.asterisk fall inside [Asterisk] and those of o_.datiserver inside
        // [datiserver], so each must end with its own line break. Broadcasts go to ::1, where
        // stazione_ listens.
        scrivi(home_ + QStringLiteral("/Asterisk.ini"),
               "[Asterisk]\r\nUsaTelefonoInterno=" + QByteArray(o_.softphone ? "1" : "0") +
                   "\r\nUsaActiveX=" + QByteArray(o_.usaDll ? "0" : "1") + "\r\nUsaDLL=" +
                   QByteArray(o_.usaDll ? "1" : "0") + "\r\nPrefissoFissi=0\r\n" + o_.asterisk +
                   "[datiserver]\r\nBroadcastUDP=::1\r\n" + o_.datiserver + o_.altreSezioni);
    }
    if (!o_.profilo.isEmpty())
        scrivi(home_ + QStringLiteral("/profilo.ini"), o_.profilo);
    if (!o_.prefLocali.isEmpty())
        scrivi(home_ + QStringLiteral("/pref_locali.ini"), o_.prefLocali);
    if (!o_.sito.isEmpty())
        scrivi(home_ + QStringLiteral("/site.ini"), o_.sito);
}

ProgrammaTelefono::~ProgrammaTelefono() {
    if (programma_) {
        // The program is closed and its pending events are run before it is deleted. It works on
        // *stato_, which has to outlive it.
        programma_->chiudi(0);
        pompa(50);
        programma_.reset();
    }
    // Windows left by the program (pop-ups, menus) go with it.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->close();
    pompa(20);
    qputenv("XDG_RUNTIME_DIR", runtimePrima_);
    if (pulseImpostato_)
        qunsetenv("PULSE_SERVER");
}

bool ProgrammaTelefono::avvia() {
    if (!errore.isEmpty())
        return false;
    if (porta_ == 0) {
        errore = QStringLiteral("no IPv6 loopback address to stand for another station");
        return false;
    }
    // A program that ended earlier in this test process left the application's exit asked
    // for: every local event loop after it (a modal window's) would end at once. A new process
    // starts without it.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    // exec() clears the old exit request on entry, and the timer queued above ends this loop on
    // its first pass.
    QCoreApplication::exec();
    StatoTelefono& s = *stato_;
    if (!DataFolder::prepara(s) || !SkinPredefinita::installa(s.percorsi.programFolder())) {
        errore = QStringLiteral("program folder not ready");
        return false;
    }
    s.sito = SiteSettings::load(SiteSettings::defaultPath(s.percorsi));
    const bool automatico = o_.automatico;
    FabbricaMotoreIax fabbrica = o_.fabbricaMotore;
    // The default engine is owned by the program; motore_ is only a borrowed pointer for the
    // tests. A factory given in the options does not set it here.
    if (!fabbrica)
        fabbrica = [this, automatico] {
            auto m = std::make_unique<ScriptedVoiceEngine>(std::make_shared<SystemClock>());
            m->automatico = automatico;
            motore_ = m.get();
            return std::unique_ptr<MotoreIax>(std::move(m));
        };
    programma_ = std::make_unique<Applicazione>(s, std::move(fabbrica));
    // A value means that the program ended during start-up, and it is the exit code; no value
    // means it is running.
    if (const std::optional<int> fine = programma_->avvia()) {
        errore = QStringLiteral("start-up ended with %1").arg(*fine);
        return false;
    }
    if (!o_.softphone)
        return true;
    if (!attendi([this] { return telefono() != nullptr && motoreIax(); }, 10000)) {
        errore = QStringLiteral("no phone window");
        return false;
    }
    // With the automatic engine, start-up counts as complete only when the login line has reached
    // the other station.
    if (automatico && !attendi([this] { return presenze(QStringLiteral("login")) > 0; }, 5000)) {
        errore = QStringLiteral("no presence line");
        return false;
    }
    pompa(50);
    return true;
}

Frm_Solo_Telefono* ProgrammaTelefono::telefono() const {
    // Looked up anew at each call, so a window that was closed or replaced is not handed out from
    // an old pointer.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<Frm_Solo_Telefono*>(w); t && t->isVisible())
            return t;
    return nullptr;
}

int ProgrammaTelefono::indice(const QString& tag) const {
    Frm_Solo_Telefono* w = telefono();
    if (!w)
        return -1;
    // The position in the skin's list is also the index the window uses for its buttons. Case is
    // ignored and the first match wins.
    for (std::size_t k = 0; k < w->skin().tasti.size(); ++k)
        if (w->skin().tasti[k].tag.compare(tag, Qt::CaseInsensitive) == 0)
            return static_cast<int>(k);
    return -1;
}

TastoSkin* ProgrammaTelefono::tasto(const QString& tag) const {
    const int i = indice(tag);
    return i < 0 ? nullptr : telefono()->tasto(i);
}

// The result says whether the entry was found, even if it is disabled and so not triggered;
// abilitata tells the two apart. When false is returned, abilitata is left untouched.
bool ProgrammaTelefono::scegliDalMenu(const QString& testo, bool* abilitata) {
    TastoSkin* menu = tasto(QStringLiteral("cmd_popupmenu"));
    if (!menu)
        return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->rect().center());
    QAction* a = nullptr;
    attendi([&] { return (a = voceDiMenu(testo)) != nullptr; }, 2000);
    if (!a)
        return false;
    if (abilitata)
        *abilitata = a->isEnabled();
    // No events run between closing the menus and the trigger below, so an entry whose menu
    // deletes itself later is still there to be used.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible())
            m->close();
    // The trigger is synchronous: if the action opens a modal window, this call returns only after
    // that window has closed.
    if (a->isEnabled())
        a->trigger();
    return true;
}

QStringList ProgrammaTelefono::broadcast() {
    return ricevuti_;
}

int ProgrammaTelefono::presenze(const QString& azione) {
    // The program's presence lines whose action is `azione` (a trailing blank counts), whatever
    // extension they carry.
    int n = 0;
    for (const QString& r : ricevuti_) {
        const QStringList campi = r.split(QLatin1Char('|'));
        // The action is field 3 and another field must follow: "MESS:vers|a|b|login|x" counts for
        // "login", while "MESS:vers|a|b|login" has only four fields and does not.
        if (r.startsWith(QStringLiteral("MESS:vers|")) && campi.size() > 4 && campi.at(3) == azione)
            ++n;
    }
    return n;
}

QList<QByteArray> ProgrammaTelefono::aPq71(const QByteArray& prefisso) {
    QList<QByteArray> out;
    for (const QByteArray& d : pq71_.dati())
        if (d.startsWith(prefisso))
            out.append(d);
    return out;
}

void ProgrammaTelefono::daPq71(const QByteArray& riga) {
    // Sent to the IPv4 loopback address, so it reaches the program's socket and not stazione_,
    // which has the same port on IPv6.
    Pq71Listener::send(riga, QHostAddress::LocalHost, QHostAddress::LocalHost, porta_);
}

bool ProgrammaTelefono::attendi(const std::function<bool()>& fatto, int ms) {
    QElapsedTimer t;
    t.start();
    // The condition is tested before the time, so it is checked at least once even with a limit of
    // 0, and once more after the last events have run.
    while (!fatto()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Objects marked with deleteLater() may otherwise stay alive, because processEvents()
        // called outside a running loop does not delete them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void ProgrammaTelefono::pompa(int ms) {
    QElapsedTimer t;
    t.start();
    // Runs for the full time whatever happens, for effects that have no condition to wait on.
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QByteArray ProgrammaTelefono::profiloManager(quint16 porta) {
    // The values have no keys and are told apart by their line alone, so the blank lines must stay
    // in place.
    return "127.0.0.1\r\n " + QByteArray::number(porta) +
           " \r\nbrevox\r\n\r\nSIP/201\r\n201\r\nfrom-internal\r\n\r\n 0 \r\n 0 "
           "\r\nFalse\r\nFalse\r\n\r\n";
}

QByteArray ProgrammaTelefono::leggiFile(const QString& file) {
    QFile f(file);
    // A missing file and an empty one give the same result.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray ProgrammaTelefono::eventoAmi(std::initializer_list<QByteArray> righe) {
    QByteArray m;
    for (const QByteArray& r : righe)
        m += r + "\r\n";
    // The extra line break makes the blank line that ends a manager message: two lines "A: 1" and
    // "B: 2" become "A: 1\r\nB: 2\r\n\r\n".
    return m + "\r\n";
}
