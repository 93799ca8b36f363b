#pragma once

#include "phonewindow/FinestraSkin.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>

#include <functional>

class AppState;

// What a skin load reports outside itself; any may be missing.
struct AvvisiSkin {
    // A message box with only an OK button that does not wait.
    std::function<void(const QString&)> messaggio;
    // The progress text of the start-up splash (the login window's caption).
    std::function<void(const QString&)> progresso;
    // A line of the phone's trace.
    std::function<void(const QString&)> traccia;
    // The pictures of the main window's three title keys (0 menu, 1 minimise, 2 hide), used
    // by a window without skin.
    std::function<QImage(int)> immagineTitolo;
};

// The skin engine: finds a skin folder and keeps its local copy in the program folder's skins
// current, applies the skin (background, size, keys and their pictures, extra labels, the
// layout of every control named in skin.ini, the window's shape) to the phone window's data,
// and saves the window's layout back into the skin.ini it read.
class CaricatoreSkin {
public:
    // The skin used when the configured one is not found.
    static constexpr const char* kSkinPredefinita = "Orvalis";
    // Bounds of what a skin.ini may ask for.
    static constexpr std::int32_t kMaxLinee = 24;
    static constexpr std::int32_t kMaxLabelAggiuntive = 24;
    static constexpr qint64 kMaxSkinIni = 1024 * 1024;

    // `versione`: the program's version ("1.0.0"; empty: this program's), the progress texts'
    // tag.
    CaricatoreSkin(AppState& stato, FinestraSkin& finestra, AvvisiSkin avvisi = {},
                   const QString& versione = QString());

    // Applies the skin in `CartellaSkin` ("" for the main settings file's
    // SkinTelefonoInterno). `Aggiorna` true refreshes the local copy; it comes back true when
    // the load refreshed it.
    void CaricaSkin(const QString& CartellaSkin, bool& Aggiorna);

    // Writes the position and size of every control (and the font and colours of the text
    // boxes) into the skin.ini the last load read its layout from. False when no skin is
    // loaded or the file could not be written (nothing is changed then).
    bool SalvaSkin();

    // Applies the per-control keys of `ini` (section skin) to one control; false when a key the
    // control cannot take ended its layout.
    bool ApplicaSkinControllo(ControlloSkin& c, const QByteArray& ini);

    // The skin folder in use (a design path; "" no skin) and its skin.ini.
    const QString& PathSkin() const { return pathSkin_; }
    const QString& PathSkinIni() const { return pathSkinIni_; }
    // The skin.ini the last load read its layout from (a local path; "" none).
    const QString& FileSkin() const { return fileSkin_; }
    // The local skin folder of the last load ("" none).
    const QString& CartellaLocale() const { return cartellaLocale_; }
    // The local copy of the skin named `nome`: <program folder>/skins/<nome>; nothing for a
    // name that is not one path component.
    std::optional<QString> cartellaSkinLocale(const QString& nome) const;

private:
    struct Lettura;
    QString locale(const QString& percorso) const;
    void progresso(const QString& testo);
    void messaggio(const QString& testo);
    void traccia(const QString& testo);
    void azzera();
    std::int32_t NuovoTasto(const QString& tag, const QString& tooltip);
    void caricaImmaginiTasti(Lettura& l);
    void CaricaImmaginiLinee(Lettura& l);
    void CaricaTOGImmaginiAggiuntive(const Lettura& l);
    void copiaInLocale(const QString& file);
    void finale(bool doregion);
    // A file of a skin folder, its name matched without regard to case; each folder is listed
    // once per load.
    QString trova(const QString& cartella, const QString& nome);

    AppState& s_;
    FinestraSkin& f_;
    AvvisiSkin avvisi_;

public:
    // Where the loader's notices go, as the window gave them.
    const AvvisiSkin& avvisi() const { return avvisi_; }
    QString tagVersione_;
    QString ultimoProgresso_;
    QString pathSkin_;
    QString pathSkinIni_;
    QString fileSkin_;
    QString cartellaLocale_;
    bool localePresente_ = false;
    QHash<QString, QHash<QString, QString>> elenchi_;
};
