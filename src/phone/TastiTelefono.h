#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The picture a key of the phone shows: its own base picture (PicImageIn) or one of the line
// pictures (ImgArrayVarie), by index. The skinned window draws it.
struct ImmagineTasto {
    enum class Origine { Base, Varie };
    Origine origine = Origine::Base;
    std::int32_t indice = 0;

    bool operator==(const ImmagineTasto&) const = default;
};

// Sets of the line pictures, in their order in ImgArrayVarie.
namespace SetImmagineLinea {
constexpr std::int32_t Attiva = 1;
constexpr std::int32_t Hold = 2;
constexpr std::int32_t Conf = 3;
constexpr std::int32_t XFER = 4;
} // namespace SetImmagineLinea

// The phone's keys as the lines see them: the skin's key tags and line-key layout, the
// picture and tooltip of each key, the extra labels and the redial key. The skin loader sets
// the layout; the line procedures change pictures and tooltips; the window shows them.
class TastiTelefono {
public:
    static constexpr std::int32_t TastoHangup = 12;
    static constexpr std::int32_t TastoChiama = 13;

    // The skin's keys: their tags by index (imgTasti), the first line key and the number of
    // line keys, and the number of base pictures (PicImageIn). Every key starts with its base
    // picture and an empty tooltip.
    void impostaTasti(const QStringList& tag, std::int32_t PrimaImgLinee, std::int32_t NumLinee,
                      std::int32_t numImmaginiBase);

    std::int32_t PrimaImgLinee() const { return primaImgLinee_; }
    std::int32_t NumLinee() const { return numLinee_; }
    std::int32_t numTasti() const { return static_cast<std::int32_t>(tag_.size()); }

    // Number of the skin's extra labels (0 none) and index of the redial key (0 none).
    std::int32_t NumLabelAggiuntive = 0;
    std::int32_t cTastoRedial = 0;

    // Index of the key of line `linea` (1 to 6); 0 when the skin has none.
    std::int32_t PosizioneLinea(std::int32_t linea) const;
    // Index in ImgArrayVarie of a line picture: set 1 to 4, variant 0 normal, 1 over,
    // 2 pressed.
    static std::int32_t CercaPosizioneInArray(std::int32_t QualeLinea, std::int32_t tipoIcona,
                                              std::int32_t TipoTasto);
    // Gives line `linea`'s key the picture of key-picture code `icona`; returns the key's
    // index, 0 when the line has no key or the code has no picture (nothing changes then).
    std::int32_t SettaIconaLinea(std::int32_t linea, std::int32_t icona);

    // Tag word of key `k` as the skin gives it; empty outside the skin.
    QString tag(std::int32_t k) const;
    // Gives key `k` a picture; keys outside the skin are ignored.
    void setImmagine(std::int32_t k, const ImmagineTasto& immagine);

    ImmagineTasto immagine(std::int32_t k) const;
    QString tooltip(std::int32_t k) const;
    // Keys outside the skin are ignored.
    void setTooltip(std::int32_t k, const QString& testo);

private:
    bool esiste(std::int32_t k) const { return k >= 0 && k < numTasti(); }

    QStringList tag_;
    std::vector<ImmagineTasto> immagini_;
    QStringList tooltip_;
    std::int32_t primaImgLinee_ = 0;
    std::int32_t numLinee_ = 0;
    std::int32_t numImmaginiBase_ = 0;
};
