#pragma once

#include "phone/TastiTelefono.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QRegion>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// Kinds of the phone window's controls, as far as a skin can place and style them.
enum class TipoControllo {
    Riquadro,     // PicSkin: the background picture box, container of the rest
    Immagine,     // a key of imgTasti
    Etichetta,    // a label (dispNum, dispMex, LabelAggiuntiva, ...)
    CasellaTesto, // a text box
    BarraProgresso,
    Cursore, // a slider
    Timer,   // no position, no size
};

// One control of the phone window: what a skin reads and sets of it. Colours are the design's
// colour numbers (red + 256 x green + 65536 x blue; negative numbers are system colours).
struct ControlloSkin {
    QString nome;
    std::int32_t indice = -1; // member of a control array when >= 0
    TipoControllo tipo = TipoControllo::Etichetta;
    QRect geometria; // pixels of the background
    bool visibile = true;
    bool adatta = false; // a picture stretched to the control's size
    QString tag;
    QString tooltip;
    QString testo;
    QString fontNome = QStringLiteral("MS Sans Serif");
    double fontPunti = 8.25;
    bool grassetto = false;
    std::int32_t coloreTesto = 0;
    std::int32_t coloreSfondo = 0;
    std::int32_t orientamento = 0;
    std::int32_t valore = 0;
    QImage immagine;    // the picture shown (keys and the background)
    std::int32_t z = 0; // stacking: higher is in front

    bool inArray() const { return indice >= 0; }
    // Key prefix in skin.ini: the name, followed by "(index)" for a member of an array.
    QString prefisso() const;
};

// The skinned phone window as data: its controls in the window's order, the keys and their
// picture stores, the extra labels, the size and the shape. The skin loader fills it, the
// pointer handling changes the keys' pictures, and the window shows it.
class FinestraSkin {
public:
    // Design keys: 0-9 digits, 10 "#", 11 "*", 12 hang-up, 13 call, 14 clear, 15 and 16 small
    // keys without tag.
    static constexpr std::int32_t kTastiProgetto = 17;
    static constexpr std::int32_t kTastoHang = 12;

    FinestraSkin();

    // --- controls ---
    std::vector<ControlloSkin> tasti;     // imgTasti
    std::vector<ControlloSkin> etichette; // LabelAggiuntiva
    std::vector<ControlloSkin> altri;     // every other design control, PicSkin first
    ControlloSkin& PicSkin() { return altri.front(); }
    const ControlloSkin& PicSkin() const { return altri.front(); }
    // A design control by name (nullptr when the window has none).
    ControlloSkin* controllo(const QString& nome);
    const ControlloSkin* controllo(const QString& nome) const;

    // Every control in the window's order: design controls in their design order, then the
    // extra labels and the keys the skin added, in the order they were added.
    std::vector<ControlloSkin*> ordine();

    // --- picture stores, by key index ---
    std::vector<QImage> PicImageIn;
    std::vector<QImage> PicImageOver;
    std::vector<QImage> imgTastiOut;
    std::vector<QImage> imgTastiDisa;
    // Line state pictures and the mute / record active pictures, with their tags.
    std::vector<QImage> ImgArrayVarie;
    QStringList tagVarie;

    // --- variables through which the rest of the window finds its keys ---
    std::int32_t NumLabelAggiuntive = 0;
    std::int32_t NumLinee = 0;
    std::int32_t PrimaImgLinee = 0;
    std::int32_t cTastoRedial = 0;
    std::int32_t cTastoXFER = 0;
    std::int32_t cTastoMissedCall = 0;
    std::int32_t cTastoMailBox = 0;
    std::int32_t cTastoPARK = 0;
    std::int32_t cTastoUNPARK = 0;
    std::int32_t cTastoCODA = 0;
    std::int32_t cTastoMUTE = 0;
    std::int32_t cTastoRECORD = 0;
    std::int32_t cTastoMUTEAgg = 0;
    std::int32_t cTastoRECORDAgg = 0;

    // --- the window ---
    QSize dimensione;               // inner size in pixels
    std::optional<QRegion> regione; // the window's shape; none: the whole rectangle
    std::int32_t prossimoZ = 1;

    std::int32_t numTasti() const { return static_cast<std::int32_t>(tasti.size()); }
    bool esisteTasto(std::int32_t i) const { return i >= 0 && i < numTasti(); }

    // Key `i` shows `img`; the change is noted for the window.
    void mostra(std::int32_t i, const QImage& img);
    // Brings a control to the front.
    void inPrimoPiano(ControlloSkin& c) { c.z = prossimoZ++; }
    // Keys whose picture, visibility, tooltip or place changed since the last call.
    QSet<std::int32_t> prendiCambiati();
    void segnaCambiato(std::int32_t i) { cambiati_.insert(i); }

    // The picture a key reference of the lines names: a key's base picture or a line picture.
    QImage immagineDa(const ImmagineTasto& rif) const;
    // Hands the keys' layout to the lines' view of the keys.
    void applicaA(TastiTelefono& t) const;

    // The design state of the design controls (what a load puts back first).
    const std::vector<ControlloSkin>& progettoTasti() const { return progettoTasti_; }
    const std::vector<ControlloSkin>& progettoEtichette() const { return progettoEtichette_; }
    const std::vector<ControlloSkin>& progettoAltri() const { return progettoAltri_; }

private:
    QSet<std::int32_t> cambiati_;
    std::vector<ControlloSkin> progettoTasti_;
    std::vector<ControlloSkin> progettoEtichette_;
    std::vector<ControlloSkin> progettoAltri_;
};

// The colour of a design colour number (system colours: the classic Windows defaults).
QColor ColoreDaNumero(std::int32_t numero);

// A level meter's value for a level the voice engine reports (0 loudest, negative quieter):
// the level raised by 100 when that gives 1 to 99; nothing otherwise (the meter stays).
std::optional<std::int32_t> ValoreMisuratore(std::int32_t livello);
