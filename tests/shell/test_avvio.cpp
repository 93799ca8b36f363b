/*
 * Checks the start-up, the shutdown and the small helpers around them without opening windows. For
 * the start-up, Banco joins a temporary program folder, scripted dialogs and recording services;
 * Form_Load drives them, and the test compares the recorded calls, the messages and the resulting
 * AppState. Answers, flags and command line must therefore be set before Form_Load runs. The other
 * tests use the same idea with lambdas, a local listener or plain return values.
 */
#include "shell/AggiornamentoForzato.h"
#include "shell/AppState.h"
#include "shell/Avvio.h"
#include "shell/DialoghiUtente.h"
#include "shell/IstanzaUnica.h"
#include "shell/PaginaFunzioni.h"
#include "shell/ParoleNascoste.h"
#include "shell/RigaComando.h"
#include "shell/Spegnimento.h"
#include "shell/Twips.h"
#include "support/Pq71Listener.h"
#include "support/TempProgramFolder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

namespace {

// Message boxes recorded; input boxes answered from a script (nothing: Cancel).
struct DialoghiCopione : DialoghiUtente {
    QStringList messaggi;
    QStringList domande;
    // An entry of nullopt stands for Cancel. Answers are consumed from the front, one for each
    // question.
    std::deque<std::optional<QString>> risposte;
    void msgBox(const QString& t, const QString&) override { messaggi << t; }
    std::optional<QString> inputBox(const QString& p, const QString&, const QString&) override {
        domande << p;
        // Running out of answers throws, so a prompt that keeps asking ends the test instead of
        // looping forever.
        if (risposte.empty())
            throw std::runtime_error("no scripted answer left");
        auto r = risposte.front();
        risposte.pop_front();
        return r;
    }
};

// Records the start-up's calls in order.
struct ServiziRegistrati : ServiziAvvio {
    QStringList chiamate;
    // These flags are the answers the services give to the start-up; the defaults describe a first
    // instance with a good login, a profile and an ini file.
    bool altra = false;
    bool loginOk = true;
    bool profilo = true;
    bool ini = true;
    void r(const QString& s) { chiamate << s; }
    bool altraIstanzaAttiva() override { return altra; }
    void inviaShow() override { r("inviaShow"); }
    void LeggiSaldo(const QString& u) override { r("LeggiSaldo " + u); }
    // Overrides with an empty body leave no trace in `chiamate`, so the exact lists in the tests
    // hold only the calls that go through r().
    void CaricaEccezioniPrefisso() override {}
    QString indirizzoLocale() override { return QStringLiteral("10.30.4.10"); }
    void mostraTray() override { r("tray"); }
    bool login() override {
        r("login");
        return loginOk;
    }
    void SettaFormLogin(const QString&) override {}
    void AvvisaPQ(std::int32_t c) override { r(QStringLiteral("AvvisaPQ %1").arg(c)); }
    void contaOperatori() override {}
    void pompaEventi() override {}
    bool LeggiProfilo() override { return profilo; }
    void SalvaProfilo() override { r("SalvaProfilo"); }
    void vistaMini() override {}
    void nonVisibileSuAttivita() override {}
    void tileInterno(const QString& id, const QString& st) override { r("tile " + id + " " + st); }
    void SettaFileListCodaOutGoing() override { r("spool"); }
    void avviaSoftphone() override { r("softphone"); }
    void IniziaIAX() override { r("IniziaIAX"); }
    // The text is joined to the name without a space, and expected strings must be written the
    // same way.
    void MessPhone(const QString& t, std::int32_t) override { r("MessPhone" + t); }
    void cmdConnetti_Click() override { r("connetti"); }
    void captionConfig(const QString&) override {}
    void preparaEtichetteLinee() override {}
    void SettaLineaCorrente() override {}
    void preparaFrmVortiq() override {}
    void chiudiSplash() override {}
    void ascolta() override { r("ascolta"); }
    void nascondiFinestra() override { r("nascondi"); }
    void impostazioniPrincipali(bool) override { r("principali"); }
    void impostazioniDiRiserva() override { r("riserva"); }
    void LeggiMotoreVoce() override {}
    void ScegliPathIni() override {}
    bool esisteIni() override { return ini; }
};

// The member order matters: `s` refers into `dir`, and `avvio` is built from `s`, `dlg` and `sv`,
// so it has to come last. The preset SIP/201 gives the start-up an extension, so it has no need to
// ask for one.
struct Banco {
    TempProgramFolder dir;
    AppState& s = dir.state();
    DialoghiCopione dlg;
    ServiziRegistrati sv;
    Avvio avvio{s, dlg, sv};
    Banco(const QString& riga = QStringLiteral("PQ71ADO")) {
        s.RigaComando = riga;
        s.pannello.TxtInterno = QStringLiteral("SIP/201");
    }
};

} // namespace

TEST(RigaComando, PartiDellaRiga) {
    struct Caso {
        const char* riga;
        const char* utente;
        const char* nome;
        int idlu;
        int letture;
    };
    // Parts are separated by "*". In the fourth row the three parts are trimmed, 3.6 is rounded to
    // 4, and the single USER part causes one budget read.
    const Caso casi[] = {
        {"USER:A12|Operatore Uno*IDLU:192", "A12", "Operatore Uno", 192, 1},
        {"USER:A12", "", "", 0, 1},            // no "|": identity unchanged, budget still read
        {"user:A12|Uno*idlu:5", "", "", 0, 0}, // keys are exact
        {" USER:B1|Due * IDLU:3.6 *APPL:x", "B1", "Due", 4, 1}, // parts are trimmed
        {"USER:A|1*USER:B|2", "B", "2", 0, 2},                  // a later part wins
        {"", "", "", 0, 0},
    };
    for (const Caso& c : casi) {
        // A new folder and state for each row keep the identity of one row from leaking into the
        // next, which the row without "|" depends on.
        TempProgramFolder d;
        AppState& s = d.state();
        // The return value counts the USER parts, not the users kept: two of them give 2 although
        // only the last identity remains.
        EXPECT_EQ(RigaComando::Analizza(s, QString::fromUtf8(c.riga)), c.letture) << c.riga;
        EXPECT_EQ(s.UtenteAttuale, QString::fromUtf8(c.utente)) << c.riga;
        EXPECT_EQ(s.DescrizioneUtente, QString::fromUtf8(c.nome)) << c.riga;
        EXPECT_EQ(s.IDLumicarta, c.idlu) << c.riga;
    }
}

TEST(RigaComando, ModiDiAvvio) {
    TempProgramFolder d;
    AppState& s = d.state();
    const struct {
        const char* riga;
        bool ado, zazevi;
    } casi[] = {{"x*pq71ado*y", true, false},
                {"zazevi", false, true},
                {"ZAZEVI altro", false, false},
                {"USER:1|a", false, false}};
    // "pq71ado" is recognised in lower case and in the middle of the line, while "ZAZEVI altro"
    // does not select the caller mode.
    for (const auto& c : casi) {
        s.RigaComando = QString::fromUtf8(c.riga);
        EXPECT_EQ(RigaComando::SonoPq71Ado(s), c.ado) << c.riga;
        EXPECT_EQ(RigaComando::SonoCallerID(s), c.zazevi) << c.riga;
    }
    // With an empty command line the application name alone is enough to select the caller mode.
    s.RigaComando.clear();
    s.NomeApplicazione = QStringLiteral("ZAZEVI");
    EXPECT_TRUE(RigaComando::SonoCallerID(s));
}

TEST(Avvio, DaPq71SenzaDomandeFinoAllAscolto) {
    Banco b(QStringLiteral("USER:A12|Operatore Uno*PQ71ADO"));
    EXPECT_EQ(b.avvio.Form_Load(), Avvio::Esito::Avviato);
    EXPECT_TRUE(b.dlg.domande.isEmpty());
    EXPECT_TRUE(b.s.UtenteLoggato);
    EXPECT_EQ(b.s.IdTileInterno, QStringLiteral("201"));
    // Equality of the whole list fixes the order too: listening starts before the window is
    // hidden, and "login" must not appear at all. The tile is 201 because the technology prefix of
    // SIP/201 is dropped.
    EXPECT_EQ(b.sv.chiamate, QStringList({"LeggiSaldo A12", "tray", "AvvisaPQ 0", "tile 201 IDLE",
                                          "principali", "spool", "ascolta", "nascondi"}));
}

TEST(Avvio, SecondaIstanzaInviaShowEdEsce) {
    Banco b;
    b.sv.altra = true;
    EXPECT_EQ(b.avvio.Form_Load(), Avvio::Esito::SecondaIstanza);
    // The list holds nothing else, so a second instance stops before the tray, the login and the
    // listening port.
    EXPECT_EQ(b.sv.chiamate, QStringList{"inviaShow"});
    EXPECT_EQ(b.dlg.messaggi, QStringList{QStringLiteral("BREVOXTEL già in esecuzione")});
    EXPECT_FALSE(b.s.UtenteLoggato);
}

TEST(Avvio, LoginFallitoTerminaSenzaAvvisi) {
    // An empty command line names no user and no PQ71 mode, so the start-up has to go through
    // login().
    Banco b{QString()};
    b.sv.loginOk = false;
    EXPECT_EQ(b.avvio.Form_Load(), Avvio::Esito::LoginFallito);
    EXPECT_EQ(b.dlg.messaggi,
              QStringList{QStringLiteral("Utente non autenticato. Il programma termina")});
    EXPECT_FALSE(b.sv.chiamate.contains("AvvisaPQ 0"));
    EXPECT_FALSE(b.sv.chiamate.contains("ascolta"));
    EXPECT_FALSE(b.s.UtenteLoggato);
}

TEST(Avvio, LoginRiuscitoSenzaUtenteNonAvvisa) {
    Banco b{QString()};
    EXPECT_EQ(b.avvio.Form_Load(), Avvio::Esito::Avviato);
    EXPECT_TRUE(b.sv.chiamate.contains("login"));
    EXPECT_FALSE(b.sv.chiamate.contains("AvvisaPQ 0"));
    b.s.UtenteAttuale = QStringLiteral("A12");
    Banco c{QString()};
    c.s.UtenteAttuale = QStringLiteral("A12");
    // The user is already known when Form_Load runs, and that is the only difference from the
    // first bench that makes the presence call appear.
    c.avvio.Form_Load();
    EXPECT_TRUE(c.sv.chiamate.contains("AvvisaPQ 0"));
}

TEST(Avvio, PromptInternoFinoAUnNumero) {
    Banco b;
    b.s.pannello.TxtInterno = QStringLiteral("SIP/");
    // Cancel, text and zero each lead to another question; the fourth answer is accepted and its
    // leading zero goes, giving 201. The profile is saved once, after the valid answer.
    b.dlg.risposte = {std::nullopt, QStringLiteral("abc"), QStringLiteral("0"),
                      QStringLiteral("0201")};
    EXPECT_EQ(b.avvio.ChiediInterno(), QStringLiteral("201"));
    EXPECT_EQ(b.dlg.domande.size(), 4);
    EXPECT_EQ(b.dlg.domande.front(), QStringLiteral("Numero Interno"));
    EXPECT_EQ(b.s.pannello.TxtInterno, QStringLiteral("201"));
    EXPECT_EQ(b.sv.chiamate, QStringList{"SalvaProfilo"});
    EXPECT_EQ(Avvio::senzaTecnologia(QStringLiteral("IAX2/305")), QStringLiteral("305"));
}

TEST(Avvio, SenzaIniNienteModoNeSoftphone) {
    Banco b;
    // Without an ini file neither the mode settings nor the spool and connection steps may run,
    // even though the internal phone is switched off just below.
    b.sv.ini = false;
    b.s.UsaTelefonoInterno = false;
    b.avvio.Form_Load();
    EXPECT_FALSE(b.sv.chiamate.contains("principali"));
    EXPECT_FALSE(b.sv.chiamate.contains("spool"));
    EXPECT_FALSE(b.sv.chiamate.contains("connetti"));
}

TEST(Avvio, SoftphoneSenzaMotoreMostraIdentita) {
    // Sets softphone mode at the moment the start-up reads the main settings, as a configuration
    // would. This override replaces the recording one, so "principali" is not recorded here.
    struct SoftphoneSv : ServiziRegistrati {
        AppState* s;
        void impostazioniPrincipali(bool) override { s->UsaTelefonoInterno = true; }
    };
    TempProgramFolder d;
    AppState& s = d.state();
    s.pannello.TxtInterno = QStringLiteral("201");
    DialoghiCopione dlg;
    SoftphoneSv sv;
    // The pointer has no initial value and must be set before Form_Load calls
    // impostazioniPrincipali.
    sv.s = &s;
    sv.loginOk = true;
    Avvio a(s, dlg, sv);
    a.Form_Load();
    EXPECT_TRUE(sv.chiamate.contains("softphone"));
    EXPECT_TRUE(sv.chiamate.contains("MessPhoneActiveX non ancora inizializzato [] "));
    // In softphone mode the window stays on screen, unlike the start from PQ71, which ends with
    // "nascondi".
    EXPECT_FALSE(sv.chiamate.contains("nascondi"));
}

TEST(IstanzaUnica, SecondaIstanzaTrovaIlBloccoEInviaShow) {
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("b.lock"));
    // `prima` stays alive to the end of the test and keeps holding the lock while `seconda` tries
    // the same file.
    IstanzaUnica prima(f);
    ASSERT_TRUE(prima.acquisisci());
    IstanzaUnica seconda(f);
    EXPECT_FALSE(seconda.acquisisci());

    Pq71Listener porta(QHostAddress::LocalHost);
    // The message goes to the listener's own port, so the test does not depend on the program's
    // usual command port being free.
    ASSERT_TRUE(IstanzaUnica::inviaShow(porta.port()));
    ASSERT_TRUE(porta.waitFor(1));
    EXPECT_EQ(porta.dati().front(), QByteArray("SHOW:"));
}

TEST(IstanzaUnica, BloccoOrfanoRipreso) {
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("b.lock"));
    {
        // The inner block closes the file, so its content is on disk before the lock is tried. The
        // host name is this machine's, which makes the process number one that can be checked
        // locally.
        QFile l(f);
        ASSERT_TRUE(l.open(QIODevice::WriteOnly));
        // A lock left by a process that no longer exists.
        l.write("999999\nbrevoxtel\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    }
    IstanzaUnica i(f);
    EXPECT_TRUE(i.acquisisci());
}

TEST(Spegnimento, LogoutSoloDaLoggatoEPresenzaSoloDopoLogin) {
    // Both rounds unload the same windows; only the logout and the presence message may differ
    // between them.
    for (bool loggato : {false, true}) {
        TempProgramFolder d;
        AppState& s = d.state();
        s.UtenteLoggato = loggato;
        QStringList fatti;
        Spegnimento::Passi p;
        p.AvvisaPQ = [&](std::int32_t c) { fatti << QStringLiteral("AvvisaPQ %1").arg(c); };
        p.InviaVersioneBroadcast = [&](const QString& a) { fatti << "presenza " + a; };
        p.SettaFormLogin = [&](const QString& t) { fatti << "splash " + t; };
        p.finestreAperte = [&] {
            // The three windows cover a refusal, an exception and a normal unload. The first two
            // do not unload, which matches the expected result of 2 and the two traces.
            return QList<Spegnimento::Finestra>{
                {QStringLiteral("Frm_Vortiq"), [] { return false; }},
                {QStringLiteral("Frm_Help"), []() -> bool { throw std::runtime_error("x"); }},
                {QStringLiteral("Frm_Coda"), [&] {
                     fatti << "scaricata Frm_Coda";
                     return true;
                 }}};
        };
        QStringList tracce;
        p.traccia = [&](const QString& t) { tracce << t; };
        Spegnimento sp(s, p);
        // Presence has its own flag, separate from UtenteLoggato, and has to be set before
        // Form_Unload.
        sp.presenzaAnnunciata = loggato;
        EXPECT_EQ(sp.Form_Unload(), 2);
        EXPECT_EQ(fatti.contains("AvvisaPQ -1"), loggato);
        EXPECT_EQ(fatti.contains("presenza shutdown "), loggato);
        EXPECT_TRUE(fatti.contains("splash Chiusura in corso"));
        // The number in the splash text is the window's position counted from zero, so the third
        // window shows 2.
        EXPECT_TRUE(fatti.contains("splash 2) Scarico Frm_Coda"));
        // A failing unload does not keep the next window from its own.
        EXPECT_TRUE(fatti.contains("scaricata Frm_Coda"));
        EXPECT_EQ(tracce.size(), 2);
    }
}

// For corner 1, x is 15360 - 3000 = 12360 and y is 11520 - 5000 - 600 = 5920, leaving 600 twips
// free at the bottom. Corners at the top or left start at 1, not 0, and an unknown corner gives no
// point.
TEST(Twips, AngoliDelTelefonoRestanoSulloSchermo) {
    // 1024 x 768 pixels at 15 twips per pixel; a 3000 x 5000 twip window.
    EXPECT_EQ(Twips::angolo(1, 15360, 11520, 3000, 5000), QPoint(12360, 5920));
    EXPECT_EQ(Twips::angolo(0, 15360, 11520, 3000, 5000), QPoint(12360, 1));
    EXPECT_EQ(Twips::angolo(2, 15360, 11520, 3000, 5000), QPoint(1, 1));
    EXPECT_FALSE(Twips::angolo(3, 15360, 11520, 3000, 5000));
    // An inch is 1440 twips, so 96 dots per inch gives 15 twips per pixel, and 13140 / 15 = 876.
    EXPECT_EQ(Twips::inPixel(13140, Twips::perPixel(96)), 876);
}

TEST(ParoleNascoste, SoloLaParolaIntera) {
    TempProgramFolder d;
    ParoleNascoste p = ParoleNascoste::carica(
        d.write(QStringLiteral("site.ini"), "[ParoleNascoste]\r\nConfig=segreto1\r\n"));
    EXPECT_EQ(p.config, QStringLiteral("segreto1"));
    // The ini file sets only Config; a word it does not mention keeps its default.
    EXPECT_EQ(p.limiti, QStringLiteral("saldivox"));
    EXPECT_TRUE(p.azioni(QStringLiteral("407381")).isEmpty());
    EXPECT_EQ(p.azioni(QStringLiteral("segreto1")),
              QList<ParoleNascoste::Azione>{ParoleNascoste::Azione::Config});
    const QString debug = QStringLiteral("debug");
    // Every beginning of the word is tried, as when it is typed letter by letter, and none may act
    // before the last letter.
    for (int i = 1; i < debug.size(); ++i)
        EXPECT_TRUE(p.azioni(debug.left(i)).isEmpty());
    EXPECT_EQ(p.azioni(debug), QList<ParoleNascoste::Azione>{ParoleNascoste::Azione::Debug});
    const QString no = QStringLiteral("nosaldivox");
    for (int i = 1; i < no.size(); ++i)
        EXPECT_TRUE(p.azioni(no.left(i)).isEmpty()) << no.left(i).toStdString();
    // The comparison is case-sensitive: a capital first letter is enough to make the word unknown.
    EXPECT_TRUE(p.azioni(QStringLiteral("Saldivox")).isEmpty());
}

TEST(PaginaFunzioni, TaglioEPulizia) {
    const QString pagina =
        QStringLiteral("<BODY onload=body_loaded();>a<DIV id=version>v1</DIV><FORM name=frmAdmin>"
                       "<INPUT type=hidden value=save name=action><input type=submit>x=submit");
    // The body tag, the stretch from the version DIV up to the form and the hidden action field
    // are removed. The replacement of "=submit" also reaches plain text, so x=submit becomes
    // x=hidden.
    EXPECT_EQ(PaginaFunzioni::pulisci(pagina),
              QStringLiteral("a<FORM name=frmAdmin><input type=hidden>x=hidden"));
    // Markers in the wrong order: nothing cut.
    const QString rovescio = QStringLiteral("<FORM name=frmAdmin>b<DIV id=version>c");
    EXPECT_EQ(PaginaFunzioni::pulisci(rovescio), rovescio);
    EXPECT_EQ(PaginaFunzioni::copia(QStringLiteral("p")),
              QStringLiteral("<html>\r\np\r\n</html>\r\n"));
}

TEST(AggiornamentoForzato, SoloConChecksumCorretto) {
    TempProgramFolder d;
    AppState& s = d.state();
    DialoghiCopione dlg;
    const QString nuovo = d.map(AggiornamentoForzato::fileAggiornamento());
    struct Avvio_ {
        QString programma;
        QStringList argomenti;
    };
    QList<Avvio_> avvii;
    int uscite = 0;
    // Launch and exit are replaced by recorders; a real exit would end the test process itself.
    auto prepara = [&](AggiornamentoForzato& a) {
        a.eseguibile = d.root() + QStringLiteral("/bin/brevoxtel");
        a.avvia = [&](const QString& p, const QStringList& args) {
            avvii.append({p, args});
            return true;
        };
        a.esci = [&] { ++uscite; };
    };
    {
        AggiornamentoForzato a(s, dlg);
        prepara(a);
        EXPECT_FALSE(a.esegui()); // no update file
    }
    d.write(AggiornamentoForzato::fileAggiornamento(), "NUOVO");
    d.write(AggiornamentoForzato::fileAggiornamento() + ".sha256", "0000 brevoxtel\n");
    {
        AggiornamentoForzato a(s, dlg);
        prepara(a);
        EXPECT_FALSE(a.esegui()); // wrong checksum
    }
    // Both refusals leave the program running and start nothing, but each shows one message, hence
    // 2.
    EXPECT_EQ(uscite, 0);
    EXPECT_TRUE(avvii.isEmpty());
    EXPECT_EQ(dlg.messaggi.size(), 2);
    const QByteArray hash = QCryptographicHash::hash("NUOVO", QCryptographicHash::Sha256).toHex();
    d.write(AggiornamentoForzato::fileAggiornamento() + ".sha256", hash + "  brevoxtel\n");
    // The second round repeats the update with the same files, so a first run must leave the
    // update and its checksum in place.
    for (int volta = 0; volta < 2; ++volta) {
        AggiornamentoForzato a(s, dlg);
        prepara(a);
        EXPECT_TRUE(a.esegui());
    }
    EXPECT_EQ(uscite, 2);
    ASSERT_EQ(avvii.size(), 2);
    const QStringList& args = avvii.back().argomenti;
    ASSERT_GE(args.size(), 4);
    // The script is searched for because other arguments may precede it. The two after it are a
    // copy of the new program and the path of the executable.
    const qsizetype i = args.indexOf(s.percorsi.programFile(QStringLiteral("doagg.sh")));
    ASSERT_GE(i, 0);
    EXPECT_EQ(d.read(QStringLiteral("doagg.sh")), AggiornamentoForzato::script());
    EXPECT_EQ(d.read(args.at(i + 1)), QByteArray("NUOVO"));
    EXPECT_EQ(args.at(i + 2), d.root() + QStringLiteral("/bin/brevoxtel"));
    (void)nuovo;
}
