#include "crmlink/CollegamentoComandi.h"

#include "crmlink/AzioniComandi.h"
#include "crmlink/ComandoUdp.h"
#include "crmlink/ConfermeOperatore.h"
#include "crmlink/LineState.h"
#include "crmlink/RegistroProgramma.h"
#include "shell/AppState.h"
#include "shell/Conv.h"
#include "shell/Cp1252.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QPointer>
#include <QUdpSocket>

#include <algorithm>
#include <limits>

namespace {
const QString kMess = QStringLiteral("MESS:");

QString senzaCrLf(QString s) {
    return s.remove(QStringLiteral("\r\n"));
}

// A currency amount as the operator reads it: Italian decimal comma, no trailing zeros.
QString importo(double v) {
    QLocale it(QLocale::Italian, QLocale::Italy);
    it.setNumberOptions(QLocale::OmitGroupSeparator);
    QString s = it.toString(v, 'f', 4);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char(',')))
        s.chop(1);
    return s;
}

// The lines of a datagram as ComandoUdp::righe cuts them (non-empty pieces between CR LF),
// counted on the bytes without decoding them.
qint64 contaRighe(QByteArrayView dati) {
    qint64 n = 0;
    qsizetype da = 0;
    while (da <= dati.size()) {
        qsizetype fine = dati.indexOf(QByteArrayView("\r\n"), da);
        if (fine < 0)
            fine = dati.size();
        if (fine > da)
            ++n;
        da = fine + 2;
    }
    return n;
}

// Largest UDP payload: a datagram is always read whole, so that its size is known.
constexpr qsizetype kDatagrammaUdpMassimo = 65536;
} // namespace

CollegamentoComandi::CollegamentoComandi(AppState& state, AzioniComandi* form,
                                         ConfermeOperatore* conf, QObject* parent)
    : QObject(parent), xForm(form), conferme(conf), state_(state), WS_IN(new QUdpSocket(this)),
      WS_OUT(new QUdpSocket(this)), traccia_(*state.clock) {
    // Dual-stack, so that replies reach IPv4 and IPv6 senders alike.
    if (!WS_OUT->bind(QHostAddress::Any, 0))
        WS_OUT->bind(QHostAddress::AnyIPv4, 0);
    connect(WS_IN, &QUdpSocket::readyRead, this, &CollegamentoComandi::WS_IN_DataArrival);
    connect(WS_OUT, &QUdpSocket::bytesWritten, this,
            [this](qint64) { minimess(QStringLiteral("Sendcomplete")); });
    // The summary of refused lines is traced when their window ends, even if nothing follows.
    riepilogo_.setSingleShot(true);
    connect(&riepilogo_, &QTimer::timeout, this, [this] { quotaAltroHost(QHostAddress()); });
}

CollegamentoComandi::~CollegamentoComandi() = default;

bool CollegamentoComandi::ascolta() {
    if (inAscolto())
        return true;
    // Not shared: no other socket, of this process or another, can bind the port beside it
    // and take the datagrams meant for the program.
    const auto modo = QAbstractSocket::DontShareAddress;
    bool ok = WS_IN->bind(QHostAddress::Any, state_.PortaComandi, modo);
    if (!ok)
        ok = WS_IN->bind(QHostAddress::AnyIPv4, state_.PortaComandi, modo);
    if (!ok)
        minimess(QStringLiteral("WS_IN: porta ") + QString::number(state_.PortaComandi) +
                 QStringLiteral(" non disponibile: ") + WS_IN->errorString());
    return ok;
}

bool CollegamentoComandi::inAscolto() const {
    return WS_IN->state() == QAbstractSocket::BoundState;
}

quint16 CollegamentoComandi::portaLocale() const {
    return inAscolto() ? WS_IN->localPort() : state_.PortaComandi;
}

void CollegamentoComandi::minimess(const QString& s) {
    if (traccia_.minimess(s))
        emit voceTraccia(traccia_.ultimaVoce());
}

void CollegamentoComandi::CmdClear_Click() {
    traccia_.svuota();
    emit tracciaSvuotata();
}

void CollegamentoComandi::invia(const QByteArray& dati, const QHostAddress& a, quint16 porta) {
    // Every send names its own destination: nothing about the socket changes per reply.
    WS_OUT->writeDatagram(dati, a, porta);
}

void CollegamentoComandi::inviaAPq71(const QByteArray& datagram) {
    invia(datagram, QHostAddress(QHostAddress::LocalHost), state_.PortaPq71);
}

void CollegamentoComandi::AvvisaBroadCast(const QString& msg) {
    if (state_.BroadcastUDP.isEmpty())
        state_.BroadcastUDP = state_.sito.broadcastAddress;
    const QHostAddress a(state_.BroadcastUDP);
    if (a.isNull()) {
        minimess(QStringLiteral("AvvisaBroadCast: indirizzo di broadcast non valido: \"") +
                 state_.BroadcastUDP + QLatin1Char('"'));
        return;
    }
    invia(Cp1252::encode(msg), a, state_.PortaComandi);
}

bool CollegamentoComandi::gateModificabile() const {
    return state_.sito.commandLinkAllowGateSwitch;
}

bool CollegamentoComandi::impostaSoloLocalhost(bool acceso) {
    if (!acceso && !gateModificabile())
        return false;
    if (soloLocalhost_ != acceso) {
        soloLocalhost_ = acceso;
        emit soloLocalhostCambiato(acceso);
    }
    return true;
}

QHostAddress CollegamentoComandi::normalizza(const QHostAddress& a) {
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : a;
}

bool CollegamentoComandi::daLoopback(const QHostAddress& a) {
    const QHostAddress n = normalizza(a);
    return n.isEqual(QHostAddress(QHostAddress::LocalHost)) ||
           n.isEqual(QHostAddress(QHostAddress::LocalHostIPv6));
}

void CollegamentoComandi::WS_IN_DataArrival() {
    ricevi();
}

void CollegamentoComandi::ricevi() {
    turnoProgrammato_ = false;
    // A handler that pumps events must not start a second reader inside the first: the outer
    // turn goes on after the line in hand.
    if (inRicezione_)
        return;
    inRicezione_ = true;
    QElapsedTimer turno;
    turno.start();
    int righe = 0;
    if (buffer_.size() < kDatagrammaUdpMassimo)
        buffer_.resize(kDatagrammaUdpMassimo);
    while (righe < limiti.righePerTurno && turno.elapsed() < limiti.turnoMs) {
        if (prossimaRiga_ < inSospeso_.size()) {
            const QString riga = inSospeso_.at(prossimaRiga_++);
            ++righe;
            gestisciRiga(riga, sorgenteInSospeso_);
            continue;
        }
        inSospeso_.clear();
        prossimaRiga_ = 0;
        if (!WS_IN->hasPendingDatagrams())
            break;
        // Each datagram is handled on its own: a datagram is a whole message, never joined
        // with the next one.
        QHostAddress sorgente;
        const qint64 letti = WS_IN->readDatagram(buffer_.data(), buffer_.size(), &sorgente);
        if (letti < 0)
            break;
        ++ricevuti_;
        sorgenteInSospeso_ = normalizza(sorgente);
        inSospeso_ = ammetti(QByteArray::fromRawData(buffer_.constData(), letti), sorgente);
    }
    inRicezione_ = false;
    // Work left: the next turn comes after the other events waiting now (the manager link's
    // data, timers, the windows).
    const bool resta = prossimaRiga_ < inSospeso_.size() || WS_IN->hasPendingDatagrams();
    if (resta && !turnoProgrammato_) {
        turnoProgrammato_ = true;
        QTimer::singleShot(0, this, &CollegamentoComandi::ricevi);
    }
}

void CollegamentoComandi::scartaTroppoGrande(qsizetype dimensione, const QHostAddress& sorgente) {
    minimess(QStringLiteral("<- ") + normalizza(sorgente).toString() +
             QStringLiteral(" datagramma di ") + QString::number(dimensione) +
             QStringLiteral(" byte scartato (massimo ") +
             QString::number(limiti.datagrammaMassimo) + QLatin1Char(')'));
}

QStringList CollegamentoComandi::ammetti(const QByteArray& dati, const QHostAddress& sorgente) {
    const QHostAddress src = normalizza(sorgente);
    const bool loopback = daLoopback(src);
    const bool troppoGrande = dati.size() > limiti.datagrammaMassimo;
    qint64 ammesse = std::numeric_limits<qint64>::max();
    if (!loopback) {
        // Another host gets its share of the window; what is over it is counted, not read.
        ammesse = quotaAltroHost(src);
        const qint64 righe = troppoGrande ? 1 : contaRighe(dati);
        if (righe > ammesse) {
            contaRifiutate(src, righe - ammesse);
            if (ammesse == 0)
                return {};
        }
        const qint64 prese = std::min(righe, ammesse);
        preseNellaQuota_[src] += static_cast<int>(prese);
        preseAltriHost_ += static_cast<int>(prese);
    }
    if (troppoGrande) {
        scartaTroppoGrande(dati.size(), src);
        return {};
    }
    QStringList righe = ComandoUdp::righe(Cp1252::decode(dati));
    if (righe.size() > ammesse)
        righe.resize(ammesse);
    return righe;
}

int CollegamentoComandi::quotaAltroHost(const QHostAddress& src) {
    const qint64 ora = state_.clock->monotonicMs();
    if (!inizioQuota_ || ora - *inizioQuota_ >= limiti.finestraMs) {
        riepilogoRifiutate();
        inizioQuota_ = ora;
        preseNellaQuota_.clear();
        preseAltriHost_ = 0;
    } else if (src.isNull() && !rifiutateNellaQuota_.isEmpty()) {
        // The timer came a little early: wait for the rest of the window.
        riepilogo_.start(static_cast<int>(limiti.finestraMs - (ora - *inizioQuota_)));
    }
    if (src.isNull())
        return 0;
    const int perMittente = limiti.righePerMittente - preseNellaQuota_.value(src, 0);
    const int perTutti = limiti.righeAltriHost - preseAltriHost_;
    return std::max(0, std::min(perMittente, perTutti));
}

void CollegamentoComandi::contaRifiutate(const QHostAddress& src, qint64 righe) {
    righeRifiutate_ += righe;
    if (rifiutateNellaQuota_.isEmpty() && altriRifiutate_ == 0 && inizioQuota_) {
        const qint64 trascorsi = state_.clock->monotonicMs() - *inizioQuota_;
        riepilogo_.start(static_cast<int>(std::max<qint64>(0, limiti.finestraMs - trascorsi)));
    }
    auto it = rifiutateNellaQuota_.find(src);
    if (it != rifiutateNellaQuota_.end())
        *it += righe;
    else if (rifiutateNellaQuota_.size() < limiti.mittentiInRiepilogo)
        rifiutateNellaQuota_.insert(src, righe);
    else
        altriRifiutate_ += righe;
}

void CollegamentoComandi::riepilogoRifiutate() {
    const QString finestra = QStringLiteral(" nell'ultimo secondo");
    for (auto it = rifiutateNellaQuota_.cbegin(); it != rifiutateNellaQuota_.cend(); ++it)
        minimess(QString::number(it.value()) + QStringLiteral(" righe rifiutate da ") +
                 it.key().toString() + finestra);
    if (altriRifiutate_ > 0)
        minimess(QString::number(altriRifiutate_) +
                 QStringLiteral(" righe rifiutate da altri indirizzi") + finestra);
    rifiutateNellaQuota_.clear();
    altriRifiutate_ = 0;
    riepilogo_.stop();
}

void CollegamentoComandi::gestisciDatagramma(const QByteArray& dati, const QHostAddress& sorgente) {
    for (const QString& riga : ammetti(dati, sorgente))
        gestisciRiga(riga, sorgente);
}

bool CollegamentoComandi::rispostaConsentita() {
    const qint64 ora = state_.clock->monotonicMs();
    if (!inizioFinestra_ || ora - *inizioFinestra_ >= limiti.finestraMs) {
        inizioFinestra_ = ora;
        rifiutiNellaFinestra_ = 0;
    }
    if (rifiutiNellaFinestra_ >= limiti.rifiutiPerFinestra)
        return false;
    ++rifiutiNellaFinestra_;
    return true;
}

void CollegamentoComandi::rifiuta(const ComandoUdp& c, const QHostAddress& sorgente,
                                  const QString& origine, const QString& origineTraccia) {
    minimess(QStringLiteral("<- ") + origineTraccia + QLatin1Char(' ') + c.riga +
             QStringLiteral(" NON ELABORATO"));
    if (!rispostaConsentita())
        return;
    const QHostAddress a = normalizza(sorgente);
    invia(QByteArrayLiteral("CLEA:\r\n"), a, state_.PortaPq71);
    const QString lista = QStringLiteral("LIST:") + origine.left(limiti.origineMassima) +
                          QLatin1Char(' ') + c.riga.left(limiti.ecoMassima) +
                          QStringLiteral(" NON ELABORATO \r\n");
    invia(Cp1252::encode(lista), a, state_.PortaPq71);
}

void CollegamentoComandi::gestisciRiga(const QString& testo, const QHostAddress& sorgente) {
    const QHostAddress src = normalizza(sorgente);
    const QString srcTesto = src.toString();
    if (testo.contains(QChar(0))) {
        QString visibile = testo;
        visibile.replace(QChar(0), QStringLiteral("\\0"));
        minimess(QStringLiteral("<- ") + srcTesto + QLatin1Char(' ') + visibile +
                 QStringLiteral(" SCARTATO: carattere NUL"));
        return;
    }
    const ComandoUdp c = ComandoUdp::leggi(testo);
    Provenienza_IP = srcTesto;
    const QString origine = c.haOrigineDichiarata ? c.origineDichiarata : srcTesto;
    // The trace names the real source, and the sender's claim beside it.
    const QString origineTraccia = c.haOrigineDichiarata
                                       ? srcTesto + QStringLiteral(" (IP=") +
                                             c.origineDichiarata.left(limiti.origineMassima) +
                                             QLatin1Char(')')
                                       : srcTesto;
    const bool loopback = daLoopback(src);

    // Localhost gate. Power-off and restart need the local host even with the gate off.
    const bool soloLocale = c.parola == QLatin1String("HALT:") ||
                            c.parola == QLatin1String("BOOT:") ||
                            (soloLocalhost_ && !ComandoUdp::parolaEsente(c.parola));
    if (soloLocale && !loopback) {
        rifiuta(c, src, origine, origineTraccia);
        return;
    }

    const bool interruttore = interruttoreGate(c, loopback, origineTraccia);

    if (xForm && xForm->mnuDebug()) {
        xForm->AggiungiDebugStatoLinea(
            state_.clock->now().time().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char('|') +
            srcTesto + QStringLiteral("->") + c.riga);
    }
    // A gate switch is only a switch: it never dials. What a command sends (an Originate, a
    // hang-up, a notice) leaves before its trace line.
    if (!interruttore)
        esegui(c, loopback);
    minimess(QStringLiteral("<- ") + origineTraccia + QLatin1Char(' ') + c.riga);
}

bool CollegamentoComandi::interruttoreGate(const ComandoUdp& c, bool loopback,
                                           const QString& origineTraccia) {
    if (c.parola != QLatin1String("DIAL:"))
        return false;
    const bool tutti = c.riga.contains(QLatin1String("DIAL:ALLIP"), Qt::CaseInsensitive);
    const bool nessuno = c.riga.contains(QLatin1String("DIAL:NOIP"), Qt::CaseInsensitive);
    if (!tutti && !nessuno)
        return false;
    if (!loopback || !gateModificabile()) {
        minimess(QStringLiteral("------ chkOnlyLocalhost non modificabile da ") + origineTraccia);
        return true;
    }
    if (tutti) {
        impostaSoloLocalhost(false);
        minimess(QStringLiteral("------ SETTO chkOnlyLocalhost=False da ") + origineTraccia);
    }
    if (nessuno) {
        impostaSoloLocalhost(true);
        minimess(QStringLiteral("------ SETTO chkOnlyLocalhost=true da ") + origineTraccia);
    }
    return true;
}

QString CollegamentoComandi::versione() const {
    return xForm ? xForm->Versione() : QString();
}

void CollegamentoComandi::esegui(const ComandoUdp& c, bool loopback) {
    const QString& p = c.parola;
    if (p == QLatin1String("AGGI:")) {
        aggi(c, loopback);
        return;
    }
    if (p == QLatin1String("HALT:") || p == QLatin1String("BOOT:")) {
        spegnimento(c);
        return;
    }
    if (p == QLatin1String("IDLU:")) {
        if (const auto v = Conv::toLong(c.argomento)) {
            state_.IDLumicarta = *v;
            minimess(QStringLiteral("------ SETTO IDLumicarta a = ") + QString::number(*v));
        }
        return;
    }
    if (p == QLatin1String("APPL:")) {
        state_.NomeApplicazione = senzaCrLf(c.argomento);
        return;
    }
    if (p == QLatin1String("USER:")) {
        user(c);
        return;
    }
    if (!xForm)
        return;
    if (p == QLatin1String("SHOW:")) {
        xForm->mnuRiposiziona_Click(0);
        xForm->InviaVersioneBroadcast(QStringLiteral("ACK SHOW"));
    } else if (p == QLatin1String("QUIT:")) {
        xForm->InviaVersioneBroadcast(QStringLiteral("ACK QUIT"));
        xForm->mnuEsci_Click();
    } else if (p == QLatin1String("PING:")) {
        xForm->InviaVersioneBroadcast(QStringLiteral("pong"));
    } else if (p == QLatin1String("ACKM:") || p == QLatin1String("NACK:") ||
               p == QLatin1String("CLID:") || p == kMess) {
        xForm->GestisciMessaggioIstanze(p, c.argomento, c.campi);
    } else if (p == QLatin1String("DIAL:")) {
        dial(c);
    } else if (p == QLatin1String("HANG:")) {
        xForm->cmdHangUP_Click();
    }
}

void CollegamentoComandi::dial(const ComandoUdp& c) {
    QString numero = c.argomento;
    const qsizetype i = numero.indexOf(QLatin1String("MESS:vers|"));
    if (i >= 0)
        numero.truncate(i);
    const QStringList campi = numero.split(QLatin1Char('|'));
    RichiestaChiamata richiesta;
    richiesta.numero = campi.at(0);
    if (campi.size() >= 3) {
        richiesta.campagna = campi.at(1);
        if (const auto id = Conv::toLong(campi.at(2)))
            richiesta.idPratica = *id;
    }
    xForm->Chiama(richiesta);
}

void CollegamentoComandi::user(const ComandoUdp& c) {
    const QString tutto = senzaCrLf(c.argomento);
    state_.UtenteAttuale = tutto;
    const qsizetype bar = tutto.indexOf(QLatin1Char('|'));
    if (bar >= 0) {
        const QString nome = ComandoUdp::togliSpazi(tutto.mid(bar + 1));
        const QString codice = ComandoUdp::togliSpazi(tutto.left(bar));
        if (!nome.isEmpty())
            state_.DescrizioneUtente = nome;
        if (!codice.isEmpty())
            state_.UtenteAttuale = codice;
    }
    if (!RegistroProgramma::scrivi(state_.percorsi, QStringLiteral("Settings"),
                                   QStringLiteral("LastPq71User"), state_.UtenteAttuale))
        minimess(QStringLiteral("LastPq71User non scritto in ") +
                 RegistroProgramma::percorso(state_.percorsi));
    minimess(QStringLiteral("------ SETTO UtenteAttuale a = ") + state_.UtenteAttuale +
             QLatin1Char(' ') + state_.DescrizioneUtente);
    if (!xForm)
        return;
    if (!state_.DescrizioneUtente.isEmpty())
        xForm->InviaVersioneBroadcast(QStringLiteral("USER"));
    xForm->Mess(QStringLiteral("ut=") + state_.UtenteAttuale + QLatin1Char(' ') +
                state_.DescrizioneUtente + QLatin1Char('(') + importo(xForm->TrafficoResiduo()) +
                QLatin1Char(')'));
    xForm->AvvisaPQ(CodiceStato::DallaLinea);
}

void CollegamentoComandi::aggi(const ComandoUdp& c, bool loopback) {
    if (c.campi.size() < 4) {
        minimess(QStringLiteral("AGGI: ignorato, versione mancante"));
        return;
    }
    const QString propria = versione();
    const QString offerta = c.campi.at(3);
    if (offerta == propria) {
        if (xForm)
            xForm->InviaVersioneBroadcast(QStringLiteral("NOOP AGGI"));
        return;
    }
    if (loopback) {
        eseguiAggiornamento();
        return;
    }
    // From another workstation the update only runs when the operator accepts it.
    if (confermaAggiornamento_ || !conferme) {
        minimess(QStringLiteral("AGGI: avviso di aggiornamento già aperto"));
        return;
    }
    confermaAggiornamento_ = true;
    const QString testo = QStringLiteral("E' disponibile un aggiornamento di questo Programma. ") +
                          QStringLiteral("Vers.locale ") + propria +
                          QStringLiteral(" Vers.disponibile ") + offerta.left(32);
    QPointer<CollegamentoComandi> self(this);
    conferme->chiediConferma(
        QStringLiteral("ATTENZIONE - NOTIFICA IMPORTANTE"), testo, [self](bool si) {
            if (!self)
                return;
            self->confermaAggiornamento_ = false;
            if (si)
                self->eseguiAggiornamento();
            else
                self->minimess(QStringLiteral("AGGI: aggiornamento rifiutato dall'operatore"));
        });
}

void CollegamentoComandi::eseguiAggiornamento() {
    minimess(QStringLiteral("-->BRVX:"));
    inviaAPq71(QByteArrayLiteral("BRVX:\r\n"));
    if (!xForm)
        return;
    xForm->InviaVersioneBroadcast(QStringLiteral("ACK AGGI"));
    xForm->AggiornamentoForzato();
}

void CollegamentoComandi::spegnimento(const ComandoUdp& c) {
    const bool riavvio = c.parola == QLatin1String("BOOT:");
    const QString nome = riavvio ? QStringLiteral("BOOT") : QStringLiteral("HALT");
    if (!state_.sito.commandLinkAllowShutdown || !conferme) {
        minimess(c.parola + QStringLiteral(" non abilitato"));
        if (xForm)
            xForm->InviaVersioneBroadcast(QStringLiteral("NOOP ") + nome);
        return;
    }
    if (confermaSpegnimento_) {
        minimess(c.parola + QStringLiteral(" richiesta già aperta"));
        return;
    }
    confermaSpegnimento_ = true;
    const QString testo = riavvio
                              ? QStringLiteral("E' stato richiesto il riavvio del PC. Procedere?")
                              : QStringLiteral("E' stato richiesto lo spegnimento del PC. "
                                               "Procedere?");
    QPointer<CollegamentoComandi> self(this);
    conferme->chiediConferma(
        QStringLiteral("ATTENZIONE - NOTIFICA IMPORTANTE"), testo, [self, riavvio, nome](bool si) {
            if (!self)
                return;
            self->confermaSpegnimento_ = false;
            if (!self->xForm)
                return;
            if (!si) {
                self->xForm->InviaVersioneBroadcast(QStringLiteral("NOOP ") + nome);
                return;
            }
            self->xForm->InviaVersioneBroadcast(QStringLiteral("ACK ") + nome);
            self->xForm->AvviaSpegnimento(riavvio);
        });
}
