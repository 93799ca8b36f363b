#include "app/PresentatoreTelefono.h"

#include "app/AccostamentoTelefono.h"
#include "app/MessaggiApp.h"
#include "app/MonitorApp.h"
#include "crmlink/CollegamentoComandi.h"
#include "phone/LineeSoftphone.h"
#include "phone/MotoreIax.h"
#include "phone/RotteAutomatiche.h"
#include "phone/Saldo.h"
#include "phone/StatoTelefono.h"
#include "phone/TastieraTelefono.h"
#include "phone/ToniTelefono.h"
#include "phonewindow/AvvioSoftphone.h"
#include "phonewindow/PreferenzaSkin.h"
#include "phonewindow/ScorrimentoMonitor.h"
#include "shell/Conv.h"
#include "shell/Cp1252.h"
#include "shell/IniFile.h"
#include "shell/MainSettings.h"
#include "shell/Suoni.h"
#include "shell/VersioneProgramma.h"
#include "tools/BrowserRegistrazioni.h"
#include "tools/ImpostazioniRegistrazioni.h"
#include "tools/ListaCoda.h"
#include "tools/VistaCoda.h"
#include "ui/DialoghiQt.h"
#include "ui/Frm_Coda.h"
#include "ui/Frm_Config_IAX.h"
#include "ui/Frm_Main_Asterisk.h"
#include "ui/Frm_Monitor_Asterisk.h"
#include "ui/Frm_Solo_Telefono.h"
#include "ui/TelefonoSkin.h"
#include "voice/MotoreIax2.h"
#include "voice/MotoreVoce.h"
#include "voice/PopupAnswer.h"
#include "voice/ServiziStatoVoce.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDate>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QUrl>

#include <QAudioDevice>
#include <QMediaDevices>
#include <algorithm>

namespace PropostaDispositivi {
// The device named by the site when this machine has it, else the system's default one (empty
// when the machine has none).
QString scegli(const QList<QAudioDevice>& elenco, const QAudioDevice& predefinito,
               const QString& nome) {
    for (const QAudioDevice& d : elenco)
        if (!nome.isEmpty() && d.description() == nome)
            return nome;
    return predefinito.isNull() ? QString() : predefinito.description();
}
QString ingresso(const QString& nome) {
    return scegli(QMediaDevices::audioInputs(), QMediaDevices::defaultAudioInput(), nome);
}
QString uscita(const QString& nome) {
    return scegli(QMediaDevices::audioOutputs(), QMediaDevices::defaultAudioOutput(), nome);
}
} // namespace PropostaDispositivi

namespace {
// What the phone and its trace say after the first start's profile form was left unsaved.
const QString kSenzaMotore =
    QStringLiteral("Profilo IAX non configurato: telefono interno senza motore");
} // namespace

PresentatoreTelefono::PresentatoreTelefono(PartiTelefono parti, AzioniProgramma azioni,
                                           FabbricaMotoreIax fabbricaMotore, QObject* parent)
    : QObject(parent), p_(parti), s_(parti.s), az_(std::move(azioni)),
      fabbricaMotore_(std::move(fabbricaMotore)), profiloIax_(parti.s, parti.prot) {
    compagni_.agganciaAgenda = az_.agganciaAgenda;
    compagni_.mostraAgenda = az_.mostraAgenda;
    compagni_.nascondiCompagni = az_.nascondiCompagni;
    compagni_.mostraLogin = az_.mostraLogin;
    compagni_.telefonoDaTavoloOccupato = az_.telefonoDaTavoloOccupato;
    // The tones and the phone's timers: the inactivity watch runs from the login in either
    // mode, its countdown in the budget window.
    toni_ = std::make_unique<ToniTelefono>(s_, p_.linee, p_.suoni, &p_.finestraTel, &compagni_,
                                           &p_.listaCoda);
    // The list window serves the queue and the recordings: once it shows recordings (from any
    // menu), the queue's refresh stops until the queue is asked for again.
    connect(&p_.listaCoda, &ListaCoda::modoCambiato, this, [this] {
        if (p_.listaCoda.FunzioneMonitor())
            TimerCoda.stop();
    });
}

PresentatoreTelefono::~PresentatoreTelefono() {
    // The lines may still write to the phone while the engine stops: only to the trace.
    p_.finestraTel.vista = nullptr;
    toni_->setDisplayDurata(nullptr);
    if (finestraIax_)
        finestraIax_->vista = nullptr;
}

void PresentatoreTelefono::passaASoftphone() {
    s_.UsaTelefonoInterno = true;
    MainSettings::LeggiMotoreVoce(s_);
    avviaSoftphone();
    if (s_.UsaActiveX || s_.UsaDLL)
        IniziaIAX();
}

void PresentatoreTelefono::chiudiMotore() {
    if (voce_)
        voce_->ChiudiMotore();
    p_.popup.ChiudiFormAnswer();
}

void PresentatoreTelefono::preparaSoftphone() {
    if (voce_)
        return;
    LineeSoftphone& linee = p_.linee;
    // Until the skinned window loads its skin: the keypad's digits, call and hang-up keys and
    // the six line keys.
    if (linee.tasti().numTasti() == 0) {
        QStringList tag;
        for (int i = 0; i < 10; ++i)
            tag.append(QStringLiteral("num%1").arg(i));
        tag << QStringLiteral("keypad_star") << QStringLiteral("keypad_pound")
            << QStringLiteral("hang") << QStringLiteral("dial") << QStringLiteral("tog_hold")
            << QStringLiteral("tog_xfer");
        const auto primaLinea = static_cast<std::int32_t>(tag.size());
        for (int n = 1; n <= 6; ++n)
            tag.append(QStringLiteral("line_%1").arg(n));
        linee.tasti().impostaTasti(tag, primaLinea, 6, static_cast<std::int32_t>(tag.size()));
    }
    finestraIax_ = std::make_unique<FinestraIaxApp>(
        p_.main, [this](const QString& t) { traccia(t); },
        [this](const QString& t) { p_.dlg.avviso(t); });
    if (fabbricaMotore_)
        motoreIax_ = fabbricaMotore_();
    p_.finestraTel.pronto = [this] { pronto(); };
    serviziVoce_ = std::make_unique<ServiziStatoVoce>(s_, linee, toni_.get(), &p_.finestraTel,
                                                      finestraIax_.get(), &p_.popup);
    voce_ = std::make_unique<MotoreVoce>(
        s_, linee, motoreIax_.get(), profiloIax_,
        CollegamentiVoce{&p_.finestraTel, finestraIax_.get(), serviziVoce_.get(), &p_.link});
    serviziVoce_->lbl_state = [this] {
        return voce_ && voce_->gestore() ? voce_->gestore()->lbl_state() : QString();
    };
    connect(voce_.get(), &MotoreVoce::sceltaMotoreCambiata, this,
            &PresentatoreTelefono::mostraSceltaMotore);
    // The IAX2 engine's own trace lines go to the debug log (written at trace level 2 and up).
    if (auto* iax2 = qobject_cast<MotoreIax2*>(motoreIax_.get()))
        connect(iax2, &MotoreIax2::trace, this,
                [this](const QString& t) { s_.debugLog.Debugga(t); });
    if (motoreIax_) {
        // The engine's device list fills the profile form's device boxes while it is open.
        connect(motoreIax_.get(), &MotoreIax::audioDevice, this,
                [this](const QString& tipo, const QString& nome) {
                    if (configIax_)
                        configIax_->aggiungiDispositivo(tipo, nome);
                });
    }
    tastiera_ = std::make_unique<TastieraTelefono>(
        s_, linee, *toni_, p_.suoni,
        CollegamentiTastiera{&p_.finestraTel, &compagni_, &p_.presenza, &p_.saldo, motoreIax_.get(),
                             voce_.get()});
    p_.servizi.tastiera = [this](std::int32_t k) { tastiera_->imgTasti_Click(k); };
    // Transfers from the monitor, the speed keys and the automatic routing go through the
    // keypad, and learn the PBX's answer from the same engine report as the phone.
    p_.servizi.trasferisci = [this](const QString& achi, std::int32_t& linea) {
        return tastiera_->Trasferisci(achi, linea);
    };
    if (motoreIax_)
        connect(motoreIax_.get(), &MotoreIax::transferResult, this,
                [this](int callNo, const QString& achi, bool accettato) {
                    p_.servizi.esitoTrasferimento(callNo, achi, accettato);
                });
}

Frm_Config_IAX& PresentatoreTelefono::configIax() {
    if (!configIax_) {
        configIax_ =
            new Frm_Config_IAX(s_, profiloIax_, voce_.get(), s_.sito.iaxPresetServer, &p_.main);
        configIax_->avviso = [this](const QString& t) { p_.dlg.avviso(t); };
        // A saved profile registers at once (after the call in progress, if any).
        connect(configIax_.data(), &Frm_Config_IAX::salvato, voce_.get(), [this] {
            // (At the first start the engine starts after the wait, with the saved profile.)
            if (attesaProfilo_ || !voce_)
                return;
            // A phone left without a profile at the first start gets its engine now.
            if (senzaProfiloIax_) {
                if (!profiloIax_.LeggiProfilo())
                    return;
                senzaProfiloIax_ = false;
                IniziaIAX();
                return;
            }
            voce_->ApplicaProfilo();
        });
    }
    configIax_->carica();
    return *configIax_;
}

void PresentatoreTelefono::pronto() {
    p_.popup.ChiudiFormAnswer();
    if (az_.contaOperatori)
        az_.contaOperatori();
    if (s_.Limite != Currency()) {
        p_.listaCoda.mostra();
        p_.saldo.TitoloLimiti();
    }
}

void PresentatoreTelefono::apriProfiloDaLogin(QWidget* sopra) {
    profiloIax_.LeggiProfilo();
    // Before softphone mode has its engine the form works on the profile alone.
    if (voce_) {
        Frm_Config_IAX& f = configIax();
        f.exec();
        return;
    }
    Frm_Config_IAX f(s_, profiloIax_, nullptr, s_.sito.iaxPresetServer, sopra);
    f.avviso = [this](const QString& t) { p_.dlg.avviso(t); };
    f.exec();
}

void PresentatoreTelefono::TogRecord() {
    // Only the loaded phone's calls carry the recording code (never a stopped engine's).
    if (tastiera_ && telefonoAperto_)
        tastiera_->TogRecord();
}

void PresentatoreTelefono::mnuIAXSetup_Click() {
    preparaSoftphone();
    Frm_Config_IAX& f = configIax();
    f.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    f.show();
}

void PresentatoreTelefono::avviaSoftphone() {
    preparaSoftphone();
    // The profile is read once; its account feeds registration and dialling alike.
    if (!profiloIax_.LeggiProfilo() && !s_.InChiusura) {
        if (az_.didascaliaSplash)
            az_.didascaliaSplash(QStringLiteral("Inserisci Configurazione"));
        // Proposals for a workstation without a profile: only values that can work. The server
        // is the site's, else the operator types it; the devices are the site's when this
        // machine has them, else the system's own; never a password.
        DatiProfiloIax& p = profiloIax_.campi;
        auto asterisk = [this](const char* chiave, const QString& predefinito) {
            return s_.PathIni.isEmpty() ? predefinito
                                        : LeggiIni(s_.PathIni, QStringLiteral("Asterisk"),
                                                   QLatin1String(chiave), predefinito);
        };
        p.txt_hostname = asterisk("DefaultServer", QString()).trimmed();
        p.ComboCodec = asterisk("DefaultCodec", QStringLiteral("Raw A-law (G.711)"));
        const QString dispositivo = asterisk("DefaultDevice", QString()).trimmed();
        p.cmb_input_dev = PropostaDispositivi::ingresso(dispositivo);
        p.cmb_output_dev = PropostaDispositivi::uscita(dispositivo);
        p.cmb_ring_dev = p.cmb_output_dev;
        p.txt_userid =
            LeggiIni(s_.percorso(QStringLiteral("local_vortiq.ini")), QStringLiteral("Settings"),
                     QStringLiteral("LocalPhone"), s_.sito.iaxDefaultUser);
        p.txt_myphone.clear();
        p.txt_myname.clear();
        Frm_Config_IAX& f = configIax();
        // Nothing stays over the form while the operator fills it: the splash steps aside.
        if (az_.nascondiSplash)
            az_.nascondiSplash();
        f.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        f.show();
        f.raise();
        f.activateWindow();
        f.txt_userid->setFocus();
        attesaProfilo_ = true;
        const int esito = f.exec();
        attesaProfilo_ = false;
        if (esito != QDialog::Accepted || !profiloIax_.LeggiProfilo()) {
            senzaProfiloIax_ = true;
            az_.mess(kSenzaMotore);
        }
    }
    if (!s_.InChiusura)
        apriTelefono();
    p_.main.GestPrimoPiano();
}

// --- The skinned phone window of softphone mode ---

void PresentatoreTelefono::apriTelefono() {
    if (telefono_) {
        // Back in softphone mode after "Esci": the window loads again.
        if (!telefonoAperto_) {
            telefonoAperto_ = true;
            posizioneSalvata();
            telefono_->show();
            caricaTelefono();
            monitorAccantoAlTelefono();
        }
        return;
    }
    telefonoAperto_ = true;
    telefono_ = std::make_unique<Frm_Solo_Telefono>(s_, &p_.dlg);
    // The skin loader's progress on the start-up's splash, its trace lines in the phone's trace
    // list (the program's trace until the list exists) and the debug log.
    connect(telefono_.get(), &Frm_Solo_Telefono::progressoSkin, this, [this](const QString& t) {
        if (az_.didascaliaSplash)
            az_.didascaliaSplash(t);
    });
    // The skin's trace lines reach the phone's own list through its view; the program's trace
    // and debug log keep them too (the first load's come before the view exists).
    connect(telefono_.get(), &Frm_Solo_Telefono::tracciaSkin, this,
            [this](const QString& t) { traccia(t); });
    // The lines' key table: each load hands it the skin's layout, and the window shows the
    // pictures and tooltips the calls give the keys.
    telefono_->setTastiTelefono(&p_.linee.tasti());
    connect(&p_.linee, &LineeSoftphone::tastoCambiato, telefono_.get(),
            &Frm_Solo_Telefono::MostraTasto);
    // The engine's levels on the meters (the control's personality shows them); the sliders'
    // levels to the engine.
    if (motoreIax_)
        connect(motoreIax_.get(), &MotoreIax::levels, telefono_.get(),
                [this](int ingresso, int uscita) {
                    if (s_.UsaActiveX)
                        telefono_->MostraLivelli(ingresso, uscita);
                });
    connect(telefono_.get(), &Frm_Solo_Telefono::livelloMicrofono, this,
            &PresentatoreTelefono::oSliderMic_Change);
    connect(telefono_.get(), &Frm_Solo_Telefono::livelloAltoparlante, this,
            &PresentatoreTelefono::OSliderSpk_Change);
    const QString preferita =
        PreferenzaSkin::LeggeSkinPreferita(s_.percorso(QStringLiteral("skinpref.ini")));
    // The operator's skin, else the site's, else (no skin configured at all) the program's own.
    QString cartella;
    if (!preferita.isEmpty())
        cartella = s_.percorso(QStringLiteral("skins\\") + preferita);
    else if (s_.PathIni.isEmpty() || LeggiIni(s_.PathIni, QStringLiteral("Asterisk"),
                                              QStringLiteral("SkinTelefonoInterno"), QString())
                                         .trimmed()
                                         .isEmpty())
        cartella = s_.percorso(QStringLiteral("skins\\") +
                               QLatin1String(CaricatoreSkin::kSkinPredefinita));
    bool aggiorna = false;
    telefono_->CaricaSkin(cartella, aggiorna);
    dopoSkin();
    connect(telefono_.get(), &Frm_Solo_Telefono::imgTasti_Click, this,
            [this](std::int32_t k) { tastiera_->imgTasti_Click(k); });
    AzioniTelefonoSkin a;
    a.imgTasti_Click = [this](std::int32_t k) { tastiera_->imgTasti_Click(k); };
    a.GestTastoPremuto = [this](const QString& c) { tastiera_->GestTastoPremuto(c); };
    a.ChiamataManuale = [this] { p_.linee.ChiamataManuale(); };
    a.Hangup = [this] { p_.linee.Hangup(); };
    a.Chiama = [this] { p_.linee.Chiama(); };
    a.connessa = [this] { return p_.linee.SonoConnesso(s_.LineaCorrente - 1); };
    a.Test = az_.test;
    a.AiutoComandi = [this](const QStringList& righe) {
        for (const QString& r : righe)
            p_.link.minimess(r);
    };
    a.hostIax = [this] { return profiloIax_.campi.txt_hostname; };
    a.apriIndirizzo = [](const QUrl& u) { return QDesktopServices::openUrl(u); };
    a.pronto = [this] { pronto(); };
    a.residuo = [this] {
        return QLocale().toCurrencyString(static_cast<double>(p_.saldo.TrafficoResiduo().raw()) /
                                          10000.0);
    };
    a.statoPronto = [this] {
        StatoPronto p;
        p.motore = s_.UsaActiveX ? StatoPronto::Motore::ActiveX
                   : s_.UsaDLL   ? StatoPronto::Motore::Dll
                                 : StatoPronto::Motore::Nessuno;
        p.RegisterReply = voce_ ? voce_->RegisterReply() : 0;
        p.DllRegistrato = voce_ && voce_->DllRegistrato();
        p.UserName = profiloIax_.campi.txt_userid;
        p.HostName = profiloIax_.campi.txt_hostname;
        p.UtenteAttuale = s_.UtenteAttuale;
        p.DescrizioneUtente = s_.DescrizioneUtente;
        p.IDLumicarta = s_.IDLumicarta;
        p.ChiamataManualeNonPermessa = s_.ChiamataManualeNonPermessa;
        p.ChiamataManualeAutorizzata = s_.ChiamataManualeAutorizzata;
        const std::int32_t l = s_.LineaCorrente;
        p.lineaConnessa = l >= 1 && l <= 6 && p_.linee.SonoConnesso(l - 1);
        if (p.lineaConnessa) {
            p.numeroLinea = s_.Linee[static_cast<std::size_t>(l)].Numero;
            p.nomeLinea = s_.Linee[static_cast<std::size_t>(l)].Nome;
        }
        return p;
    };
    a.MostraMenu = [this] { menuTelefono(); };
    a.mnuCoda_Click = [this] { mnuCodaTelefono_Click(); };
    a.LeggiDirMonitor = [this](bool opz, std::int32_t index) {
        if (opz)
            mnuVisualizzaRegistrazioni_Click(index);
        else
            p_.listaCoda.chiudi();
    };
    a.Versioni = [this] { p_.messaggi.mostraVersioni(); };
    a.ApriMonitor = [this] { apriMonitorTelefono(); };
    // F1 and the menu's "Help": the help window, on top of every window.
    a.Aiuto = [this] {
        if (az_.aiuto)
            az_.aiuto();
    };
    a.monitorVisibile = [this] {
        const Frm_Monitor_Asterisk* m = p_.monitor.finestraCaricata();
        return m && m->MonitorVisibile && m->isVisible();
    };
    a.PannelloMessaggi = [this] { p_.messaggi.mostraPannello(); };
    a.PannelloPark = [this](bool avviso) {
        p_.messaggi.mostraPannello(avviso ? MessaggiApp::Pannello::AvvisoPark
                                          : MessaggiApp::Pannello::SceltaCasella);
    };
    a.pannelloParkVisibile = [this] {
        return p_.messaggi.pannello() && p_.messaggi.pannello()->isVisible();
    };
    a.nascondiPannelloPark = [this] {
        if (p_.messaggi.pannello())
            p_.messaggi.pannello()->hide();
    };
    // Enter on a name in the number display: the operators' directory.
    a.CercaOperatore = [this](const QString& testo) {
        return p_.messaggi.elenco.CercaOperatore(testo);
    };
    a.FinestraMotore = [this] { mostraFinestraMotore(); };
    // "whoi": the operator's identity to PQ71.
    a.ChiSono = az_.chiSono;
    // "versione": this version published to every station through the main settings file.
    a.PubblicaVersione = [this] {
        const QString versione = QString::number(VersioneProgramma::minore());
        const QString revisione = QString::number(VersioneProgramma::revisione());
        p_.dlg.avviso(QStringLiteral("Vers.") + versione + QLatin1Char('.') + revisione);
        if (s_.PathIni.isEmpty())
            return;
        QFile ini(s_.PathIni);
        const QFileDevice::Permissions prima = ini.permissions();
        ini.setPermissions(prima | QFileDevice::WriteOwner);
        ScriviIni(s_.PathIni, QStringLiteral("Asterisk"), QStringLiteral("Versione"), versione);
        ScriviIni(s_.PathIni, QStringLiteral("Asterisk"), QStringLiteral("Revisione"), revisione);
        // Back as it was (read-only where the site keeps it so).
        ini.setPermissions(prima);
    };
    // The help word: the command-link window, normal size, at the screen's top left.
    a.MostraComandi = az_.mostraComandi;
    a.captionAzione = [this](const QString& c) { p_.main.mostraAzione(c); };
    a.tooltipTray = [this](const QString& t) { p_.main.mostraTooltipTray(t); };
    a.Limiti = [this] {
        if (az_.limiti)
            az_.limiti();
    };
    a.SettaTimerDurata = [this](std::int32_t ms) { toni_->SettaTimerDurata(ms); };
    telefonoSkin_ =
        std::make_unique<TelefonoSkin>(*telefono_, s_, ParoleDisplay(p_.main.parole), std::move(a));
    p_.finestraTel.vista = telefonoSkin_.get();
    finestraIax_->vista = telefonoSkin_.get();
    toni_->setDisplayDurata(telefonoSkin_.get());
    p_.finestraTel.DisabilitaIconaHangup();
    p_.finestraTel.setDispNum(QStringLiteral("benvenuto"));
    p_.main.finestraTelefono = telefono_.get();
    // The windows that go with the phone follow it. The list window (queue, recordings,
    // budget) opens under the phone, which moves up when the screen's bottom is too near, or
    // beside it where the screen is too low for both.
    accosto_ =
        std::make_unique<AccostamentoTelefono>(s_, p_.main, p_.monitor, p_.messaggi, p_.frmCoda);
    accosto_->segui(telefono_.get());
    connect(&p_.listaCoda, &ListaCoda::visibilitaCambiata, this, [this](bool visibile) {
        if (visibile && telefono_ && telefonoAperto_ && s_.UsaTelefonoInterno)
            accosto_->disponi();
    });
    posizioneSalvata();
    telefono_->show();
    caricaTelefono();
    monitorAccantoAlTelefono();
}

void PresentatoreTelefono::disponiCompagni() {
    if (accosto_ && telefonoAperto_)
        accosto_->disponi();
}

void PresentatoreTelefono::posizioneSalvata() {
    // The position saved by the last unload, when it lies on the screen; set before the window
    // shows, so that the window manager maps it there.
    const auto posizione = [this](const char* chiave) {
        return Conv::numericValue(LeggiIni(s_.PathPrefLocali, QStringLiteral("posizione"),
                                           QLatin1String(chiave), QStringLiteral("0")));
    };
    if (const QScreen* schermo = telefono_->screen()) {
        const QRect r = schermo->geometry();
        const double top = posizione("top") / 15.0;
        const double left = posizione("left") / 15.0;
        QPoint p = telefono_->pos();
        if (AvvioSoftphone::posizioneValida(top, r.height()))
            p.setY(static_cast<int>(top));
        if (AvvioSoftphone::posizioneValida(left, r.width()))
            p.setX(static_cast<int>(left));
        telefono_->move(p);
    }
}

void PresentatoreTelefono::monitorAccantoAlTelefono() {
    // A monitor left shown by manager mode (docked under the main window, now hidden) or by the
    // phone's last load goes beside the phone, as F7 would put it.
    Frm_Monitor_Asterisk* m = p_.monitor.finestraCaricata();
    if (!m || !m->isVisible() || !m->MonitorVisibile)
        return;
    // Its grid was laid as wide as the main window: it loads again, as wide as its grid, and
    // its feeds fill the tiles anew.
    delete m;
    apriMonitorTelefono();
}

// The voice engine's own window: its last call state, registration, status and messages, below
// the phone window. It only shows; the engine works the same with it closed.
void PresentatoreTelefono::mostraFinestraMotore() {
    if (!finestraMotore_) {
        finestraMotore_ = new QLabel(&p_.main);
        finestraMotore_->setWindowFlags(Qt::Tool);
        finestraMotore_->setAttribute(Qt::WA_DeleteOnClose);
        finestraMotore_->setWindowTitle(QStringLiteral("IAX"));
        finestraMotore_->setTextFormat(Qt::PlainText);
        finestraMotore_->setMargin(6);
    }
    const auto lbl = [this](const QString& (MotoreVoce::*f)() const) {
        return voce_ ? (voce_.get()->*f)() : QString();
    };
    finestraMotore_->setText(
        QStringList{serviziVoce_ && serviziVoce_->lbl_state ? serviziVoce_->lbl_state() : QString(),
                    lbl(&MotoreVoce::lbl_register), lbl(&MotoreVoce::lbl_statemsg),
                    lbl(&MotoreVoce::lbl_messages)}
            .join(u'\n'));
    finestraMotore_->adjustSize();
    if (telefono_)
        finestraMotore_->move(telefono_->frameGeometry().bottomLeft() + QPoint(0, 1));
    finestraMotore_->show();
    finestraMotore_->raise();
}

void PresentatoreTelefono::caricaTelefono() {
    const AvvioSoftphone avvio =
        s_.PathIni.isEmpty()
            ? AvvioSoftphone()
            : AvvioSoftphone::leggi(s_.PathIni, s_.InternoLocale, az_.indirizzoLocale());
    tastiera_->TastoConf = avvio.TastoConf;
    s_.ChiamataManualeNonPermessa = avvio.ChiamataManualeNonPermessa;
    s_.AutoRecord = avvio.AutoRecord;

    // A newer published version: the operator is asked without the start-up waiting; "Si"
    // runs the forced update.
    const std::int32_t versione = VersioneProgramma::minore();
    const std::int32_t revisione = VersioneProgramma::revisione();
    if (avvio.aggiornamentoDisponibile(versione, revisione)) {
        auto* box = new QMessageBox(
            QMessageBox::Critical, AvvioSoftphone::titoloAggiornamento(),
            avvio.testoAggiornamento(versione, revisione, QApplication::applicationName()),
            QMessageBox::Yes | QMessageBox::No, telefono_.get());
        box->setAttribute(Qt::WA_DeleteOnClose);
        connect(box, &QMessageBox::finished, this, [this](int r) {
            if (r == QMessageBox::Yes)
                az_.aggiornamento();
        });
        box->open();
    }

    // First texts, then the version line and the about line.
    const std::int32_t n = telefono_->skin().NumLabelAggiuntive;
    for (std::int32_t i = 1; i <= n; ++i)
        telefonoSkin_->MessPhone(QString(), i);
    telefonoSkin_->MessPhone(QString(), -1);
    if (senzaProfiloIax_) {
        // No profile, no engine: the phone says so rather than "Pronto".
        telefonoSkin_->MessPhone(QStringLiteral("Non Pronto"), 0);
        telefonoSkin_->MessPhone(kSenzaMotore, -1);
    } else {
        telefonoSkin_->MessPhone(QStringLiteral("Pronto"), 0);
    }
    if (n > 0) {
        telefonoSkin_->MessPhone(QApplication::applicationName() + QStringLiteral(" Vers.") +
                                     VersioneProgramma::testo() + QStringLiteral(" uc=") +
                                     QString::number(s_.NumOperatoriCollegati),
                                 n - 1);
        telefonoSkin_->MessPhone(QStringLiteral("Brevoxtel - telefono IAX2"), n);
    }
    telefonoSkin_->CheckMissedCall();

    az_.presenza(QStringLiteral("login"));
    // The calls' tariff, read at each load of the phone window.
    s_.TariffaChiamate = CostoChiamate::CaricaCostiChiamate(s_);
    p_.finestraTel.Mess(s_.RigaComando);
    p_.finestraTel.Mess(QStringLiteral("ut=") + s_.UtenteAttuale + QLatin1Char(' ') +
                        s_.DescrizioneUtente);
    if (s_.ChiamataManualeNonPermessa)
        p_.finestraTel.SettaDispNumGrassetto(false);
    // The recordings' folder: without it the recordings' items stay grey.
    s_.DirMonitor = ImpostazioniRegistrazioni::leggi(s_).DirMonitor;
    p_.main.abilitaVociSoftphone(s_.ChiamataManualeNonPermessa, !s_.DirMonitor.isEmpty());
    // The park notice's kind chosen last time (0 when never chosen).
    p_.messaggi.impostaTipoPark(static_cast<int>(
        Conv::numericValue(LeggiIni(s_.PathPrefLocali, QStringLiteral("Park"),
                                    QStringLiteral("TipoPark"), QStringLiteral("0")))));
    p_.messaggi.salvaTipoPark = [this](int i) {
        if (!IniFile::write(s_.PathPrefLocali, QStringLiteral("Park"), QStringLiteral("TipoPark"),
                            QString::number(i)))
            traccia(QStringLiteral("pref_locali.ini: TipoPark non scritto"));
    };
    p_.messaggi.impostaCaselle(AvvioSoftphone::captionPark(s_.InternoPARK));

    // The fifth and sixth line keys' tooltips.
    TastiTelefono& tasti = p_.linee.tasti();
    const std::int32_t prima = tasti.PrimaImgLinee();
    if (prima > 0) {
        tasti.setTooltip(prima + 4, QStringLiteral("Attiva/Disattiva Prefisso"));
        tasti.setTooltip(prima + 5, QStringLiteral("Copia il Numero Visualizzato"));
    }
}

void PresentatoreTelefono::chiudiTelefono() {
    if (!telefono_ || !telefono_->isVisible())
        return;
    const QPoint p = telefono_->pos();
    ScriviIni(s_.PathPrefLocali, QStringLiteral("posizione"), QStringLiteral("top"),
              QString::number(p.y() * 15));
    ScriviIni(s_.PathPrefLocali, QStringLiteral("posizione"), QStringLiteral("left"),
              QString::number(p.x() * 15));
}

void PresentatoreTelefono::dopoSkin() {
    // The keypad's voicemail key is the skin's.
    if (tastiera_)
        tastiera_->cTastoMailBox = telefono_->skin().cTastoMailBox;
}

void PresentatoreTelefono::oSliderMic_Change(int livello) {
    if (!s_.UsaActiveX) {
        p_.finestraTel.MessPhone(
            QStringLiteral("oSliderMic - ActiveX non attivato ") + QString::number(livello), 0);
        return;
    }
    // These installations keep the microphone where the site set it.
    if (s_.IDLumicarta == 192 || s_.IDLumicarta == 912)
        return;
    if (motoreIax_)
        motoreIax_->setMicLevel(livello);
}

void PresentatoreTelefono::OSliderSpk_Change(int livello) {
    if (s_.UsaActiveX && motoreIax_)
        motoreIax_->setSpeakerLevel(livello);
}

void PresentatoreTelefono::mostraSceltaMotore(bool activeX, bool dll) {
    if (voceActiveX_) {
        voceActiveX_->setCheckable(true);
        voceActiveX_->setChecked(activeX);
    }
    if (voceDll_) {
        voceDll_->setCheckable(true);
        voceDll_->setChecked(dll);
    }
}

void PresentatoreTelefono::menuTelefono() {
    auto* menu = new QMenu(telefono_.get());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool senzaCartella = s_.DirMonitor.isEmpty();
    QAction* a = menu->addAction(QStringLiteral("Visualizza Registrazioni Orig"), this,
                                 [this] { mnuVisualizzaRegistrazioni_Click(0); });
    a->setEnabled(!senzaCartella);
    a = menu->addAction(QStringLiteral("Visualizza Registrazioni Copiate"), this,
                        [this] { mnuVisualizzaRegistrazioni_Click(1); });
    a->setEnabled(!senzaCartella);
    menu->addAction(QStringLiteral("Interrompi Ring in uscita"), this,
                    [this] { toni_->mnuStopRingout_Click(); });
    QMenu* opz = menu->addMenu(QStringLiteral("Opzioni"));
    a = opz->addAction(QStringLiteral("Evita Controllo Prefissi"), this,
                       [this] { tastiera_->mnuNoCheckPrefissi = !tastiera_->mnuNoCheckPrefissi; });
    a->setCheckable(true);
    a->setChecked(tastiera_->mnuNoCheckPrefissi);
    a = opz->addAction(QStringLiteral("Nascondi Tasti DTMF"), this, [this] {
        s_.NascondiTastiDTMF = !s_.NascondiTastiDTMF;
        p_.main.aggiornaNascondiDTMF();
    });
    a->setCheckable(true);
    a->setChecked(s_.NascondiTastiDTMF);
    opz->addAction(QStringLiteral("Edita Risponditore automatico"), this,
                   [this] { mnuRispAuto_Click(); });
    menu->addAction(QStringLiteral("Visualizza Coda"), this, [this] { mnuCodaTelefono_Click(); });
    menu->addAction(QStringLiteral("Invia Msg ai telefoni"), this,
                    [this] { p_.messaggi.mostraPannello(); });
    menu->addAction(QStringLiteral("Opzioni"));
    menu->addAction(QStringLiteral("IAX Setup"), this, [this] { mnuIAXSetup_Click(); });
    QMenu* skin = menu->addMenu(QStringLiteral("Skin"));
    skin->addAction(QStringLiteral("Aggiorna Skin Corrente"), this, [this] {
        bool aggiorna = true;
        telefono_->RicaricaSkin(aggiorna);
        dopoSkin();
    });
    skin->addAction(QStringLiteral("Default"), this, [this] { mnuSkinLetti_Click(QString()); });
    for (const QString& nome : PreferenzaSkin::ElencoSkin(s_.percorso(QStringLiteral("skins"))))
        skin->addAction(nome, this, [this, nome] { mnuSkinLetti_Click(nome); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Esci"), this, [this] { mnuexitTelefono_Click(); });
    // The engine switches: one engine at most, the one switched off is stopped.
    voceActiveX_ = menu->addAction(QStringLiteral("Usa ActiveX"), this, [this] {
        if (voce_ && !senzaProfiloIax_)
            voce_->mnuUseActiveX_Click();
    });
    voceDll_ = menu->addAction(QStringLiteral("Usa DLL"), this, [this] {
        if (voce_ && !senzaProfiloIax_)
            voce_->mnuUsaDll_Click();
    });
    mostraSceltaMotore(s_.UsaActiveX, s_.UsaDLL);
    menu->addAction(QStringLiteral("About"), this, [this] {
        telefonoSkin_->MessPhone(QStringLiteral("Brevoxtel - telefono IAX2"), 0);
        telefonoSkin_->MessPhone(QStringLiteral("Vers.") + VersioneProgramma::testo() +
                                     QStringLiteral(" UC=") +
                                     QString::number(s_.NumOperatoriCollegati),
                                 2);
    });
    menu->addAction(QStringLiteral("Help"), this, [this] { telefonoSkin_->azioni().Aiuto(); });
    menu->addAction(QStringLiteral("Termina"), this, [this] { az_.termina(); });
    menu->popup(QCursor::pos());
}

void PresentatoreTelefono::apriMonitorTelefono() {
    // The phone is the operator's window: the main window steps aside.
    p_.main.hide();
    // Positions in twips (15 per pixel), as the slide's rules count them.
    Frm_Monitor_Asterisk& m = p_.monitor.finestra();
    const std::int32_t topTelefono = telefono_->y() * 15;
    if (m.MonitorVisibile && m.isVisible()) {
        m.MonitorVisibile = false;
        posizioniMonitor_ = ScorrimentoMonitor::chiusura(m.y() * 15, m.height() * 15, topTelefono);
        aperturaMonitor_ = false;
    } else {
        if (!s_.ConnettiMonitorAsterisk) {
            m.impostaIntervallo(s_.TimerDB);
            s_.ConnettiMonitorAsterisk = true;
            az_.connettiManager();
        }
        if (p_.monitor.impostaToggle)
            p_.monitor.impostaToggle(true);
        accosto_->monitorInScorrimento = true;
        if (!m.MonitorVisibile || !m.isVisible())
            p_.monitor.chkMonitor_Click(true);
        m.MonitorVisibile = true;
        // Its dock: at the phone's left, overlapping its edge by 100 twips, or the next free
        // side of the phone; it slides down to it from the screen's top.
        const AccostamentoTelefono::Aggancio g = accosto_->agganciaMonitor();
        spintaTelefono_ = g.leftTelefono;
        m.colloca(QPoint(g.monitor.left(), 0));
        const ScorrimentoMonitor::Apertura a =
            ScorrimentoMonitor::apertura(topTelefono, s_.QuantiInterni);
        posizioniMonitor_ = ScorrimentoMonitor::posizioni(0, g.monitor.top() * 15, a.passo);
        aperturaMonitor_ = true;
    }
    accosto_->monitorInScorrimento = true;
    // A request during a slide starts the new one from where the monitor is.
    if (!scorrimentoMonitor_.isActive()) {
        scorrimentoMonitor_.setInterval(10);
        disconnect(&scorrimentoMonitor_, nullptr, this, nullptr);
        connect(&scorrimentoMonitor_, &QTimer::timeout, this, [this] { passoMonitor(); });
        scorrimentoMonitor_.start();
    }
}

void PresentatoreTelefono::passoMonitor() {
    Frm_Monitor_Asterisk* m = p_.monitor.finestraCaricata();
    if (!m || posizioniMonitor_.isEmpty()) {
        scorrimentoMonitor_.stop();
        accosto_->monitorInScorrimento = false;
        return;
    }
    m->colloca(QPoint(m->x(), posizioniMonitor_.takeFirst() / 15));
    if (!posizioniMonitor_.isEmpty())
        return;
    scorrimentoMonitor_.stop();
    accosto_->monitorInScorrimento = false;
    if (!aperturaMonitor_) {
        // Slid up out of sight: hidden, as window managers keep windows off the space above
        // the screen. The next request shows it again.
        m->hide();
        return;
    }
    // Near the screen's left edge the phone moves right of the monitor; the windows beside the
    // phone follow it (the monitor too, when the phone moved while it slid).
    if (spintaTelefono_ && telefono_->x() != *spintaTelefono_)
        telefono_->move(*spintaTelefono_, telefono_->y());
    spintaTelefono_.reset();
    accosto_->disponi();
    m->prontoPerRicerca();
}

void PresentatoreTelefono::mnuCodaTelefono_Click() {
    if (s_.TxtCoda.isEmpty())
        return;
    if (TimerCoda.isActive()) {
        TimerCoda.stop();
        p_.listaCoda.chiudi();
        return;
    }
    if (!vistaCoda_) {
        vistaCoda_ = std::make_unique<VistaCoda>(s_, p_.listaCoda);
        connect(&TimerCoda, &QTimer::timeout, this, [this] { vistaCoda_->Lavora(); });
    }
    if (!vistaCoda_->preparaPathShareServer())
        return;
    TimerCoda.start(2000);
    p_.listaCoda.mostra();
}

void PresentatoreTelefono::mnuRispAuto_Click() {
    // The routes file in the editor of the desktop (a program with the file as its argument,
    // never a shell line); the rules are read again when the operator closes the notice.
    const QString file = s_.percorso(QStringLiteral("RotteAutomatiche.ini"));
    if (!QFileInfo::exists(file)) {
        QFile nuovo(file);
        if (!nuovo.open(QIODevice::WriteOnly))
            traccia(QStringLiteral("RotteAutomatiche.ini non creato: ") + nuovo.errorString());
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        p_.dlg.avviso(QStringLiteral("Impossibile aprire ") + file);
    auto* box = new QMessageBox(QMessageBox::Information, QApplication::applicationName(),
                                QStringLiteral("premere un tasto per rileggere le rotte del "
                                               "Autorisponditore"),
                                QMessageBox::Ok, telefono_.get());
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this, file] {
        const int oltre = p_.rotte.LeggiRispAuto(file);
        if (oltre > 0)
            traccia(
                QStringLiteral("RotteAutomatiche: %1 rotte oltre il massimo ignorate").arg(oltre));
    });
    box->open();
}

void PresentatoreTelefono::mnuSkinLetti_Click(const QString& nome) {
    const QString file = s_.percorso(QStringLiteral("skinpref.ini"));
    if (!PreferenzaSkin::ScriviSkinPreferita(file, nome)) {
        traccia(QStringLiteral("skinpref.ini non scritto: ") + nome);
        return;
    }
    if (nome.isEmpty())
        return;
    bool aggiorna = false;
    telefono_->CaricaSkin(s_.percorso(QStringLiteral("skins\\") + nome), aggiorna);
    dopoSkin();
}

void PresentatoreTelefono::mnuexitTelefono_Click() {
    // Leaving softphone mode: the phone window unloads (position kept, companions closed,
    // "shutdown" announced, engine stopped); the main window takes over when it was hidden.
    const bool mainVisibile = p_.main.isVisible();
    scaricaTelefono();
    if (mainVisibile)
        return;
    s_.UsaTelefonoInterno = false;
    p_.main.show();
    for (std::int32_t i = 0; i < 3; ++i)
        p_.main.mostraStatoLinea(i, QStringLiteral("setto coda Outgoing"));
    p_.main.mostraStato(QStringLiteral("setto coda Outgoing"));
    if (az_.modoManager)
        az_.modoManager();
}

void PresentatoreTelefono::scaricaTelefono() {
    if (!telefono_ || !telefonoAperto_)
        return;
    telefonoAperto_ = false;
    chiudiTelefono();
    // The companions of the phone window: the call pop-up (never a message's), the list window,
    // the engine's window.
    if (voce_)
        p_.popup.ChiudiFormAnswer();
    TimerCoda.stop();
    p_.listaCoda.chiudi();
    if (finestraMotore_)
        finestraMotore_->close();
    if (az_.chiudiCompagni)
        az_.chiudiCompagni();
    az_.presenza(QStringLiteral("shutdown"));
    if (voce_)
        voce_->ChiudiMotore();
    telefono_->hide();
}

void PresentatoreTelefono::mnuVisualizzaRegistrazioni_Click(std::int32_t index) {
    TimerCoda.stop();
    if (index == 0) {
        // Half a second for the PBX to close the recording just stopped, without waiting here.
        QTimer::singleShot(500, this, [this] { p_.registrazioni.LeggiDirMonitor(false); });
        return;
    }
    // The copies ask for the day's access code (the day of the month times the installation's
    // factor), without the program waiting. Without a factor the copies stay closed.
    const qint64 fattore = s_.PathIni.isEmpty()
                               ? 0
                               : LeggiIni(s_.PathIni, QStringLiteral("Asterisk"),
                                          QStringLiteral("FattoreCodiceCopie"), QStringLiteral("0"))
                                     .trimmed()
                                     .toLongLong();
    if (fattore <= 0) {
        traccia(QStringLiteral("Registrazioni copiate: FattoreCodiceCopie non impostato"));
        return;
    }
    auto* d = new QInputDialog(telefono_.get());
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setLabelText(QStringLiteral("Password"));
    d->setTextEchoMode(QLineEdit::Password);
    connect(d, &QInputDialog::textValueSelected, this, [this, fattore](const QString& t) {
        const long long codice = PreferenzaSkin::CodiceCopie(QDate::currentDate().day(), fattore);
        if (static_cast<long long>(Conv::numericValue(t)) != codice)
            return;
        p_.dlg.avviso(QStringLiteral("OK"));
        p_.registrazioni.LeggiDirMonitor(true);
    });
    d->open();
}

void PresentatoreTelefono::IniziaIAX() {
    if (senzaProfiloIax_ || !voce_)
        return;
    if (!motoreIax_) {
        az_.mess(QStringLiteral("Motore IAX non disponibile in questa versione"));
        return;
    }
    voce_->IniziaIAX();
}
