#include "shell/IniFile.h"
#include "tools/AggancioAgenda.h"
#include "tools/FonteRubricaMdb.h"
#include "tools/LettoreChiamate.h"
#include "tools/NoteAgenda.h"
#include "tools/Rubrica.h"
#include "tools/TastiRapidi.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QString fixture(const char* nome) {
    return QStringLiteral(BREVOXTEL_FIXTURES_AGENDA "/") + QLatin1String(nome);
}

QByteArray leggiFile(const QString& percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void scriviFile(const QString& percorso, const QByteArray& byte) {
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(byte);
}

QStringList cognomi(const Rubrica& r) {
    QStringList c;
    for (const VoceRubrica& v : r.voci())
        c << v.campo(Rubrica::Cognome);
    return c;
}

// --- call log -------------------------------------------------------------------------------

TEST(AgendaChiamate, OneDayOfTheFixtureSplitCountedAndTotalled) {
    const auto r = LettoreChiamate::leggi(fixture("chiamate.txt"), QDate(2026, 3, 2));
    ASSERT_TRUE(r);

    // The later day is passed over, the short line and the blank line are skipped without
    // ending the reading, the line without a date is listed, the earlier day ends the reading.
    QStringList ricevute;
    for (const auto& c : r->ricevute.righe)
        ricevute << c.nome + QLatin1Char('|') + c.durata;
    EXPECT_EQ(ricevute, QStringList({"ROSSI  MARIO|01:00:10", "NERI|00:01:00", "GIALLI|"}));
    QStringList effettuate;
    for (const auto& c : r->effettuate.righe)
        effettuate << c.numero + QLatin1Char('|') + c.esito + QLatin1Char('|') + c.durata;
    EXPECT_EQ(effettuate, QStringList({"0612345678|ok|00:00:15", "215|ok|00:02:00",
                                       "3471234567|ok-bye|00:00:30"}));

    // Received: one hour and ten seconds counts (hours included), one minute counts.
    EXPECT_EQ(r->ricevute.contatore, 2);
    EXPECT_EQ(r->ricevute.totaleSecondi, 3610 + 60);
    // Made: 15 s is too short, 215 is internal, "Ok-BYE" is not answered.
    EXPECT_EQ(r->effettuate.contatore, 0);
    EXPECT_EQ(r->effettuate.totaleSecondi, 15 + 120);
    EXPECT_EQ(LettoreChiamate::riepilogoRicevute(r->ricevute),
              QStringLiteral(" Chiamate Ricevute: 3 tempo: 01:01:10"));
    EXPECT_EQ(LettoreChiamate::riepilogoEffettuate(r->effettuate),
              QStringLiteral(" Chiamate Effettuate: 3 tempo: 00:02:15"));
}

TEST(AgendaChiamate, EmptyDayMissingFileAndClosing) {
    const auto vuoto = LettoreChiamate::leggi(fixture("chiamate.txt"), QDate(2026, 3, 5));
    ASSERT_TRUE(vuoto);
    // The newest line is already of an earlier day: nothing is listed.
    EXPECT_TRUE(vuoto->ricevute.righe.isEmpty());
    EXPECT_TRUE(vuoto->effettuate.righe.isEmpty());
    EXPECT_EQ(vuoto->ricevute.contatore + vuoto->effettuate.contatore, 0);
    EXPECT_EQ(LettoreChiamate::formatoDurata(vuoto->effettuate.totaleSecondi),
              QStringLiteral("00:00:00"));

    EXPECT_FALSE(
        LettoreChiamate::leggi(QStringLiteral("/nonexistent/chiamate.txt"), QDate(2026, 3, 2)));
    EXPECT_FALSE(
        LettoreChiamate::leggi(fixture("chiamate.txt"), QDate(2026, 3, 2), [] { return true; }));
}

TEST(AgendaChiamate, AtMostAThousandRowsAndLongTotals) {
    QTemporaryDir dir;
    QByteArray testo;
    for (int i = 0; i < 1500; ++i)
        testo += "02/03/2026 10:00:30,X,3330000000,ok,Rx,20260302100000,02/03/2026 10:00:00\r\n";
    // An overlong line is cut, not taken as many lines.
    testo.prepend(QByteArray(20000, 'x') + "\r\n");
    const QString p = dir.filePath(QStringLiteral("chiamate.txt"));
    scriviFile(p, testo);
    const auto r = LettoreChiamate::leggi(p, QDate(2026, 3, 2));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ricevute.righe.size(), 1000);
    EXPECT_EQ(r->ricevute.contatore, 1000);
    EXPECT_EQ(LettoreChiamate::formatoDurata(r->ricevute.totaleSecondi),
              QStringLiteral("08:20:00"));
    EXPECT_EQ(LettoreChiamate::formatoDurata(25 * 3600 + 61), QStringLiteral("25:01:01"));
}

TEST(AgendaChiamate, OutsideNumbers) {
    const struct {
        const char* numero;
        bool esterno;
    } casi[] = {{"3355551234", true},  {"215", false}, {"99999", false},    {"100000", true},
                {"SCONOSCIUTO", true}, {"", true},     {"06 5551234", true}};
    for (const auto& c : casi)
        EXPECT_EQ(LettoreChiamate::numeroEsterno(QString::fromUtf8(c.numero)), c.esterno)
            << c.numero;
}

// --- phonebook ------------------------------------------------------------------------------

TEST(AgendaRubrica, ReadsTheFixtureWithIdsHeadersAndBlankLines) {
    const auto voci = FonteRubricaTesto(fixture("agenda.txt")).leggi();
    ASSERT_TRUE(voci);
    Rubrica r;
    r.carica(*voci);
    ASSERT_EQ(r.conta(), 4);
    EXPECT_EQ(cognomi(r), QStringList({"Ferramenta", "Bianchi", "Doppio", "Zeta"}));
    EXPECT_EQ(r.voci().at(0).chiave(), QStringLiteral("c7"));
    // An empty ID takes the line's position in the file (the blank line counts as one).
    EXPECT_EQ(r.voci().at(1).chiave(), QStringLiteral("c3"));
    // A repeated ID: the earlier row keeps its key, the later one gets a key of its own.
    EXPECT_NE(r.voci().at(2).chiave(), QStringLiteral("c7"));
    EXPECT_NE(r.voci().at(2).chiave(), QStringLiteral("c3"));
    EXPECT_EQ(r.voci().at(3).chiave(), QStringLiteral("c12"));
    EXPECT_EQ(r.voci().at(0).campo(Rubrica::TelUfficio), QStringLiteral("06 5551234"));
    EXPECT_EQ(Rubrica::Titoli().at(Rubrica::Citta), QStringLiteral("Città"));

    const auto soloIntestazione = Rubrica::daTesto(Rubrica::Intestazione().toLatin1() + "\r\n");
    EXPECT_TRUE(soloIntestazione.isEmpty());
    EXPECT_FALSE(FonteRubricaTesto(QStringLiteral("/nonexistent/agenda.txt")).leggi());
}

TEST(AgendaRubrica, SaveAndReadGiveTheSameContacts) {
    QTemporaryDir dir;
    const QString p = dir.filePath(QStringLiteral("agenda.txt"));
    Rubrica r;
    r.carica(*FonteRubricaTesto(fixture("agenda.txt")).leggi());
    // A contact from the editor has no ID; a value with ";" or a line break in it.
    VoceRubrica nuovo;
    nuovo.campi = QStringList{QStringLiteral("Nuovo"), QStringLiteral("a;b"),
                              QStringLiteral("riga1\r\nriga2\nriga3")};
    r.aggiungi(nuovo);
    ASSERT_TRUE(r.salva(p));

    const QByteArray testo = leggiFile(p);
    EXPECT_TRUE(testo.startsWith("ID;Cognome;Nome;Indirizzo;Cap;Citt\xe0;Recapito;"));
    EXPECT_TRUE(testo.contains(";Nuovo;a,b;riga1  riga2 riga3;"));

    Rubrica riletta;
    riletta.carica(*FonteRubricaTesto(p).leggi());
    ASSERT_EQ(riletta.conta(), 5);
    for (qsizetype i = 0; i < 4; ++i) {
        EXPECT_EQ(riletta.voci().at(i).chiave(), r.voci().at(i).chiave()) << i;
        EXPECT_EQ(riletta.voci().at(i).campi, r.voci().at(i).campi) << i;
    }
    // The new contact is the sixth line of the file (header at 0).
    EXPECT_EQ(riletta.voci().at(4).chiave(), QStringLiteral("c5"));
    EXPECT_EQ(riletta.voci().at(4).campo(Rubrica::Nome), QStringLiteral("a,b"));

    // Saving again reproduces the file byte for byte.
    const QString p2 = dir.filePath(QStringLiteral("agenda2.txt"));
    ASSERT_TRUE(riletta.salva(p2));
    Rubrica terza;
    terza.carica(*FonteRubricaTesto(p2).leggi());
    ASSERT_TRUE(terza.salva(p2));
    EXPECT_EQ(leggiFile(p2), Rubrica::inTesto(riletta.voci()));
}

// What counts as a change not yet saved: contacts added, changed or removed; not an order of
// their own, nor a contact changed back; a save or a load starts afresh.
TEST(AgendaRubrica, ChangesNotYetSaved) {
    QTemporaryDir dir;
    const QString p = dir.filePath(QStringLiteral("agenda.txt"));
    Rubrica r;
    r.carica(*FonteRubricaTesto(fixture("agenda.txt")).leggi());
    EXPECT_FALSE(r.modificata());
    r.ordina(Rubrica::Cognome);
    r.ordina(Rubrica::Citta);
    EXPECT_FALSE(r.modificata()) << "sorting";
    const QStringList prima = r.voci().at(0).campi;
    QStringList cambiati = prima;
    cambiati[Rubrica::Nome] = QStringLiteral("Altro");
    r.sostituisci(0, cambiati);
    EXPECT_TRUE(r.modificata()) << "a value changed";
    r.sostituisci(0, prima);
    EXPECT_FALSE(r.modificata()) << "changed back";
    r.rimuovi(1);
    EXPECT_TRUE(r.modificata()) << "a contact removed";
    ASSERT_TRUE(r.salva(p));
    EXPECT_FALSE(r.modificata()) << "saved";
    r.aggiungi(VoceRubrica{{}, {QStringLiteral("nuovo")}});
    EXPECT_TRUE(r.modificata()) << "a contact added";
    // A failed save keeps the change unsaved.
    scriviFile(dir.filePath(QStringLiteral("file")), "x");
    EXPECT_FALSE(r.salva(dir.filePath(QStringLiteral("file/agenda.txt"))));
    EXPECT_TRUE(r.modificata()) << "not saved";
    r.carica(*FonteRubricaTesto(p).leggi());
    EXPECT_FALSE(r.modificata()) << "read again";
}

TEST(AgendaRubrica, AFailedSaveLeavesTheFile) {
    QTemporaryDir dir;
    Rubrica r;
    r.carica({VoceRubrica{QStringLiteral("1"), {QStringLiteral("Nuovo")}}});
    QString errore;
    // A folder that cannot hold the file.
    scriviFile(dir.filePath(QStringLiteral("file")), "x");
    EXPECT_FALSE(r.salva(dir.filePath(QStringLiteral("file/agenda.txt")), &errore));
    EXPECT_FALSE(errore.isEmpty());
    EXPECT_FALSE(FonteRubricaTesto(QStringLiteral("C:/x/agenda.MDB")).salvabileComeTesto());

    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into a read-only folder";
    const QString p = dir.filePath(QStringLiteral("agenda.txt"));
    scriviFile(p, "ID;Cognome;\r\n1;Vecchio;\r\n");
    ::chmod(QFile::encodeName(dir.path()).constData(), 0500);
    EXPECT_FALSE(r.salva(p));
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    EXPECT_EQ(leggiFile(p), QByteArray("ID;Cognome;\r\n1;Vecchio;\r\n"));
}

TEST(AgendaRubrica, SearchLettersSortAndNumbers) {
    Rubrica r;
    r.carica(*FonteRubricaTesto(fixture("agenda.txt")).leggi());
    // FERR finds Ferramenta (any case) and, going on, the note "nota ferr" of Zeta.
    EXPECT_EQ(r.cerca(QStringLiteral("FERR"), 0), 0);
    EXPECT_EQ(r.cerca(QStringLiteral("FERR"), 1), 3);
    EXPECT_EQ(r.cerca(QStringLiteral("FERR"), 4), -1);
    EXPECT_EQ(r.cerca(QString(), 0), -1);
    EXPECT_EQ(r.perLettera(QLatin1Char('z')), 3);
    EXPECT_EQ(r.perLettera(QLatin1Char('Q')), -1);

    // Double click: the phone fields, not the address (Via Roma 1, Cap 00100).
    EXPECT_EQ(r.numeroDaComporre(0), QStringLiteral("065551234"));
    EXPECT_EQ(r.numeroDaComporre(1), QStringLiteral("0612345678"));
    EXPECT_EQ(r.numeroDaComporre(2), QString());
    EXPECT_EQ(r.numeroDaComporre(3), QStringLiteral("215"));
    // A speed key offers the landline with its area code and the mobile, not an extension.
    EXPECT_EQ(r.numeriTelefono(0), QStringList({"06 5551234", "3351234567"}));
    EXPECT_TRUE(r.numeriTelefono(3).isEmpty());
    EXPECT_EQ(r.rigaDettaglioNumero(0), Rubrica::TelUfficio);

    r.ordina(Rubrica::Cognome);
    EXPECT_EQ(cognomi(r), QStringList({"Bianchi", "Doppio", "Ferramenta", "Zeta"}));
    Rubrica n;
    n.carica({VoceRubrica{"1", {"9"}}, VoceRubrica{"2", {"10"}}});
    n.ordina(Rubrica::Cognome);
    EXPECT_EQ(cognomi(n), QStringList({"10", "9"}));
}

TEST(AgendaRubrica, AccessSourceRefusesWhatIsNotAnAccessFile) {
    EXPECT_FALSE(FonteRubricaMdb(QStringLiteral("/nonexistent/agenda.txt")).leggi());
    // agenda.txt itself, in the database run mode, is not an Access file.
    EXPECT_FALSE(FonteRubricaMdb(fixture("agenda.txt")).leggi());
    EXPECT_FALSE(FonteRubricaMdb(fixture("agenda.txt")).salvabileComeTesto());

    EXPECT_TRUE(ModoDatabaseRubrica(QStringLiteral("Zazevi telefono"), QString()));
    EXPECT_TRUE(ModoDatabaseRubrica(QStringLiteral("Brevoxtel"), QStringLiteral("zazevi")));
    EXPECT_FALSE(
        ModoDatabaseRubrica(QStringLiteral("Brevoxtel"), QStringLiteral("ZAZEVI PQ71ADO")));
}

// An Access file with table AGENDA (columns ID, Cognome, ... Note2) made on a Windows machine,
// named by BREVOXTEL_TEST_MDB: no Debian 12 package writes Access files.
TEST(AgendaRubrica, AccessTableAgenda) {
    const QString mdb = qEnvironmentVariable("BREVOXTEL_TEST_MDB");
    if (mdb.isEmpty())
        GTEST_SKIP() << "BREVOXTEL_TEST_MDB not set: no Debian 12 package writes Access files "
                        "(mdbtools only reads them)";
    const auto voci = FonteRubricaMdb(mdb).leggi();
    ASSERT_TRUE(voci);
    ASSERT_FALSE(voci->isEmpty());
    Rubrica r;
    r.carica(*voci);
    EXPECT_EQ(r.conta(), voci->size());
    for (qsizetype i = 1; i < voci->size(); ++i)
        EXPECT_LE(
            QString::compare(voci->at(i - 1).campo(0), voci->at(i).campo(0), Qt::CaseInsensitive),
            0);
}

// --- notes ----------------------------------------------------------------------------------

TEST(AgendaNote, LineBreaksAndBackslashesSurviveASaveAndARead) {
    QTemporaryDir dir;
    const QString p = dir.filePath(QStringLiteral("pref_locali.ini"));
    scriviFile(p, "[Altro]\r\nchiave=1\r\n");
    const QStringList testi = {
        QStringLiteral("a\nb"),
        QStringLiteral("percorso C:\\nuovo\\dati"),
        QStringLiteral("finisce con \\"),
        QStringLiteral("\\n scritto a mano\n\nriga dopo una vuota"),
        QStringLiteral("prezzo; 10% = \"tanto\""),
    };
    for (const QString& t : testi) {
        ASSERT_TRUE(NoteAgenda::salva(p, t));
        EXPECT_EQ(NoteAgenda::carica(p), t);
    }
    // CR LF and a lone CR are line breaks too.
    EXPECT_EQ(NoteAgenda::codifica(QStringLiteral("a\r\nb\rc")), QStringLiteral("a\\nb\\nc"));
    NoteAgenda::salva(p, QStringLiteral("a\r\nb"));
    EXPECT_EQ(IniFile::read(p, "Note", "Note", {}), QStringLiteral("a\\nb"));
    // A value written by older versions reads as before.
    EXPECT_EQ(NoteAgenda::decodifica(QStringLiteral("a\\nb\\x")), QStringLiteral("a\nb\\x"));

    // An empty text deletes the key; other sections stay.
    ASSERT_TRUE(NoteAgenda::salva(p, QString()));
    EXPECT_FALSE(leggiFile(p).contains("Note="));
    EXPECT_TRUE(leggiFile(p).contains("chiave=1"));
    EXPECT_EQ(NoteAgenda::carica(p), QString());
}

// --- speed keys -----------------------------------------------------------------------------

TEST(AgendaTasti, DefinitionsFromLocalSiteAndDefaults) {
    QTemporaryDir dir;
    const QString locale = dir.filePath(QStringLiteral("pref_locali.ini"));
    const QString ini = dir.filePath(QStringLiteral("pq71.ini"));
    scriviFile(ini, "[Tapi]\r\nPrimoInterno=200\r\n[SpeedButtons]\r\nSpeed1=301,Sito,Sito,true\r\n"
                    "Speed2=302,SitoNo,SitoNo,true\r\n");
    scriviFile(locale, "[SpeedButtons]\r\nSpeed2=402,Locale,Loc,true,\r\n");

    TastiRapidi t(locale, ini);
    EXPECT_EQ(t.NumeroTasti(), 12);
    t.carica();
    EXPECT_EQ(t.definizione(0), QStringLiteral("200,Int 200,Int 200,true,"));
    EXPECT_EQ(t.definizione(1), QStringLiteral("301,Sito,Sito,true"));
    EXPECT_EQ(t.definizione(2), QStringLiteral("402,Locale,Loc,true,"));
    EXPECT_EQ(t.definizione(11), QStringLiteral("211,Int 211,Int 211,true,"));
    // The site-wide definition was copied; defaults were not written.
    EXPECT_EQ(IniFile::read(locale, "SpeedButtons", "Speed1", {}),
              QStringLiteral("301,Sito,Sito,true"));
    EXPECT_EQ(IniFile::read(locale, "SpeedButtons", "Speed0", {}), QString());
    // A later change of the site file no longer reaches the key.
    IniFile::write(ini, "SpeedButtons", "Speed1", "999,X,X,true");
    t.carica();
    EXPECT_EQ(t.definizione(1), QStringLiteral("301,Sito,Sito,true"));

    // Saving, clearing and numbering as the editor does.
    t.scrivi(3, TastiRapidi::definizioneSalvata("0612345678", "Rossi Mario", "Rossi"));
    t.scrivi(0, TastiRapidi::kTastoCancellato);
    t.numeraDa(9, 201);
    t.rilegge();
    EXPECT_EQ(t.definizione(3), QStringLiteral("0612345678,Rossi Mario,Rossi,true,"));
    EXPECT_EQ(IniFile::read(locale, "SpeedButtons", "Speed0", {}), QStringLiteral("----,,,false"));
    EXPECT_EQ(t.definizione(10), QStringLiteral("202,202,202,true,"));
    EXPECT_EQ(t.definizione(11), QStringLiteral("203,203,203,true,"));
    EXPECT_EQ(t.definizione(5), QString()); // reread: no fallback
    EXPECT_EQ(TastiRapidi::definizioneSalvata("1", "Rossi, Mario", "R"),
              QStringLiteral("1,Rossi  Mario,R,true,"));
}

TEST(AgendaTasti, CountsFieldsLookupAndNames) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("pq71.ini"));
    const struct {
        const char* valore;
        int tasti;
    } conti[] = {{nullptr, 12}, {"0", 12}, {"18", 18}, {"250", 100}, {"1", 1}};
    for (const auto& c : conti) {
        scriviFile(ini, c.valore ? QByteArray("[SpeedButtons]\r\nNumeroSpeedButtons=") + c.valore
                                 : QByteArray());
        EXPECT_EQ(TastiRapidi::numeroTasti(ini), c.tasti) << (c.valore ? c.valore : "missing");
    }
    EXPECT_EQ(TastiRapidi::predefinito(1, 0), QStringLiteral("1,Int 1,Int 1,true,"));

    EXPECT_FALSE(TastiRapidi::campi("202,Rossi"));
    EXPECT_FALSE(TastiRapidi::campi(""));
    const auto cancellato = TastiRapidi::campi(TastiRapidi::kTastoCancellato);
    ASSERT_TRUE(cancellato);
    EXPECT_EQ(cancellato->numero, QStringLiteral("----"));

    const QStringList numeri = {"----", "201", "202", "201"};
    EXPECT_EQ(TastiRapidi::TrovaPosizioneInterno(201, numeri), 1);
    EXPECT_EQ(TastiRapidi::TrovaPosizioneInterno(0, numeri), 0);
    EXPECT_EQ(TastiRapidi::TrovaPosizioneInterno(999, numeri), -1);

    bool compatto = false;
    EXPECT_EQ(TastiRapidi::nomeEtichetta(" Ufficio Recupero Crediti ", &compatto),
              QStringLiteral("ufficiorecupe"));
    EXPECT_TRUE(compatto);
    EXPECT_EQ(TastiRapidi::nomeEtichetta("Mario", &compatto), QStringLiteral("mario"));
    EXPECT_FALSE(compatto);
}

// --- docking --------------------------------------------------------------------------------

TEST(AgendaAggancio, DockingArithmetic) {
    const struct {
        QRect finestra;
        int larghezzaAgenda;
        int destraSchermo;
        QPoint agenda;
        QPoint finestraDopo;
    } casi[] = {
        // Room on the right: the agenda overlaps the window's right edge by 13 pixels.
        {{100, 50, 300, 400}, 550, 1280, {387, 50}, {100, 50}},
        // Exactly fits.
        {{100, 50, 300, 400}, 893, 1280, {387, 50}, {100, 50}},
        // Past the screen's edge: flush right, the window pushed left, the overlap kept.
        {{700, 50, 300, 400}, 550, 1280, {730, 50}, {443, 50}},
        // Near the bottom or the left edge: placed as computed.
        {{-50, 700, 300, 400}, 550, 1280, {237, 700}, {-50, 700}},
    };
    for (const auto& c : casi) {
        const auto p = AggancioAgenda::calcola(c.finestra, c.larghezzaAgenda, c.destraSchermo);
        EXPECT_EQ(p.agenda, c.agenda) << c.finestra.x();
        EXPECT_EQ(p.finestra, c.finestraDopo) << c.finestra.x();
    }
    using A = AggancioAgenda::Azione;
    EXPECT_EQ(AggancioAgenda::passo(true, true), A::Ripristina);
    EXPECT_EQ(AggancioAgenda::passo(true, false), A::Nascondi);
    EXPECT_EQ(AggancioAgenda::passo(false, false), A::Mostra);
    EXPECT_EQ(AggancioAgenda::passo(false, true), A::Mostra);
}

} // namespace
