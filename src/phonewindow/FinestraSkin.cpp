/*
 * Holds the phone window as plain data: the constructor lays out the designed keys, labels and
 * other controls, sizes the picture stores to the keys, and then keeps a copy of the three control
 * lists as the design state. Key pictures change through mostra, which collects the touched
 * indexes in a set that prendiCambiati hands over and empties. ordine flattens the three lists
 * into one sequence of pointers, and applicaA passes the key layout on to the lines' view. Two
 * free functions convert colour numbers and meter levels.
 */
#include "phonewindow/FinestraSkin.h"

#include <QPainter>

#include <array>

namespace {

// System colours of the design (colour numbers 0x80000000 + index), classic defaults.
constexpr std::array<QRgb, 25> kColoriSistema = {
    0xc0c0c0, 0x008080, 0x000080, 0x808080, 0xc0c0c0, 0xffffff, 0x000000, 0x000000, 0x000000,
    0xffffff, 0xc0c0c0, 0xc0c0c0, 0x808080, 0x000080, 0xffffff, 0xc0c0c0, 0x808080, 0x808080,
    0x000000, 0xc0c0c0, 0xffffff, 0x000000, 0xdfdfdf, 0x000000, 0xffffe1,
};

// Colour numbers of the design's defaults.
constexpr std::int32_t kTestoPulsante = static_cast<std::int32_t>(0x80000012u);
// The cast makes the number negative, which is how ColoreDaNumero recognises a system colour; the
// low byte is the index in the table, so 0x8000000F picks entry 15, 0xc0c0c0.
constexpr std::int32_t kFacciaPulsante = static_cast<std::int32_t>(0x8000000Fu);
constexpr std::int32_t kTestoFinestra = static_cast<std::int32_t>(0x80000008u);
constexpr std::int32_t kSfondoFinestra = static_cast<std::int32_t>(0x80000005u);

// An index of -1 marks a control outside any array. A text box starts with the window colours and
// everything else with the button colours; fields not set here keep the defaults of the struct.
ControlloSkin crea(const QString& nome, std::int32_t indice, TipoControllo tipo, QRect g,
                   bool visibile = true) {
    ControlloSkin c;
    c.nome = nome;
    c.indice = indice;
    c.tipo = tipo;
    c.geometria = g;
    c.visibile = visibile;
    if (tipo == TipoControllo::CasellaTesto) {
        c.coloreTesto = kTestoFinestra;
        c.coloreSfondo = kSfondoFinestra;
    } else {
        c.coloreTesto = kTestoPulsante;
        c.coloreSfondo = kFacciaPulsante;
    }
    return c;
}

// The microphone-muted sign of the design: a microphone struck through in red.
QImage immagineMicMuto() {
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before anything is painted on it.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(235, 235, 240));
    p.drawRoundedRect(QRectF(5.5, 1, 5, 9), 2.5, 2.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(235, 235, 240), 1.4));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock:
    // starting at 180 and sweeping 180 draws the lower half, which ends at y 12 where the stem
    // begins.
    p.drawArc(QRectF(3.5, 4, 9, 8), 180 * 16, 180 * 16);
    p.drawLine(QPointF(8, 12), QPointF(8, 15));
    // Drawn last so that the stroke lies over the microphone.
    p.setPen(QPen(QColor(220, 40, 40), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(2, 2), QPointF(14, 14));
    return img;
}

} // namespace

std::optional<std::int32_t> ValoreMisuratore(std::int32_t livello) {
    // Widened to 64 bits so that adding 100 to a level near the 32-bit maximum cannot overflow. A
    // level of -30 gives 70, while 0 gives 100 and -100 gives 0, both outside the range and so no
    // value.
    const std::int64_t v = static_cast<std::int64_t>(livello) + 100;
    if (v < 1 || v > 99)
        return std::nullopt;
    return static_cast<std::int32_t>(v);
}

// Key 3 gives "imgTasti(3)", the background just "PicSkin".
QString ControlloSkin::prefisso() const {
    if (!inArray())
        return nome;
    return nome + QLatin1Char('(') + QString::number(indice) + QLatin1Char(')');
}

QColor ColoreDaNumero(std::int32_t numero) {
    if (numero < 0) {
        // Only the low byte counts: 0x80000005 reads entry 5, white. An index past the 25 entries
        // gives black.
        const std::uint32_t indice = static_cast<std::uint32_t>(numero) & 0xffu;
        if (indice < kColoriSistema.size())
            return QColor(kColoriSistema[indice]);
        return QColor(Qt::black);
    }
    // Red sits in the lowest byte, the reverse of QRgb, so the bytes are taken apart one by one:
    // 255 is pure red, 65280 pure green.
    const auto n = static_cast<std::uint32_t>(numero);
    return QColor(static_cast<int>(n & 0xff), static_cast<int>((n >> 8) & 0xff),
                  static_cast<int>((n >> 16) & 0xff));
}

FinestraSkin::FinestraSkin() {
    // The window as designed: a keypad of 40 x 30 keys, the function keys under it, the
    // displays above it.
    altri.push_back(
        crea(QStringLiteral("PicSkin"), -1, TipoControllo::Riquadro, QRect(0, 0, 200, 320)));
    // The other controls start at z 0, so the background lies behind them. PicSkin() returns the
    // first element of altri, which is why this control has to be pushed before any other.
    PicSkin().z = -1;
    // Digits 1 to 9 fill three columns 45 pixels apart and three rows 35 apart: key 5 has column 1
    // and row 1, so it lands at (65, 125). Keys 12 to 14 form the row at y 235, and 15 and 16 sit
    // side by side from x 160.
    for (std::int32_t i = 0; i < kTastiProgetto; ++i) {
        QRect g;
        if (i >= 1 && i <= 9)
            g = QRect(20 + ((i - 1) % 3) * 45, 90 + ((i - 1) / 3) * 35, 40, 30);
        else if (i == 11)
            g = QRect(20, 195, 40, 30);
        else if (i == 0)
            g = QRect(65, 195, 40, 30);
        else if (i == 10)
            g = QRect(110, 195, 40, 30);
        else if (i <= 14)
            g = QRect(20 + (i - 12) * 45, 235, 40, 30);
        else
            g = QRect(160 + (i - 15) * 20, 90, 16, 16);
        ControlloSkin c = crea(QStringLiteral("imgTasti"), i, TipoControllo::Immagine, g);
        // Digits and the two small keys keep an empty tag. PuntatoreTasti picks a key's behaviour
        // by tag, so "hang" here is what gives key 12 its special treatment.
        if (i == 10)
            c.tag = QStringLiteral("keypad_pound");
        else if (i == 11)
            c.tag = QStringLiteral("keypad_star");
        else if (i == 12)
            c.tag = QStringLiteral("hang");
        else if (i == 13)
            c.tag = QStringLiteral("call");
        else if (i == 14)
            c.tag = QStringLiteral("clear");
        tasti.push_back(c);
    }
    etichette.push_back(crea(QStringLiteral("LabelAggiuntiva"), 0, TipoControllo::Etichetta,
                             QRect(10, 60, 180, 14), false));
    etichette.push_back(crea(QStringLiteral("LabelAggiuntiva"), 1, TipoControllo::Etichetta,
                             QRect(10, 74, 180, 14), false));
    altri.push_back(
        crea(QStringLiteral("dispNum"), -1, TipoControllo::Etichetta, QRect(10, 10, 180, 24)));
    altri.push_back(crea(QStringLiteral("dispNum0"), -1, TipoControllo::CasellaTesto,
                         QRect(10, 10, 180, 24), false));
    altri.push_back(
        crea(QStringLiteral("dispMex"), -1, TipoControllo::Etichetta, QRect(10, 36, 180, 20)));
    altri.push_back(crea(QStringLiteral("ProgressBar1"), -1, TipoControllo::BarraProgresso,
                         QRect(10, 275, 85, 8)));
    altri.push_back(crea(QStringLiteral("ProgressBar2"), -1, TipoControllo::BarraProgresso,
                         QRect(105, 275, 85, 8)));
    altri.push_back(
        crea(QStringLiteral("oSliderMic"), -1, TipoControllo::Cursore, QRect(10, 290, 85, 20)));
    altri.push_back(
        crea(QStringLiteral("OSliderSpk"), -1, TipoControllo::Cursore, QRect(105, 290, 85, 20)));
    altri.push_back(crea(QStringLiteral("TimerDurata"), -1, TipoControllo::Timer, QRect()));
    altri.push_back(crea(QStringLiteral("ImgMicMuto"), -1, TipoControllo::Immagine,
                         QRect(0, 0, 16, 16), false));
    // The pointer from controllo is used at once and not kept, because the next push_back on altri
    // may move the elements.
    controllo(QStringLiteral("ImgMicMuto"))->immagine = immagineMicMuto();
    for (const char* nome : {"lbl_messages", "lbl_state", "lbl_register", "lbl_statemsg"})
        altri.push_back(crea(QString::fromLatin1(nome), -1, TipoControllo::Etichetta,
                             QRect(0, 0, 100, 14), false));
    // Runs after the last push_back, so both pointers stay valid through the loop.
    for (auto* c :
         {controllo(QStringLiteral("oSliderMic")), controllo(QStringLiteral("OSliderSpk"))})
        c->valore = 70;

    dimensione = PicSkin().geometria.size();
    // The four stores run parallel to tasti, starting with null pictures. PuntatoreTasti indexes
    // them after checking the index against tasti alone, so whoever adds a key must lengthen them
    // too.
    PicImageIn.assign(tasti.size(), QImage());
    PicImageOver.assign(tasti.size(), QImage());
    imgTastiOut.assign(tasti.size(), QImage());
    imgTastiDisa.assign(tasti.size(), QImage());
    // Taken last, so that the copies include the slider values, the muted sign and the
    // background's z.
    progettoTasti_ = tasti;
    progettoEtichette_ = etichette;
    progettoAltri_ = altri;
}

// Searches altri only, comparing names case-sensitively; keys and extra labels are not found here.
// The pointer holds until altri is resized.
ControlloSkin* FinestraSkin::controllo(const QString& nome) {
    for (auto& c : altri)
        if (c.nome == nome)
            return &c;
    return nullptr;
}

const ControlloSkin* FinestraSkin::controllo(const QString& nome) const {
    for (const auto& c : altri)
        if (c.nome == nome)
            return &c;
    return nullptr;
}

// The pointers refer into the three vectors and become invalid when one of them grows. Stacking by
// z plays no part in this order.
std::vector<ControlloSkin*> FinestraSkin::ordine() {
    std::vector<ControlloSkin*> out;
    // Needs a non-empty altri, which the constructor provides.
    out.push_back(&altri.front());
    for (std::size_t i = 0; i < tasti.size() && i < kTastiProgetto; ++i)
        out.push_back(&tasti[i]);
    for (std::size_t i = 0; i < etichette.size() && i < 2; ++i)
        out.push_back(&etichette[i]);
    for (std::size_t i = 1; i < altri.size(); ++i)
        out.push_back(&altri[i]);
    // Labels from index 2 and keys from index 17 are additions to the design; with the design
    // alone both loops add nothing.
    for (std::size_t i = 2; i < etichette.size(); ++i)
        out.push_back(&etichette[i]);
    for (std::size_t i = kTastiProgetto; i < tasti.size(); ++i)
        out.push_back(&tasti[i]);
    return out;
}

// An index outside the keys is ignored. The key is noted as changed even when the picture is the
// one already shown, and a null picture is stored like any other.
void FinestraSkin::mostra(std::int32_t i, const QImage& img) {
    if (!esisteTasto(i))
        return;
    tasti[static_cast<std::size_t>(i)].immagine = img;
    cambiati_.insert(i);
}

QSet<std::int32_t> FinestraSkin::prendiCambiati() {
    QSet<std::int32_t> out;
    // The swap leaves cambiati_ empty, so each change is handed out once.
    out.swap(cambiati_);
    return out;
}

QImage FinestraSkin::immagineDa(const ImmagineTasto& rif) const {
    const auto i = static_cast<std::size_t>(rif.indice);
    if (rif.indice < 0)
        return {};
    // An index past the end of the chosen store gives a null picture rather than an invalid
    // access.
    if (rif.origine == ImmagineTasto::Origine::Varie)
        return i < ImgArrayVarie.size() ? ImgArrayVarie[i] : QImage();
    return i < PicImageIn.size() ? PicImageIn[i] : QImage();
}

void FinestraSkin::applicaA(TastiTelefono& t) const {
    // One tag per key, empty ones included, so that a position in the list equals the key index.
    QStringList tag;
    for (const auto& k : tasti)
        tag.append(k.tag);
    t.impostaTasti(tag, PrimaImgLinee, NumLinee, static_cast<std::int32_t>(PicImageIn.size()));
    t.NumLabelAggiuntive = NumLabelAggiuntive;
    t.cTastoRedial = cTastoRedial;
}
