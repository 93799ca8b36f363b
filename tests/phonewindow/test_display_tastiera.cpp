/*
 * Table-driven checks of two pieces of phone-window logic that answer input with an action value:
 * the words and codes recognised in the display's text, and the meaning of keys pressed in the
 * window. The display cases pass a text and a context of flags to azioni and look at the list that
 * comes back. The keyboard cases fill a state structure by hand and read the one action chosen for
 * it. No window is created here, so the outcome rests on the text, the flags and, for the words,
 * the codes the object was built with.
 */
#include "phone/DatiLinea.h"
#include "phonewindow/ParoleDisplay.h"
#include "phonewindow/TastiFinestra.h"

#include <gtest/gtest.h>

namespace {

using A = ParoleDisplay::Azione;

// The operator typed the display's text.
ContestoDisplay digitato() {
    // The other flags keep their defaults, so this differs from ContestoDisplay{}, which stands
    // for text set by the program, in the typed mark alone.
    ContestoDisplay c;
    c.digitato = true;
    return c;
}

// Each row runs twice on the same object, once as typed text and once with a default context, so a
// word needs both the exact spelling and the typed mark. 'versione ' with a trailing blank and
// '*999' without its '#' must give an empty list.
TEST(ParoleDisplay, WholeWordsCaseSensitiveInOrder) {
    ParoleDisplay p;
    const ContestoDisplay libero = digitato();
    const struct {
        const char* testo;
        QList<A> attese;
    } casi[] = {
        {"whoi", {A::ChiSono}},
        {"Whoi", {}},
        {"WHOI", {}},
        {"test", {A::Test}},
        {"inbo", {A::Test}},
        {"salvaskin", {A::SalvaSkin}},
        {"*999#", {A::RicaricaSkin}},
        {"*999", {}},
        {"407381", {A::FinestraMotore}},
        {"tosmovespi", {A::Versioni}},
        {"versione", {A::PubblicaVersione}},
        {"versionex", {}},
        {"versione ", {}},
        {"vitatosmo", {A::AiutoComandi}},
        {"saldivox", {A::Limiti}},
        {"", {}},
        {"12345", {}},
    };
    for (const auto& c : casi) {
        // The whole list is compared, so an extra action fails the row just as a missing one does.
        EXPECT_EQ(p.azioni(QString::fromUtf8(c.testo), libero), c.attese) << c.testo;
        // The same text put there by the program (a caller's number) is no word.
        EXPECT_TRUE(p.azioni(QString::fromUtf8(c.testo), ContestoDisplay{}).isEmpty()) << c.testo;
    }
}

// battuta compares the text before and after a change and tells whether one keystroke can explain
// it. One character more or less at the end counts, as from 'salvaski' to 'salvaskin'; 'versione'
// to 'xersione' keeps its length but changes its first letter, so it does not. A placeholder may
// give way to a single character, while '215' to '3' is refused.
TEST(ParoleDisplay, OneKeystrokeKeepsTheTextTyped) {
    const struct {
        const char* prima;
        const char* dopo;
        bool battuta;
    } casi[] = {
        {"", "5", true},
        {"salvaski", "salvaskin", true}, // a character added
        {"saldivoxx", "saldivox", true}, // the last one taken away
        {"benvenuto", "*", true},        // a placeholder replaced
        {"non possibile", "3", true},
        {"puoi chiamare", "3", true},
        {"ab", "a", true},       // a backspace: one keystroke
        {"", "saldivox", false}, // a whole text at once (a caller, a redial)
        {"salva", "salvaskin", false},
        {"215", "3", false}, // not a placeholder
        {"versione", "xersione", false},
    };
    for (const auto& c : casi)
        EXPECT_EQ(ParoleDisplay::battuta(QString::fromUtf8(c.prima), QString::fromUtf8(c.dopo)),
                  c.battuta)
            << c.prima << " -> " << c.dopo;
}

TEST(ParoleDisplay, CodesFromSettingsReplaceTheDefaults) {
    ParoleNascoste codici;
    codici.config = QStringLiteral("111222");
    codici.versioni = QStringLiteral("elenco");
    codici.aiuto = QStringLiteral("aiutami");
    ParoleDisplay p(codici);
    const ContestoDisplay libero = digitato();
    // The former defaults must stop working, not merely be joined by the new codes.
    EXPECT_TRUE(p.azioni(QStringLiteral("407381"), libero).isEmpty());
    EXPECT_TRUE(p.azioni(QStringLiteral("tosmovespi"), libero).isEmpty());
    EXPECT_TRUE(p.azioni(QStringLiteral("vitatosmo"), libero).isEmpty());
    EXPECT_EQ(p.azioni(QStringLiteral("111222"), libero), QList<A>{A::FinestraMotore});
    EXPECT_EQ(p.azioni(QStringLiteral("elenco"), libero), QList<A>{A::Versioni});
    EXPECT_EQ(p.azioni(QStringLiteral("aiutami"), libero), QList<A>{A::AiutoComandi});

    // The help lines name the codes as set, never the help code itself.
    const QStringList righe = p.righeAiuto();
    // Fatal on purpose: the indexes below, up to 8, would run past the end of a shorter list.
    ASSERT_EQ(righe.size(), 9);
    EXPECT_EQ(righe[0], QStringLiteral("'111222'     Frm_Telefono_IAX.Visible = True "));
    EXPECT_EQ(righe[2], QStringLiteral("'elenco' FrmVersioni.show "));
    EXPECT_EQ(righe[8], QStringLiteral("in dispnum:  'salvaskin' - caricaskin='*999#'"));
    EXPECT_FALSE(righe.join(QString()).contains(QStringLiteral("aiutami")));

    // An empty code opens nothing (an empty display is no code).
    ParoleNascoste vuoti;
    // The context says typed and the display is empty, so a plain comparison with an emptied code
    // would match; the empty result shows that such codes are skipped.
    vuoti.config.clear();
    vuoti.versioni.clear();
    vuoti.aiuto.clear();
    vuoti.limiti.clear();
    EXPECT_TRUE(ParoleDisplay(vuoti).azioni(QString(), libero).isEmpty());
}

// A block needs a number above 9999, manual calls not allowed, no single authorisation and no
// request by PQ71. The rows that are not blocked each change one of these conditions. 9999 passes
// and 10000 is blocked, which fixes the border.
TEST(ParoleDisplay, HandTypedExternalNumbersBlockedOnlyWhereNotAllowed) {
    ParoleDisplay p;
    const struct {
        const char* testo;
        bool daPq, nonPermessa, autorizzata, bloccato;
    } casi[] = {
        {"12345", false, true, false, true}, // five digits: external
        {"9999", false, true, false, false}, // an extension is never blocked
        {"10000", false, true, false, true}, // just above
        {"0612345678", false, true, false, true},
        {"12345", true, true, false, false},   // asked for by PQ71
        {"12345", false, true, true, false},   // one manual call authorised
        {"12345", false, false, false, false}, // manual calls allowed
        {"*12345", false, true, false, false}, // a service prefix is not a number
    };
    for (const auto& c : casi) {
        // The typed mark stays at its default, the same value that keeps words from acting in the
        // first test; the block must work without it.
        ContestoDisplay ctx;
        ctx.ChiamoDaPq = c.daPq;
        ctx.ChiamataManualeNonPermessa = c.nonPermessa;
        ctx.ChiamataManualeAutorizzata = c.autorizzata;
        EXPECT_EQ(p.azioni(QString::fromUtf8(c.testo), ctx).contains(A::NonPossibile), c.bloccato)
            << c.testo << " pq=" << c.daPq << " np=" << c.nonPermessa << " aut=" << c.autorizzata;
    }
}

// The first argument wins when it is a usable number, otherwise the tag is tried, and if neither
// is a number the result is empty. '0' counts as no extension, so '0' with tag '301' gives 301;
// 'line_1' is not taken for a number in spite of its digit.
TEST(ParoleDisplay, DroppedControlCallsItsExtensionOrTag) {
    EXPECT_EQ(ParoleDisplay::numeroTrascinato("215", "line_1"), QStringLiteral("215"));
    EXPECT_EQ(ParoleDisplay::numeroTrascinato("", "301"), QStringLiteral("301"));
    EXPECT_EQ(ParoleDisplay::numeroTrascinato("0", "301"), QStringLiteral("301"));
    EXPECT_EQ(ParoleDisplay::numeroTrascinato("", "line_1"), QString());
    EXPECT_EQ(ParoleDisplay::numeroTrascinato("abc", "xfer"), QString());
}

using T = TastiFinestra::Azione;

// A line of 0 means that there is no current line. Flags without a parameter keep the structure's
// defaults, and a test that needs them sets them on the returned copy.
StatoTastiFinestra stato(const char* disp, std::int32_t linea = 0, std::int32_t st = 0,
                         bool connessa = false) {
    StatoTastiFinestra s;
    s.dispNum = QString::fromUtf8(disp);
    s.LineaCorrente = linea;
    s.statoLinea = st;
    s.connessa = connessa;
    return s;
}

TEST(TastiFinestra, EnterSearchesDialsTransfersOrDoesNothing) {
    using namespace StatoLineaSoftphone;
    const struct {
        StatoTastiFinestra s;
        T attesa;
        const char* perche;
    } casi[] = {
        {stato("rossi", 0), T::CercaOperatore, "a name of five letters, no line"},
        {stato("ross", 1), T::CercaOperatore, "four letters are enough"},
        {stato("ros", 1), T::TastoChiama, "three letters are not a search"},
        {stato("ros", 0), T::Nessuna, "no current line: nothing"},
        {stato("rossi", 1, Connessa, true), T::TastoChiama, "connected: no search"},
        {stato("*", 1), T::Nessuna, "a service prefix alone"},
        {stato("#", 1), T::Nessuna, "a service prefix alone"},
        {stato("*97", 1), T::TastoChiama, "a service code"},
        {stato("*abcd", 1), T::Nessuna, "a prefix is no search"},
        {stato("215", 0), T::Nessuna, "no current line"},
        {stato("215", 2), T::TastoChiama, "a number on a line"},
        {stato("215", 2, AttesaTrasferimento, true), T::Trasferimento, "completes the transfer"},
        {stato("", 1), T::TastoChiama, "the call key answers or redials"},
    };
    for (const auto& c : casi) {
        const TastiFinestra::Esito e = TastiFinestra::carattere(QChar(13), c.s);
        EXPECT_EQ(e.azione, c.attesa) << c.perche;
        // Enter is reported as not consumed even in the rows that choose an action, unlike the
        // digits further down.
        EXPECT_FALSE(e.consumato) << c.perche;
    }

    // A number on a current line would normally be dialled; saltaInvio must take precedence over
    // that.
    StatoTastiFinestra dopoMessaggio = stato("215", 1);
    dopoMessaggio.saltaInvio = true;
    EXPECT_EQ(TastiFinestra::carattere(QChar(13), dopoMessaggio).azione, T::SaltaInvio);
}

// One state holds three things that Esc could end, and the flags are cleared one by one to show
// their order: trace list, panel, outgoing call.
TEST(TastiFinestra, EscActsOnceFromTheTopmostThing) {
    using namespace StatoLineaSoftphone;
    StatoTastiFinestra s = stato("215", 1, Uscente);
    s.listDebugVisibile = true;
    s.pannelloVisibile = true;
    EXPECT_EQ(TastiFinestra::esc(s).azione, T::NascondiTraccia);
    s.listDebugVisibile = false;
    // Closing the panel does not also hang up the call being set up.
    EXPECT_EQ(TastiFinestra::esc(s).azione, T::NascondiPannello);
    s.pannelloVisibile = false;
    EXPECT_EQ(TastiFinestra::esc(s).azione, T::Hangup);
    // Hangup is kept for a call in state Uscente. In these other states, a connected call
    // included, Esc yields SvuotaDisplay.
    for (std::int32_t st :
         {Libera, ConnessaUscente, InArrivo, Connessa, AttesaTrasferimento, InAttesa})
        EXPECT_EQ(TastiFinestra::esc(stato("215", 1, st)).azione, T::SvuotaDisplay) << st;
    EXPECT_EQ(TastiFinestra::esc(stato("215", 0, Uscente)).azione, T::SvuotaDisplay);
    // Esc arriving as character 27 must lead to the same decision as a direct call of esc.
    EXPECT_EQ(TastiFinestra::carattere(QChar(27), stato("215", 1, Uscente)).azione, T::Hangup);
}

TEST(TastiFinestra, CharactersAndFunctionKeys) {
    const StatoTastiFinestra s = stato("21");
    // Keypad characters and other text differ in the flag as well as in the action: the former are
    // consumed, the latter are not.
    for (char c : {'0', '5', '9', '*', '#'}) {
        const auto e = TastiFinestra::carattere(QChar::fromLatin1(c), s);
        EXPECT_EQ(e.azione, T::Cifra) << c;
        EXPECT_TRUE(e.consumato) << c;
    }
    for (char c : {'a', 'Z', '.', '+', ' '}) {
        const auto e = TastiFinestra::carattere(QChar::fromLatin1(c), s);
        EXPECT_EQ(e.azione, T::Aggiungi) << c;
        EXPECT_FALSE(e.consumato) << c;
    }
    // Backspace (8) acts only when there is a character to remove; Tab (9) has no action.
    EXPECT_EQ(TastiFinestra::carattere(QChar(8), s).azione, T::CancellaUltimo);
    EXPECT_EQ(TastiFinestra::carattere(QChar(8), stato("")).azione, T::Nessuna);
    EXPECT_EQ(TastiFinestra::carattere(QChar(9), s).azione, T::Nessuna);

    // While the panel is open every character goes to its boxes.
    StatoTastiFinestra pannello = stato("21", 1);
    pannello.pannelloVisibile = true;
    for (char c : {'5', 'a', '\r', '\b'})
        EXPECT_EQ(TastiFinestra::carattere(QChar::fromLatin1(c), pannello).azione, T::Nessuna)
            << int(c);

    EXPECT_EQ(TastiFinestra::tastoFunzione(Qt::Key_F1, s), T::Aiuto);
    EXPECT_EQ(TastiFinestra::tastoFunzione(Qt::Key_F2, s), T::PannelloMessaggi);
    // The state has no current line, yet F4 still yields Trasferimento: tastoFunzione does not
    // check the line for it.
    EXPECT_EQ(TastiFinestra::tastoFunzione(Qt::Key_F4, s), T::Trasferimento);
    EXPECT_EQ(TastiFinestra::tastoFunzione(Qt::Key_F7, s), T::ApriMonitor);
    StatoTastiFinestra monitor = s;
    monitor.monitorVisibile = true;
    EXPECT_EQ(TastiFinestra::tastoFunzione(Qt::Key_F7, monitor), T::Nessuna);
    EXPECT_EQ(TastiFinestra::tastoFunzione(Qt::Key_F8, s), T::Voicemail);
    EXPECT_EQ(TastiFinestra::tastoFunzione(Qt::Key_F9, s), T::Park);
    EXPECT_EQ(TastiFinestra::tastoFunzione(Qt::Key_F3, s), T::Nessuna);
}

// Blanks around the host are trimmed, so ' pbx.example ' is accepted, but the one inside 'a b' is
// refused.
TEST(TastiFinestra, VoicemailAddressIsBuiltFromAPlainHostOnly) {
    EXPECT_EQ(TastiFinestra::indirizzoVoicemail("192.168.1.157"),
              QUrl(QStringLiteral("http://192.168.1.157/recordings")));
    EXPECT_EQ(TastiFinestra::indirizzoVoicemail(" pbx.example "),
              QUrl(QStringLiteral("http://pbx.example/recordings")));
    // Refusal is an empty URL. Characters such as '/', '?', '@' or ':' could turn part of the text
    // into a path, query, user or port instead of a host name.
    for (const char* cattivo : {"", "a b", "evil/x?y=1", "user@host", "host:80/../x", "\"x\""})
        EXPECT_TRUE(TastiFinestra::indirizzoVoicemail(QString::fromUtf8(cattivo)).isEmpty())
            << cattivo;
}

} // namespace
