/*
 * Checks how the softphone's start-up data becomes settings, screen texts and a skin choice. The
 * settings tests write small ini files into a temporary folder and read them back through
 * AvvioSoftphone::leggi, while the version and caption tests use plain values without a file. The
 * SchermoPronto test walks one StatoPronto through successive engine states and compares the
 * computed labels, so its steps depend on their order. The PreferenzaSkin test reuses one
 * preference file, and each check there relies on the bytes left by the one before.
 */
#include "phonewindow/AvvioSoftphone.h"
#include "phonewindow/SchermoPronto.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Truncating the same Asterisk.ini on each call leaves only the bytes of the current case, so no
// key survives from an earlier one. The QFile closes when the function returns, which flushes the
// text before the caller hands the path to leggi.
QString scriviIni(const QTemporaryDir& d, const QByteArray& corpo) {
    const QString p = d.filePath(QStringLiteral("Asterisk.ini"));
    QFile f(p);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(corpo);
    return p;
}

TEST(AvvioSoftphone, SettingsAndTheirDefaults) {
    QTemporaryDir d;
    // A missing file: every default.
    AvvioSoftphone a = AvvioSoftphone::leggi(d.filePath(QStringLiteral("manca.ini")),
                                             QStringLiteral("20"), QStringLiteral("192.168.10.44"));
    EXPECT_EQ(a.VersioneDisponibile, 0);
    EXPECT_EQ(a.RevisioneDisponibile, 0);
    EXPECT_EQ(a.TastoConf, QStringLiteral("0"));
    EXPECT_EQ(a.DefaultServer, QStringLiteral("192.168.10157"));
    EXPECT_EQ(a.DefaultCodec, QStringLiteral("Raw A-law (G.711)"));
    EXPECT_EQ(a.DefaultDevice, QStringLiteral("C-Media USB Sound Device"));
    EXPECT_FALSE(a.ChiamataManualeNonPermessa);
    EXPECT_FALSE(a.AutoRecord);

    // A row lists only the keys it is about; the other columns must then show the defaults. In the
    // TastoConf rows, for example, both flags stay false because their keys are absent.
    const struct {
        QByteArray corpo;
        const char* tastoConf;
        bool nonPermessa;
        bool autoRecord;
        const char* perche;
    } casi[] = {
        {"[Asterisk]\r\nTastoConf=\r\n", "0", false, false, "empty TastoConf"},
        {"[Asterisk]\r\nTastoConf=abc\r\n", "0", false, false, "TastoConf not a number"},
        {"[Asterisk]\r\nTastoConf=8 conf\r\n", "8", false, false, "leading number"},
        {"[Asterisk]\r\nChiamataManualeNonPermessa=True\r\nAutoRecord=-1\r\n", "0", true, true,
         "word True and a non-zero number"},
        {"[Asterisk]\r\nChiamataManualeNonPermessa=forse\r\nAutoRecord=si\r\n", "0", false, false,
         "unreadable truth values leave the flags clear"},
        // The exceptions are a substring test: extension 20 is inside 201.
        {"[asterisk]\r\nchiamatamanualenonpermessa=1\r\nEccezioniChiamataManualeNonPermessa=201,"
         "202\r\n",
         "0", false, false, "own extension among the exceptions"},
        {"[Asterisk]\r\nChiamataManualeNonPermessa=1\r\nEccezioniChiamataManualeNonPermessa=301,"
         "302\r\n",
         "0", true, false, "own extension not among the exceptions"},
    };
    for (const auto& c : casi) {
        const AvvioSoftphone b = AvvioSoftphone::leggi(scriviIni(d, c.corpo), QStringLiteral("20"),
                                                       QStringLiteral("10.0.0.5"));
        EXPECT_EQ(b.TastoConf, QString::fromLatin1(c.tastoConf)) << c.perche;
        EXPECT_EQ(b.ChiamataManualeNonPermessa, c.nonPermessa) << c.perche;
        EXPECT_EQ(b.AutoRecord, c.autoRecord) << c.perche;
    }

    // Device names hold commas: the value is the whole line.
    a = AvvioSoftphone::leggi(
        scriviIni(d, "[Asterisk]\r\nDefaultDevice=Altoparlanti (USB, 2 canali)\r\n"
                     "DefaultServer=pbx.sede\r\nVersione=3\r\nRevisione=7x\r\n"),
        QStringLiteral("20"), QString());
    EXPECT_EQ(a.DefaultDevice, QStringLiteral("Altoparlanti (USB, 2 canali)"));
    EXPECT_EQ(a.DefaultServer, QStringLiteral("pbx.sede"));
    EXPECT_EQ(a.VersioneDisponibile, 3);
    // The text is 7x, so the number comes from the leading digits and the rest is dropped, as with
    // "8 conf" above.
    EXPECT_EQ(a.RevisioneDisponibile, 7);
}

// The revision counts only when the minor versions are equal: 5.0 beats 4.12 although 0 is below
// 12, and 3.99 does not beat it although 99 is above. The 0.0 row matches the defaults of a
// missing settings file, which must not announce an update.
TEST(AvvioSoftphone, VersionCheckComparesMinorThenRevision) {
    AvvioSoftphone a;
    const struct {
        int dispV, dispR, locV, locR;
        bool nuova;
    } casi[] = {
        {0, 0, 4, 12, false}, // nothing published
        {4, 13, 4, 12, true}, // a higher revision
        {4, 12, 4, 12, false}, {4, 11, 4, 12, false},
        {5, 0, 4, 12, true}, // a higher minor version whatever the revision
        {3, 99, 4, 12, false},
    };
    for (const auto& c : casi) {
        a.VersioneDisponibile = c.dispV;
        a.RevisioneDisponibile = c.dispR;
        EXPECT_EQ(a.aggiornamentoDisponibile(c.locV, c.locR), c.nuova)
            << c.dispV << "." << c.dispR << " vs " << c.locV << "." << c.locR;
    }
    // The loop leaves 3.99 in the object, so the published version is set again before the text is
    // built from it.
    a.VersioneDisponibile = 4;
    a.RevisioneDisponibile = 13;
    const QString t = a.testoAggiornamento(4, 12, QStringLiteral("Brevoxtel"));
    EXPECT_TRUE(t.startsWith(QStringLiteral("E' disponibile un aggiornamento di questo Programma. "
                                            "Vers.locale 4.12 Vers.disponibile 4.13\r\n\r\n")));
    EXPECT_TRUE(t.contains(QStringLiteral("DOPO ESSERE USCITI dall'applicazione Brevoxtel\r\n")));
    EXPECT_TRUE(t.endsWith(QStringLiteral("contattare l'amministratore del sistema")));
}

// Both bounds are excluded: 0 and the limit 12000 itself are refused. The park captions are the
// eight numbers after the base, 71 to 78 for 70, and an empty base counts as 0, so its first
// caption is 1.
TEST(AvvioSoftphone, PositionAndParkCaptions) {
    EXPECT_FALSE(AvvioSoftphone::posizioneValida(0, 12000));
    EXPECT_FALSE(AvvioSoftphone::posizioneValida(-30, 12000));
    EXPECT_FALSE(AvvioSoftphone::posizioneValida(12000, 12000));
    EXPECT_TRUE(AvvioSoftphone::posizioneValida(3000, 12000));
    EXPECT_EQ(AvvioSoftphone::captionPark(QStringLiteral("70")),
              (QStringList{"71", "72", "73", "74", "75", "76", "77", "78"}));
    EXPECT_EQ(AvvioSoftphone::captionPark(QString()).first(), QStringLiteral("1"));
}

// The same state object is carried through all the steps and each step changes only a few fields,
// so a value set earlier still applies later. Moving a step changes what the following ones test.
TEST(SchermoPronto, EachEngineState) {
    StatoPronto s;
    s.UtenteAttuale = QStringLiteral("mrossi");
    s.DescrizioneUtente = QStringLiteral("Mario Rossi dell'ufficio recupero crediti nord");
    s.UserName = QStringLiteral("215");
    s.HostName = QStringLiteral("pbx.sede");
    s.IDLumicarta = 7;
    // The description is cut to 25 characters, which ends just after the space following
    // "ufficio"; the trailing space is part of the expected label. The size assertion guards this
    // constant against a miscount.
    const QString chi = QStringLiteral(" [mrossi] Mario Rossi dell'ufficio ");
    ASSERT_EQ(QStringLiteral("Mario Rossi dell'ufficio ").size(), 25);

    SchermoPronto r = SchermoPronto::calcola(s);
    // Comparing the whole map also proves that labels 1 and 2 are absent while no engine is set.
    EXPECT_EQ(r.etichette, (QMap<std::int32_t, QString>{{0, "Non Pronto" + chi}}));

    s.motore = StatoPronto::Motore::ActiveX;
    s.RegisterReply = 18;
    s.ChiamataManualeNonPermessa = true;
    r = SchermoPronto::calcola(s);
    EXPECT_EQ(r.etichette[0], "Pronto" + chi);
    EXPECT_EQ(r.etichette[1], QStringLiteral("Interno=215 (7,1,0)"));
    EXPECT_EQ(r.etichette[2], QStringLiteral("RegisterReply    18"));

    // With the ActiveX engine, RegisterReply decides the state: 18 gave "Pronto", 0 gives "Non
    // registrato".
    s.RegisterReply = 0;
    r = SchermoPronto::calcola(s);
    EXPECT_EQ(r.etichette[0], "Non registrato" + chi);
    EXPECT_EQ(r.etichette[1], QStringLiteral("215@pbx.sede"));
    EXPECT_EQ(r.etichette[2], QStringLiteral("Non è possibile chiamare o ricevere"));

    s.motore = StatoPronto::Motore::Dll;
    r = SchermoPronto::calcola(s);
    EXPECT_EQ(r.etichette[0], "Non registrato" + chi);
    EXPECT_EQ(r.etichette[1], QStringLiteral("215@pbx.sede"));

    // RegisterReply is still 0 here, so for the Dll engine DllRegistrato alone turns the label to
    // "Pronto".
    s.DllRegistrato = true;
    r = SchermoPronto::calcola(s);
    EXPECT_EQ(r.etichette[0], "Pronto" + chi);
    EXPECT_EQ(r.etichette[1], QStringLiteral("Il tuo Interno è 215"));
    EXPECT_FALSE(r.etichette.contains(2));
    EXPECT_TRUE(r.dispNum.isEmpty());

    // A connected line takes over from the registration texts: label 0 loses the user part, and
    // the caller's name goes both to label 1 and to dispMex.
    s.lineaConnessa = true;
    s.numeroLinea = QStringLiteral("0612345678");
    s.nomeLinea = QStringLiteral("Bianchi Srl");
    r = SchermoPronto::calcola(s);
    EXPECT_EQ(r.etichette[0], QStringLiteral("Connesso "));
    EXPECT_EQ(r.etichette[1], QStringLiteral("Bianchi Srl"));
    EXPECT_EQ(r.dispNum, QStringLiteral("0612345678"));
    EXPECT_EQ(r.dispMex, QStringLiteral("Bianchi Srl"));
}

} // namespace

#include "phonewindow/PreferenzaSkin.h"

#include <QDir>

namespace {

// Opened without text mode, so the line endings can be compared byte for byte. A file that cannot
// be opened gives the same empty result as an empty file.
QByteArray leggiTutto(const QString& p) {
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(PreferenzaSkin, ChoiceWrittenWholeAndReadBack) {
    QTemporaryDir d;
    const QString file = d.filePath(QStringLiteral("skinpref.ini"));
    EXPECT_EQ(PreferenzaSkin::LeggeSkinPreferita(file), QString()); // missing

    ASSERT_TRUE(PreferenzaSkin::ScriviSkinPreferita(file, QStringLiteral("blu 2")));
    EXPECT_EQ(leggiTutto(file), QByteArray("blu 2\r\n"));
    EXPECT_EQ(PreferenzaSkin::LeggeSkinPreferita(file), QStringLiteral("blu 2"));

    // "Default": one empty line, no preference.
    ASSERT_TRUE(PreferenzaSkin::ScriviSkinPreferita(file, QString()));
    EXPECT_EQ(leggiTutto(file), QByteArray("\r\n"));
    EXPECT_EQ(PreferenzaSkin::LeggeSkinPreferita(file), QString());

    // A name that would leave the skins folder is neither written nor read.
    EXPECT_FALSE(PreferenzaSkin::ScriviSkinPreferita(file, QStringLiteral("..\\..\\x")));
    // The refused write must leave the earlier empty line intact, so the name has to be checked
    // before the file is truncated.
    EXPECT_EQ(leggiTutto(file), QByteArray("\r\n"));
    // These names are written by hand because ScriviSkinPreferita is expected to refuse such
    // names; reading has to reject them on its own.
    for (const char* scritto : {"..\r\n", "C:\\skins\\x\r\n", "a/b\r\n", "\"..\"\r\n"}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(scritto);
        // Closing flushes the buffered bytes; without it the read below could still see an empty
        // file and pass for the wrong reason.
        f.close();
        EXPECT_EQ(PreferenzaSkin::LeggeSkinPreferita(file), QString()) << scritto;
    }

    // The skins menu lists every entry, a plain file too.
    QDir(d.path()).mkpath(QStringLiteral("skins/Orvalis"));
    QDir(d.path()).mkpath(QStringLiteral("skins/blu 2"));
    // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
    // the statement.
    QFile(d.filePath(QStringLiteral("skins/leggimi.txt"))).open(QIODevice::WriteOnly);
    // The order matters too: "Orvalis" comes before "blu 2", so a list sorted without regard to
    // case would fail.
    EXPECT_EQ(PreferenzaSkin::ElencoSkin(d.filePath(QStringLiteral("skins"))),
              (QStringList{"Orvalis", "blu 2", "leggimi.txt"}));
    EXPECT_TRUE(PreferenzaSkin::ElencoSkin(d.filePath(QStringLiteral("manca"))).isEmpty());

    EXPECT_EQ(PreferenzaSkin::CodiceCopie(17, 1234), 17 * 1234);
}

} // namespace
