/*
 * Keeps the picture and tooltip of each key of the skin in lists of equal length, indexed by key.
 * impostaTasti has to run first: until then the lists are empty and each lookup finds nothing. A
 * line's picture is changed by finding the line's key through its tag and then working out an
 * index into ImgArrayVarie; nothing is drawn here.
 */
#include "phone/TastiTelefono.h"

void TastiTelefono::impostaTasti(const QStringList& tag, std::int32_t PrimaImgLinee,
                                 std::int32_t NumLinee, std::int32_t numImmaginiBase) {
    tag_ = tag;
    primaImgLinee_ = PrimaImgLinee;
    numLinee_ = NumLinee;
    numImmaginiBase_ = numImmaginiBase;
    immagini_.assign(static_cast<std::size_t>(tag_.size()), ImmagineTasto{});
    for (std::size_t i = 0; i < immagini_.size(); ++i)
        immagini_[i].indice = static_cast<std::int32_t>(i);
    tooltip_ = QStringList();
    for (qsizetype i = 0; i < tag_.size(); ++i)
        tooltip_.append(QString());
}

// The first key with the exact tag wins. Because 0 means "no key", a skin's line keys have to
// start above index 0 to be usable.
std::int32_t TastiTelefono::PosizioneLinea(std::int32_t linea) const {
    const QString cercato = QStringLiteral("line_") + QString::number(linea);
    for (std::int32_t i = primaImgLinee_; i <= primaImgLinee_ + numLinee_ - 1; ++i) {
        // A key beyond the base pictures is not a usable line key.
        if (i < 0 || i > numImmaginiBase_ - 1 || !esiste(i))
            continue;
        if (tag_.at(i) == cercato)
            return i;
    }
    return 0;
}

std::int32_t TastiTelefono::CercaPosizioneInArray(std::int32_t QualeLinea, std::int32_t tipoIcona,
                                                  std::int32_t TipoTasto) {
    return (QualeLinea - 1) * 12 + (tipoIcona - 1) * 3 + TipoTasto;
}

std::int32_t TastiTelefono::SettaIconaLinea(std::int32_t linea, std::int32_t icona) {
    const std::int32_t k = PosizioneLinea(linea);
    if (k == 0)
        return 0;
    ImmagineTasto nuova;
    if (icona == 0) {
        nuova = {ImmagineTasto::Origine::Base, k};
    } else if (icona >= 1 && icona <= 4) {
        nuova = {ImmagineTasto::Origine::Varie, CercaPosizioneInArray(linea, icona, 0)};
    } else {
        return 0;
    }
    immagini_[static_cast<std::size_t>(k)] = nuova;
    return k;
}

ImmagineTasto TastiTelefono::immagine(std::int32_t k) const {
    if (!esiste(k))
        return {};
    return immagini_[static_cast<std::size_t>(k)];
}

QString TastiTelefono::tooltip(std::int32_t k) const {
    return esiste(k) ? tooltip_.at(k) : QString();
}

void TastiTelefono::setTooltip(std::int32_t k, const QString& testo) {
    if (esiste(k))
        tooltip_[k] = testo;
}

QString TastiTelefono::tag(std::int32_t k) const {
    return esiste(k) ? tag_.at(k) : QString();
}

void TastiTelefono::setImmagine(std::int32_t k, const ImmagineTasto& immagine) {
    if (esiste(k))
        immagini_[static_cast<std::size_t>(k)] = immagine;
}
