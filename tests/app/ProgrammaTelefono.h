#pragma once

#include "app/Applicazione.h"
#include "app/PresentatoreTelefono.h"
#include "phone/StatoTelefono.h"
#include "support/Pq71Listener.h"
#include "support/ScriptedVoiceEngine.h"

#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

class Frm_Solo_Telefono;
class TastoSkin;

// The whole program in this process, built as main() builds it, on a temporary program folder,
// with PQ71's listener, a station of the site listening for the broadcasts on the IPv6
// loopback address, and the scripted voice engine (answering on its own unless told not to) or
// the engine the test gives (the real IAX2 engine, as main() makes it). Started as PQ71 starts
// it ("USER:A12|Operatore Uno*PQ71ADO": no login) unless the test gives another command line.
class ProgrammaTelefono {
public:
    struct Opzioni {
        // Softphone mode at start-up; otherwise manager mode.
        bool softphone = true;
        // Further lines of section Asterisk of Asterisk.ini.
        QByteArray asterisk;
        // The IAX profile (profilo.ini); empty: none.
        QByteArray profilo =
            "201\r\nsegreta\r\n\r\n127.0.0.1\r\n201\r\nOperatore\r\nGSM\r\n\r\n\r\n\r\n\r\n\r\n"
            "\r\n\r\n";
        // pref_locali.ini's content; empty: none.
        QByteArray prefLocali;
        // Further lines of section datiserver of Asterisk.ini (the database's connstring).
        QByteArray datiserver;
        // The site settings (site.ini); empty: none.
        QByteArray sito;
        bool automatico = true;
        // The engine DLL's personality at start-up (UsaDLL=1); otherwise the IAX2 control's.
        bool usaDll = false;
        // The operator profile (Brevox.ini) in place of the default one (manager at
        // 127.0.0.1:5038, own channel SIP/201); empty: the default.
        QByteArray brevox;
        // Makes the voice engine in place of the scripted one; empty: the scripted engine.
        FabbricaMotoreIax fabbricaMotore;
        // Further sections of Asterisk.ini (after datiserver), e.g. the tariff's [Tapi].
        QByteArray altreSezioni;
        // The whole main settings file (Asterisk.ini) in place of the one made of the options
        // above; empty: none, the program writes its embedded one.
        std::optional<QByteArray> asteriskIni;
        // The command line; without "PQ71ADO" the start-up asks for the login, which the test
        // then gives on the login window.
        QString rigaComando = QStringLiteral("USER:A12|Operatore Uno*PQ71ADO");
        // The program's clock; empty: the system's.
        std::shared_ptr<const Clock> orologio;
        // A program folder copied whole into the test's (a site's folder, as a technician
        // copies it) in place of every file above; empty: the files above.
        QString cartella;
    };

    explicit ProgrammaTelefono(Opzioni o);
    ProgrammaTelefono() : ProgrammaTelefono(Opzioni{}) {}
    ~ProgrammaTelefono();

    // Runs the start-up and waits for the phone window (in softphone mode) and the engine's
    // registration; false with `errore` set when the program did not come up.
    bool avvia();
    QString errore;

    Applicazione& programma() { return *programma_; }
    StatoTelefono& stato() { return *stato_; }
    // The scripted engine; null when the test gave its own.
    ScriptedVoiceEngine* motore() { return motore_; }
    // The engine softphone mode runs on, whichever it is; null before softphone mode starts.
    MotoreIax* motoreIax() { return programma_ ? programma_->telefono().motoreIax() : nullptr; }
    Pq71Listener& pq71() { return pq71_; }
    const QString& home() const { return home_; }
    // The phone window on screen, or null.
    Frm_Solo_Telefono* telefono() const;
    // The key with this tag on the phone window, or null.
    TastoSkin* tasto(const QString& tag) const;
    int indice(const QString& tag) const;
    // Opens the phone's menu with its key and picks the item of this caption (submenus
    // included); false when there is no such item. `abilitata`: whether the item was enabled
    // (a grey item is not picked).
    bool scegliDalMenu(const QString& testo, bool* abilitata = nullptr);

    // The broadcasts the other station received so far, as text.
    QStringList broadcast();
    // The program's presence lines with this action among the broadcasts.
    int presenze(const QString& azione);
    // The datagrams PQ71 received that start with `prefisso`.
    QList<QByteArray> aPq71(const QByteArray& prefisso);
    // PQ71 sends a line to the program's command port.
    void daPq71(const QByteArray& riga);

    // Pumps events until `fatto` or `ms` passed.
    // The operator profile (Brevox.ini) of desk phone SIP/201 in context from-internal, on the
    // manager interface at 127.0.0.1:`porta` with user "brevox" and no secret.
    static QByteArray profiloManager(quint16 porta);
    static bool attendi(const std::function<bool()>& fatto, int ms = 5000);
    static void pompa(int ms);
    // A file's bytes, empty when it cannot be read.
    static QByteArray leggiFile(const QString& file);
    // A manager-interface message of these lines.
    static QByteArray eventoAmi(std::initializer_list<QByteArray> righe);
    // The visible top-level window of this class, or null.
    template <class T> static T* visibile() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<T*>(w); f && f->isVisible())
                return f;
        return nullptr;
    }

private:
    // Writes the program folder's files of the options.
    void scriviFile();

    Opzioni o_;
    QTemporaryDir dir_;
    QString home_;
    QByteArray runtimePrima_;
    bool pulseImpostato_ = false;
    Pq71Listener pq71_{QHostAddress::LocalHost};
    QUdpSocket stazione_;
    quint16 porta_ = 0;
    QStringList ricevuti_;
    // Made once the environment points at the test's folder and ports.
    std::unique_ptr<StatoTelefono> stato_;
    ScriptedVoiceEngine* motore_ = nullptr;
    // The program has made its voice engine.
    std::unique_ptr<Applicazione> programma_;
};
