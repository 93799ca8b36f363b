// Two real program processes on one machine, each with its own program folder and command port,
// broadcasting on the loopback address: an operator message, a park notice refused and one
// accepted, as their operators see them and byte for byte on the wire. Under a real X display
// (BREVOXTEL_MESSAGGI_PROCESSI_SCREENSHOT names a folder) the screen is saved along the way.
#include "ProgrammaDiProva.h"
#include "crmlink/PresenzaOperatore.h"
#include "support/PortaUdp.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>

namespace {

bool scrivi(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// One operator's workstation: the program on its own folder and command port, driven through
// the operator stand-in of the test build.
struct Postazione {
    QString home;
    QString runtime;
    quint16 porta = 0;
    QProcess p;

    ~Postazione() {
        if (p.state() == QProcess::NotRunning)
            return;
        p.kill();
        p.waitForFinished(5000);
    }

    // `interno` is the IAX profile's user; the start-up's extension is 201 for every station.
    // `asterisk`: further lines of Asterisk.ini; `rotte`: RotteAutomatiche.ini, empty none.
    bool prepara(const QString& base, const QString& interno, const QByteArray& sito,
                 const QByteArray& asterisk = {}, const QByteArray& rotte = {}) {
        home = base + QStringLiteral("/home") + interno;
        runtime = base + QStringLiteral("/run") + interno;
        if (!QDir().mkpath(home) || !QDir().mkpath(runtime))
            return false;
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray n = interno.toLatin1();
        return scriviProfiloCompleto(home) &&
               scrivi(home + "/Asterisk.ini",
                      "[Asterisk]\r\nUsaTelefonoInterno=1\r\nUsaActiveX=1\r\nUsaDLL=0\r\n"
                      "InternoPARK=700\r\n" +
                          asterisk) &&
               (rotte.isEmpty() || scrivi(home + "/RotteAutomatiche.ini", rotte)) &&
               scrivi(home + "/profilo.ini", n + "\r\nsegreta\r\n\r\n127.0.0.1\r\n" + n +
                                                 "\r\nOperatore\r\nGSM\r\n\r\n\r\n\r\n\r\n\r\n"
                                                 "\r\n\r\n") &&
               scrivi(home + "/site.ini", sito);
    }

    void avvia(const QString& utente, quint16 portaPq71, const QString& piattaforma) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("BREVOXTEL_HOME"), home);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("BREVOXTEL_PQ71_PORT"), QString::number(portaPq71));
        env.insert(QStringLiteral("BREVOXTEL_PORT"), QString::number(porta));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), piattaforma);
        p.setProcessEnvironment(env);
        p.setReadChannel(QProcess::StandardOutput);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(BREVOXTEL_MESSAGGI_EXE), {utente + QStringLiteral("*PQ71ADO")});
    }

    // The lines the program writes up to `fine`; "TIMEOUT" last when it never came.
    QStringList leggiFino(const QString& fine, int ms = 15000) {
        QStringList out;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            while (p.canReadLine()) {
                const QString l = QString::fromUtf8(p.readLine()).trimmed();
                if (l == fine)
                    return out;
                out << l;
            }
            if (p.state() == QProcess::NotRunning)
                break;
            p.waitForReadyRead(50);
        }
        out << QStringLiteral("TIMEOUT");
        return out;
    }

    QStringList ordina(const QString& riga) {
        p.write(riga.toUtf8() + '\n');
        return leggiFino(QStringLiteral("FATTO"));
    }

    // The pop-ups on show, asked again until one begins with `inizio` (or time runs out).
    QStringList attendiPopup(const QString& inizio, int ms = 5000) {
        QElapsedTimer t;
        t.start();
        QStringList popup;
        do {
            popup = ordina(QStringLiteral("popup"));
            for (const QString& l : popup)
                if (l.startsWith(QStringLiteral("POPUP ") + inizio))
                    return popup;
            QThread::msleep(50);
        } while (t.elapsed() < ms);
        return popup;
    }

    bool esci() {
        QUdpSocket s;
        s.writeDatagram("QUIT:\r\n", QHostAddress::LocalHost, porta);
        return p.waitForFinished(10000);
    }
};

// The broadcasts as the site's third listener receives them.
struct Ascolto {
    QUdpSocket s;
    QList<QByteArray> ricevuti;

    // The first datagram beginning with `inizio`, waiting up to `ms`.
    QByteArray attendi(const QByteArray& inizio, int ms = 5000) {
        return attendiSe([&inizio](const QByteArray& d) { return d.startsWith(inizio); }, ms);
    }
    // The first datagram holding `parte` anywhere.
    QByteArray attendiCon(const QByteArray& parte, int ms = 5000) {
        return attendiSe([&parte](const QByteArray& d) { return d.contains(parte); }, ms);
    }
    QByteArray attendiSe(const std::function<bool(const QByteArray&)>& cercato, int ms) {
        QElapsedTimer t;
        t.start();
        qsizetype da = 0;
        while (true) {
            leggi();
            for (; da < ricevuti.size(); ++da)
                if (cercato(ricevuti.at(da)))
                    return ricevuti.takeAt(da);
            if (t.elapsed() >= ms)
                return {};
            s.waitForReadyRead(50);
        }
    }
    void leggi() {
        while (s.hasPendingDatagrams()) {
            QByteArray d(static_cast<int>(s.pendingDatagramSize()), '\0');
            s.readDatagram(d.data(), d.size());
            ricevuti << d;
        }
    }
};

// A presence line with its time and version (major.minor.revision), once checked for their form,
// written as "hh:mm:ss" and "v".
QByteArray oraEVersioneControllate(const QByteArray& riga) {
    QList<QByteArray> campi = riga.split('|');
    if (campi.size() != 10)
        return riga;
    if (QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"))
            .match(QString::fromLatin1(campi[4]))
            .hasMatch())
        campi[4] = "hh:mm:ss";
    if (QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$"))
            .match(QString::fromLatin1(campi[5]))
            .hasMatch())
        campi[5] = "v";
    return campi.join('|');
}

// Two stations, 203 (agent AG1) and 204, on one case database whose case 5001 has the number
// 0612345678; each with its PQ71 beside it, and a listener on the stations' broadcast ports.
struct DueStazioni {
    QTemporaryDir dir;
    std::optional<TestDatabase> db;
    Ascolto ascolto, pq71c, pq71d;
    Postazione c, d;

    void prepara() {
        ASSERT_TRUE(dir.isValid());
        db.emplace(dir.path());
        ASSERT_TRUE(db->ok()) << db->errore().toStdString();
        const QVariant nul;
        ASSERT_TRUE(db->exec(
            "INSERT INTO \"tabella pratiche\" (\"contatore\", \"ragione sociale\", "
            "\"tipo mandato\", \"posizione\", \"Data Affido\", \"tipo intervento\", \"user_t3\", "
            "\"Telefono1\", \"Telefono2\", \"Tel recapito\", \"Tel_Garante\") "
            "VALUES (?,?,?,?,?,?,?,?,?,?,?)",
            {5001, "ACME S.p.A.", "AG1", "POS77", nul, nul, nul, "0612345678", nul, nul, nul}));
        for (Ascolto* a : {&ascolto, &pq71c, &pq71d})
            ASSERT_TRUE(a->s.bind(QHostAddress::LocalHost, 0));
        c.porta = portaLibera();
        do
            d.porta = portaLibera();
        while (d.porta == c.porta);
        const QByteArray sito =
            "[Network]\r\nBroadcast=127.0.0.1\r\nBroadcastPorts=" + QByteArray::number(c.porta) +
            "," + QByteArray::number(d.porta) + "," + QByteArray::number(ascolto.s.localPort()) +
            "\r\n";
        const QByteArray dati = "[datiserver]\r\nconnstring=" + db->connstring().toUtf8() + "\r\n";
        ASSERT_TRUE(c.prepara(dir.path(), QStringLiteral("203"), sito, dati, "AG1,301\r\n"));
        ASSERT_TRUE(d.prepara(dir.path(), QStringLiteral("204"), sito, dati));
    }
    auto parti() { return std::tie(ascolto, pq71c, pq71d, c, d); }
    // Starts 203 and 204 (204 on `piattaformaD`) and waits until both are ready.
    void avvia(const QString& rigaC, const QString& rigaD,
               const QString& piattaformaD = QStringLiteral("offscreen")) {
        c.avvia(rigaC, pq71c.s.localPort(), QStringLiteral("offscreen"));
        d.avvia(rigaD, pq71d.s.localPort(), piattaformaD);
        ASSERT_TRUE(c.p.waitForStarted(5000));
        ASSERT_TRUE(d.p.waitForStarted(5000));
        ASSERT_EQ(c.leggiFino(QStringLiteral("PRONTO"), 30000), QStringList());
        ASSERT_EQ(d.leggiFino(QStringLiteral("PRONTO"), 30000), QStringList());
    }
};

TEST(ProgrammaMessaggi, TwoProcessesExchangeAMessageAParkNoticeAndItsAnswers) {
    const QString foto = qEnvironmentVariable("BREVOXTEL_MESSAGGI_PROCESSI_SCREENSHOT");
    const bool schermo = !foto.isEmpty() && !qEnvironmentVariable("DISPLAY").isEmpty();
    const QString piattaforma = schermo ? QStringLiteral("xcb") : QStringLiteral("offscreen");

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Ascolto ascolto;
    ASSERT_TRUE(ascolto.s.bind(QHostAddress::LocalHost, 0));
    Postazione a, b;
    a.porta = portaLibera();
    do
        b.porta = portaLibera();
    while (b.porta == a.porta);
    const QByteArray sito =
        "[Network]\r\nBroadcast=127.0.0.1\r\nBroadcastPorts=" + QByteArray::number(a.porta) + "," +
        QByteArray::number(b.porta) + "," + QByteArray::number(ascolto.s.localPort()) + "\r\n";
    ASSERT_TRUE(a.prepara(dir.path(), QStringLiteral("201"), sito));
    ASSERT_TRUE(b.prepara(dir.path(), QStringLiteral("202"), sito));
    const quint16 pq71 = portaLibera();
    a.avvia(QStringLiteral("USER:A12|Operatore Uno"), pq71, piattaforma);
    b.avvia(QStringLiteral("USER:B34|Operatore Due"), pq71, piattaforma);
    ASSERT_TRUE(a.p.waitForStarted(5000));
    ASSERT_TRUE(b.p.waitForStarted(5000));
    ASSERT_EQ(a.leggiFino(QStringLiteral("PRONTO"), 30000), QStringList());
    ASSERT_EQ(b.leggiFino(QStringLiteral("PRONTO"), 30000), QStringList());

    // Each station's login: its IAX user as extension (the start-up's extension is 201 for
    // both), user code and name, the action, the time and the version.
    EXPECT_EQ(oraEVersioneControllate(ascolto.attendiCon("|A12 Operatore Uno|login|")),
              "MESS:vers|201|A12 Operatore Uno|login|hh:mm:ss|v|*|||\r\n");
    EXPECT_EQ(oraEVersioneControllate(ascolto.attendiCon("|B34 Operatore Due|login|")),
              "MESS:vers|202|B34 Operatore Due|login|hh:mm:ss|v|*|||\r\n");

    // A message from 201 to 202: one datagram, a pop-up on 202 only.
    EXPECT_EQ(a.ordina(QStringLiteral("messaggio 202 Ciao dal 201")), QStringList());
    EXPECT_EQ(ascolto.attendi("MESS:202|"),
              QByteArray("MESS:202|201|Operatore Uno|Ciao dal 201|*|||"));
    EXPECT_TRUE(b.attendiPopup(QStringLiteral("Msg da 201 Operatore Uno|Ciao dal 201|*|"))
                    .contains(QStringLiteral("POPUP Msg da 201 Operatore Uno|Ciao dal 201|*|")));
    if (schermo) {
        QThread::msleep(300);
        b.ordina(QStringLiteral("schermo ") + foto + QStringLiteral("/messaggio-ricevuto.png"));
    }
    EXPECT_EQ(a.ordina(QStringLiteral("popup")), QStringList());
    b.ordina(QStringLiteral("rispondi 0"));

    // A park notice about slot 701 (the first of parking extension 700), refused: 201 shows the
    // refusal naming the slot.
    EXPECT_EQ(a.ordina(QStringLiteral("park 202 Chiamata in PARK su")), QStringList());
    const QByteArray avviso = ascolto.attendi("MESS:202|");
    const QList<QByteArray> campi = avviso.split('|');
    ASSERT_EQ(campi.size(), 8) << avviso.constData();
    const QByteArray id = campi.at(5);
    EXPECT_EQ(avviso, "MESS:202|201|Operatore Uno|Chiamata in PARK su 701|701|" + id + "||");
    EXPECT_GT(id.toLong(), 0);
    EXPECT_TRUE(b.attendiPopup(QStringLiteral("Msg da 201"))
                    .contains(QStringLiteral("POPUP Msg da 201 Operatore Uno|Chiamata in PARK su "
                                             "701|701|") +
                              QString::fromLatin1(id)));
    if (schermo) {
        a.ordina(QStringLiteral("pannello 202 Chiamata in PARK su"));
        QThread::msleep(500); // the panel is mapped by the X server
        b.ordina(QStringLiteral("schermo ") + foto + QStringLiteral("/pannello-e-avviso.png"));
        a.ordina(QStringLiteral("popup"));
    }
    b.ordina(QStringLiteral("rispondi 1"));
    EXPECT_EQ(ascolto.attendi("NACK:"), "NACK:" + id + "|202|Operatore Due");
    EXPECT_TRUE(a.attendiPopup(QStringLiteral("Rifiuto da 202 x 701"))
                    .contains(QStringLiteral("POPUP Rifiuto da 202 x 701| |701|") +
                              QString::fromLatin1(id)));
    if (schermo) {
        QThread::msleep(300);
        a.ordina(QStringLiteral("schermo ") + foto + QStringLiteral("/rifiuto-ricevuto.png"));
    }
    // Its accept picture takes the parked call back from the slot, and tells the others with
    // the notice's identifier (its own station does not take it for a colleague's answer).
    a.ordina(QStringLiteral("rispondi 0"));
    EXPECT_EQ(ascolto.attendi("ACKM:"), "ACKM:" + id + "|201|Operatore Uno");

    // A second notice, accepted: the answer carries the new identifier.
    a.ordina(QStringLiteral("park 202 Chiamata in PARK su"));
    const QByteArray secondo = ascolto.attendi("MESS:202|");
    ASSERT_EQ(secondo.split('|').size(), 8) << secondo.constData();
    const QByteArray id2 = secondo.split('|').at(5);
    EXPECT_EQ(b.attendiPopup(QStringLiteral("Msg da 201")).size(), 1);
    b.ordina(QStringLiteral("rispondi 0"));
    EXPECT_EQ(ascolto.attendi("ACKM:"), "ACKM:" + id2 + "|202|Operatore Due");

    EXPECT_TRUE(a.esci());
    EXPECT_TRUE(b.esci());
}

// A station whose operator has no name: PQ71 hears the workstation's address and host as the
// name, once; the presence line and the caller it identifies from the case table carry them,
// the caller with a message identifier of at most seven digits. The other station, where the
// same caller rings (a call of the queue), shows the identification, and PQ71 hears of the
// case when that caller calls it again.
TEST(ProgrammaMessaggi, AStationWithoutANameSaysWhoItIsAndNamesTheCallersItIdentifies) {
    DueStazioni st;
    ASSERT_NO_FATAL_FAILURE(st.prepara());
    auto [ascolto, pq71, pq71D, c, d] = st.parti();
    ASSERT_NO_FATAL_FAILURE(
        st.avvia(QStringLiteral("USER:C56|"), QStringLiteral("USER:D78|Operatore Quattro")));

    const QByteArray nome = "IP=" + PresenzaOperatore::indirizzoPostazione().toLatin1() +
                            " PC=" + PresenzaOperatore::nomeHostPostazione().toLatin1();
    EXPECT_EQ(oraEVersioneControllate(ascolto.attendiCon("|C56 ")),
              "MESS:vers|203|C56 " + nome + "|login|hh:mm:ss|v|*|||\r\n");
    EXPECT_EQ(pq71.attendi("WHOI:"), "WHOI:" + nome + "\r\n");

    // A caller of the case table rings on 204 and 203: every station hears who it is.
    EXPECT_EQ(d.ordina(QStringLiteral("squilla 0612345678")), QStringList());
    EXPECT_EQ(pq71D.attendi("INBO:"), "INBO:0612345678\r\n");
    EXPECT_EQ(c.ordina(QStringLiteral("squilla 0612345678")), QStringList());
    const QByteArray clid = ascolto.attendi("CLID:");
    const QList<QByteArray> campi = clid.split('|');
    ASSERT_EQ(campi.size(), 8) << clid.constData();
    const QByteArray id = campi.at(5);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[1-9][0-9]{0,6}$"))
                    .match(QString::fromLatin1(id))
                    .hasMatch())
        << id.constData();
    EXPECT_EQ(clid, "CLID:*|203|" + nome + "|0612345678-[AG1] ACME S.p.A.-K=5001||" + id + "||");
    const QString mostrato = QStringLiteral("ETICHETTA CLID=") + QString::fromLatin1(clid.mid(5));
    QStringList etichetta;
    QElapsedTimer t;
    t.start();
    do
        etichetta = d.ordina(QStringLiteral("etichetta 0"));
    while (etichetta != QStringList{mostrato} && t.elapsed() < 5000);
    EXPECT_EQ(etichetta, QStringList{mostrato});
    // 204's PQ71 opens the case 203 found: for the call ringing, and when the caller calls 204
    // again.
    EXPECT_EQ(pq71D.attendi("INBO:"), "INBO:K=5001\r\n");
    EXPECT_EQ(d.ordina(QStringLiteral("libera")), QStringList());
    EXPECT_EQ(d.ordina(QStringLiteral("squilla 0612345678")), QStringList());
    EXPECT_EQ(pq71D.attendi("INBO:"), "INBO:K=5001\r\n");
    EXPECT_EQ(d.ordina(QStringLiteral("libera")), QStringList());

    // A park notice from 204 accepted on 203: the answer carries that name whole, and 204's
    // phone shows it.
    EXPECT_EQ(d.ordina(QStringLiteral("park 203 Chiamata in PARK su")), QStringList());
    const QByteArray avviso = ascolto.attendi("MESS:203|");
    ASSERT_EQ(avviso.split('|').size(), 8) << avviso.constData();
    const QByteArray idPark = avviso.split('|').at(5);
    EXPECT_FALSE(c.attendiPopup(QStringLiteral("Msg da 204")).isEmpty());
    // (The pop-up of the call still ringing is open beside it.)
    c.ordina(QStringLiteral("rispondi 0 Msg da 204"));
    EXPECT_EQ(ascolto.attendi("ACKM:"), "ACKM:" + idPark + "|203|" + nome);
    const QString accettato =
        QStringLiteral("Msg a 203 ") + QString::fromLatin1(nome) + QStringLiteral(" OK  ");
    auto mostraAccettato = [&] {
        for (const QString& l : d.ordina(QStringLiteral("etichette")))
            if (l.section(QLatin1Char(' '), 2).startsWith(accettato))
                return true;
        return false;
    };
    t.restart();
    bool visto = false;
    while (!(visto = mostraAccettato()) && t.elapsed() < 5000)
        QThread::msleep(50);
    EXPECT_TRUE(visto) << d.ordina(QStringLiteral("etichette")).join(u'\n').toStdString();

    // The name is told once: later presence lines do not repeat it.
    EXPECT_TRUE(c.esci());
    EXPECT_TRUE(d.esci());
    pq71.leggi();
    EXPECT_EQ(std::count_if(pq71.ricevuti.cbegin(), pq71.ricevuti.cend(),
                            [](const QByteArray& b) { return b.startsWith("WHOI:"); }),
              0);
}

// A caller rings on 204 while 203, which finds the caller in the case table, identifies it to
// every station: 204's call pop-up takes the case's name and key, PQ71 beside 204 is told the
// case byte for byte, and the operator's accept answers the call. Under a real X display
// (BREVOXTEL_MESSAGGI_PROCESSI_SCREENSHOT names a folder) the completed pop-up is saved.
TEST(ProgrammaMessaggi, AColleaguesCallerIdentificationCompletesTheRingingCallsPopUp) {
    const QString foto = qEnvironmentVariable("BREVOXTEL_MESSAGGI_PROCESSI_SCREENSHOT");
    const bool schermo = !foto.isEmpty() && !qEnvironmentVariable("DISPLAY").isEmpty();
    DueStazioni st;
    ASSERT_NO_FATAL_FAILURE(st.prepara());
    auto [ascolto, pq71c, pq71d, c, d] = st.parti();
    ASSERT_NO_FATAL_FAILURE(st.avvia(
        QStringLiteral("USER:C56|Operatore Tre"), QStringLiteral("USER:D78|Operatore Quattro"),
        schermo ? QStringLiteral("xcb") : QStringLiteral("offscreen")));
    // Each station knows the other from its presence line.
    ASSERT_FALSE(ascolto.attendiCon("|C56 Operatore Tre|login|").isEmpty());
    ASSERT_FALSE(ascolto.attendiCon("|D78 Operatore Quattro|login|").isEmpty());

    // The call rings on 204: its pop-up shows the number, PQ71 hears the caller's number.
    EXPECT_EQ(d.ordina(QStringLiteral("squilla 0612345678")), QStringList());
    EXPECT_EQ(pq71d.attendi("INBO:"), "INBO:0612345678\r\n");
    EXPECT_EQ(
        d.ordina(QStringLiteral("chiamata")),
        QStringList{QStringLiteral("CHIAMATA Chiamata in entrata da:|0612345678||0|0612345678")});

    // The same caller rings on 203, which finds the case and tells every station.
    EXPECT_EQ(c.ordina(QStringLiteral("squilla 0612345678")), QStringList());
    const QByteArray clid = ascolto.attendi("CLID:");
    EXPECT_TRUE(clid.startsWith("CLID:*|203|Operatore Tre|0612345678-[AG1] ACME S.p.A.-K=5001||"))
        << clid.constData();
    // 204's pop-up takes the case's name and key, and PQ71 beside 204 the case's key.
    EXPECT_EQ(pq71d.attendi("INBO:"), "INBO:K=5001\r\n");
    const QStringList completata{QStringLiteral(
        "CHIAMATA Chiamata in entrata da:|0612345678 [AG1] ACME S.p.A.|[AG1] ACME S.p.A.|5001|"
        "0612345678")};
    QStringList visto;
    QElapsedTimer t;
    t.start();
    do
        visto = d.ordina(QStringLiteral("chiamata"));
    while (visto != completata && t.elapsed() < 5000);
    EXPECT_EQ(visto, completata);
    if (schermo) {
        QThread::msleep(300);
        d.ordina(QStringLiteral("schermo ") + foto + QStringLiteral("/clid-ricevuto.png"));
    }

    // The operator answers on the pop-up: the engine is asked to answer, the pop-up is gone.
    d.ordina(QStringLiteral("rispondi 0 Chiamata in entrata"));
    EXPECT_TRUE(d.ordina(QStringLiteral("motore")).contains(QStringLiteral("MOTORE answerCall 0")))
        << d.ordina(QStringLiteral("motore")).join(u'\n').toStdString();
    EXPECT_EQ(d.ordina(QStringLiteral("chiamata")), QStringList());
    // No second case notice beside 204.
    pq71d.leggi();
    EXPECT_EQ(std::count_if(pq71d.ricevuti.cbegin(), pq71d.ricevuti.cend(),
                            [](const QByteArray& b) { return b.startsWith("INBO:"); }),
              0);

    EXPECT_TRUE(c.esci());
    EXPECT_TRUE(d.esci());
}

// Automatic routing, the main use of a caller identification: 203 recognises the caller and
// tells every station before its routing sends the call to 204, where nothing rings yet. 204
// keeps the identification for the caller's call; when the call rings there, PQ71 beside 204
// opens the case 203 found, byte for byte.
TEST(ProgrammaMessaggi, ARoutedCallersCaseReachesThePq71OfTheStationTheCallGoesTo) {
    DueStazioni st;
    ASSERT_NO_FATAL_FAILURE(st.prepara());
    auto [ascolto, pq71c, pq71d, c, d] = st.parti();
    ASSERT_NO_FATAL_FAILURE(st.avvia(QStringLiteral("USER:C56|Operatore Tre"),
                                     QStringLiteral("USER:D78|Operatore Quattro")));
    ASSERT_FALSE(ascolto.attendiCon("|C56 Operatore Tre|login|").isEmpty());
    ASSERT_FALSE(ascolto.attendiCon("|D78 Operatore Quattro|login|").isEmpty());

    // The caller rings on 203, which finds the case and tells every station.
    EXPECT_EQ(c.ordina(QStringLiteral("squilla 0612345678")), QStringList());
    const QByteArray clid = ascolto.attendi("CLID:");
    EXPECT_TRUE(clid.startsWith("CLID:*|203|Operatore Tre|0612345678-[AG1] ACME S.p.A.-K=5001||"))
        << clid.constData();
    // 204, with no call, takes it for the caller's call.
    const QString mostrato = QStringLiteral("ETICHETTA CLID=") + QString::fromLatin1(clid.mid(5));
    QStringList etichetta;
    QElapsedTimer t;
    t.start();
    do
        etichetta = d.ordina(QStringLiteral("etichetta 0"));
    while (etichetta != QStringList{mostrato} && t.elapsed() < 5000);
    ASSERT_EQ(etichetta, QStringList{mostrato});
    EXPECT_EQ(c.ordina(QStringLiteral("libera")), QStringList());

    // The routed call rings on 204: its PQ71 opens the case, and hears no number first.
    EXPECT_EQ(d.ordina(QStringLiteral("squilla 0612345678")), QStringList());
    EXPECT_EQ(pq71d.attendi("INBO:"), "INBO:K=5001\r\n");
    EXPECT_EQ(d.ordina(QStringLiteral("libera")), QStringList());

    EXPECT_TRUE(c.esci());
    EXPECT_TRUE(d.esci());
}

} // namespace
