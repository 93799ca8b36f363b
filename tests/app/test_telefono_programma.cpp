// Softphone mode as the operator meets it: the whole program in this process on the scripted
// voice engine, its windows driven with real input events, and what they show.
#include "app/AssemblaggioManager.h"
#include "app/MonitorApp.h"
#include "app/PresentatoreAgenda.h"
#include "app/PresentatoreMain.h"
#include "app/PresentatoreTelefono.h"
#include "app/ProgrammaTelefono.h"
#include "phone/LineeSoftphone.h"
#include "phone/Saldo.h"
#include "phone/TastieraTelefono.h"
#include "phone/ToniTelefono.h"
#include "support/Controllo.h"
#include "support/TestDatabase.h"
#include "tools/ListaCoda.h"
#include "ui/Frm_Chiamate_Agenda.h"
#include "ui/Frm_Coda.h"
#include "ui/Frm_Config_IAX.h"
#include "ui/Frm_Main_Asterisk.h"
#include "ui/Frm_Solo_Telefono.h"
#include "ui/Frm_Tasti_Rapidi.h"
#include "ui/Frm_Vortiq.h"
#include "ui/ListaTraccia.h"
#include "ui/PannelloConfig.h"
#include "ui/TelefonoSkin.h"
#include "ui/frm_Login.h"
#include "voice/LogicaAnswer.h"
#include "voice/MotoreVoce.h"

#include "shell/IniFile.h"
#include "ui/Frm_Monitor_Asterisk.h"
#include "ui/PicAvvisaInternoPerPark.h"
#include "ui/TastoSkin.h"
#include "ui/UserMonitor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAudioDevice>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMediaDevices>
#include <QMenu>
#include <QMessageBox>
#include <QMetaMethod>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSlider>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <tuple>

namespace {

// QObject::isSignalConnected is the object's own question; a member pointer taken through a
// derived class asks it of any object.
struct Accesso : QObject {
    using QObject::isSignalConnected;
};
// The using-declaration makes the protected member reachable through Accesso, but the pointer
// still has the type of a QObject member, so it can be applied to an object of whatever class
// without a cast.
constexpr auto kConnesso = &Accesso::isSignalConnected;

// The signals of `o` declared by the program's own classes (not by Qt's) that nothing
// receives.
QStringList segnaliSenzaRicevitore(const QObject* o) {
    // Walks from the object's own class up through its bases and collects "Class::signature" for
    // each unconnected signal. An empty list means that every signal found has at least one
    // receiver; it does not say that the receiver is the right one.
    QStringList out;
    for (const QMetaObject* m = o->metaObject(); m; m = m->superClass()) {
        // The first class whose name begins with Q ends the walk, so a class of the program named
        // that way would hide itself and its bases from the check.
        if (QByteArray(m->className()).startsWith('Q'))
            break;
        // Starting at methodOffset() leaves out inherited methods, which have lower indexes. Each
        // base is visited on its own turn, so a signal is listed once, under the class that
        // declares it.
        for (int i = m->methodOffset(); i < m->methodCount(); ++i) {
            const QMetaMethod s = m->method(i);
            if (s.methodType() == QMetaMethod::Signal && !(o->*kConnesso)(s))
                out.append(QString::fromLatin1(m->className()) + QStringLiteral("::") +
                           QString::fromLatin1(s.methodSignature()));
        }
    }
    return out;
}

} // namespace

// Starts in softphone mode, where the phone's presenter has all its parts built, and asks each of
// them for signals that nothing listens to.
TEST(TelefonoProgramma, EverySignalOfThePhoneAndItsWindowHasAReceiver) {
    ProgrammaTelefono p;
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    PresentatoreTelefono& t = p.programma().telefono();
    // A new part of the phone that has signals must be added to this list, or its signals go
    // unchecked.
    const QList<const QObject*> oggetti{&t.linee(),       t.motoreIax(), t.voce(), t.telefono(),
                                        t.telefonoSkin(), t.tastiera(),  t.toni()};
    QStringList sordi;
    for (const QObject* o : oggetti) {
        // A missing part ends the test here, before its meta-object would be read through a null
        // pointer.
        ASSERT_NE(o, nullptr);
        sordi += segnaliSenzaRicevitore(o);
    }
    EXPECT_TRUE(sordi.isEmpty()) << sordi.join(QStringLiteral(", ")).toStdString();
}

// Every hook of the windows' and the parts' hook sets (their std::function members) is given
// by the assembled program, with the windows that open on demand opened. The hooks are those
// the headers of src/ declare: a hook added there and not checked here fails too.
namespace {

// One hook as found when the list was built: its qualified name, whether it held a function at
// that moment, and, when a set is used in two places, which of them is meant.
struct Gancio {
    QString nome;
    bool dato;
    QString dove;
};
// The member's name is turned into text, so the label and the member tested cannot differ. The
// set's name is written by hand and must equal the scope that ganciDichiarati builds:
// "Frm_Answer::Azioni" with Rispondi gives "Frm_Answer::Azioni::Rispondi". The cast is needed
// because the bool conversion of std::function is explicit.
#define GANCIO(insieme, oggetto, membro, dove)                                                     \
    Gancio {                                                                                       \
        QStringLiteral(insieme "::" #membro), static_cast<bool>((oggetto).membro), dove            \
    }

// "Class::member" (nested: "Outer::Inner::member") of every std::function member declared in
// the headers under `cartella`; private stores (names ending in "_") and parameters left out.
QSet<QString> ganciDichiarati(const QString& cartella) {
    // Reads the headers as text, line by line, keeping a stack of the classes whose braces are
    // open. It relies on the layout of the sources: a class name at the start of its line and a
    // member beginning with std::function<. Namespaces count as depth but add nothing to the name.
    QSet<QString> out;
    // Anchored to the start of the line, so "enum class" is not taken for a class. The second
    // capture is the name.
    static const QRegularExpression classe(QStringLiteral("^\\s*(class|struct)\\s+(\\w+)"));
    // Takes a member with or without an initialiser. "std::function<void(int)> chiama;" and
    // "std::function<void()> esci = {};" yield chiama and esci. The greedy part runs to the last
    // closing angle bracket, so nested template arguments stay inside the type.
    static const QRegularExpression membro(
        QStringLiteral("^std::function<.+>\\s+(\\w+)\\s*(\\{.*\\}|=.*)?;$"));
    QDirIterator it(cartella, {QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        // A header that cannot be opened adds no names. Hooks listed in the test from that header
        // would then turn up as declared nowhere.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QStringList righe = QString::fromUtf8(f.readAll()).split(u'\n');
        // Pairs of class name and the brace depth at which its body opened, outermost first. The
        // depth is what tells a class's closing brace from that of a method or an initialiser
        // inside it.
        QList<std::pair<QString, int>> pila;
        // A class name that has been read but whose opening brace has not come yet; the brace may
        // stand on a later line, after the base classes.
        QString inAttesa;
        int profondita = 0;
        for (qsizetype i = 0; i < righe.size(); ++i) {
            // Text after a line comment's slashes is cut off first, so braces and semicolons
            // written in comments do not disturb the depth or the matching.
            const QString r = righe[i].section(QStringLiteral("//"), 0, 0);
            // A line ending in a semicolon is a forward declaration such as "class Frm_Coda;" or
            // something complete on one line. It must not leave a name waiting, or the next
            // unrelated brace would be taken for that class's body.
            if (const auto m = classe.match(r); m.hasMatch() && !r.trimmed().endsWith(u';'))
                inAttesa = m.captured(2);
            QString t = r.trimmed();
            if (t.startsWith(QLatin1String("std::function<"))) {
                // A declaration broken over several lines is joined up to its semicolon. The outer
                // index does not move, so the joined lines are still visited afterwards and their
                // braces counted once.
                for (qsizetype j = i + 1; !t.endsWith(u';') && j < righe.size(); ++j)
                    t += u' ' + righe[j].section(QStringLiteral("//"), 0, 0).trimmed();
                const auto m = membro.match(t);
                // An ending of ");" marks a function's declaration or the last parameter of one,
                // not a stored hook. A name with a trailing underscore is a private store and is
                // skipped too.
                if (!t.endsWith(QLatin1String(");")) && m.hasMatch() &&
                    !m.captured(1).endsWith(u'_')) {
                    QStringList nomi;
                    // The open classes from the outside in give the scope: with Frm_Answer and
                    // Azioni on the stack, the member Rispondi is recorded as
                    // "Frm_Answer::Azioni::Rispondi".
                    for (const auto& [n, p] : pila)
                        nomi << n;
                    out.insert(nomi.join(QStringLiteral("::")) + QStringLiteral("::") +
                               m.captured(1));
                }
            }
            // Braces are counted after the line has been examined, so a member belongs to the
            // classes open before its line, and an initialiser's own pair of braces cancels out.
            for (const QChar c : r) {
                if (c == u'{') {
                    ++profondita;
                    // The depth has already been raised, so the stack holds the depth inside the
                    // body. For a struct nested in a class at depth 1, its brace makes the depth 2
                    // and the pair stored is the struct's name with 2.
                    if (!inAttesa.isEmpty()) {
                        pila.append({inAttesa, profondita});
                        inAttesa.clear();
                    }
                } else if (c == u'}') {
                    // Compared before the depth goes down. A method body inside a class at depth 2
                    // closes at depth 3 and leaves the stack alone; the brace met at depth 2
                    // closes the class itself and removes it.
                    if (!pila.isEmpty() && pila.last().second == profondita)
                        pila.removeLast();
                    --profondita;
                }
            }
        }
    }
    return out;
}

} // namespace

// Compares two lists both ways: the hooks written out below, each of which must hold a function,
// and the hooks the headers declare. Adding, renaming or moving a hook in a header therefore means
// changing the list here as well.
TEST(TelefonoProgramma, EveryHookOfTheWindowsAndThePartsIsGiven) {
    ProgrammaTelefono p;
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    Applicazione& a = p.programma();
    // The windows that open on demand, opened as the operator opens them.
    Frm_Main_Asterisk& main = a.finestra();
    // The agenda, the message panel, the monitor and the profile form must exist before the list
    // is built, since their hooks are read from the live objects.
    main.show();
    a.agenda().AgganciaAgenda();
    a.messaggi().mostraPannello();
    a.monitor().chkMonitor_Click(true);
    a.telefono().mnuIAXSetup_Click();
    // Lets the events posted by these openings run before the windows are looked for.
    ProgrammaTelefono::pompa(50);
    Frm_Chiamate_Agenda* agenda = a.agenda().caricata();
    Frm_Monitor_Asterisk* monitor = a.monitor().finestraCaricata();
    Frm_Config_IAX* config = nullptr;
    // The form is picked out among the visible top-level windows by its type; it stays null if
    // none is showing, which the assertion below catches.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<Frm_Config_IAX*>(w); c && c->isVisible())
            config = c;
    PresentatoreTelefono& t = a.telefono();
    const PartiMain& partiMain = a.principale().parti();
    // The references and the hook list that follow dereference all of these, so one that is
    // missing must stop the test here.
    ASSERT_TRUE(agenda && monitor && config && t.telefono() && t.telefonoSkin() &&
                t.serviziVoce() && a.messaggi().pannello() && a.principale().pannello() &&
                partiMain.finestraLogin);
    // The login window is made by the program's own factory, as the program makes it, and owned by
    // this test. Being declared after the program, it is destroyed before it.
    std::unique_ptr<frm_Login> login(partiMain.finestraLogin(nullptr));
    // These references read the sets the windows and presenters hold, not copies, so what is
    // checked is what the running program would call.
    const Frm_Answer::Azioni& popupChiamata = a.popup().azioni();
    const Frm_Answer::Azioni& popupMessaggi = a.messaggi().azioniPopup();
    const Frm_Chiamate_Agenda::Azioni& ag = agenda->azioni();
    const AzioniTelefonoSkin& sk = t.telefonoSkin()->azioni();
    const MessaggiApp::Telefono& mt = a.messaggi().telefono();
    const PartiAgenda& pa = a.agenda().parti();
    const AzioniPrincipale& ap = a.principale().azioni();
    const AzioniProgramma& az = t.azioni();
    const PannelloConfig& pc = *a.principale().pannello();
    const AvvisiSkin& avvisi = t.telefono()->caricatore().avvisi();
    const CollegamentiPuntatore& cp = t.telefono()->puntatore().collegamenti();
    const BrowserRegistrazioni::Collegamenti& br = a.registrazioni().collegamenti();
    // The call pop-up and the message pop-ups use the same set type, so their hooks have the same
    // names. The place is added to the failure text to tell which of the two was left empty.
    const QString suPopup = QStringLiteral("call pop-up");
    const QString suMessaggi = QStringLiteral("message pop-ups");
    // Each entry tests its hook at the moment the list is built. A hook assigned later would be
    // reported as empty.
    const QList<Gancio> ganci{
        GANCIO("Frm_Answer::Azioni", popupChiamata, Rispondi, suPopup),
        GANCIO("Frm_Answer::Azioni", popupChiamata, Hangup, suPopup),
        GANCIO("Frm_Answer::Azioni", popupChiamata, cmdHangUP_Click, suPopup),
        GANCIO("Frm_Answer::Azioni", popupChiamata, MostraAgenda, suPopup),
        GANCIO("Frm_Answer::Azioni", popupChiamata, prendiCasella, suPopup),
        GANCIO("Frm_Answer::Azioni", popupChiamata, AvvisaBroadCast, suPopup),
        GANCIO("Frm_Answer::Azioni", popupMessaggi, Rispondi, suMessaggi),
        GANCIO("Frm_Answer::Azioni", popupMessaggi, Hangup, suMessaggi),
        GANCIO("Frm_Answer::Azioni", popupMessaggi, cmdHangUP_Click, suMessaggi),
        GANCIO("Frm_Answer::Azioni", popupMessaggi, MostraAgenda, suMessaggi),
        GANCIO("Frm_Answer::Azioni", popupMessaggi, prendiCasella, suMessaggi),
        GANCIO("Frm_Answer::Azioni", popupMessaggi, AvvisaBroadCast, suMessaggi),
        GANCIO("Frm_Chiamate_Agenda::Azioni", ag, chiama, {}),
        GANCIO("Frm_Chiamate_Agenda::Azioni", ag, trasferisci, {}),
        GANCIO("Frm_Chiamate_Agenda::Azioni", ag, rinfrescaLed, {}),
        GANCIO("Frm_Chiamate_Agenda::Azioni", ag, fonteRubrica, {}),
        GANCIO("Frm_Chiamate_Agenda::Azioni", ag, sopra, {}),
        GANCIO("Frm_Chiamate_Agenda::Azioni", ag, focusTelefono, {}),
        GANCIO("Frm_Chiamate_Agenda", *agenda, chiusa, {}),
        GANCIO("Frm_Config_IAX", *config, chiediInterno, {}),
        GANCIO("Frm_Config_IAX", *config, avviso, {}),
        GANCIO("Frm_Main_Asterisk", main, esci, {}),
        GANCIO("Frm_Main_Asterisk", main, salvaProfilo, {}),
        GANCIO("Frm_Main_Asterisk", main, VisualizzaConfig, {}),
        GANCIO("Frm_Main_Asterisk", main, mnuConfig, {}),
        GANCIO("Frm_Main_Asterisk", main, Command3_Click, {}),
        GANCIO("Frm_Main_Asterisk", main, mostraVersioni, {}),
        GANCIO("Frm_Main_Asterisk", main, mostraLimiti, {}),
        GANCIO("Frm_Main_Asterisk", main, chiudiCoda, {}),
        GANCIO("Frm_Main_Asterisk", main, apriProfilo, {}),
        GANCIO("Frm_Main_Asterisk", main, mnuFrmVortiq, {}),
        GANCIO("Frm_Main_Asterisk", main, mnuHelp, {}),
        GANCIO("Frm_Main_Asterisk", main, mnu_pwdxchman, {}),
        GANCIO("Frm_Main_Asterisk", main, mnu_registrazioni, {}),
        GANCIO("Frm_Main_Asterisk", main, cmdConnetti_Click, {}),
        GANCIO("Frm_Main_Asterisk", main, cmdLanciaAgenda_Click, {}),
        GANCIO("Frm_Main_Asterisk", main, avviaSoftphone, {}),
        GANCIO("Frm_Main_Asterisk", main, chkMonitor_F7, {}),
        GANCIO("Frm_Main_Asterisk", main, pannelloAperto, {}),
        GANCIO("Frm_Monitor_Asterisk", *monitor, finestraPrincipale, {}),
        GANCIO("Frm_Monitor_Asterisk", *monitor, finestraTelefono, {}),
        GANCIO("Frm_Monitor_Asterisk", *monitor, sonoConnesso, {}),
        GANCIO("Frm_Monitor_Asterisk", *monitor, chiama, {}),
        GANCIO("Frm_Monitor_Asterisk", *monitor, trasferisci, {}),
        GANCIO("Frm_Monitor_Asterisk", *monitor, MessPhone, {}),
        GANCIO("Frm_Monitor_Asterisk", *monitor, tesseraPresa, {}),
        GANCIO("Frm_Monitor_Asterisk", *monitor, chiudiMonitor, {}),
        GANCIO("Frm_Monitor_Asterisk", *monitor, traccia, {}),
        GANCIO("Frm_Solo_Telefono", *t.telefono(), gestoreTasti, {}),
        GANCIO("Frm_Tasti_Rapidi", agenda->editor(), avviso, {}),
        GANCIO("Frm_Tasti_Rapidi", agenda->editor(), conferma, {}),
        GANCIO("PannelloConfig", pc, chiudiCollegamento, {}),
        GANCIO("PannelloConfig", pc, pulisciTracce, {}),
        GANCIO("PannelloConfig", pc, ripristinaFinestra, {}),
        GANCIO("PicAvvisaInternoPerPark", *a.messaggi().pannello(), chiama, {}),
        GANCIO("AzioniTelefonoSkin", sk, imgTasti_Click, {}),
        GANCIO("AzioniTelefonoSkin", sk, GestTastoPremuto, {}),
        GANCIO("AzioniTelefonoSkin", sk, ChiamataManuale, {}),
        GANCIO("AzioniTelefonoSkin", sk, Hangup, {}),
        GANCIO("AzioniTelefonoSkin", sk, connessa, {}),
        GANCIO("AzioniTelefonoSkin", sk, CercaOperatore, {}),
        GANCIO("AzioniTelefonoSkin", sk, Aiuto, {}),
        GANCIO("AzioniTelefonoSkin", sk, PannelloMessaggi, {}),
        GANCIO("AzioniTelefonoSkin", sk, PannelloPark, {}),
        GANCIO("AzioniTelefonoSkin", sk, pannelloParkVisibile, {}),
        GANCIO("AzioniTelefonoSkin", sk, nascondiPannelloPark, {}),
        GANCIO("AzioniTelefonoSkin", sk, ApriMonitor, {}),
        GANCIO("AzioniTelefonoSkin", sk, monitorVisibile, {}),
        GANCIO("AzioniTelefonoSkin", sk, hostIax, {}),
        GANCIO("AzioniTelefonoSkin", sk, apriIndirizzo, {}),
        GANCIO("AzioniTelefonoSkin", sk, ChiSono, {}),
        GANCIO("AzioniTelefonoSkin", sk, Test, {}),
        GANCIO("AzioniTelefonoSkin", sk, FinestraMotore, {}),
        GANCIO("AzioniTelefonoSkin", sk, Versioni, {}),
        GANCIO("AzioniTelefonoSkin", sk, PubblicaVersione, {}),
        GANCIO("AzioniTelefonoSkin", sk, Limiti, {}),
        GANCIO("AzioniTelefonoSkin", sk, AiutoComandi, {}),
        GANCIO("AzioniTelefonoSkin", sk, MostraComandi, {}),
        GANCIO("AzioniTelefonoSkin", sk, captionAzione, {}),
        GANCIO("AzioniTelefonoSkin", sk, tooltipTray, {}),
        GANCIO("AzioniTelefonoSkin", sk, Chiama, {}),
        GANCIO("AzioniTelefonoSkin", sk, statoPronto, {}),
        GANCIO("AzioniTelefonoSkin", sk, residuo, {}),
        GANCIO("AzioniTelefonoSkin", sk, pronto, {}),
        GANCIO("AzioniTelefonoSkin", sk, MostraMenu, {}),
        GANCIO("AzioniTelefonoSkin", sk, mnuCoda_Click, {}),
        GANCIO("AzioniTelefonoSkin", sk, LeggiDirMonitor, {}),
        GANCIO("AzioniTelefonoSkin", sk, SettaTimerDurata, {}),
        GANCIO("frm_Login", *login, apriProfiloIAX, {}),
        GANCIO("LoginPq71", login->logica(), pompaEventi, {}),
        GANCIO("LoginPq71", login->logica(), dopoLogin, {}),
        GANCIO("LoginPq71", login->logica(), chiamataAutorizzata, {}),
        GANCIO("PresenzaOperatore", a.presenzaOperatore(), utenteIax, {}),
        GANCIO("PresenzaOperatore", a.presenzaOperatore(), indirizzo, {}),
        GANCIO("PresenzaOperatore", a.presenzaOperatore(), nomeHost, {}),
        GANCIO("ServiziStatoVoce", *t.serviziVoce(), lbl_state, {}),
        GANCIO("CompagniApp", t.compagni(), mostraAgenda, {}),
        GANCIO("CompagniApp", t.compagni(), agganciaAgenda, {}),
        GANCIO("CompagniApp", t.compagni(), nascondiCompagni, {}),
        GANCIO("CompagniApp", t.compagni(), mostraLogin, {}),
        GANCIO("CompagniApp", t.compagni(), telefonoDaTavoloOccupato, {}),
        GANCIO("MessaggiApp::Telefono", mt, MessPhone, {}),
        GANCIO("MessaggiApp::Telefono", mt, Mess, {}),
        GANCIO("MessaggiApp::Telefono", mt, MostraNumero, {}),
        GANCIO("MessaggiApp::Telefono", mt, ChiamaNumero, {}),
        GANCIO("MessaggiApp::Telefono", mt, DatiLineaCorrente, {}),
        GANCIO("MessaggiApp::Telefono", mt, Clid, {}),
        GANCIO("MessaggiApp::Telefono", mt, NumLabelAggiuntive, {}),
        GANCIO("MessaggiApp::Telefono", mt, finestraTelefono, {}),
        GANCIO("MessaggiApp::Telefono", mt, Avviso, {}),
        GANCIO("MessaggiApp::Telefono", mt, CarattereFissoComandi, {}),
        GANCIO("MessaggiApp", a.messaggi(), salvaTipoPark, {}),
        GANCIO("MonitorApp", a.monitor(), InviaRichiestaListaPeers, {}),
        GANCIO("MonitorApp", a.monitor(), sonoConnesso, {}),
        GANCIO("MonitorApp", a.monitor(), chiama, {}),
        GANCIO("MonitorApp", a.monitor(), trasferisci, {}),
        GANCIO("MonitorApp", a.monitor(), MessPhone, {}),
        GANCIO("MonitorApp", a.monitor(), tesseraPresa, {}),
        GANCIO("MonitorApp", a.monitor(), impostaToggle, {}),
        GANCIO("MonitorApp", a.monitor(), traccia, {}),
        GANCIO("MonitorApp", a.monitor(), statoInterno, {}),
        GANCIO("PartiAgenda", pa, telefono, {}),
        GANCIO("PartiAgenda", pa, monitorAcceso, {}),
        GANCIO("PartiAgenda", pa, trasferisci, {}),
        GANCIO("PartiMain", partiMain, finestraLogin, {}),
        GANCIO("AzioniPrincipale", ap, traccia, {}),
        GANCIO("AzioniPrincipale", ap, esci, {}),
        GANCIO("AzioniPrincipale", ap, presenza, {}),
        GANCIO("AzioniPrincipale", ap, minimess, {}),
        GANCIO("AzioniPrincipale", ap, inviaAPq71, {}),
        GANCIO("AzioniPrincipale", ap, terminaSeExe, {}),
        GANCIO("AzioniProgramma", az, traccia, {}),
        GANCIO("AzioniProgramma", az, mess, {}),
        GANCIO("AzioniProgramma", az, agganciaAgenda, {}),
        GANCIO("AzioniProgramma", az, mostraAgenda, {}),
        GANCIO("AzioniProgramma", az, nascondiCompagni, {}),
        GANCIO("AzioniProgramma", az, test, {}),
        GANCIO("AzioniProgramma", az, termina, {}),
        GANCIO("AzioniProgramma", az, aggiornamento, {}),
        GANCIO("AzioniProgramma", az, aiuto, {}),
        GANCIO("AzioniProgramma", az, limiti, {}),
        GANCIO("AzioniProgramma", az, connettiManager, {}),
        GANCIO("AzioniProgramma", az, presenza, {}),
        GANCIO("AzioniProgramma", az, indirizzoLocale, {}),
        GANCIO("AzioniProgramma", az, modoManager, {}),
        GANCIO("AzioniProgramma", az, chiudiCompagni, {}),
        GANCIO("AzioniProgramma", az, chiSono, {}),
        GANCIO("AzioniProgramma", az, mostraComandi, {}),
        GANCIO("AzioniProgramma", az, nascondiSplash, {}),
        GANCIO("AzioniProgramma", az, didascaliaSplash, {}),
        GANCIO("AzioniProgramma", az, contaOperatori, {}),
        GANCIO("AzioniProgramma", az, mostraLogin, {}),
        GANCIO("AzioniProgramma", az, telefonoDaTavoloOccupato, {}),
        GANCIO("FinestraTelefonoTraccia", a.finestraTelefono(), captionAzione, {}),
        GANCIO("FinestraTelefonoTraccia", a.finestraTelefono(), pronto, {}),
        GANCIO("ServiziChiamataApp", a.servizi(), tastiera, {}),
        GANCIO("ServiziChiamataApp", a.servizi(), trasferisci, {}),
        GANCIO("DebugLog", p.stato().debugLog, segretiNoti, {}),
        GANCIO("ProfiloBrevox", a.profilo(), GestPrimoPiano, {}),
        GANCIO("AvvisiSkin", avvisi, messaggio, {}),
        GANCIO("AvvisiSkin", avvisi, progresso, {}),
        GANCIO("AvvisiSkin", avvisi, traccia, {}),
        GANCIO("AvvisiSkin", avvisi, immagineTitolo, {}),
        GANCIO("CollegamentiPuntatore", cp, monitorVisibile, {}),
        GANCIO("CollegamentiPuntatore", cp, apriMonitor, {}),
        GANCIO("CollegamentiPuntatore", cp, captionAzione, {}),
        GANCIO("CollegamentiPuntatore", cp, tooltipTray, {}),
        GANCIO("BrowserRegistrazioni::Collegamenti", br, chiediNome, {}),
        GANCIO("BrowserRegistrazioni::Collegamenti", br, apri, {}),
        GANCIO("BrowserRegistrazioni::Collegamenti", br, DescrizionePratica, {}),
        GANCIO("GrigliaInterni", monitor->griglia(), statoInterno, {}),
        GANCIO("AvvisaPQ", a.manager().avvisa, TogRecord, {}),
        GANCIO("AzioneChiamata", a.manager().azione, TrafficoResiduo, {}),
        GANCIO("AzioniLineaManager", a.manager().azioniLinea, finestraNascosta, {}),
        GANCIO("CollegamentoAmi", a.manager().link, osservatore, {}),
        GANCIO("CtMonitor", a.ctMonitor(), MessPhone, {}),
        GANCIO("SpoolPredictive", a.manager().spool, finestraAttiva, {}),
        GANCIO("SpoolPredictive", a.manager().spool, SalvaProfilo, {}),
        GANCIO("SpoolPredictive", a.manager().spool, TerminaSeExe, {}),
        GANCIO("CollegamentiLog", a.registro().collegamenti(), utenteIax, {}),
        GANCIO("CollegamentiLog", a.registro().collegamenti(), numLabelAggiuntive, {}),
        GANCIO("CollegamentiRicerca", a.ricerca().collegamenti(), modoPq71, {}),
    };
    // Hooks of sets that live only while their step runs, given by name where it runs:
    // the shut-down's steps, the forced update, and the answer a parked call taken at the desk
    // phone waits for.
    const QSet<QString> aPasso{
        QStringLiteral("Spegnimento::Finestra::scarica"),
        QStringLiteral("Spegnimento::Passi::AvvisaPQ"),
        QStringLiteral("Spegnimento::Passi::RimuoviHook"),
        QStringLiteral("Spegnimento::Passi::InviaVersioneBroadcast"),
        QStringLiteral("Spegnimento::Passi::nascondiTray"),
        QStringLiteral("Spegnimento::Passi::SettaFormLogin"),
        QStringLiteral("Spegnimento::Passi::chiudiSplash"),
        QStringLiteral("Spegnimento::Passi::finestreAperte"),
        QStringLiteral("Spegnimento::Passi::traccia"),
        QStringLiteral("AggiornamentoForzato::avvia"),
        QStringLiteral("AggiornamentoForzato::esci"),
        QStringLiteral("AggiornamentoForzato::traccia"),
        QStringLiteral("Applicazione::AttesaCasella::esito"),
    };
    // Hooks whose emptiness has a meaning of its own (reviewed), each with its reason: none.
    const QHash<QString, QString> vuotiVoluti;

    QStringList vuoti;
    QSet<QString> controllati;
    for (const Gancio& g : ganci) {
        // Recorded before the hook is tested, so an empty hook is reported as empty and not a
        // second time as unchecked.
        controllati.insert(g.nome);
        if (!g.dato && !vuotiVoluti.contains(g.nome))
            vuoti << g.nome + (g.dove.isEmpty() ? QString() : QStringLiteral(" (") + g.dove + u')');
    }
    EXPECT_TRUE(vuoti.isEmpty()) << "hooks the program leaves empty: "
                                 << vuoti.join(QStringLiteral(", ")).toStdString();

    const QSet<QString> dichiarati = ganciDichiarati(QStringLiteral(BREVOXTEL_SRC_DIR));
    // If the source folder were wrong, the scan would find nothing and the search for unchecked
    // hooks would pass without having compared a single name.
    ASSERT_FALSE(dichiarati.isEmpty());
    // Hooks in a header that are neither in the list above nor among those that live for one step.
    QStringList nonControllati;
    for (const QString& d : dichiarati)
        if (!controllati.contains(d) && !aPasso.contains(d))
            nonControllati << d;
    // A QSet has no fixed order; sorting keeps the failure text the same from run to run.
    nonControllati.sort();
    EXPECT_TRUE(nonControllati.isEmpty())
        << "hooks declared in src/ that this test does not check: "
        << nonControllati.join(QStringLiteral(", ")).toStdString();
    // The other direction: a name in the list that no header declares any more, or whose set name
    // was mistyped in the GANCIO entry.
    QStringList scomparsi;
    for (const QString& c : std::as_const(controllati))
        if (!dichiarati.contains(c))
            scomparsi << c;
    EXPECT_TRUE(scomparsi.isEmpty()) << "checked hooks no header declares: "
                                     << scomparsi.join(QStringLiteral(", ")).toStdString();
    // The profile form was opened by this test and is closed while the program it belongs to still
    // stands.
    config->close();
}

// Starts in manager mode and changes over to the phone with a click on the key, following the
// change through the windows, the engine's registration and a call dialled by PQ71.
TEST(TelefonoProgramma, TheMainWindowsTelKeyOpensThePhoneAndStartsTheEngine) {
    ProgrammaTelefono::Opzioni o;
    o.softphone = false;
    ProgrammaTelefono p(o);
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    // Without this, a phone already loaded at the start would make the wait after the click pass
    // for nothing.
    EXPECT_EQ(p.telefono(), nullptr);
    Frm_Main_Asterisk& main = p.programma().finestra();
    main.show();
    auto* tel = controllo<QAbstractButton>(main, "cmd_TelefonoInterno");
    ASSERT_NE(tel, nullptr);
    QTest::mouseClick(tel, Qt::LeftButton);
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return p.telefono() != nullptr; }));
    EXPECT_FALSE(main.isVisible());
    ASSERT_NE(p.motore(), nullptr);
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        // The log is joined into one text so that the entry is found whether or not something
        // follows the word. The dial comes after it because the engine should have an account
        // first.
        return p.motore()->elenco().join(u' ').contains(QStringLiteral("registerAccount"));
    }));
    // PQ71's dial is carried by the phone now.
    p.daPq71("DIAL:600\r\n");
    // The connected call is announced to PQ71 exactly once; a second STAT:256 line would fail
    // here.
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return p.aPq71("STAT:256").size() == 1; }))
        << p.motore()->elenco().join(u',').toStdString();
    // Here a whole entry of the log must match, so the number has to reach the engine just as PQ71
    // sent it.
    EXPECT_TRUE(p.motore()->elenco().contains(QStringLiteral("call 600")));
}

// Leaves the phone through its own menu and then loads it again in the same process, so what the
// unload leaves behind must not prevent a second start.
TEST(TelefonoProgramma, EsciUnloadsThePhoneAnnouncesItAndGivesTheMainWindowBack) {
    ProgrammaTelefono p;
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    Frm_Solo_Telefono* tel = p.telefono();
    // Moves the window to a known place, so the position saved at the unload can be compared with
    // exact numbers.
    tel->move(120, 90);
    ASSERT_TRUE(p.scegliDalMenu(QStringLiteral("Esci")));
    // The count of shutdown lines serves as the condition: nothing is checked until at least one
    // has been broadcast.
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return p.presenze(QStringLiteral("shutdown")); }))
        << p.broadcast().join(u'\n').toStdString();
    EXPECT_EQ(p.telefono(), nullptr);
    EXPECT_TRUE(p.programma().finestra().isVisible());
    EXPECT_FALSE(p.stato().UsaTelefonoInterno);
    // The scripted engine can still be asked after the phone window is gone, which is how the
    // shutdown call is seen.
    EXPECT_TRUE(p.motore()->elenco().contains(QStringLiteral("shutdown")));
    // The position kept for the next load, in twips.
    QFile pref(p.home() + QStringLiteral("/pref_locali.ini"));
    // At 15 twips to the pixel, y 90 is written as top 1350 and x 120 as left 1800.
    ASSERT_TRUE(pref.open(QIODevice::ReadOnly));
    const QByteArray righe = pref.readAll();
    EXPECT_TRUE(righe.contains("top=1350")) << righe.constData();
    EXPECT_TRUE(righe.contains("left=1800")) << righe.constData();

    // And back: the tel. key loads the phone again and starts the engine once more.
    p.motore()->azzera();
    // The engine's log has just been cleared, so a registerAccount found below belongs to the
    // second load.
    auto* telKey = controllo<QAbstractButton>(p.programma().finestra(), "cmd_TelefonoInterno");
    QTest::mouseClick(telKey, Qt::LeftButton);
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return p.telefono() != nullptr; }));
    EXPECT_TRUE(ProgrammaTelefono::attendi([&] {
        return p.motore()->elenco().contains(QStringLiteral("registerAccount"));
    })) << p.motore()->elenco().join(u',').toStdString();
    // The first login line came from the start and the second from this load, so exactly two prove
    // that presence was announced again, and only once.
    EXPECT_TRUE(
        ProgrammaTelefono::attendi([&] { return p.presenze(QStringLiteral("login")) == 2; }));
}

TEST(TelefonoProgramma, RecordingsFolderAndParkKindAreLoadedAndKept) {
    // Without the recordings' folder both menu items stay grey.
    {
        // The braces end this program before the next one is built, so the two never run side by
        // side.
        ProgrammaTelefono p;
        ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
        // Starts as the opposite of what is expected, so the value checked must have been written
        // by the menu lookup.
        bool abilitata = true;
        ASSERT_TRUE(p.scegliDalMenu(QStringLiteral("Visualizza Registrazioni Orig"), &abilitata));
        EXPECT_FALSE(abilitata);
    }
    ProgrammaTelefono::Opzioni o;
    // DirMonitor is given as a relative name; the folder is made below under the program's home,
    // before the start, so that the start finds it.
    o.asterisk = "DirMonitor=registrazioni\r\n";
    o.prefLocali = "[Park]\r\nTipoPark=2\r\n";
    ProgrammaTelefono p(o);
    QDir().mkpath(p.home() + QStringLiteral("/registrazioni"));
    QFile wav(p.home() + QStringLiteral("/registrazioni/201-0612345678.wav"));
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    // The content does not matter for the list; a name and a size are enough here.
    wav.write(QByteArray(1600, '\0'));
    wav.close();
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    EXPECT_EQ(p.stato().DirMonitor.isEmpty(), false);

    // The recordings list opens under the phone, centred on it.
    Frm_Solo_Telefono* tel = p.telefono();
    // Gives the phone room on its left and a known place before the list is laid out against it.
    tel->move(300, 100);
    bool abilitata = false;
    ASSERT_TRUE(p.scegliDalMenu(QStringLiteral("Visualizza Registrazioni Orig"), &abilitata));
    EXPECT_TRUE(abilitata);
    QWidget* coda = nullptr;
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        // The list is looked up by object name and visibility, and the wait ends when one is
        // really showing.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("Frm_Coda") && w->isVisible())
                coda = w;
        return coda != nullptr;
    }));
    // Frame geometry takes in the title bar and borders, which is what must not overlap on the
    // screen.
    const QRect t = tel->frameGeometry();
    const QRect c = coda->frameGeometry();
    // Under the phone, centred on it; on a screen lower than both, beside the phone, its
    // bottom level with the phone's; never over the phone, both whole on the screen.
    const QRect schermo = tel->screen()->availableGeometry();
    EXPECT_TRUE(schermo.contains(t));
    EXPECT_TRUE(schermo.contains(c));
    EXPECT_FALSE(c.intersects(t));
    // Which place is right depends on the screen: a phone 500 high and a list 300 high need 800
    // pixels to stand one under the other, and on a lower screen the list goes to the side.
    if (schermo.height() >= t.height() + c.height()) {
        // QRect::bottom() is the last row inside the rectangle. A phone with top 100 and height
        // 500 ends at row 599, so a list touching it begins at row 600.
        EXPECT_EQ(c.top(), t.bottom() + 1);
        // One pixel of tolerance, since centring windows of odd and even width rounds.
        EXPECT_NEAR(c.center().x(), t.center().x(), 1);
    } else {
        EXPECT_EQ(c.bottom(), t.bottom());
    }

    // The park notice's kind chosen last time is selected; the operator's choice is kept.
    p.programma().messaggi().mostraPannello(MessaggiApp::Pannello::AvvisoPark);
    PicAvvisaInternoPerPark* pannello = p.programma().messaggi().pannello();
    ASSERT_NE(pannello, nullptr);
    // Button 2 comes from TipoPark=2 in the local preferences written before the start.
    EXPECT_TRUE(pannello->OptPark[2]->isChecked());
    ASSERT_TRUE(pannello->OptPark[1]->isVisible());
    // On the button's circle (the button is wider than its circle and caption).
    QTest::mouseClick(pannello->OptPark[1], Qt::LeftButton, {},
                      QPoint(8, pannello->OptPark[1]->height() / 2));
    EXPECT_TRUE(pannello->OptPark[1]->isChecked());
    // Read back from the file right after the click: the choice is saved when it is made, not when
    // the program ends.
    EXPECT_EQ(LeggiIni(p.home() + QStringLiteral("/pref_locali.ini"), QStringLiteral("Park"),
                       QStringLiteral("TipoPark"), QString()),
              QStringLiteral("1"));
}

// The key is pressed on the phone window, and two windows must react: the main one goes away and
// the monitor comes up at the phone's side.
TEST(TelefonoProgramma, F7HidesTheMainWindowAndSlidesTheMonitorBesideThePhone) {
    ProgrammaTelefono p;
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    p.programma().finestra().show();
    Frm_Solo_Telefono* tel = p.telefono();
    // Far enough from the left edge of the screen for the monitor to have somewhere to dock.
    tel->move(600, 200);
    QTest::keyClick(tel, Qt::Key_F7);
    EXPECT_FALSE(p.programma().finestra().isVisible());
    QWidget* monitor = nullptr;
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<Frm_Monitor_Asterisk*>(w) && w->isVisible())
                monitor = w;
        // The monitor is visible while it is still sliding, so the wait goes on until its top has
        // come below the screen's upper edge.
        return monitor != nullptr && monitor->y() > 0;
    }));
    // Docked against the phone's left side (overlapping it by 100 twips).
    EXPECT_NEAR(monitor->x() + monitor->width(), tel->x() + 100 / 15, 1);
}

namespace {

// The picture key `k` of the phone window shows, against the file `nome` of the program's own
// skin in the program folder.
bool mostra(ProgrammaTelefono& p, int k, const char* nome) {
    // With no phone loaded, or no key of that index, the answer is false and not a crash, so the
    // function can be used inside a wait while windows come and go.
    TastoSkin* t = p.telefono() ? p.telefono()->tasto(k) : nullptr;
    if (!t)
        return false;
    // Both pictures are converted to the same format, because QImage compares pixels properly only
    // between like formats. A file that fails to load gives false; otherwise two null images would
    // count as equal.
    const QImage file(p.home() + QStringLiteral("/skins/Orvalis/") + QLatin1String(nome));
    return !file.isNull() && t->immagine().convertToFormat(QImage::Format_ARGB32) ==
                                 file.convertToFormat(QImage::Format_ARGB32);
}

// Matches by class name through the meta-object, so derived classes are found too and the caller
// needs no header of the window. Null when no such window is showing.
QWidget* finestraVisibile(const char* classe) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits(classe))
            return w;
    return nullptr;
}

} // namespace

// Plays the engine's side of one call: each emitCallState is a report from the engine, and what
// follows it is what the operator and PQ71 get to see.
TEST(TelefonoProgramma, TheWindowShowsAnIncomingCallAnsweredAndEndedByTheEngine) {
    ProgrammaTelefono p;
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    // Keys are found by their name in the skin; an index of zero or less would mean that the skin
    // has no such key.
    const int l1 = p.indice(QStringLiteral("line_1"));
    ASSERT_GT(l1, 0);
    const int hang = p.indice(QStringLiteral("hang"));
    // The starting pictures are checked first, so the same pictures at the end prove a return to
    // the idle state and not a window that never changed.
    EXPECT_TRUE(mostra(p, l1, "line_1_N.png"));
    EXPECT_TRUE(mostra(p, hang, "hang_D.png"));

    // The engine reports a call ringing in: the line key rings, the pop-up shows the caller.
    p.motore()->emitCallState(0, 10, QStringLiteral("0612345678"), QStringLiteral("Rossi"));
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return mostra(p, l1, "line_1_ring_N.png"); }));
    EXPECT_TRUE(mostra(p, hang, "hang_N.png"));
    EXPECT_NE(finestraVisibile("Frm_Answer"), nullptr);

    // The call key answers it; the engine reports it connected: the line is active.
    QTest::mouseClick(p.telefono()->tasto(13), Qt::LeftButton, {}, QPoint(6, 6));
    // The click has to reach the engine as an answer to call 0. The test itself then reports the
    // connection, as the engine would, with state 18.
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        return p.motore()->elenco().contains(QStringLiteral("answerCall 0"));
    })) << p.motore()->elenco().join(u',').toStdString();
    p.motore()->emitCallState(0, 18, QStringLiteral("0612345678"), QStringLiteral("Rossi"));
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return mostra(p, l1, "line_1_att_N.png"); }));
    // Exactly one connected notice for one answered call.
    EXPECT_TRUE(ProgrammaTelefono::attendi([&] { return p.aPq71("STAT:256").size() == 1; }));

    // The far end hangs up: the line is free again and the hang-up key disabled.
    p.motore()->emitCallState(0, 0);
    // State 0 frees the line. The line key's picture is awaited first, and the hang-up key is read
    // once after it.
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return mostra(p, l1, "line_1_N.png"); }));
    EXPECT_TRUE(mostra(p, hang, "hang_D.png"));
}

// Follows three things from the engine to the window, the mailbox count and the two levels, and
// two from the operator back, the microphone slider and a typed word.
TEST(TelefonoProgramma, VoicemailLevelsAndTheHelpWordReachTheWindow) {
    ProgrammaTelefono p;
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    Frm_Solo_Telefono* tel = p.telefono();
    // The skin says which key is the voicemail one, so the test holds for another numbering of the
    // keys.
    const int mail = tel->skin().cTastoMailBox;
    ASSERT_GT(mail, 0);
    // Hidden while no message waits; without this the check after the notice would prove nothing.
    EXPECT_FALSE(tel->tasto(mail)->isVisible());
    // Two new messages waiting in the PBX's mailbox: the voicemail key shows.
    p.motore()->emitMessageWaiting(QStringLiteral("201@default"), 2);
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return tel->tasto(mail)->isVisible(); }));

    // The engine's levels on the meters (raised by 100).
    p.motore()->levels(-30, -60);
    // The two meters are found by object name: the first shows the input level, the second the
    // output level.
    auto* ingresso = tel->findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
    auto* uscita = tel->findChild<QProgressBar*>(QStringLiteral("ProgressBar2"));
    ASSERT_NE(ingresso, nullptr);
    ASSERT_NE(uscita, nullptr);
    // -30 + 100 = 70 and -60 + 100 = 40. They are read without waiting, so the levels must reach
    // the meters within the call itself.
    EXPECT_EQ(ingresso->value(), 70);
    EXPECT_EQ(uscita->value(), 40);

    // The microphone slider moved by the operator reaches the engine.
    auto* mic = tel->findChild<QSlider*>(QStringLiteral("oSliderMic"));
    ASSERT_NE(mic, nullptr);
    // Clears what the start logged, so a setMicLevel entry can only come from the key pressed
    // below.
    p.motore()->azzera();
    mic->setFocus();
    // End takes a slider to its maximum, which reaches the engine as 100.
    QTest::keyClick(mic, Qt::Key_End);
    EXPECT_TRUE(p.motore()->elenco().contains(QStringLiteral("setMicLevel 100")))
        << p.motore()->elenco().join(u',').toStdString();

    // The help word typed by the operator brings up the command-link window.
    // (Esc first: letters are appended to the display's welcome text.)
    QTest::keyClick(tel, Qt::Key_Escape);
    // The word is taken from the main window's own settings and not written here, so it may be
    // changed there without touching this test.
    QTest::keyClicks(tel, p.programma().finestra().parole.aiuto);
    ASSERT_TRUE(ProgrammaTelefono::attendi([] { return finestraVisibile("Frm_Vortiq"); }))
        << p.programma().telefono().telefonoSkin()->dispNum().toStdString();
}

// A caller can put any text in the number, and the phone shows that number on the display where
// the operator types commands. Text that arrives this way must stay text.
TEST(TelefonoProgramma, ACallersNumberNeverRunsAWordOfTheDisplay) {
    ProgrammaTelefono p;
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    // Counted beforehand, so that only the announcements caused by the two calls below are
    // measured.
    const int inbo = p.aPq71("INBO:").size();
    // Words that do something when the operator types them: "saldivox", for one, opens the limits
    // editor.
    for (const char* parola : {"saldivox", "test"}) {
        p.motore()->emitCallState(0, 10, QString::fromLatin1(parola), QStringLiteral("X"));
        // There is no event to wait for when nothing is supposed to happen, so a fixed time is
        // given for a wrong reaction to show itself.
        ProgrammaTelefono::pompa(100);
        // Ends the call before the next word is tried on the same line.
        p.motore()->emitCallState(0, 0);
        ProgrammaTelefono::pompa(100);
    }
    EXPECT_EQ(finestraVisibile("Frm_Limiti_Telefonici"), nullptr);
    EXPECT_EQ(p.aPq71("INBO:3331234567").size(), 0);
    // The calls themselves are announced to PQ71 as callers, nothing more.
    EXPECT_EQ(p.aPq71("INBO:").size() - inbo, 2);
}

// Pictures of the phone in the states of a call, for reviewers (not asserted beyond the
// states themselves): under a real X display, into the folder $BREVOXTEL_STATI_TELEFONO.
TEST(TelefonoProgramma, ScreenshotsOfTheCallStates) {
    // Runs only when the variable names a folder and the platform plugin is xcb; otherwise the
    // test is reported as skipped, not as passed.
    const QString cartella = qEnvironmentVariable("BREVOXTEL_STATI_TELEFONO");
    if (cartella.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "no X display for the screenshots";
    QDir().mkpath(cartella);
    ProgrammaTelefono::Opzioni o;
    o.asterisk = "DirMonitor=registrazioni\r\n";
    ProgrammaTelefono p(o);
    // The recordings folder and its one file must be in place before the start, for the last
    // picture, the recordings list, to have something to show.
    QDir().mkpath(p.home() + QStringLiteral("/registrazioni"));
    QFile wav(p.home() + QStringLiteral("/registrazioni/auto-0612345678-201-1.wav"));
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    wav.write(QByteArray(16000, '\0'));
    wav.close();
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    Frm_Solo_Telefono* tel = p.telefono();
    tel->move(200, 40);
    // Waits a little so that painting has caught up, then takes the whole primary screen and not
    // one window, so that pop-ups and the way windows lie beside each other are in the picture
    // too. A picture that cannot be saved fails the test but does not stop it.
    const auto foto = [&](const char* nome) {
        ProgrammaTelefono::pompa(300);
        QScreen* schermo = QGuiApplication::primaryScreen();
        const QRect r = schermo->geometry();
        EXPECT_TRUE(schermo->grabWindow(0, r.x(), r.y(), r.width(), r.height())
                        .save(cartella + QLatin1Char('/') + QLatin1String(nome)))
            << nome;
    };
    // The line key is the marker for each state of the call: the picture is taken once the key
    // shows that state.
    const int l1 = p.indice(QStringLiteral("line_1"));
    p.motore()->emitCallState(0, 10, QStringLiteral("0612345678"), QStringLiteral("Rossi Mario"));
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return mostra(p, l1, "line_1_ring_N.png"); }));
    foto("squilla.png");
    QTest::mouseClick(tel->tasto(13), Qt::LeftButton, {}, QPoint(6, 6));
    p.motore()->emitCallState(0, 18, QStringLiteral("0612345678"), QStringLiteral("Rossi Mario"));
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return mostra(p, l1, "line_1_att_N.png"); }));
    foto("connessa.png");
    const int hold = p.indice(QStringLiteral("tog_hold"));
    ASSERT_GT(hold, 0);
    QTest::mouseClick(tel->tasto(hold), Qt::LeftButton, {}, QPoint(6, 6));
    // The hold picture on the line key shows that the hold took effect before the photograph.
    EXPECT_TRUE(ProgrammaTelefono::attendi([&] { return mostra(p, l1, "line_1_hold_N.png"); }));
    foto("attesa.png");
    // The second click takes the call off hold again, so the mute picture shows mute alone.
    QTest::mouseClick(tel->tasto(hold), Qt::LeftButton, {}, QPoint(6, 6));
    const int muto = tel->skin().cTastoMUTE;
    ASSERT_GT(muto, 0);
    QTest::mouseClick(tel->tasto(muto), Qt::LeftButton, {}, QPoint(6, 6));
    // The window's own mute state is awaited, since the line key does not tell it.
    EXPECT_TRUE(ProgrammaTelefono::attendi([&] { return tel->microfonoMuto(); }));
    foto("muto.png");
    // Unmutes, so that the transfer picture does not carry the mute as well.
    QTest::mouseClick(tel->tasto(muto), Qt::LeftButton, {}, QPoint(6, 6));
    // The transfer key's prompt, with the call's clock gone on ticking beside it.
    const int xfer = p.indice(QStringLiteral("tog_xfer"));
    ASSERT_GT(xfer, 0);
    QTest::mouseClick(tel->tasto(xfer), Qt::LeftButton, {}, QPoint(6, 6));
    const int n = tel->skin().NumLabelAggiuntive;
    // Waits for the clock's label to change twice. One change could be a tick already under way
    // when the key was pressed; two show that the clock goes on while the prompt stands.
    for (int scatto = 0; scatto < 2; ++scatto) {
        const QString prima = tel->testoEtichetta(n);
        EXPECT_TRUE(ProgrammaTelefono::attendi([&] { return tel->testoEtichetta(n) != prima; }));
    }
    // The prompt is on label 1 and the clock on the last extra label, so neither writes over the
    // other.
    EXPECT_EQ(tel->testoEtichetta(1), QStringLiteral("Interno x Trasfer [XFER/INVIO]"));
    foto("trasferimento.png");
    // The same key again leaves the transfer prompt before the call is ended.
    QTest::mouseClick(tel->tasto(xfer), Qt::LeftButton, {}, QPoint(6, 6));
    // The call is over before the mailbox notice, so the voicemail picture shows an idle phone.
    p.motore()->emitCallState(0, 0);
    p.motore()->emitMessageWaiting(QStringLiteral("201@default"), 3);
    ASSERT_TRUE(ProgrammaTelefono::attendi(
        [&] { return tel->tasto(tel->skin().cTastoMailBox)->isVisible(); }));
    foto("segreteria.png");
    ASSERT_TRUE(p.scegliDalMenu(QStringLiteral("Visualizza Registrazioni Orig")));
    ASSERT_TRUE(ProgrammaTelefono::attendi([] { return finestraVisibile("Frm_Coda"); }));
    foto("coda-sotto-il-telefono.png");
}

// Runs the phone on the engine library's personality with a profile whose sound devices are
// unknown here, then makes and ends a call to show that the missing devices do not stop it.
TEST(TelefonoProgramma, TheDllPersonalityCarriesACallWithDevicesThisMachineLacks) {
    ProgrammaTelefono::Opzioni o;
    o.usaDll = true;
    // A profile written on another workstation: its sound devices are not here.
    o.profilo = "201\r\nsegreta\r\n\r\n127.0.0.1\r\n201\r\nOperatore\r\nGSM\r\nC-Media USB\r\n"
                "C-Media USB\r\nC-Media USB\r\n\r\n\r\n\r\n\r\n";
    ProgrammaTelefono p(o);
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    // The devices are not set, and the engine is not left silenced either.
    EXPECT_FALSE(p.motore()->elenco().contains(QStringLiteral("setLevels 0 0")))
        << p.motore()->elenco().join(u',').toStdString();
    // PQ71's dial is carried; this personality tells PQ71 only of the freed line.
    p.daPq71("DIAL:600\r\n");
    // The connection is read from the line key, because here PQ71 gets no notice to wait for.
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        return mostra(p, p.indice(QStringLiteral("line_1")), "line_1_att_N.png");
    })) << p.motore()->elenco().join(u',').toStdString();
    p.daPq71("HANG:\r\n");
    // The text up to the bar keeps this to the STAT:1 notice; without the bar, another code
    // beginning with 1 would match too.
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return p.aPq71("STAT:1|").size() >= 1; }));
    // The notice to PQ71 and the key's picture are separate effects of the hang-up, so both are
    // awaited. On failure the line's icon and state are printed.
    EXPECT_TRUE(ProgrammaTelefono::attendi([&] {
        return mostra(p, p.indice(QStringLiteral("line_1")), "line_1_N.png");
    })) << p.telefono()->tasto(p.indice(QStringLiteral("line_1")))->toolTip().toStdString()
        << " " << p.stato().Linee[1].Icona << " " << p.stato().Linee[1].Stato;
}

TEST(TelefonoProgramma, TheFirstStartAsksForTheProfileWithProposalsThatCanWork) {
    ProgrammaTelefono::Opzioni o;
    // With an empty profile the start cannot go on by itself and brings up the profile form.
    o.profilo.clear();
    ProgrammaTelefono p(o);
    // The operator at the profile form: what it proposes, what covers it; then the operator's
    // own server and account, saved.
    struct Visto {
        // Filled in by the timer while the form is up and checked after the start. The struct is
        // declared before the timer that writes to it, so it outlives the timer.
        bool fatto = false;
        QString server, ingresso, uscita;
        bool coperta = false, davanti = false;
    } visto;
    // The form appears during the start, while the test is still waiting for avvia() to return. A
    // timer can act in its place because the form keeps handling events.
    QTimer operatore;
    QObject::connect(&operatore, &QTimer::timeout, [&] {
        Frm_Config_IAX* f = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<Frm_Config_IAX*>(w); c && c->isVisible())
                f = c;
        // Marked as done before anything is typed or clicked, since handling those may let the
        // timer fire again on the same form.
        if (!f || visto.fatto)
            return;
        visto.fatto = true;
        visto.server = f->txt_hostname->text();
        visto.ingresso = f->cmb_input_dev->currentText();
        visto.uscita = f->cmb_output_dev->currentText();
        // The flag is read from the window, because which window is really in front cannot be
        // asked portably.
        visto.davanti = f->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        // A login window showing at the same time counts as covering the form.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<frm_Login*>(w) && w->isVisible())
                visto.coperta = true;
        f->txt_hostname->setText(QStringLiteral("pbx.sede.lan"));
        f->txt_userid->setText(QStringLiteral("205"));
        f->txt_password->setText(QStringLiteral("segreta"));
        // Saving closes the operator's part; the start then goes on with the values typed here.
        QTest::mouseClick(f->cmdSalvaProfilo[2], Qt::LeftButton);
    });
    // Started before the program, so that it is already running when the form comes up.
    operatore.start(50);
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    // Had the form never appeared, the fields of the struct would be empty and some of the checks
    // below would pass by mistake.
    ASSERT_TRUE(visto.fatto);
    // No server is proposed: an address made up by the program could not work, so the operator has
    // to give one.
    EXPECT_TRUE(visto.server.isEmpty()) << visto.server.toStdString();
    EXPECT_TRUE(visto.davanti);
    EXPECT_FALSE(visto.coperta);
    // The empty string is in both lists, so proposing no device is accepted, as on a machine that
    // has no sound hardware.
    QStringList ingressi{QString()}, uscite{QString()};
    for (const QAudioDevice& d : QMediaDevices::audioInputs())
        ingressi << d.description();
    for (const QAudioDevice& d : QMediaDevices::audioOutputs())
        uscite << d.description();
    // Whatever is proposed must be a device this machine has now, under the description Qt gives
    // it.
    EXPECT_TRUE(ingressi.contains(visto.ingresso)) << visto.ingresso.toStdString();
    EXPECT_TRUE(uscite.contains(visto.uscita)) << visto.uscita.toStdString();
    // The engine registers with what the operator saved.
    EXPECT_EQ(p.motore()->account().hostname, QStringLiteral("pbx.sede.lan"));
    // Together with the host name, this shows that the start used the saved form at once, without
    // a second start.
    EXPECT_EQ(p.motore()->account().userid, QStringLiteral("205"));
}

// The manager-mode counterpart of the phone's signal test: the parts built for the PBX link and
// the windows the operator can open.
TEST(TelefonoProgramma, EverySignalOfTheManagerPartsAndTheWindowsHasAReceiver) {
    ProgrammaTelefono::Opzioni o;
    o.softphone = false;
    ProgrammaTelefono p(o);
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    Applicazione& a = p.programma();
    // The windows that open on demand, opened as the operator opens them.
    Frm_Main_Asterisk& main = a.finestra();
    // Opened before the check because some receivers are connected, and some of these windows
    // built, only when they are first shown.
    main.show();
    a.agenda().AgganciaAgenda();
    a.messaggi().mostraPannello();
    a.monitor().chkMonitor_Click(true);
    ProgrammaTelefono::pompa(50);
    AssemblaggioManager& m = a.manager();
    // (Softphone line 0's key pictures are the phone window's, which manager mode does not
    // open: the phone's presenter binds them when it does.)
    QList<const QObject*> oggetti{&main,        &m.linee,       &m.peer,         &m.an,
                                  &m.link,      &m.spool,       &m.azione,       &m.azioniLinea,
                                  &a.monitor(), &a.listaCoda(), &a.frmCoda(),    &a.registro(),
                                  &a.vortiq(),  &a.link(),      &a.principale(), &a.agenda()};
    // These exist only once the windows have been opened, so they are added after the openings. If
    // one was not built, the null check in the loop reports it.
    oggetti << a.agenda().caricata() << a.messaggi().pannello() << a.monitor().finestraCaricata()
            << &a.monitor().lettore();
    QStringList sordi;
    for (const QObject* x : oggetti) {
        ASSERT_NE(x, nullptr);
        sordi += segnaliSenzaRicevitore(x);
    }
    EXPECT_TRUE(sordi.isEmpty()) << sordi.join(QStringLiteral(", ")).toStdString();
}

// In softphone mode what the messaging and the operators' directory tell the operator shows on
// the phone, on the label the phone gives it, and the softphone's own trace gets its lines.
TEST(TelefonoProgramma, MessagingAndDirectoryFeedbackShowsOnThePhone) {
    // Declared in this order so that they are destroyed in reverse: the program first, then the
    // database, and last the folder that holds its file.
    QTemporaryDir cartellaDb;
    TestDatabase db(cartellaDb.path());
    ASSERT_TRUE(db.ok()) << db.errore().toStdString();
    // Two people named Rossi, so the search has exactly two to find; 301 is there to be logged out
    // and 302 to be deleted.
    for (const auto& [interno, nome, log] :
         {std::tuple{"301", "Mario Rossi", "LOGGED_IN"}, {"302", "Luca Rossi", "LOGGED_OUT"}})
        ASSERT_TRUE(db.exec(R"(INSERT INTO "CT_Monitor" ("Interno", "Descrizione", "statolog",
                               "statoLinea") VALUES (?, ?, ?, 'IDLE'))",
                            {interno, nome, log}));
    ProgrammaTelefono::Opzioni o;
    // With 700 as the park extension, the panel's first slot button stands for 701, the number
    // expected in the notices below.
    o.asterisk = "InternoPARK=700\r\n";
    o.datiserver = "connstring=" + db.connstring().toUtf8() + "\r\n";
    o.sito = "[Messaging]\r\nAllowDirectoryChanges=1\r\n";
    ProgrammaTelefono p(o);
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    Frm_Solo_Telefono* tel = p.telefono();
    // n is the index of the last extra label and n - 1 that of the one before it. With n at least
    // 2, the labels 0, n - 1 and n used below are three different ones.
    const int n = tel->skin().NumLabelAggiuntive;
    ASSERT_GE(n, 2);
    // Anchored at both ends: what follows the fixed text must be a time and nothing else.
    const QRegularExpression ora(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
    // Both read the window's controls by name at each call, so they give the text of that moment.
    auto dispMex = [&] { return tel->testoControllo(QStringLiteral("dispMex")); };
    auto dispNum = [&] { return tel->testoControllo(QStringLiteral("dispNum")); };

    // A caller ringing here, identified by another station: on the first extra label. The
    // call then ends.
    p.motore()->emitCallState(0, 10, QStringLiteral("0612345678"), QStringLiteral("Rossi"));
    // The identification sent next is about a call ringing here, so the call must have been
    // registered and announced to PQ71 first.
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return !p.aPq71("INBO:").isEmpty(); }));
    p.daPq71("CLID:*|202|Anna|0612345678-[AG1] ACME-K=5001||4242||");
    // The label shows the line as received, with the colon after CLID turned into an equals sign.
    EXPECT_TRUE(ProgrammaTelefono::attendi([&] {
        return tel->testoEtichetta(0) ==
               QStringLiteral("CLID=*|202|Anna|0612345678-[AG1] ACME-K=5001||4242||");
    })) << tel->testoEtichetta(0).toStdString();
    p.motore()->emitCallState(0, 0);
    // The line has to be free before the messaging steps, which write on the same phone.
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return p.stato().Linee[1].Stato == 0; }));
    // Pop-ups left over from the call are closed, so that they do not stand over the windows used
    // next.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("Frm_Answer") && w->isVisible())
            w->close();

    // A park notice with no recipient is cancelled in the softphone's trace.
    MessaggiApp& messaggi = p.programma().messaggi();
    messaggi.mostraPannello(MessaggiApp::Pannello::AvvisoPark);
    PicAvvisaInternoPerPark* pannello = messaggi.pannello();
    ASSERT_NE(pannello, nullptr);
    // The kind of notice is set directly, since how it is chosen is tested elsewhere; what matters
    // here is what the slot button does with it.
    pannello->OptPark[0]->setChecked(true);
    // Selected first, so the typing replaces the recipient already in the field and is not added
    // to it.
    pannello->TxtMessaggioPer->lineEdit()->selectAll();
    // An asterisk stands for nobody in particular: the trace has it as recipient 0 and the notice
    // is not sent.
    QTest::keyClicks(pannello->TxtMessaggioPer->lineEdit(), QStringLiteral("*"));
    QTest::mouseClick(pannello->cmdNumInternoPark[0], Qt::LeftButton);
    const auto* traccia = tel->findChild<ListaTraccia*>(QStringLiteral("ListDebug"));
    ASSERT_NE(traccia, nullptr);
    ASSERT_GT(traccia->count(), 0);
    // Only the end of the row is compared, so what the trace puts in front of it is free to vary.
    const QString ultima = traccia->riga(traccia->count() - 1);
    EXPECT_TRUE(ultima.endsWith(QStringLiteral(" TxtMessaggioPer=0 - op.annullata")))
        << ultima.toStdString();

    // To 202, accepted and then refused: on the last extra label but one, with the time, and
    // the number display says who.
    pannello->TxtMessaggioPer->lineEdit()->selectAll();
    QTest::keyClicks(pannello->TxtMessaggioPer->lineEdit(), QStringLiteral("202"));
    // The same slot button as before, now with a recipient, sends the notice for slot 701.
    QTest::mouseClick(pannello->cmdNumInternoPark[0], Qt::LeftButton);
    QString id;
    // The broadcast names the recipient first and the sender second. Its sixth field, index 5
    // counting from zero, is the message's id, and the answers below must carry that id to be
    // matched with this message.
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        for (const QString& b : p.broadcast())
            if (b.startsWith(QStringLiteral("MESS:202|201|")))
                id = b.section(QLatin1Char('|'), 5, 5);
        return !id.isEmpty();
    })) << p.broadcast().join(u'\n').toStdString();
    // Answers as 202 would, through PQ71's channel, with the id just read.
    p.daPq71("ACKM:" + id.toLatin1() + "|202|Anna");
    ASSERT_TRUE(ProgrammaTelefono::attendi(
        [&] { return tel->testoEtichetta(n - 1).startsWith(QStringLiteral("Msg a ")); }));
    // The two spaces belong to the text; the time begins right after them.
    const QString ok = QStringLiteral("Msg a 202 Anna OK  ");
    EXPECT_TRUE(tel->testoEtichetta(n - 1).startsWith(ok));
    // mid() drops the fixed part, so "Msg a 202 Anna OK  10:15:30" leaves "10:15:30" for the
    // pattern.
    EXPECT_TRUE(ora.match(tel->testoEtichetta(n - 1).mid(ok.size())).hasMatch())
        << tel->testoEtichetta(n - 1).toStdString();
    EXPECT_EQ(dispNum(), QStringLiteral(" OK da 202"));
    // A refusal for the same id after the acceptance: the later answer replaces the earlier one on
    // the label.
    p.daPq71("NACK:" + id.toLatin1() + "|202|Anna");
    ASSERT_TRUE(ProgrammaTelefono::attendi(
        [&] { return tel->testoEtichetta(n - 1).startsWith(QStringLiteral("Rifiuto da ")); }));
    const QString rifiuto = QStringLiteral("Rifiuto da 202 Anna x 701 ");
    EXPECT_TRUE(tel->testoEtichetta(n - 1).startsWith(rifiuto));
    EXPECT_TRUE(ora.match(tel->testoEtichetta(n - 1).mid(rifiuto.size())).hasMatch())
        << tel->testoEtichetta(n - 1).toStdString();
    // After the refusal the display holds the slot's number, ready for the operator to take the
    // parked call back.
    EXPECT_EQ(dispNum(), QStringLiteral("701"));
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("Frm_Answer") && w->isVisible())
            w->close();

    // The directory from the number display: the search's result on the message line, the
    // changes' on the last extra label, each confirmed by the operator first.
    auto scrivi = [&](const QString& testo) {
        // Types a word as the operator does. Esc empties the display first, because letters are
        // added to what stands there, and Return hands the word over.
        tel->activateWindow();
        QTest::keyClick(tel, Qt::Key_Escape);
        QTest::keyClicks(tel, testo);
        QTest::keyClick(tel, Qt::Key_Return);
    };
    scrivi(QStringLiteral("Zorro"));
    // Read straight after the typing, so the search must have finished by the time Return has been
    // handled.
    EXPECT_EQ(dispMex(), QStringLiteral("NON trovato : Zorro"));
    scrivi(QStringLiteral("Rossi"));
    // The counterpart of the failed search: both Rossi rows of the table, whatever their login
    // state.
    EXPECT_EQ(dispMex(), QStringLiteral("Trovati : 2"));
    // Waits for the question and answers Yes. It can run after scrivi only because the question
    // does not hold up the handling of Return; a box that blocked there would keep scrivi from
    // coming back.
    auto conferma = [] {
        QMessageBox* box = nullptr;
        ProgrammaTelefono::attendi([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                    box = b;
            return box != nullptr;
        });
        if (box)
            QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        // The pointer is only compared and not followed, since the click may already have disposed
        // of the box.
        return box != nullptr;
    };
    scrivi(QStringLiteral("slogga301"));
    // Asserted before the label is awaited: without the question the change would have gone
    // through unconfirmed, and that is a failure in itself.
    ASSERT_TRUE(conferma());
    EXPECT_TRUE(ProgrammaTelefono::attendi([&] {
        return tel->testoEtichetta(n) == QStringLiteral("Slog 301 K= 1");
    })) << tel->testoEtichetta(n).toStdString();
    // The second change writes on the same label, so its text must replace the one from the
    // logout.
    scrivi(QStringLiteral("canc302"));
    ASSERT_TRUE(conferma());
    EXPECT_TRUE(ProgrammaTelefono::attendi([&] {
        return tel->testoEtichetta(n) == QStringLiteral("canc 302 K= 1");
    })) << tel->testoEtichetta(n).toStdString();

    // A call dropped on a tile of the monitor with no call on the phone: on the first label.
    QTest::keyClick(tel, Qt::Key_F7);
    Frm_Monitor_Asterisk* monitor = nullptr;
    // F7 was pressed on the phone; the monitor is looked for by type among the visible windows.
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<Frm_Monitor_Asterisk*>(w); m && m->isVisible())
                monitor = m;
        return monitor != nullptr;
    }));
    const QList<UserMonitor*> tessere = monitor->findChildren<UserMonitor*>();
    // The drop needs at least one tile to land on.
    ASSERT_FALSE(tessere.isEmpty());
    // Carries what a drag from the phone's number display carries: the control's name followed by
    // a bar, under the program's own MIME type. It is declared before the events because they keep
    // only a pointer to it.
    QMimeData mime;
    mime.setData(UserMonitor::kMimeControllo, "dispNum|");
    // The enter event goes first, as in a real drag, so that the tile can accept the drag before
    // anything is dropped.
    QDragEnterEvent entra(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tessere.first(), &entra);
    QDropEvent rilascio(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tessere.first(), &rilascio);
    // sendEvent returns when the event has been handled, so the label can be read at once. The
    // line was freed earlier, so there is no call to transfer.
    EXPECT_EQ(tel->testoEtichetta(0), QStringLiteral("Nessuna telefonata da trasferire"));
}

// The engine library's personality cannot take a parked call back: the phone names the slot.
TEST(TelefonoProgramma, ASlotChosenWithoutTheControlIsNamedOnThePhone) {
    ProgrammaTelefono::Opzioni o;
    // Picks the engine library in place of the control, which is the case this test is about.
    o.usaDll = true;
    o.asterisk = "InternoPARK=700\r\n";
    ProgrammaTelefono p(o);
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    MessaggiApp& messaggi = p.programma().messaggi();
    messaggi.mostraPannello(MessaggiApp::Pannello::SceltaCasella);
    // Button 1 is the second slot: the buttons count from zero and the slots begin right after the
    // park extension, so 700 + 1 + 1 = 702.
    QTest::mouseClick(messaggi.pannello()->cmdNumInternoPark[1], Qt::LeftButton);
    EXPECT_EQ(p.telefono()->testoEtichetta(0),
              QStringLiteral("Chiamata a 702 - ActiveX non attivato"));
    EXPECT_EQ(p.telefono()->testoControllo(QStringLiteral("dispNum")), QStringLiteral("702"));
    // The log is searched as one text for the beginning of a dial, so a call to whatever number
    // would be found, not just one to 702.
    EXPECT_FALSE(p.motore()->elenco().join(u',').contains(QStringLiteral("call ")));
}

// The main window's action item "Chiama" with nothing on the phone's display redials the last
// number through the phone's redial key.
TEST(TelefonoProgramma, TheMainWindowsCallItemRedialsFromAnEmptyDisplay) {
    ProgrammaTelefono p;
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    Frm_Solo_Telefono* tel = p.telefono();
    // The skin must have a redial key, since the menu item works through it.
    ASSERT_GT(tel->skin().cTastoRedial, 0);
    TelefonoSkin* skin = p.programma().telefono().telefonoSkin();
    // Esc clears the welcome text, so the display holds 302 and nothing else when the call key is
    // pressed.
    QTest::keyClick(tel, Qt::Key_Escape);
    QTest::keyClicks(tel, QStringLiteral("302"));
    QTest::mouseClick(tel->tasto(13), Qt::LeftButton, {}, QPoint(6, 6));
    // The first call is what gives the redial a last number; it is confirmed here so that a
    // failure there is not taken for one of the redial.
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        return p.motore()->elenco().contains(QStringLiteral("call 302"));
    })) << p.motore()->elenco().join(u',').toStdString();
    // Connected, then hung up with the hang-up key: the display is empty again.
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return p.aPq71("STAT:256").size() == 1; }));
    // Key 12 hangs up and key 13, used above, calls.
    QTest::mouseClick(tel->tasto(12), Qt::LeftButton, {}, QPoint(6, 6));
    // The item redials only from an empty display. If 302 were still showing, it would simply be
    // dialled again and the test would prove nothing about the redial.
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return skin->dispNum().isEmpty(); }))
        << skin->dispNum().toStdString();
    // The redial logs the same text as the first call, so the log must be empty for the second
    // search to mean anything.
    p.motore()->azzera();

    Frm_Main_Asterisk& main = p.programma().finestra();
    main.show();
    // The menu is opened with a right click on the window's background, away from its controls.
    QTest::mouseClick(&main, Qt::RightButton, {}, QPoint(20, 20));
    QMenu* menu = main.findChild<QMenu*>(QStringLiteral("Menu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] { return menu->isVisible(); }));
    QAction* azione = main.findChild<QAction*>(QStringLiteral("mnuAzione"));
    ASSERT_NE(azione, nullptr);
    // The action's caption changes with the state of the phone; "Chiama" confirms that the phone
    // is idle and that a click will call.
    EXPECT_EQ(azione->text(), QStringLiteral("Chiama"));
    // Clicked at the item's rectangle inside the menu and not triggered by code, so an item that
    // was greyed out or hidden would not respond.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(azione).center());
    ASSERT_TRUE(ProgrammaTelefono::attendi([&] {
        return p.motore()->elenco().contains(QStringLiteral("call 302"));
    })) << p.motore()->elenco().join(u',').toStdString();
    // The redialled number is put back on the display, as if the operator had typed it.
    EXPECT_EQ(skin->dispNum(), QStringLiteral("302"));
}

// The hidden word "saldivox" opens the limits editor on the budget file as it stands.
TEST(TelefonoProgramma, TheLimitsEditorOpensOnTheBudgetFile) {
    ProgrammaTelefono p;
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    QFile saldi(Saldo::percorsoFile(p.stato()));
    // The folder of the budget file need not exist on a fresh home; opening a file for writing
    // would not create it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(saldi).absolutePath()));
    ASSERT_TRUE(saldi.open(QIODevice::WriteOnly));
    // Written after the program has started, so the editor can show these amounts only if it reads
    // the file when it opens. The decimal sign is a comma, as in the program's own files.
    saldi.write("[A12]\r\nLimite=50\r\nConsumo=12,35\r\n[B7]\r\nLimite=10\r\nConsumo=1\r\n");
    saldi.close();
    Frm_Solo_Telefono* tel = p.telefono();
    // Without Esc the word would follow the welcome text on the display and would not be
    // recognised.
    QTest::keyClick(tel, Qt::Key_Escape);
    QTest::keyClicks(tel, QStringLiteral("saldivox"));
    QWidget* limiti = nullptr;
    // The condition also stores the window it finds, so the pointer is set when the wait succeeds.
    ASSERT_TRUE(ProgrammaTelefono::attendi(
        [&] { return (limiti = finestraVisibile("Frm_Limiti_Telefonici")) != nullptr; }));
    auto* griglia = limiti->findChild<QTableWidget*>(QStringLiteral("F1Book1"));
    ASSERT_NE(griglia, nullptr);
    // QTableWidget returns null for a cell that was never filled; it is read as empty text, so the
    // comparison fails with a readable list and not with a crash.
    const auto cella = [&](int r, int c) {
        const QTableWidgetItem* i = griglia->item(r, c);
        return i ? i->text() : QString();
    };
    // One row for each section of the file, in the file's order: name, limit, amount used. 12,35
    // must appear as written, with neither a point nor added digits.
    EXPECT_EQ((QStringList{cella(0, 0), cella(0, 1), cella(0, 2), cella(1, 0), cella(1, 2)}),
              (QStringList{"A12", "50", "12,35", "B7", "1"}));
}

// A workstation on the program's embedded settings, or on those an earlier version wrote: the
// operators' broadcasts go to the site's broadcast address (site.ini), never kept on this
// workstation. PQ71's "USER:" is acknowledged with a presence line to the other stations.
TEST(TelefonoProgramma, OnTheEmbeddedSettingsTheBroadcastsGoToTheSitesAddress) {
    const struct {
        const char* nome;
        QByteArray asterisk;
    } casi[] = {
        {"embedded", QByteArray()},
        {"written by an earlier version",
         "[Asterisk]\r\nUsaTelefonoInterno=0\r\nConnettiMonitorAsterisk=0\r\n[datiserver]\r\n"
         "connstring=Provider=SQLite;Data Source=brevoxtel.db\r\n"
         "BroadcastUDP=127.255.255.255\r\n[Tapi]\r\nInterni=30\r\n"},
    };
    // Each case builds a program with a home of its own, so the settings written for one cannot
    // reach the other.
    for (const auto& c : casi) {
        // Adds the case's name to failures inside the loop, where the line alone would not tell
        // which one failed.
        SCOPED_TRACE(c.nome);
        ProgrammaTelefono::Opzioni o;
        o.softphone = false;
        // An empty array leaves the program on its embedded settings; the second case supplies a
        // whole file that still has a BroadcastUDP key.
        o.asteriskIni = c.asterisk;
        // The site's address is the IPv6 loopback, so the broadcasts stay on this machine. It
        // differs from the address in the older file, which shows which of the two is used.
        o.sito = "[Network]\r\nBroadcast=::1\r\n";
        ProgrammaTelefono p(o);
        ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
        p.daPq71("USER:B34|Operatore Due");
        // The presence line can arrive only if it was sent to the site's address, so this wait is
        // the real check of where broadcasts go.
        EXPECT_TRUE(ProgrammaTelefono::attendi([&] {
            return p.presenze(QStringLiteral("USER")) > 0;
        })) << p.broadcast().join(QLatin1Char(' ')).toStdString();
        // The file is read after the program has started and worked, when any rewriting of it by
        // the start has been done.
        QFile ini(p.home() + QStringLiteral("/Asterisk.ini"));
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        const QByteArray testo = ini.readAll();
        // The leading line break limits the search to a key at the start of a line; the same word
        // inside a value or a comment line would not count.
        EXPECT_FALSE(testo.contains("\nBroadcastUDP=")) << testo.toStdString();
        EXPECT_TRUE(testo.contains("connstring=")) << "the rest of the file stays";
    }
}

// The embedded settings park where a stock PBX parks (700), so the park panel's slots (701 to
// 708) are slots of the site's default range (701-720).
TEST(TelefonoProgramma, OnTheEmbeddedSettingsTheParkPanelsSlotsAreThePbxsOwn) {
    // Manager mode is enough, since only the settings read at the start are looked at and no
    // window is opened.
    ProgrammaTelefono::Opzioni o;
    o.softphone = false;
    // An empty array, as in the test above, means the embedded settings and not a settings file
    // without content.
    o.asteriskIni = QByteArray();
    ProgrammaTelefono p(o);
    ASSERT_TRUE(p.avvia()) << p.errore.toStdString();
    // The base for the slots: the numbers 701 to 708 in the loop follow from it, so a different
    // value must be noticed first.
    EXPECT_EQ(p.stato().InternoPARK, QStringLiteral("700"));
    for (int casella = 701; casella <= 708; ++casella) {
        // Asks the same function that judges a slot offered by a pop-up, with the park extension
        // and the range this program actually loaded.
        const auto c =
            LogicaAnswer::casellaOfferta(QString::number(casella), p.stato().InternoPARK,
                                         p.stato().sito.parkSlotFirst, p.stato().sito.parkSlotLast);
        EXPECT_TRUE(c.valida) << casella;
        // The range is also checked directly against both ends, so the result does not rest on
        // casellaOfferta alone. The slot's number is printed when it is the one refused.
        EXPECT_GE(casella, p.stato().sito.parkSlotFirst);
        EXPECT_LE(casella, p.stato().sito.parkSlotLast);
    }
}
