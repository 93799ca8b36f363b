/*
 * Builds the look of the phone window from a skin's settings file and pictures, and can write the
 * current layout back to that file. A load picks the skin folder, puts the window back to its
 * design state, refreshes or reuses a local copy, creates the extra labels and keys, loads their
 * pictures and then applies the settings of single controls, which override the earlier steps.
 * What was read travels in a Lettura record; the results go into the window's key list and the
 * picture lists that share its indices. Saving needs a load first, because the load chooses the
 * file.
 */
#include "phonewindow/CaricatoreSkin.h"

#include "phonewindow/RegioneDaBitmap.h"
#include "phonewindow/UtilitaSkin.h"
#include "shell/AppState.h"
#include "shell/Conv.h"
#include "shell/IniFile.h"
#include "shell/VersioneProgramma.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <array>
#include <cmath>

namespace {

const QString kSezione = QStringLiteral("skin");

// An empty path, a missing file, one over the size limit and one that cannot be opened all give
// empty bytes, so the settings read from them take their defaults.
QByteArray leggiFile(const QString& percorso) {
    QFile f(percorso);
    if (percorso.isEmpty() || !QFileInfo(percorso).isFile() ||
        f.size() > CaricatoreSkin::kMaxSkinIni || !f.open(QIODevice::ReadOnly))
        return {};
    // Bounded again, in case the file has grown since its size was checked.
    return f.read(CaricatoreSkin::kMaxSkinIni);
}

QString valore(const QByteArray& ini, const QString& chiave, const QString& predefinito = {}) {
    return IniFile::readFrom(ini, kSezione, chiave, predefinito);
}

// A missing or unreadable number becomes 0, which callers treat as not set or as none.
std::int32_t intero(const QByteArray& ini, const QString& chiave) {
    return Conv::numberSetting(valore(ini, chiave)).value_or(0);
}

// Any non-zero number switches the flag on, -1 as well as 1.
bool flag(const QByteArray& ini, const QString& chiave, const QString& predefinito = {}) {
    return Conv::numericValue(valore(ini, chiave, predefinito)) != 0.0;
}

// The joined path keeps the skin's Windows form; callers pass it through locale() before they
// touch the disk.
QString unisci(const QString& cartella, const QString& nome) {
    if (cartella.endsWith(QLatin1Char('\\')) || cartella.endsWith(QLatin1Char('/')))
        return cartella + nome;
    return cartella + QLatin1Char('\\') + nome;
}

// A number as the layout saver writes it: a blank before a non-negative number.
QString numeroSkin(double v) {
    const QString testo = QString::number(v, 'g', 10);
    return v >= 0 ? QLatin1Char(' ') + testo : testo;
}

// The function keys a skin may ask for, in the order they are added.
struct TastoFunzione {
    // The setting that asks for this key. Two rows may name the same one, so a single setting can
    // add two keys.
    const char* flag;
    const char* tag;
    // Null when the text depends on the park extension and is built during the load.
    const char* tooltip;
    // The window's variable that receives the new key's index; null when no index is kept.
    std::int32_t FinestraSkin::*variabile;
};

// The order of the rows fixes the indices of the added keys, and with them the control names a
// skin's settings refer to. The last row has no setting name and is skipped by the load; its null
// variable is skipped by azzera.
const std::array<TastoFunzione, 19> kTastiFunzione = {{
    {"TastoRedial", "cmd_redial", "Richiama", &FinestraSkin::cTastoRedial},
    {"TastoFlash", "cmd_flash", "Flash", nullptr},
    {"TastoPopUpMenu", "cmd_popupmenu", "Mostra Menu", nullptr},
    {"TastoMinimize", "cmd_minimize", "Minimizza", nullptr},
    {"TastoNascondi", "cmd_nascondi", "Nascondi in SysTray", nullptr},
    {"TastoXfer", "tog_XFER", "Trasferisci la chiamata", &FinestraSkin::cTastoXFER},
    {"TastoHOLD", "tog_HOLD", "Metti in attesa/Riprendi", nullptr},
    {"TastoDND", "tog_DND", "Attiva/Disattiva non disturbare", nullptr},
    {"TastoFreccia", "freccia_a_sx", "Monitor Linee", nullptr},
    {"TastoFreccia", "freccia_a_dx", "Registro Chiamate/Agenda", nullptr},
    {"TastoMissedCall", "missedcall", "Chiamate non risposte ", &FinestraSkin::cTastoMissedCall},
    {"TastoMailBox", "mailbox", "Messaggi vocali in MailBOX ", &FinestraSkin::cTastoMailBox},
    {"TastoPARK", "tog_PARK", "Parcheggia la telefonata", &FinestraSkin::cTastoPARK},
    {"TastoUNPARK", "tog_UNPARK", nullptr, &FinestraSkin::cTastoUNPARK},
    {"TastoUNPARK", "tog_UNPARK2", "Prendi una chiamata parcheggiata al ..", nullptr},
    {"TastoCODA", "tog_CONF", "Visualizza la Coda dei chiamanti ", &FinestraSkin::cTastoCODA},
    {"TastoMUTE", "tog_MUTE", "Attiva/Disattiva Microfono ", &FinestraSkin::cTastoMUTE},
    {"TastoRECORD", "tog_RECORD", "Attiva Registrazione ", &FinestraSkin::cTastoRECORD},
    {nullptr, nullptr, nullptr, nullptr},
}};

bool inizia(const QString& testo, const char* prefisso) {
    return testo.startsWith(QLatin1String(prefisso), Qt::CaseInsensitive);
}

} // namespace

// What one load read from the skin's settings file.
struct CaricatoreSkin::Lettura {
    QByteArray ini;
    std::int32_t NumLines = 0;
    bool tastoMute = false;
    // Endings added to a key's tag or number to form a picture's file name, not whole names.
    QString keypadNormal, keypadOver, keypadPressed;
    std::array<QString, 3> lineeFree;
    // Four states by three variants, at state * 3 + variant: Attiva 0 to 2, Hold 3 to 5, Conf 6 to
    // 8, XFER 9 to 11, each as Normal, Over, Pressed.
    std::array<QString, 12> lineeStati;
    std::array<QString, 3> togFree;
    std::array<QString, 3> togAttiva;
    QString cartellaKeyPad, cartellaLinee, cartellaPulsanti, cartellaSistema;
    std::int32_t larghezzaTasti = 0;
    std::int32_t altezzaTasti = 0;
    // Set by CaricaImmaginiLinee, so the state pictures are loaded once however many line keys
    // there are.
    bool immaginiLineeCaricate = false;
};

CaricatoreSkin::CaricatoreSkin(AppState& stato, FinestraSkin& finestra, AvvisiSkin avvisi,
                               const QString& versione)
    : s_(stato), f_(finestra), avvisi_(std::move(avvisi)) {
    tagVersione_ = QStringLiteral(" [") +
                   (versione.isEmpty() ? VersioneProgramma::testo() : versione) + QLatin1Char(']');
}

QString CaricatoreSkin::locale(const QString& percorso) const {
    // An empty path stays empty instead of being mapped to some folder.
    return percorso.isEmpty() ? QString() : s_.percorso(percorso);
}

void CaricatoreSkin::progresso(const QString& testo) {
    // Kept because the fallback to the local default skin adds its note to the last text shown.
    ultimoProgresso_ = testo;
    if (avvisi_.progresso)
        avvisi_.progresso(testo);
}

void CaricatoreSkin::messaggio(const QString& testo) {
    if (avvisi_.messaggio)
        avvisi_.messaggio(testo);
}

void CaricatoreSkin::traccia(const QString& testo) {
    if (avvisi_.traccia)
        avvisi_.traccia(testo);
}

std::optional<QString> CaricatoreSkin::cartellaSkinLocale(const QString& nome) const {
    // The name comes from a settings file and becomes a folder below the program's own, so a
    // refused name yields no path at all.
    if (!UtilitaSkin::NomeSkinValido(nome))
        return std::nullopt;
    return s_.percorsi.programFolder() + QStringLiteral("/skins/") + nome;
}

void CaricatoreSkin::copiaInLocale(const QString& file) {
    // Copies happen only while the local copy is being refreshed: localePresente_ is true when it
    // is current, and the folder is empty when the skin has no usable name.
    if (localePresente_ || cartellaLocale_.isEmpty())
        return;
    const auto errore = UtilitaSkin::CopiaFileSkin(file, cartellaLocale_);
    progresso(QStringLiteral("copio ") + UtilitaSkin::NomeFileDaPath(file));
    // A failed copy is reported and the load goes on, since the picture was read from its source.
    if (errore)
        messaggio(*errore);
}

// Everything an earlier skin added or changed goes: added keys, labels and pictures, the
// variables that name keys, and the design layout of the design controls comes back.
void CaricatoreSkin::azzera() {
    // Cuts off the keys added by an earlier skin, leaving the design keys to be restored one by
    // one.
    f_.tasti.resize(FinestraSkin::kTastiProgetto);
    // Labels 0 and 1 belong to the design; the load adds further ones from index 2.
    f_.etichette.resize(2);
    for (std::size_t i = 0; i < f_.tasti.size(); ++i) {
        // The design brings back position, size and tag, but the picture shown now is kept. With
        // no skin to load, finale takes it over as the key's resting picture.
        QImage img = f_.tasti[i].immagine;
        f_.tasti[i] = f_.progettoTasti()[i];
        f_.tasti[i].immagine = img;
    }
    for (std::size_t i = 0; i < f_.etichette.size(); ++i)
        f_.etichette[i] = f_.progettoEtichette()[i];
    // Starts at 1, so the first of these controls keeps its present state.
    for (std::size_t i = 1; i < f_.altri.size(); ++i) {
        f_.altri[i] = f_.progettoAltri()[i];
    }
    const auto n = f_.tasti.size();
    // These four lists run parallel to the keys: the same index means the same key, so they must
    // change size together with `tasti`.
    f_.PicImageIn.assign(n, QImage());
    f_.PicImageOver.assign(n, QImage());
    f_.imgTastiOut.assign(n, QImage());
    f_.imgTastiDisa.assign(n, QImage());
    f_.ImgArrayVarie.clear();
    f_.tagVarie.clear();
    f_.NumLinee = 0;
    f_.PrimaImgLinee = 0;
    // 0 stands for no such key. It cannot clash with a function key, because index 0 is a design
    // key and added keys come after those.
    for (const auto& t : kTastiFunzione)
        if (t.variabile)
            f_.*t.variabile = 0;
    // Unlike the variables above, these two are positions in ImgArrayVarie.
    f_.cTastoMUTEAgg = 0;
    f_.cTastoRECORDAgg = 0;
}

std::int32_t CaricatoreSkin::NuovoTasto(const QString& tag, const QString& tooltip) {
    const auto indice = f_.numTasti();
    // A new key starts as a copy of key 0, with its size and place, until its own picture and
    // settings change them. The copy is complete before the list grows, which may move its
    // elements; references into `tasti` held by a caller do not survive this call.
    ControlloSkin k = f_.tasti.front();
    k.indice = indice;
    k.tag = tag;
    k.tooltip = tooltip;
    k.visibile = true;
    f_.tasti.push_back(k);
    // One empty slot in each parallel list keeps the indices in step.
    f_.PicImageIn.emplace_back();
    f_.PicImageOver.emplace_back();
    f_.imgTastiOut.emplace_back();
    f_.imgTastiDisa.emplace_back();
    return indice;
}

QString CaricatoreSkin::trova(const QString& cartella, const QString& nome) {
    // A name with a path in it, or a dot name, cannot be looked up in a folder listing and is
    // handed to FileInCartella.
    if (nome.contains(QLatin1Char('/')) || nome.contains(QLatin1Char('\\')) ||
        nome == QLatin1String("..") || nome == QLatin1String("."))
        return UtilitaSkin::FileInCartella(cartella, nome);
    // Skins spell file names with varying case, so names are matched in lower case against a
    // listing of the folder. The listing is read once per folder and kept until the next load.
    auto it = elenchi_.find(cartella);
    if (it == elenchi_.end()) {
        QHash<QString, QString> elenco;
        const QStringList voci = QDir(cartella).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QString& v : voci)
            elenco.insert(v.toLower(), v);
        it = elenchi_.insert(cartella, elenco);
    }
    // A name that is not listed is returned as given, so callers must still test that the file
    // exists.
    return QDir::cleanPath(cartella) + QLatin1Char('/') + it->value(nome.toLower(), nome);
}

// `Aggiorna` works both ways: true on entry forces the local copy to be refreshed, and it comes
// back true when a refresh was found necessary. An empty folder argument means the one in the main
// settings.
void CaricatoreSkin::CaricaSkin(const QString& CartellaSkin, bool& Aggiorna) {
    // Folders may have changed since the last load, so their listings are read afresh.
    elenchi_.clear();
    // Choosing the skin folder.
    QString cartella = CartellaSkin;
    if (cartella.isEmpty())
        cartella = LeggiIni(s_.PathIni, QStringLiteral("Asterisk"),
                            QStringLiteral("SkinTelefonoInterno"), QString());
    pathSkin_ = cartella;
    pathSkinIni_ = cartella.isEmpty() ? QString() : unisci(cartella, QStringLiteral("skin.ini"));
    fileSkin_.clear();
    cartellaLocale_.clear();
    localePresente_ = false;
    bool predefinita = false;
    QString driveUsato;
    const QString nomePredefinita = QString::fromLatin1(kSkinPredefinita);
    // The fallbacks below apply when a folder was named but holds no skin.ini.
    if (!pathSkin_.isEmpty() && !QFileInfo(locale(pathSkinIni_)).isFile()) {
        if (pathSkinIni_.startsWith(QLatin1String("D:"), Qt::CaseInsensitive)) {
            // The skins' drive of the stations moved over time: D:, then E:, J: and C:.
            for (const char* d : {"E:", "J:", "C:"}) {
                driveUsato = QString::fromLatin1(d);
                // Only the two characters of the drive change, so D:\skins\x is tried as
                // E:\skins\x, then on J: and C:. If none has the file, the last one tried stays in
                // use.
                pathSkin_ = driveUsato + pathSkin_.mid(2);
                pathSkinIni_ = driveUsato + pathSkinIni_.mid(2);
                if (QFileInfo(locale(pathSkinIni_)).isFile())
                    break;
            }
        } else if (pathSkinIni_.toLower().contains(nomePredefinita.toLower())) {
            // Taken without a check, so the built-in skin name must remain one that NomeSkinValido
            // accepts.
            const QString loc = *cartellaSkinLocale(nomePredefinita);
            if (QFileInfo(loc + QStringLiteral("/skin.ini")).isFile()) {
                // pathSkinIni_ keeps the missing shared path. `condiviso` is then empty and its
                // version reads as 0, so a local skin with a positive version stays in use unless
                // a refresh is asked for.
                pathSkin_ = loc;
                predefinita = true;
                progresso(ultimoProgresso_ + QStringLiteral(" skin loc"));
            } else {
                // The empty path selects the branch without a skin further down.
                pathSkin_.clear();
                messaggio(QStringLiteral("Non trovo neanche la skin locale.Uso quella di default"));
            }
        }
    }
    const QByteArray condiviso = leggiFile(locale(pathSkinIni_));
    // Set in the shared file, this makes each load refresh the local copy whatever the versions
    // say.
    const bool forza = flag(condiviso, QStringLiteral("ForzaEsisteLocaleFalse"));

    progresso(QStringLiteral("pulisco controlli") + tagVersione_);
    azzera();

    if (pathSkin_.isEmpty()) {
        // No skin: the window keeps its design look, with the three title keys.
        f_.NumLabelAggiuntive = 0;
        const struct {
            const char* tag;
            const char* tooltip;
        } titolo[] = {{"cmd_popupmenu", "Mostra Menu"},
                      {"cmd_minimize", "Minimizza"},
                      {"cmd_nascondi", "Nascondi in SysTray"}};
        for (int n = 0; n < 3; ++n) {
            const auto i = NuovoTasto(QString::fromLatin1(titolo[n].tag),
                                      QString::fromLatin1(titolo[n].tooltip));
            ControlloSkin& k = f_.tasti[static_cast<std::size_t>(i)];
            // The key takes the picture's own size, so the picture must not be fitted to the key.
            k.adatta = false;
            k.immagine = avvisi_.immagineTitolo ? avvisi_.immagineTitolo(n) : QImage();
            if (!k.immagine.isNull())
                k.geometria.setSize(k.immagine.size());
            // The three keys sit against the right edge: in a window 300 wide with keys 20 wide
            // they start at 240, 260 and 280.
            k.geometria.moveTo(f_.dimensione.width() - (3 - n) * k.geometria.width(), 0);
        }
        finale(false);
        return;
    }

    // The local copy.
    const QString nome =
        predefinita ? nomePredefinita : valore(condiviso, QStringLiteral("nomeskin")).trimmed();
    if (const auto loc = cartellaSkinLocale(nome)) {
        QDir().mkpath(*loc);
        cartellaLocale_ = *loc;
        fileSkin_ = cartellaLocale_ + QStringLiteral("/skin.ini");
        localePresente_ = QFileInfo(fileSkin_).isFile();
        const std::int32_t versioneCondivisa = intero(condiviso, QStringLiteral("versione"));
        const std::int32_t versioneLocale =
            localePresente_ ? intero(leggiFile(fileSkin_), QStringLiteral("versione")) : 0;
        // Shared 3 against local 2 refreshes, 3 against 3 does not. A missing or unnumbered local
        // file counts as 0 and is refreshed even when the shared one has no version either.
        if (versioneLocale <= 0 || versioneCondivisa > versioneLocale || Aggiorna || forza) {
            Aggiorna = true;
            const QString sorgente = locale(pathSkinIni_);
            const QFileInfo src(sorgente);
            // The only copy of skin.ini is never lost: a missing shared file, or the local file
            // itself, leaves the local one as it is.
            if (src.isFile() &&
                src.canonicalFilePath() != QFileInfo(fileSkin_).canonicalFilePath()) {
                // Only skin.ini is copied here; the pictures follow one at a time, as the load
                // uses them.
                const auto errore = UtilitaSkin::CopiaFileSkin(sorgente, cartellaLocale_);
                progresso(QStringLiteral("copio skin.ini"));
                if (errore)
                    messaggio(*errore);
                else if (UtilitaSkin::NomeFileDaPath(sorgente) != QLatin1String("skin.ini"))
                    // A shared file spelt otherwise (SKIN.INI) becomes the local skin.ini.
                    UtilitaSkin::Rinomina(cartellaLocale_ + QLatin1Char('/') +
                                              UtilitaSkin::NomeFileDaPath(sorgente),
                                          fileSkin_);
            }
            // Cleared even if a local file exists: for the rest of this load it means that
            // pictures come from the skin's own folders and are copied across by copiaInLocale.
            localePresente_ = false;
        }
    } else {
        // A name that is not one path component names no folder of ours: the skin is read
        // where it is and nothing is copied.
        traccia(QStringLiteral("Nome skin non valido, nessuna copia locale: ") + nome);
        fileSkin_ = locale(pathSkinIni_);
        localePresente_ = false;
    }

    Lettura l;
    // From here on the settings come from the file chosen above, normally the local copy, and no
    // longer from `condiviso`.
    l.ini = leggiFile(fileSkin_);
    const QByteArray& ini = l.ini;

    // Background.
    const QString sfondo = valore(ini, QStringLiteral("background"));
    if (!sfondo.isEmpty()) {
        QString file;
        const QString condivisa = trova(locale(pathSkin_), sfondo);
        // During a refresh the shared picture must win, or an outdated local one would survive.
        // Otherwise the local one is used, with the shared one as a substitute.
        if (Aggiorna || cartellaLocale_.isEmpty()) {
            file = condivisa;
        } else {
            file = trova(cartellaLocale_, sfondo);
            if (!QFileInfo(file).isFile())
                file = condivisa;
        }
        const QImage img = UtilitaSkin::CaricaImmagine(file);
        // A picture that cannot be read leaves the present background and is not copied.
        if (!img.isNull()) {
            ControlloSkin& pic = f_.PicSkin();
            pic.geometria = QRect(QPoint(0, 0), img.size());
            pic.immagine = img;
            pic.visibile = true;
            progresso(QStringLiteral("carico bitmap bg") + tagVersione_);
            copiaInLocale(file);
        }
    }

    // Window size and the numbers of the layout.
    const bool doregion = flag(ini, QStringLiteral("doregion"), QStringLiteral("0"));
    // Zero, a negative number or a missing key leaves the window's present width.
    if (const auto w = intero(ini, QStringLiteral("width")); w > 0)
        f_.dimensione.setWidth(w);
    if (const auto h = intero(ini, QStringLiteral("height")); h > 0)
        f_.dimensione.setHeight(h);
    const std::int32_t margineLeft = intero(ini, QStringLiteral("margineLeft"));
    const std::int32_t margineTop = intero(ini, QStringLiteral("margineTop"));
    const std::int32_t spazio = intero(ini, QStringLiteral("SpazioTraTasti"));
    // The clamp bounds how many keys a settings file can create; the extra labels below are
    // limited in the same way.
    l.NumLines = std::clamp(intero(ini, QStringLiteral("NumLines")), 0, kMaxLinee);
    f_.NumLabelAggiuntive =
        std::clamp(intero(ini, QStringLiteral("LabelAggiuntive")), 0, kMaxLabelAggiuntive);
    l.tastoMute = flag(ini, QStringLiteral("TastoMUTE"));
    // Normal and pressed have default endings. The over ending has none, and an empty ending means
    // that no picture is looked for.
    l.keypadNormal = valore(ini, QStringLiteral("keypad_Normal"), QStringLiteral("_in.jpg"));
    l.keypadOver = valore(ini, QStringLiteral("keypad_over"));
    l.keypadPressed = valore(ini, QStringLiteral("keypad_pressed"), QStringLiteral("_out.jpg"));
    const char* varianti[] = {"Normal", "Over", "Pressed"};
    for (int v = 0; v < 3; ++v) {
        const QString var = QString::fromLatin1(varianti[v]);
        l.lineeFree[v] = valore(ini, QStringLiteral("Linee_Free_") + var);
        l.togFree[v] = valore(ini, QStringLiteral("tog_Free_") + var);
        l.togAttiva[v] = valore(ini, QStringLiteral("tog_Attiva_") + var);
        const char* stati[] = {"Attiva", "Hold", "Conf", "XFER"};
        // Hold with Over goes to 1 * 3 + 1 = 4, which CaricaImmaginiLinee counts from one as type
        // 5.
        for (int s = 0; s < 4; ++s)
            l.lineeStati[s * 3 + v] =
                valore(ini, QStringLiteral("Linee_") + QString::fromLatin1(stati[s]) +
                                QLatin1Char('_') + var);
    }

    // Extra labels: a column of equal labels under label 0.
    progresso(QStringLiteral("carico controlli") + tagVersione_);
    if (f_.NumLabelAggiuntive != 0) {
        f_.etichette[0].visibile = true;
        for (std::int32_t n = 1; n <= f_.NumLabelAggiuntive; ++n) {
            // Label 1 is already there from the design; from 2 on a copy of label 0 is appended,
            // which lands exactly at index n.
            if (n > 1) {
                ControlloSkin e = f_.etichette[0];
                e.indice = n;
                f_.etichette.push_back(e);
            }
            // Each label hangs from the one before: with label 0 at top 10 and 15 high, labels 1
            // and 2 start at 25 and 40.
            const ControlloSkin prima = f_.etichette[static_cast<std::size_t>(n - 1)];
            ControlloSkin& e = f_.etichette[static_cast<std::size_t>(n)];
            e.geometria =
                QRect(prima.geometria.left(), prima.geometria.top() + prima.geometria.height(),
                      prima.geometria.width(), prima.geometria.height());
            e.fontNome = prima.fontNome;
            e.fontPunti = prima.fontPunti;
            e.testo = QStringLiteral("Test ") + QString::number(n);
            e.visibile = true;
        }
    }

    // Line keys, then the function keys, in their fixed order.
    if (l.NumLines > 0) {
        f_.NumLinee = l.NumLines;
        // Recorded before the keys are added, so it is the index of line_1; the other lines follow
        // without gaps.
        f_.PrimaImgLinee = f_.numTasti();
        for (std::int32_t n = 1; n <= l.NumLines; ++n)
            NuovoTasto(QStringLiteral("line_") + QString::number(n), QString());
    }
    for (const auto& t : kTastiFunzione) {
        if (!t.flag || !flag(ini, QString::fromLatin1(t.flag)))
            continue;
        // With park extension 700, the key without a fixed text announces 701.
        QString tooltip;
        if (t.tooltip)
            tooltip = QString::fromLatin1(t.tooltip);
        else
            tooltip = QStringLiteral("Prendi una chiamata parcheggiata al ") +
                      QString::number(Conv::numericValue(s_.InternoPARK) + 1, 'g', 15);
        const auto i = NuovoTasto(QString::fromLatin1(t.tag), tooltip);
        if (t.variabile)
            f_.*t.variabile = i;
    }

    // Picture folders: the skin's own folders while the local copy is refreshed, the local
    // skin folder once it is current.
    l.cartellaKeyPad = valore(ini, QStringLiteral("PathSkinKeyPad"));
    l.cartellaLinee = valore(ini, QStringLiteral("PathSkinLines"));
    l.cartellaPulsanti = valore(ini, QStringLiteral("PathSkinButtons"));
    l.cartellaSistema = valore(ini, QStringLiteral("PathSkinButtons_System"));
    // The keypad folder decides for all four: when it is missing, the other three settings are
    // dropped too.
    if (l.cartellaKeyPad.isEmpty())
        l.cartellaKeyPad = l.cartellaLinee = l.cartellaPulsanti = l.cartellaSistema = pathSkin_;
    // A current local copy replaces whatever folders the settings name.
    if (localePresente_)
        l.cartellaKeyPad = l.cartellaLinee = l.cartellaPulsanti = l.cartellaSistema =
            cartellaLocale_;
    // The skin was found on another drive, so folders still written with D: move there too. The
    // keypad folder's drive decides for all four.
    if (!driveUsato.isEmpty() &&
        l.cartellaKeyPad.startsWith(QLatin1String("D:"), Qt::CaseInsensitive)) {
        for (QString* c :
             {&l.cartellaKeyPad, &l.cartellaLinee, &l.cartellaPulsanti, &l.cartellaSistema})
            *c = driveUsato + c->mid(2);
    }
    // Mapped last, because the drive test above needs the paths as the skin writes them.
    for (QString* c :
         {&l.cartellaKeyPad, &l.cartellaLinee, &l.cartellaPulsanti, &l.cartellaSistema})
        *c = locale(*c);
    l.larghezzaTasti = intero(ini, QStringLiteral("default_keypad.width"));
    l.altezzaTasti = intero(ini, QStringLiteral("default_keypad.height"));

    // Must come before the spacing, since a picture sets the width of its key.
    caricaImmaginiTasti(l);
    // Must follow the line pictures: CaricaImmaginiLinee empties ImgArrayVarie, which would
    // discard the pictures added here.
    if (l.tastoMute)
        CaricaTOGImmaginiAggiuntive(l);

    // Keypad spacing: rows 1 2 3, 4 5 6, 7 8 9, * 0 #.
    if (spazio != 0) {
        auto& t = f_.tasti;
        auto accanto = [&](std::size_t a, std::size_t b) {
            t[a].geometria.moveLeft(t[b].geometria.left() + t[b].geometria.width() + spazio);
        };
        // Ascending order matters, as each key is placed from its neighbour's new position. With
        // key 1 at 10, keys 40 wide and a spacing of 5, key 2 goes to 55 and key 3 to 100.
        for (std::size_t i : {2u, 3u, 5u, 6u, 8u, 9u})
            accanto(i, i - 1);
        // In the key array * is at 11 and # at 10, so the bottom row is placed as 11, 0, 10.
        accanto(0, 11);
        accanto(10, 0);
    }

    // Per-control keys, in the window's order.
    for (ControlloSkin* c : f_.ordine()) {
        // Frames go behind the other controls and take no settings from the skin.
        if (c->tipo == TipoControllo::Riquadro) {
            c->z = -1;
            continue;
        }
        // The result is not used: a control with an unsuitable setting keeps what was applied
        // before it, and the load carries on.
        ApplicaSkinControllo(*c, ini);
        // The margins move the twelve keypad keys after their own positions are set, so a key at
        // left 20 with a margin of 5 ends at 25.
        if (c->nome == QLatin1String("imgTasti") && c->indice < 12) {
            if (margineLeft != 0)
                c->geometria.translate(margineLeft, 0);
            if (margineTop != 0)
                c->geometria.translate(0, margineTop);
        }
    }
    finale(doregion);
}

void CaricatoreSkin::caricaImmaginiTasti(Lettura& l) {
    // For each key this picks the file endings by kind of tag, then the folder, then tries several
    // file names for each ending. The four slots are normal, over, pressed and disabled.
    for (std::int32_t i = 0; i < f_.numTasti(); ++i) {
        const QString T = f_.tasti[static_cast<std::size_t>(i)].tag;
        const QString t = T.toLower();
        const bool linea = t.startsWith(QLatin1String("line_"));
        const bool speciale = t == QLatin1String("missedcall") || t == QLatin1String("mailbox");
        std::array<QString, 4> suffissi;
        if (linea) {
            suffissi = {l.lineeFree[0], l.lineeFree[1], l.lineeFree[2], QString()};
        } else if (speciale) {
            // Both keys have a single picture, so the four slots repeat it. Each pass stores it in
            // the key itself, and the passes after the first clear `visibile`: once its picture is
            // found, the key starts hidden.
            suffissi.fill(QStringLiteral(".bmp"));
        } else if (t.startsWith(QLatin1String("tog_"))) {
            suffissi = {l.togFree[0], l.togFree[1], l.togFree[2], QString()};
        } else {
            suffissi = {l.keypadNormal, l.keypadOver, l.keypadPressed, QString()};
            // Only hang-up keys have a disabled picture, named after the normal one: _N.jpg
            // becomes _D.jpg. An ending without _N gives the normal picture again.
            if (t.startsWith(QLatin1String("hang")))
                suffissi[3] =
                    QString(l.keypadNormal).replace(QLatin1String("_N"), QLatin1String("_D"));
        }
        // The keypad folder serves any tag that matches none of the groups below.
        QString cartella = l.cartellaKeyPad;
        if (linea)
            cartella = l.cartellaLinee;
        else if (inizia(t, "cmd_") || inizia(t, "tog_"))
            cartella = l.cartellaPulsanti;
        else if (t.size() >= 4 &&
                 QStringList{QStringLiteral("hang"), QStringLiteral("dial"), QStringLiteral("call"),
                             QStringLiteral("frec"), QStringLiteral("miss"), QStringLiteral("mail")}
                     .contains(t.left(4)))
            cartella = l.cartellaSistema;

        for (int k = 0; k < 4; ++k) {
            const QString& suffisso = suffissi[static_cast<std::size_t>(k)];
            if (suffisso.isEmpty())
                continue;
            // The first line key that needs a picture triggers the state pictures of all the
            // lines.
            if (linea && !l.immaginiLineeCaricate) {
                CaricaImmaginiLinee(l);
                f_.PrimaImgLinee = i;
            }
            QStringList candidati;
            if (!T.isEmpty()) {
                // A tag ending in K2 uses the picture of the tag without it, so two keys can share
                // one file.
                const QString radice = T.endsWith(QLatin1String("K2")) ? T.left(T.size() - 2) : T;
                candidati << trova(cartella, radice + suffisso)
                          << trova(l.cartellaKeyPad, QStringLiteral("keypad_") + T + suffisso);
            }
            // Names go from specific to general and the first existing file wins. For key 20 with
            // tag cmd_flash and ending _in.jpg they are cmd_flash_in.jpg, keypad_cmd_flash_in.jpg
            // and keypad_20_in.jpg.
            candidati << trova(l.cartellaKeyPad,
                               QStringLiteral("keypad_") + QString::number(i) + suffisso);
            QString trovato;
            for (const QString& c : candidati) {
                if (QFileInfo(c).isFile()) {
                    trovato = c;
                    break;
                }
            }
            const QImage img = trovato.isEmpty() ? QImage() : UtilitaSkin::CaricaImmagine(trovato);
            const auto idx = static_cast<std::size_t>(i);
            ControlloSkin& tasto = f_.tasti[idx];
            QImage* bersaglio = &tasto.immagine;
            // Other keys keep over, pressed and disabled in the parallel lists, at the key's own
            // index.
            if (!speciale) {
                if (k == 1)
                    bersaglio = &f_.PicImageOver[idx];
                else if (k == 2)
                    bersaglio = &f_.imgTastiOut[idx];
                else if (k == 3)
                    bersaglio = &f_.imgTastiDisa[idx];
            }
            *bersaglio = img;
            // A missing picture has emptied its slot above, but the key keeps its size and
            // visibility.
            if (!img.isNull()) {
                // Only the key's own picture sets its size; the variants in the other lists do
                // not.
                if (bersaglio == &tasto.immagine) {
                    tasto.adatta = false;
                    tasto.geometria.setSize(img.size());
                    tasto.visibile = k == 0;
                    if (k == 0)
                        f_.inPrimoPiano(tasto);
                }
                // Reached only for a picture that could be read, so a damaged file is not copied.
                copiaInLocale(trovato);
            }
        }
        // For the design keys the skin's default size overrides the picture's; 0 keeps the
        // picture's.
        if (i < FinestraSkin::kTastiProgetto) {
            ControlloSkin& tasto = f_.tasti[static_cast<std::size_t>(i)];
            if (l.larghezzaTasti > 0)
                tasto.geometria.setWidth(l.larghezzaTasti);
            if (l.altezzaTasti > 0)
                tasto.geometria.setHeight(l.altezzaTasti);
        }
    }
}

void CaricatoreSkin::CaricaImmaginiLinee(Lettura& l) {
    l.immaginiLineeCaricate = true;
    // Starts the list from nothing, so pictures of other kinds have to be added after this.
    f_.ImgArrayVarie.clear();
    f_.tagVarie.clear();
    for (int L = 1; L <= 6; ++L) {
        for (int t = 1; t <= 12; ++t) {
            const QString file =
                trova(l.cartellaLinee, QStringLiteral("line_") + QString::number(L) +
                                           l.lineeStati[static_cast<std::size_t>(t - 1)]);
            QImage img;
            QString tag;
            if (!l.lineeStati[static_cast<std::size_t>(t - 1)].isEmpty() &&
                QFileInfo(file).isFile()) {
                copiaInLocale(file);
                img = UtilitaSkin::CaricaImmagine(file);
                tag = QStringLiteral("line_%1_tipo_%2").arg(L).arg(t);
            }
            // An empty picture is stored as well when the file is missing; otherwise the positions
            // after it would shift.
            f_.ImgArrayVarie.push_back(img);
            f_.tagVarie.append(tag);
        }
    }
}

void CaricatoreSkin::CaricaTOGImmaginiAggiuntive(const Lettura& l) {
    // Adds three pictures for mute, then three for record, after what the list already holds.
    for (int m = 1; m <= 2; ++m) {
        const QString radice = m == 1 ? QStringLiteral("tog_mute") : QStringLiteral("tog_record");
        for (int t = 1; t <= 3; ++t) {
            const auto indice = static_cast<std::int32_t>(f_.ImgArrayVarie.size());
            // Remembers where each group of three starts: 72 and 75 after the line pictures, 0 and
            // 3 when there are none.
            if (t == 1)
                (m == 1 ? f_.cTastoMUTEAgg : f_.cTastoRECORDAgg) = indice;
            const QString nome = radice + l.togAttiva[static_cast<std::size_t>(t - 1)];
            const QString file = trova(l.cartellaPulsanti, nome);
            QImage img;
            QString tag;
            if (QFileInfo(file).isFile()) {
                copiaInLocale(file);
                img = UtilitaSkin::CaricaImmagine(file);
                tag = QStringLiteral("TOG_tipo_") + QString::number(t);
            } else {
                // Reported but not fatal: an empty picture still takes the place, so each group
                // stays three long.
                messaggio(QStringLiteral("Problema in CaricaTOGImmaginiAggiuntive . Dir(nf2) ") +
                          file);
            }
            f_.ImgArrayVarie.push_back(img);
            f_.tagVarie.append(tag);
        }
    }
}

void CaricatoreSkin::finale(bool doregion) {
    for (std::size_t i = 0; i < f_.tasti.size(); ++i) {
        // Taken at the end, when each key's picture is settled, for the path with a skin and the
        // one without.
        f_.PicImageIn[i] = f_.tasti[i].immagine;
        f_.segnaCambiato(static_cast<std::int32_t>(i));
    }
    for (const char* b : {"ProgressBar1", "ProgressBar2"})
        if (ControlloSkin* c = f_.controllo(QString::fromLatin1(b)))
            c->valore = 80;
    progresso(QStringLiteral("quasi finito") + tagVersione_);

    // The window's shape: the background's outline, or the whole rectangle.
    if (doregion) {
        const QImage& sfondo = f_.PicSkin().immagine;
        const QRegion r = RegioneDaBitmap::regione(sfondo);
        // An empty outline is reported and the window keeps the shape it had. An outline that
        // differs nowhere from the full rectangle needs no region, so that one is dropped.
        if (r.isEmpty())
            messaggio(QStringLiteral("WindowRegion Fallito"));
        else if ((r ^ QRegion(QRect(QPoint(0, 0), sfondo.size()))).isEmpty())
            f_.regione.reset();
        else
            f_.regione = r;
    } else {
        f_.regione.reset();
    }
    progresso(QStringLiteral("Caricamento completo") + tagVersione_);
}

// Applies the settings found under the control's name in a fixed order. The first one that does
// not suit the control or cannot be read ends the work with false: earlier ones stay applied,
// later ones are not looked at.
bool CaricatoreSkin::ApplicaSkinControllo(ControlloSkin& c, const QByteArray& ini) {
    using T = TipoControllo;
    const T tipo = c.tipo;
    // Timers and frames have no place or size to set, so such a setting is refused for them.
    const bool visuale = tipo != T::Timer && tipo != T::Riquadro;
    const bool testo = tipo == T::Etichetta || tipo == T::CasellaTesto;
    const QString p = c.prefisso();
    auto leggi = [&](const char* suffisso) { return valore(ini, p + QLatin1String(suffisso)); };
    auto pixel = [](const QString& v) -> std::optional<int> {
        const auto n = Conv::roundToLong(Conv::numericValue(v));
        // Positions and widths must fit a signed 16-bit number; anything else counts as
        // unreadable.
        if (!n || *n < -32768 || *n > 32767)
            return std::nullopt;
        return static_cast<int>(*n);
    };

    if (const QString v = leggi(".Orientation"); !v.isEmpty()) {
        if (tipo != T::BarraProgresso && tipo != T::Cursore)
            return false;
        c.orientamento = Conv::numberSetting(v).value_or(0);
    }
    if (const QString v = leggi(".top"); !v.isEmpty()) {
        const auto n = pixel(v);
        if (!visuale || !n)
            return false;
        c.geometria.moveTop(*n);
    }
    if (const QString v = leggi(".left"); !v.isEmpty()) {
        const auto n = pixel(v);
        if (!visuale || !n)
            return false;
        c.geometria.moveLeft(*n);
    }
    if (const QString v = leggi(".width"); !v.isEmpty()) {
        const auto n = pixel(v);
        if (!visuale || !n || *n < 0)
            return false;
        c.geometria.setWidth(*n);
        // Loading a picture cleared this when the key took the picture's size; a width given by
        // the skin sets it again.
        if (tipo == T::Immagine)
            c.adatta = true;
    }
    if (const QString v = leggi(".height"); !v.isEmpty()) {
        // The one number of the file read with the workstation's own number format.
        bool ok = false;
        // With a locale that uses a decimal comma, 12,5 is read as twelve and a half. Text that
        // does not parse ends the work on this control.
        const double h = QLocale().toDouble(v.trimmed(), &ok);
        const auto n = ok ? Conv::roundToLong(h) : std::nullopt;
        if (!visuale || !n || *n < 0 || *n > 32767)
            return false;
        c.geometria.setHeight(*n);
    }
    if (const QString v = leggi(".fontsize"); !v.isEmpty()) {
        const double punti = Conv::numericValue(v);
        // Written as a negated comparison so that a value that is not a number is refused too.
        if (!testo || !(punti > 0.0) || punti > 2048.0)
            return false;
        c.fontPunti = punti;
    }
    if (const QString v = leggi(".fontname"); !v.isEmpty()) {
        if (!testo)
            return false;
        c.fontNome = v;
    }
    // Both colours follow the same rule, so the loop pairs each setting with the member it fills.
    for (const auto& [suffisso, colore] :
         {std::pair{".forecolor", &c.coloreTesto}, std::pair{".backcolor", &c.coloreSfondo}}) {
        if (const QString v = leggi(suffisso); !v.isEmpty()) {
            const auto n = Conv::roundToLong(Conv::numericValue(v));
            if (!testo || !n)
                return false;
            *colore = *n;
        }
    }
    if (const QString v = leggi(".ToolTipText"); !v.isEmpty()) {
        if (!visuale)
            return false;
        c.tooltip = v;
    }
    if (const QString v = leggi(".visible"); !v.isEmpty()) {
        if (!visuale)
            return false;
        // Only the exact lower-case word hides a control; other values change nothing, and a
        // hidden control cannot be shown from here.
        if (v == QLatin1String("false"))
            c.visibile = false;
    }
    if (const QString v = leggi(".fontbold"); !v.isEmpty()) {
        const auto b = Conv::toBoolean(v);
        if (!testo || !b)
            return false;
        // A false value leaves the weight as it was, so a skin can add bold but not remove it.
        if (*b)
            c.grassetto = true;
    }
    // Done last, so controls end up stacked in the order in which they are processed; a refused
    // control is not raised.
    if (tipo != T::Timer)
        f_.inPrimoPiano(c);
    return true;
}

// Writes the place and size of the controls as they stand now into the skin.ini of the last load.
bool CaricatoreSkin::SalvaSkin() {
    // Without an earlier load, or once its file is gone, there is nothing to update and no file is
    // created.
    if (fileSkin_.isEmpty() || !QFileInfo(fileSkin_).isFile())
        return false;
    std::vector<std::pair<QString, QString>> chiavi;
    for (const ControlloSkin* c : f_.ordine()) {
        // Timers have no layout to store.
        if (c->tipo == TipoControllo::Timer)
            continue;
        const QString p = c->prefisso();
        chiavi.emplace_back(p + QStringLiteral(".Top"), numeroSkin(c->geometria.top()));
        chiavi.emplace_back(p + QStringLiteral(".Left"), numeroSkin(c->geometria.left()));
        chiavi.emplace_back(p + QStringLiteral(".width"), numeroSkin(c->geometria.width()));
        chiavi.emplace_back(p + QStringLiteral(".height"), numeroSkin(c->geometria.height()));
        // Fonts and colours are stored for text boxes alone; labels save just their place and
        // size.
        if (c->tipo == TipoControllo::CasellaTesto) {
            chiavi.emplace_back(p + QStringLiteral(".Fontname"), c->fontNome);
            chiavi.emplace_back(p + QStringLiteral(".FontSize"), numeroSkin(c->fontPunti));
            chiavi.emplace_back(p + QStringLiteral(".Forecolor"), QString::number(c->coloreTesto));
            chiavi.emplace_back(p + QStringLiteral(".Backcolor"), QString::number(c->coloreSfondo));
        }
    }
    // One whole-file write: a failed save leaves the file as it was.
    const auto esito = IniFile::modify(fileSkin_, [&chiavi](const QByteArray& attuale) {
        // Each key is written into the result of the previous one, so the changes add up in memory
        // before the single write.
        QByteArray nuovo = attuale;
        for (const auto& [chiave, v] : chiavi)
            nuovo = IniFile::writeTo(nuovo, kSezione, chiave, v);
        return nuovo;
    });
    // The failure goes to the trace and to the return value; no message is shown from here.
    if (esito != IniFile::Esito::Fatto) {
        traccia(QStringLiteral("SalvaSkin: scrittura non riuscita ") + fileSkin_);
        return false;
    }
    return true;
}
