#include "crmlink/CollegamentoComandi.h"

#include "crmlink/AzioniComandi.h"
#include "crmlink/ComandoUdp.h"
#include "crmlink/ConfermeOperatore.h"
#include "crmlink/LineState.h"
#include "crmlink/RegistroProgramma.h"
#include "shell/AppState.h"
#include "shell/Conv.h"
#include "shell/Cp1252.h"
#include "shell/IniFile.h"
#include "shell/TestoRete.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QPointer>
#include <QSocketNotifier>
#include <QUdpSocket>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <sys/socket.h>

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

} // namespace

CollegamentoComandi::CollegamentoComandi(AppState& state, AzioniComandi* form,
                                         ConfermeOperatore* conf, QObject* parent)
    : QObject(parent), xForm(form), conferme(conf), state_(state), WS_IN(new QUdpSocket(this)),
      WS_OUT(new QUdpSocket(this)), traccia_(*state.clock) {
    // Dual-stack, so that replies reach IPv4 and IPv6 senders alike.
    if (!WS_OUT->bind(QHostAddress::Any, 0))
        WS_OUT->bind(QHostAddress::AnyIPv4, 0);
    connect(WS_OUT, &QUdpSocket::bytesWritten, this,
            [this](qint64) { minimess(QStringLiteral("Sendcomplete")); });
    scritture_.setMaxThreadCount(1);
    scritture_.setExpiryTimeout(-1);
    // The summary of refused lines is traced when their window ends, even if nothing follows.
    riepilogo_.setSingleShot(true);
    connect(&riepilogo_, &QTimer::timeout, this, [this] { quotaAltroHost(QHostAddress()); });
}

CollegamentoComandi::~CollegamentoComandi() {
    // The last identity announced is on disk before the program ends.
    scritture_.waitForDone();
}

bool CollegamentoComandi::ascolta() {
    if (inAscolto())
        return true;
    // Not shared: no other socket, of this process or another, can bind the port beside it
    // and take the datagrams meant for the program.
    const auto modo = QAbstractSocket::DontShareAddress;
    bool ok = WS_IN->bind(QHostAddress::Any, state_.PortaComandi, modo);
    if (!ok) {
        // A socket whose bind failed fails every later bind too: the IPv4 try (the port is
        // taken on an IPv6 address only) needs a new socket.
        delete WS_IN;
        WS_IN = new QUdpSocket(this);
        ok = WS_IN->bind(QHostAddress::AnyIPv4, state_.PortaComandi, modo);
    }
    if (!ok) {
        minimess(QStringLiteral("WS_IN: porta ") + QString::number(state_.PortaComandi) +
                 QStringLiteral(" non disponibile: ") + WS_IN->errorString());
        return false;
    }
    // The link reads the socket itself, in bounded turns: the socket's own read notifications
    // (readyRead) are left unused, so that leaving datagrams for the next turn can never
    // silence them.
    // Room in the kernel for a burst while the program is busy elsewhere (the system may
    // grant less).
    WS_IN->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4 << 20);
    delete lettore_;
    lettore_ = new QSocketNotifier(WS_IN->socketDescriptor(), QSocketNotifier::Read, this);
    connect(lettore_, &QSocketNotifier::activated, this, &CollegamentoComandi::WS_IN_DataArrival);
    return true;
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
    // Empty: the site's broadcast address; where the site names none, the local network's.
    if (state_.BroadcastUDP.isEmpty())
        state_.BroadcastUDP = state_.sito.broadcastAddress;
    if (state_.BroadcastUDP.isEmpty())
        state_.BroadcastUDP = QStringLiteral("255.255.255.255");
    const QHostAddress a(state_.BroadcastUDP);
    if (a.isNull()) {
        minimess(QStringLiteral("AvvisaBroadCast: indirizzo di broadcast non valido: \"") +
                 state_.BroadcastUDP + QLatin1Char('"'));
        return;
    }
    const QByteArray dati = Cp1252::encode(msg);
    if (state_.sito.broadcastPorts.isEmpty()) {
        invia(dati, a, state_.PortaComandi);
        return;
    }
    for (const quint16 porta : state_.sito.broadcastPorts)
        invia(dati, a, porta);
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

bool CollegamentoComandi::leggiLotto(int fd) {
    // Datagrams are taken from the kernel kLotto at a time; a datagram over the limit is only
    // measured (MSG_TRUNC gives its real length), never kept.
    const qsizetype spazio = limiti.datagrammaMassimo + 1;
    if (lotto_.size() != kLotto || buffer_.size() != kLotto * spazio) {
        lotto_.assign(kLotto, {});
        iov_.assign(kLotto, {});
        mittenti_.assign(kLotto, {});
        buffer_.resize(kLotto * spazio);
    }
    for (int i = 0; i < kLotto; ++i) {
        iov_[i].iov_base = buffer_.data() + i * spazio;
        iov_[i].iov_len = static_cast<size_t>(spazio);
        lotto_[i] = {};
        lotto_[i].msg_hdr.msg_iov = &iov_[i];
        lotto_[i].msg_hdr.msg_iovlen = 1;
        lotto_[i].msg_hdr.msg_name = &mittenti_[i];
        lotto_[i].msg_hdr.msg_namelen = sizeof(sockaddr_storage);
    }
    int n = -1;
    do {
        n = ::recvmmsg(fd, lotto_.data(), kLotto, MSG_DONTWAIT | MSG_TRUNC, nullptr);
    } while (n < 0 && errno == EINTR);
    lottoLetti_ = std::max(n, 0);
    lottoProssimo_ = 0;
    // Nothing left (or an error the socket reported and has now cleared).
    return n > 0;
}

void CollegamentoComandi::WS_IN_DataArrival() {
    turnoProgrammato_ = false;
    // A handler that pumps events must not start a second reader inside the first: the outer
    // turn goes on after the line in hand.
    if (inRicezione_ || !lettore_)
        return;
    inRicezione_ = true;
    QElapsedTimer turno;
    turno.start();
    int righe = 0;
    int datagrammi = 0;
    const int fd = static_cast<int>(lettore_->socket());
    const qsizetype spazio = limiti.datagrammaMassimo + 1;
    while (righe < limiti.righePerTurno &&
           ((++datagrammi & 63) != 0 || turno.elapsed() < limiti.turnoMs)) {
        if (prossimaRiga_ < inSospeso_.size()) {
            const QString riga = inSospeso_.at(prossimaRiga_++);
            ++righe;
            gestisciRiga(riga, sorgenteInSospeso_);
            continue;
        }
        inSospeso_.clear();
        prossimaRiga_ = 0;
        if (lottoProssimo_ >= lottoLetti_ && !leggiLotto(fd))
            break;
        // Each datagram is handled on its own: a datagram is a whole message, never joined
        // with the next one.
        const int i = lottoProssimo_++;
        ++ricevuti_;
        const qsizetype dimensione = lotto_[i].msg_len;
        const char* dati = buffer_.constData() + i * spazio;
        const QByteArray letti = QByteArray::fromRawData(dati, std::min(dimensione, spazio));
        // A sender already over its share in this window is only counted.
        const socklen_t lunghezza = lotto_[i].msg_hdr.msg_namelen;
        if (ultimoRifiutato_ && lunghezza == ultimoRifiutatoLunghezza_ &&
            std::memcmp(&mittenti_[i], &ultimoRifiutatoIndirizzo_, lunghezza) == 0 &&
            state_.clock->monotonicMs() - *inizioQuota_ < limiti.finestraMs) {
            contaRifiutate(*ultimoRifiutato_,
                           dimensione > limiti.datagrammaMassimo ? 1 : contaRighe(letti));
            continue;
        }
        const QHostAddress sorgente(reinterpret_cast<const sockaddr*>(&mittenti_[i]));
        sorgenteInSospeso_ = normalizza(sorgente);
        inSospeso_ = ammetti(letti, dimensione, sorgente);
        if (rifiutatoTutto_) {
            ultimoRifiutato_ = sorgenteInSospeso_;
            ultimoRifiutatoLunghezza_ = lunghezza;
            std::memcpy(&ultimoRifiutatoIndirizzo_, &mittenti_[i], lunghezza);
        }
    }
    inRicezione_ = false;
    // Lines of a datagram, or datagrams already read, left: they go on at the next turn,
    // before anything more is read. Datagrams left in the socket: its notifier calls again at
    // the next turn. Either way the other events waiting now (the manager link's data, timers,
    // the windows) come first.
    const bool inSospeso = prossimaRiga_ < inSospeso_.size() || lottoProssimo_ < lottoLetti_;
    lettore_->setEnabled(!inSospeso);
    if (inSospeso && !turnoProgrammato_) {
        turnoProgrammato_ = true;
        QTimer::singleShot(0, this, &CollegamentoComandi::WS_IN_DataArrival);
    }
}

void CollegamentoComandi::scartaTroppoGrande(qsizetype dimensione, const QHostAddress& sorgente) {
    minimess(QStringLiteral("<- ") + normalizza(sorgente).toString() +
             QStringLiteral(" datagramma di ") + QString::number(dimensione) +
             QStringLiteral(" byte scartato (massimo ") +
             QString::number(limiti.datagrammaMassimo) + QLatin1Char(')'));
}

QStringList CollegamentoComandi::ammetti(const QByteArray& dati, qsizetype dimensione,
                                         const QHostAddress& sorgente) {
    rifiutatoTutto_ = false;
    const QHostAddress src = normalizza(sorgente);
    const bool loopback = daLoopback(src);
    const bool troppoGrande = dimensione > limiti.datagrammaMassimo;
    qint64 ammesse = std::numeric_limits<qint64>::max();
    if (!loopback) {
        // Another host gets its share of the window; what is over it is counted, not read.
        ammesse = quotaAltroHost(src);
        const qint64 righe = troppoGrande ? 1 : contaRighe(dati);
        if (righe > ammesse) {
            contaRifiutate(src, righe - ammesse);
            if (ammesse == 0) {
                rifiutatoTutto_ = true;
                return {};
            }
        }
        const qint64 prese = std::min(righe, ammesse);
        preseNellaQuota_[src] += static_cast<int>(prese);
        preseAltriHost_ += static_cast<int>(prese);
    }
    if (troppoGrande) {
        scartaTroppoGrande(dimensione, src);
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
        ultimoRifiutato_.reset();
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
    for (const QString& riga : ammetti(dati, dati.size(), sorgente))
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
        minimess(QStringLiteral("<- ") + srcTesto + QLatin1Char(' ') + TestoRete::testo(visibile) +
                 QStringLiteral(" SCARTATO: carattere NUL"));
        return;
    }
    // A CR or LF alone, or any other control character, is no part of a line: the fields a
    // colleague or PQ71 sends (a caller's name, a message) reach the windows, the trace and
    // what the program sends on without them.
    const ComandoUdp c = ComandoUdp::leggi(TestoRete::testo(testo));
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
    // The file is written (and synced to disk) on the link's writer thread, in order: the
    // commands behind this one do not wait for the disk.
    const QString file = RegistroProgramma::percorso(state_.percorsi);
    const QString utente = state_.UtenteAttuale;
    // The destructor waits for the writer, so the link outlives the task; the trace line it
    // asks for is dropped if the link is gone by then.
    scritture_.start([this, file, utente] {
        if (IniFile::write(file, QStringLiteral("Settings"), QStringLiteral("LastPq71User"),
                           utente))
            return;
        QMetaObject::invokeMethod(
            this, [this, file] { minimess(QStringLiteral("LastPq71User non scritto in ") + file); },
            Qt::QueuedConnection);
    });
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
    // From another workstation the operator is only told that an update exists: nothing is
    // run, and one notice at a time stays open.
    minimess(QStringLiteral("AGGI: versione ") + offerta.left(32) +
             QStringLiteral(" disponibile, avviso dall'host ") + Provenienza_IP);
    if (confermaAggiornamento_ || !conferme)
        return;
    confermaAggiornamento_ = true;
    const QString testo = QStringLiteral("E' disponibile un aggiornamento di questo Programma. ") +
                          QStringLiteral("Vers.locale ") + propria +
                          QStringLiteral(" Vers.disponibile ") + offerta.left(32);
    QPointer<CollegamentoComandi> self(this);
    conferme->avvisa(QStringLiteral("ATTENZIONE - NOTIFICA IMPORTANTE"), testo, [self] {
        if (self)
            self->confermaAggiornamento_ = false;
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
