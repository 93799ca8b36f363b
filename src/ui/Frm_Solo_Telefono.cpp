/*
 * Runs a phone window whose look comes from a skin: the model in skin_ holds the picture, text,
 * place and visibility of the controls, and Qt widgets kept in widget_ are made from it. A load
 * goes through caricatore_, then dopoCaricamento puts the live phone state back into the model and
 * sincronizza creates, updates, removes and stacks the widgets. Smaller key changes alter the
 * model and mark the key, and aggiornaTasti repaints the marked ones. Mouse input goes to
 * puntatore_ and is painted the same way, while clicks, slider moves and drops leave as signals.
 * Change the model as well as the widget, or the next sincronizza undoes the change.
 */
#include "ui/Frm_Solo_Telefono.h"

#include "phone/DatiLinea.h"
#include "phone/RegistroChiamate.h"
#include "phone/StatoTelefono.h"
#include "phone/TastiTelefono.h"
#include "phonewindow/SkinPredefinita.h"
#include "shell/DialoghiUtente.h"
#include "shell/IniFile.h"
#include "ui/ListaTraccia.h"
#include "ui/TastoSkin.h"
#include "ui/TestoAdattato.h"
#include "ui/UserMonitor.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QSlider>

#include <algorithm>
#include <cstdlib>

namespace {

QString chiaveWidget(const ControlloSkin& c) {
    return c.prefisso();
}

// The title keys of a window without skin: menu, minimise, hide.
QImage immagineTitolo(int n) {
    QImage img(18, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(60, 70, 90));
    QPainter p(&img);
    p.setPen(Qt::white);
    const QString segni[] = {QStringLiteral("\u2261"), QStringLiteral("_"), QStringLiteral("x")};
    // The remainder keeps the index within the three signs: n = 4 gives 1, the underscore. n must
    // not be negative, since the remainder would be too.
    p.drawText(img.rect(), Qt::AlignCenter, segni[n % 3]);
    return img;
}

const QString kDispNum = QStringLiteral("dispNum");
const QString kSliderMic = QStringLiteral("oSliderMic");
const QString kSliderSpk = QStringLiteral("OSliderSpk");
const QString kMicMuto = QStringLiteral("ImgMicMuto");
constexpr int kMaxTraccia = 1000;
// Below this height the trace list takes the whole window rather than the part above the
// do-not-disturb key.
constexpr int kAltezzaMinimaTraccia = 60;

// The operator's own input while it lasts.
class InputOperatore {
public:
    // Counting, rather than setting a flag, lets input handlers nest, and the destructor brings
    // the count back on every way out of the scope, early returns included. Copies are forbidden
    // because one would decrement twice for a single increment.
    explicit InputOperatore(int& n) : n_(n) { ++n_; }
    ~InputOperatore() { --n_; }
    InputOperatore(const InputOperatore&) = delete;
    InputOperatore& operator=(const InputOperatore&) = delete;

private:
    int& n_;
};

PuntatoreTasti::Pulsante pulsante(Qt::MouseButton b) {
    if (b == Qt::RightButton)
        return PuntatoreTasti::Pulsante::Destro;
    if (b == Qt::MiddleButton)
        return PuntatoreTasti::Pulsante::Centrale;
    // Anything that is neither right nor middle, such as a side button of the mouse, is reported
    // as the left one.
    return PuntatoreTasti::Pulsante::Sinistro;
}

} // namespace

Frm_Solo_Telefono::Frm_Solo_Telefono(StatoTelefono& stato, DialoghiUtente* dialoghi,
                                     QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), s_(stato), dialoghi_(dialoghi),
      caricatore_(stato, skin_,
                  AvvisiSkin{.messaggio =
                                 [this](const QString& t) {
                                     // The dialog service is optional; without it the loader's
                                     // messages are dropped.
                                     if (dialoghi_)
                                         dialoghi_->avviso(t);
                                 },
                             .progresso = [this](const QString& t) { emit progressoSkin(t); },
                             .traccia = [this](const QString& t) { emit tracciaSkin(t); },
                             .immagineTitolo = &immagineTitolo}),
      puntatore_(stato, skin_) {
    setObjectName(QStringLiteral("Frm_Solo_Telefono"));
    // Closing leaves the object alive, so the skin, the texts and the levels are still there when
    // the window is shown again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    picSkin_ = new QLabel(this);
    picSkin_->setObjectName(QStringLiteral("PicSkin"));
    // Moves have to arrive with no button held too, because PicSkin_MouseMove is told of them as
    // well.
    picSkin_->setMouseTracking(true);
    picSkin_->installEventFilter(this);
    // Entered by hand because crea returns the background without inserting it into widget_.
    widget_.insert(QStringLiteral("PicSkin"), picSkin_);
    listDebug_ = new ListaTraccia(kMaxTraccia, ListaTraccia::Svuota::DopoAggiunta, this);
    listDebug_->setObjectName(QStringLiteral("ListDebug"));
    // The window takes every key before its controls: the list never holds the focus.
    listDebug_->setFocusPolicy(Qt::NoFocus);
    listDebug_->hide();
    // Builds the widgets of the model as it stands before a skin is loaded, so the window is
    // usable from the start.
    sincronizza();
}

void Frm_Solo_Telefono::CaricaSkin(const QString& CartellaSkin, bool& Aggiorna) {
    // The sliders are the operator's levels, not the skin's: a load keeps them.
    const std::int32_t mic = valoreSliderMic();
    const std::int32_t spk = valoreSliderSpk();
    // Nor are the texts on show: the displays and the status line keep theirs.
    QHash<QString, QString> testi;
    for (const ControlloSkin& c : skin_.altri)
        if (c.tipo == TipoControllo::Etichetta || c.tipo == TipoControllo::CasellaTesto)
            testi.insert(c.nome, c.testo);
    // Label 0 is the status line; it lives in etichette, which the loop above does not cover, and
    // is saved on its own.
    const QString stato = testoEtichetta(0);
    caricatore_.CaricaSkin(CartellaSkin, Aggiorna);
    // The remembered key number belongs to the old layout and could name a different key in the
    // new one.
    puntatore_.UltimoTasto = 0;
    // Texts are matched by control name, so one whose control is absent from the new skin is
    // dropped and a control new to this skin keeps the skin's text.
    for (ControlloSkin& c : skin_.altri)
        if (const auto it = testi.constFind(c.nome); it != testi.constEnd())
            c.testo = *it;
    if (!skin_.etichette.empty())
        skin_.etichette.front().testo = stato;
    // Written into the model and not into the sliders: sincronizza then sets the widgets with
    // signals held back, and no level change is reported.
    for (const auto& [nome, v] : {std::pair{kSliderMic, mic}, std::pair{kSliderSpk, spk}})
        if (ControlloSkin* c = skin_.controllo(nome))
            c->valore = v;
    // The order matters: this puts the call, mute, record and message state into the model, and
    // sincronizza then paints the finished result. Keys that have no widget yet are skipped by
    // aggiornaTasti in between and get theirs from sincronizza.
    dopoCaricamento();
    sincronizza();
}

void Frm_Solo_Telefono::RicaricaSkin(bool& Aggiorna) {
    QString cartella;
    // A missing INI path, a missing entry and an entry made of blanks all count as no site skin.
    const QString configurata = s_.PathIni.isEmpty()
                                    ? QString()
                                    : LeggiIni(s_.PathIni, QStringLiteral("Asterisk"),
                                               QStringLiteral("SkinTelefonoInterno"), QString())
                                          .trimmed();
    // When the INI does name a skin, cartella stays empty and the loader receives an empty folder;
    // a folder is chosen here just for the other case.
    if (configurata.isEmpty()) {
        // No site skin: the skin in use again, else the program's own (installed when gone).
        cartella = caricatore_.PathSkin();
        if (cartella.isEmpty()) {
            SkinPredefinita::installa(s_.percorsi.programFolder());
            cartella = s_.percorso(QStringLiteral("skins\\") +
                                   QLatin1String(CaricatoreSkin::kSkinPredefinita));
        }
    }
    CaricaSkin(cartella, Aggiorna);
}

// Returns null for a number the skin does not have. The pointer goes into skin_.tasti, so do not
// keep it across a skin load.
ControlloSkin* Frm_Solo_Telefono::tastoSkin(std::int32_t k) {
    return skin_.esisteTasto(k) ? &skin_.tasti[static_cast<std::size_t>(k)] : nullptr;
}

void Frm_Solo_Telefono::setTastiTelefono(TastiTelefono* tasti) {
    tastiTelefono_ = tasti;
    // Null detaches the key table; the keys keep what they show, and MostraTasto does nothing from
    // then on.
    if (!tasti)
        return;
    applicaTastiTelefono();
    aggiornaTasti();
}

// The key table takes the new layout; the line keys get back the pictures of their calls and
// the tooltips the calls gave them, wherever the new skin put them.
void Frm_Solo_Telefono::applicaTastiTelefono() {
    TastiTelefono& t = *tastiTelefono_;
    QStringList tooltipLinee;
    for (std::int32_t n = 1; n <= 6; ++n)
        tooltipLinee << t.tooltip(t.PosizioneLinea(n));
    const QString tooltipChiama = t.tooltip(TastiTelefono::TastoChiama);
    const QString tooltipRedial = t.tooltip(t.cTastoRedial);
    skin_.applicaA(t);
    for (std::int32_t n = 1; n <= 6; ++n) {
        const std::int32_t k = t.PosizioneLinea(n);
        // Position 0 means that the layout has no key for this line, so its picture and tooltip
        // have nowhere to go.
        if (k == 0)
            continue;
        t.SettaIconaLinea(n, s_.Linee[static_cast<std::size_t>(n)].Icona);
        t.setTooltip(k, tooltipLinee.at(n - 1));
    }
    t.setTooltip(TastiTelefono::TastoChiama, tooltipChiama);
    // The redial key's number is read again after the new layout is in, and may now be 0, for no
    // such key.
    if (t.cTastoRedial != 0)
        t.setTooltip(t.cTastoRedial, tooltipRedial);
    for (std::int32_t k = 0; k < skin_.numTasti(); ++k)
        MostraTasto(k);
}

void Frm_Solo_Telefono::MostraTasto(int k) {
    ControlloSkin* c = tastoSkin(k);
    if (!c || !tastiTelefono_)
        return;
    // Only the line keys show the pictures of their calls; the other keys keep theirs (the
    // hang-up key's enabled or disabled picture, the mute and record keys' state).
    const ImmagineTasto rif = tastiTelefono_->immagine(k);
    // Besides the line keys, a key whose picture reference comes from the Varie set takes it too.
    // A null picture leaves the one on show.
    if (c->tag.startsWith(QLatin1String("line_"), Qt::CaseInsensitive) ||
        rif.origine == ImmagineTasto::Origine::Varie) {
        const QImage img = skin_.immagineDa(rif);
        if (!img.isNull())
            skin_.mostra(k, img);
    }
    // Marked even when the picture stays the same, because repainting the key also refreshes its
    // tooltip, which may have changed in the key table.
    skin_.segnaCambiato(k);
    aggiornaTasti();
}

QString Frm_Solo_Telefono::tooltipMostrato(const ControlloSkin& c) const {
    // A tooltip the calls wrote stands over the skin's own.
    if (tastiTelefono_ && c.tipo == TipoControllo::Immagine && c.nome == QLatin1String("imgTasti"))
        if (const QString t = tastiTelefono_->tooltip(c.indice); !t.isEmpty())
            return t;
    return c.tooltip;
}

void Frm_Solo_Telefono::dopoCaricamento() {
    // The fifth and sixth line keys' own tooltips.
    const char* tooltipLinee[] = {"Attiva/Disattiva Prefisso", "Copia il Numero Visualizzato"};
    for (std::int32_t n = 5; n <= 6; ++n)
        if (skin_.NumLinee >= n)
            if (ControlloSkin* c = tastoSkin(skin_.PrimaImgLinee + n - 1))
                c->tooltip = QString::fromLatin1(tooltipLinee[n - 5]);
    if (tastiTelefono_)
        applicaTastiTelefono();
    // From here on the state kept outside the skin's own controls is shown again, since the newly
    // loaded pictures know nothing of a call, a mute or a recording in progress.
    mostraHangup(hangupAttivo_);
    mostraMuto(puntatore_.MicrofonoMuto);
    mostraRecord(s_.SonoInRecord);
    // Empty until the voicemail key has been set for the first time; until then the skin's own
    // visibility and tooltip stand.
    if (casella_)
        SettaTastoMailBox(casella_->first, casella_->second);
    mostraChiamatePerse(s_.ChiamatePerse);
}

void Frm_Solo_Telefono::mostraHangup(bool attivo) {
    // Remembered so that dopoCaricamento can put the same state on the next skin.
    hangupAttivo_ = attivo;
    if (attivo)
        puntatore_.AbilitaIconaHangUp();
    else
        puntatore_.DisabilitaIconaHangup();
    aggiornaTasti();
}

void Frm_Solo_Telefono::mostraMuto(bool muto) {
    puntatore_.MicrofonoMuto = muto;
    const std::int32_t k = skin_.cTastoMUTE;
    if (k != 0 && skin_.esisteTasto(k)) {
        // The cast is made before the range test, so a negative index becomes a huge one and fails
        // the comparison with the size.
        const auto agg = static_cast<std::size_t>(skin_.cTastoMUTEAgg);
        // The muted picture only where the skin loaded the mute key's active pictures.
        const bool haMuto =
            agg < skin_.ImgArrayVarie.size() &&
            skin_.tagVarie.value(static_cast<qsizetype>(agg)).startsWith(QLatin1String("TOG_"));
        if (muto && haMuto)
            skin_.mostra(k, skin_.ImgArrayVarie[agg]);
        else
            skin_.mostra(k, skin_.PicImageIn[static_cast<std::size_t>(k)]);
    }
    // Outside the test above on purpose: a skin without a mute key can still show the muted sign.
    mostraSegnoMuto(muto);
    aggiornaTasti();
}

// The place nearest `voluto` where `c` covers no key and no other control shown over the
// background (keys hidden now included: they show when calls or messages come); `voluto` when
// the window has no such place.
QPoint Frm_Solo_Telefono::postoLibero(const ControlloSkin& c, QPoint voluto) const {
    const QRect finestra(QPoint(0, 0), skin_.dimensione);
    const QSize d = c.geometria.size();
    std::vector<QRect> occupati;
    // Visibility is not tested for keys, unlike for the other controls below, so the sign does not
    // end up on a key that appears later.
    for (const ControlloSkin& t : skin_.tasti)
        if (!t.geometria.isEmpty())
            occupati.push_back(t.geometria);
    // The control itself is left out by address, so c must be the model's own element and not a
    // copy, which would find its own place taken. Timers have no area on screen, and a control
    // that fills or covers the whole window counts as background; otherwise no place would be
    // free.
    for (const auto* gruppo : {&skin_.etichette, &skin_.altri})
        for (const ControlloSkin& a : *gruppo)
            if (&a != &c && a.visibile && !a.geometria.isEmpty() &&
                a.tipo != TipoControllo::Timer && a.geometria != finestra &&
                !a.geometria.contains(finestra))
                occupati.push_back(a.geometria);
    auto libero = [&](const QPoint& p) {
        const QRect r(p, d);
        // The whole rectangle has to fit in the window, not just its corner.
        if (!finestra.contains(r))
            return false;
        for (const QRect& o : occupati)
            if (o.intersects(r))
                return false;
        return true;
    };
    if (finestra.isEmpty() || libero(voluto))
        return voluto;
    // Rings of growing distance around the wanted place, within a short reach of it.
    const int massimo = std::min(120, std::max(finestra.width(), finestra.height()));
    // The reach is the longer side of the window, at most 120 pixels: 120 for a window of 300 by
    // 400, 80 for one of 80 by 60. Each ring is scanned from the top row down and from left to
    // right, so between two free places on the same ring the higher one wins, then the one further
    // left.
    for (int raggio = 1; raggio <= massimo; ++raggio)
        for (int dy = -raggio; dy <= raggio; ++dy)
            for (int dx = -raggio; dx <= raggio; ++dx) {
                // Keeps just the border of the square, as its inside was tried with the smaller
                // rings: 8 places at distance 1, 16 at distance 2.
                if (std::max(std::abs(dx), std::abs(dy)) != raggio)
                    continue;
                const QPoint p = voluto + QPoint(dx, dy);
                if (libero(p))
                    return p;
            }
    return voluto;
}

// The muted sign sits left of the voicemail key, a little higher; where the skin has another
// key there, at the nearest free place.
void Frm_Solo_Telefono::mostraSegnoMuto(bool visibile) {
    ControlloSkin* segno = skin_.controllo(kMicMuto);
    if (!segno)
        return;
    // The place is worked out when the sign is about to show; hiding it leaves its position alone.
    if (visibile) {
        if (const ControlloSkin* casella = tastoSkin(skin_.cTastoMailBox)) {
            const QRect& g = casella->geometria;
            // With the voicemail key at 200, 100 and a sign 20 wide, the wanted corner is 200 - 20
            // - 12 = 168 across and 95 down.
            const QPoint posto(g.left() - segno->geometria.width() - 12, g.top() - 5);
            segno->geometria.moveTo(postoLibero(*segno, posto));
        }
        // Brings the sign forward in the model, so that the stacking done by sincronizza agrees
        // with the raise() below.
        skin_.inPrimoPiano(*segno);
    }
    segno->visibile = visibile;
    // During a skin load the widget may not exist yet; sincronizza then makes it from the model as
    // it was left here.
    if (QWidget* w = widgetDi(*segno)) {
        applica(w, *segno);
        if (visibile)
            w->raise();
    }
}

void Frm_Solo_Telefono::mostraRecord(bool inRegistrazione) {
    const std::int32_t k = skin_.cTastoRECORD;
    if (k == 0 || !skin_.esisteTasto(k))
        return;
    const auto agg = static_cast<std::size_t>(skin_.cTastoRECORDAgg);
    const bool haRecord =
        agg < skin_.ImgArrayVarie.size() &&
        skin_.tagVarie.value(static_cast<qsizetype>(agg)).startsWith(QLatin1String("TOG_"));
    // The same rule as for the mute key: without active pictures marked TOG_ in the skin, the key
    // keeps its normal picture even while recording.
    if (inRegistrazione && haRecord)
        skin_.mostra(k, skin_.ImgArrayVarie[agg]);
    else
        skin_.mostra(k, skin_.PicImageIn[static_cast<std::size_t>(k)]);
    aggiornaTasti();
}

bool Frm_Solo_Telefono::haTastoMailBox() const {
    return skin_.cTastoMailBox != 0 && skin_.esisteTasto(skin_.cTastoMailBox);
}

void Frm_Solo_Telefono::SettaTastoMailBox(bool visibile, const QString& tooltip) {
    // Stored before the test for the key, so a skin that has no voicemail key still hands the
    // state on to the next one. The tooltip may refer to the string inside casella_, as when
    // dopoCaricamento calls; the new pair copies it before the old value is replaced.
    casella_ = std::pair{visibile, tooltip};
    ControlloSkin* c = haTastoMailBox() ? tastoSkin(skin_.cTastoMailBox) : nullptr;
    if (!c)
        return;
    c->visibile = visibile;
    c->tooltip = tooltip;
    skin_.segnaCambiato(skin_.cTastoMailBox);
    aggiornaTasti();
}

void Frm_Solo_Telefono::SettaIconaMailBox(std::int32_t NewMessages) {
    if (!haTastoMailBox())
        return;
    // Zero or a negative count hides the key and keeps its tooltip; 3 shows it with "3 nuovi
    // messaggi ".
    if (NewMessages < 1)
        SettaTastoMailBox(false, tastoSkin(skin_.cTastoMailBox)->tooltip);
    else
        SettaTastoMailBox(true, QString::number(NewMessages) + QStringLiteral(" nuovi messaggi "));
}

void Frm_Solo_Telefono::mostraChiamatePerse(std::int32_t perse) {
    const std::int32_t k = skin_.cTastoMissedCall;
    ControlloSkin* c = k != 0 ? tastoSkin(k) : nullptr;
    const bool visibile = perse != 0;
    // A hidden key keeps the tooltip it had, so the comparison below sees a change just when the
    // visibility differs.
    const QString tooltip = visibile ? RegistroChiamate::testoChiamatePerse(perse)
                            : c      ? c->tooltip
                                     : QString();
    // Nothing to repaint when the skin has no such key or when it already shows this state.
    if (!c || (c->visibile == visibile && c->tooltip == tooltip))
        return;
    c->visibile = visibile;
    c->tooltip = tooltip;
    skin_.segnaCambiato(k);
    aggiornaTasti();
}

void Frm_Solo_Telefono::nascondiTasto(std::int32_t k) {
    // Key 0 is refused here, since 0 stands for "no such key" in the skin's special key numbers.
    ControlloSkin* c = k > 0 ? tastoSkin(k) : nullptr;
    if (!c || !c->visibile)
        return;
    c->visibile = false;
    // The remembered voicemail state is turned off too, or the next skin load would bring the
    // hidden key back.
    if (k == skin_.cTastoMailBox && casella_)
        casella_->first = false;
    skin_.segnaCambiato(k);
    aggiornaTasti();
}

void Frm_Solo_Telefono::setTooltipDispMex(const QString& testo) {
    if (ControlloSkin* c = skin_.controllo(QStringLiteral("dispMex"))) {
        c->tooltip = testo;
        if (QWidget* w = widgetDi(*c))
            w->setToolTip(testo);
    }
}

void Frm_Solo_Telefono::aggiungiTraccia(const QString& riga) {
    // Lines are added whether the list is on show or not, so it already has its recent history
    // when it opens.
    listDebug_->addItem(riga);
    listDebug_->seguiUltima();
}

void Frm_Solo_Telefono::mostraTraccia(bool visibile) {
    if (!visibile) {
        listDebug_->hide();
        return;
    }
    int fondo = height();
    // The list ends where the do-not-disturb key begins: with its top at 300 the list is 300 high,
    // while a top at 20 is under the minimum and leaves the full window height. A hidden key does
    // not limit it.
    for (const ControlloSkin& c : skin_.tasti)
        if (c.tag.compare(QLatin1String("tog_dnd"), Qt::CaseInsensitive) == 0 && c.visibile &&
            c.geometria.top() >= kAltezzaMinimaTraccia)
            fondo = c.geometria.top();
    listDebug_->setGeometry(0, 0, width(), fondo);
    listDebug_->show();
    listDebug_->raise();
    listDebug_->seguiUltima();
}

bool Frm_Solo_Telefono::tracciaVisibile() const {
    // isHidden() reports an explicit hide() and not whether the list is really on screen, so a
    // list left open still counts as open while the phone window itself is hidden.
    return !listDebug_->isHidden();
}

void Frm_Solo_Telefono::MostraLivelli(int ingresso, int uscita) {
    for (const auto& [nome, livello] : {std::pair{QStringLiteral("ProgressBar1"), ingresso},
                                        std::pair{QStringLiteral("ProgressBar2"), uscita}}) {
        const auto v = ValoreMisuratore(livello);
        ControlloSkin* c = skin_.controllo(nome);
        // No value from ValoreMisuratore means leave the bar as it is; an unchanged value is
        // skipped too, which spares repaints when levels arrive often.
        if (!v || !c || c->valore == *v)
            continue;
        c->valore = *v;
        if (auto* b = qobject_cast<QProgressBar*>(widgetDi(*c)))
            b->setValue(*v);
    }
}

QSlider* Frm_Solo_Telefono::cursore(const QString& nome) const {
    const ControlloSkin* c = skin_.controllo(nome);
    return c ? qobject_cast<QSlider*>(widgetDi(*c)) : nullptr;
}

void Frm_Solo_Telefono::cursoreMosso(const QString& nome, int valore) {
    // Set while applica lays out a slider: the value then comes from the model and is no move by
    // the operator, so nothing is stored or signalled.
    if (sincronizzando_)
        return;
    if (ControlloSkin* c = skin_.controllo(nome))
        c->valore = valore;
    // Any name but the microphone's is taken as the loudspeaker, so a third slider would need its
    // own case here.
    if (nome == kSliderMic)
        emit livelloMicrofono(valore);
    else
        emit livelloAltoparlante(valore);
}

void Frm_Solo_Telefono::setValoreCursore(const QString& nome, std::int32_t valore) {
    // With a slider, setValue runs through cursoreMosso, which stores the value and emits the
    // level signal; QSlider limits it to 0 to 100 and stays silent when it does not change.
    // Without one, the model alone takes the value, with no limit and no signal.
    if (QSlider* s = cursore(nome))
        s->setValue(valore); // reported as a move
    else if (ControlloSkin* c = skin_.controllo(nome))
        c->valore = valore;
}

std::int32_t Frm_Solo_Telefono::valoreSliderMic() const {
    const ControlloSkin* c = skin_.controllo(kSliderMic);
    return c ? c->valore : 0;
}

void Frm_Solo_Telefono::setValoreSliderMic(std::int32_t valore) {
    setValoreCursore(kSliderMic, valore);
}

std::int32_t Frm_Solo_Telefono::valoreSliderSpk() const {
    const ControlloSkin* c = skin_.controllo(kSliderSpk);
    return c ? c->valore : 0;
}

bool Frm_Solo_Telefono::SalvaSkin() {
    return caricatore_.SalvaSkin();
}

TastoSkin* Frm_Solo_Telefono::tasto(std::int32_t i) const {
    if (!skin_.esisteTasto(i))
        return nullptr;
    // Null as well when the key is in the model but its widget has not been made yet.
    return qobject_cast<TastoSkin*>(widgetDi(skin_.tasti[static_cast<std::size_t>(i)]));
}

QWidget* Frm_Solo_Telefono::widgetDi(const ControlloSkin& c) const {
    return widget_.value(chiaveWidget(c), nullptr);
}

// Makes the widget for a control and records it in widget_; look, place and text are left to
// applica. Timers get null, which is why sincronizza passes over them before calling this.
QWidget* Frm_Solo_Telefono::crea(const ControlloSkin& c) {
    QWidget* w = nullptr;
    switch (c.tipo) {
    case TipoControllo::Riquadro:
        return picSkin_;
    case TipoControllo::Immagine: {
        if (c.nome != QLatin1String("imgTasti")) {
            // A picture of the window that is no key (the muted sign).
            auto* l = new QLabel(picSkin_);
            // The mouse goes through the picture to what lies beneath, so the window can still be
            // dragged from there.
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
            w = l;
            break;
        }
        auto* t = new TastoSkin(c.indice, picSkin_);
        connect(t, &TastoSkin::premuto, this, &Frm_Solo_Telefono::tastoPremuto);
        connect(t, &TastoSkin::mosso, this, &Frm_Solo_Telefono::tastoMosso);
        connect(t, &TastoSkin::rilasciato, this, &Frm_Solo_Telefono::tastoRilasciato);
        w = t;
        break;
    }
    case TipoControllo::Etichetta: {
        QWidget* contenitore = picSkin_;
        // These labels are children of the window and not of the background. Once sincronizza has
        // lowered the background, they lie above it and above all the controls inside it.
        if (c.nome.startsWith(QLatin1String("lbl_")))
            contenitore = this;
        auto* l = new QLabel(contenitore);
        l->setAutoFillBackground(true);
        if (c.nome == kDispNum) {
            // The number display: copied by a click, a reload by a double click, and a monitor
            // tile or a key of the program dropped on it calls that number.
            l->setAcceptDrops(true);
            l->installEventFilter(this);
        }
        w = l;
        break;
    }
    case TipoControllo::CasellaTesto:
        w = new QLineEdit(picSkin_);
        break;
    case TipoControllo::BarraProgresso: {
        auto* b = new QProgressBar(picSkin_);
        b->setTextVisible(false);
        w = b;
        break;
    }
    case TipoControllo::Cursore: {
        auto* cur = new QSlider(Qt::Horizontal, picSkin_);
        // Set before the signal is connected, so setting up the slider reports nothing.
        cur->setRange(0, 100);
        // The name is copied into the lambda because the slider can outlive the model entry c
        // refers to, which a skin load may replace.
        const QString nome = c.nome;
        connect(cur, &QSlider::valueChanged, this, [this, nome](int v) { cursoreMosso(nome, v); });
        w = cur;
        break;
    }
    case TipoControllo::Timer:
        return nullptr;
    }
    // Object name and map key are the same string, so a later widgetDi for the same control finds
    // this widget again, also under another skin.
    w->setObjectName(chiaveWidget(c));
    widget_.insert(chiaveWidget(c), w);
    return w;
}

void Frm_Solo_Telefono::applica(QWidget* w, const ControlloSkin& c) {
    if (c.tipo == TipoControllo::Riquadro) {
        // The background picture decides the size when there is one; the skin's own dimension
        // serves when there is none.
        picSkin_->setGeometry(
            QRect(QPoint(0, 0), c.immagine.isNull() ? skin_.dimensione : c.immagine.size()));
        picSkin_->setPixmap(QPixmap::fromImage(c.immagine));
        picSkin_->setVisible(c.visibile);
        return;
    }
    w->setGeometry(c.geometria);
    w->setToolTip(tooltipMostrato(c));
    w->setVisible(c.visibile);
    if (auto* t = qobject_cast<TastoSkin*>(w)) {
        t->setImmagine(c.immagine, c.adatta);
        return;
    }
    if (c.tipo == TipoControllo::Immagine) {
        if (auto* l = qobject_cast<QLabel*>(w)) {
            l->setScaledContents(c.adatta);
            l->setPixmap(QPixmap::fromImage(c.immagine));
        }
        return;
    }
    if (c.tipo == TipoControllo::Etichetta || c.tipo == TipoControllo::CasellaTesto) {
        QFont f(c.fontNome);
        f.setPointSizeF(c.fontPunti);
        f.setBold(c.grassetto);
        w->setFont(f);
        QPalette pal = w->palette();
        const QColor testo = ColoreDaNumero(c.coloreTesto);
        const QColor fondo = ColoreDaNumero(c.coloreSfondo);
        // Two roles for each colour, since a label draws with WindowText and Window and a line
        // edit with Text and Base.
        pal.setColor(QPalette::WindowText, testo);
        pal.setColor(QPalette::Text, testo);
        pal.setColor(QPalette::Window, fondo);
        pal.setColor(QPalette::Base, fondo);
        w->setPalette(pal);
        if (auto* l = qobject_cast<QLabel*>(w)) {
            TestoAdattato::impostaFontBase(l);
            TestoAdattato::mostra(l, c.testo);
        } else if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setText(c.testo);
        return;
    }
    if (auto* b = qobject_cast<QProgressBar*>(w)) {
        b->setOrientation(c.orientamento == 1 ? Qt::Vertical : Qt::Horizontal);
        b->setValue(c.valore);
    } else if (auto* s = qobject_cast<QSlider*>(w)) {
        s->setOrientation(c.orientamento == 1 ? Qt::Vertical : Qt::Horizontal);
        // Laying the window out moves no level.
        const bool prima = sincronizzando_;
        sincronizzando_ = true;
        s->setValue(c.valore);
        // Goes back to the earlier value and not to false, so an enclosing section that holds
        // signals back stays in force.
        sincronizzando_ = prima;
    }
}

void Frm_Solo_Telefono::sincronizza() {
    std::vector<ControlloSkin*> ordine = skin_.ordine();
    QSet<QString> presenti;
    for (ControlloSkin* c : ordine) {
        if (c->tipo == TipoControllo::Timer)
            continue;
        presenti.insert(chiaveWidget(*c));
        // A widget is reused when the new skin has a control with the same key, so its connections
        // and event filter stay; otherwise it is made now.
        QWidget* w = widgetDi(*c);
        if (!w)
            w = crea(*c);
        applica(w, *c);
    }
    // Keys and labels an earlier skin added: a key may be deleting itself from its own click.
    for (auto it = widget_.begin(); it != widget_.end();) {
        if (!presenti.contains(it.key())) {
            it.value()->hide();
            // Hidden at once but deleted from the event loop, since the code that called for the
            // new skin may still be running inside this widget's signal.
            it.value()->deleteLater();
            it = widget_.erase(it);
        } else {
            ++it;
        }
    }
    // Stacking: the background at the back, then each control by when it was brought forward.
    std::stable_sort(ordine.begin(), ordine.end(),
                     [](const ControlloSkin* a, const ControlloSkin* b) { return a->z < b->z; });
    // Raising the widgets in rising z leaves the highest on top. Equal z keeps the model's order,
    // thanks to the stable sort.
    picSkin_->lower();
    for (ControlloSkin* c : ordine)
        if (c->tipo != TipoControllo::Riquadro && c->tipo != TipoControllo::Timer)
            if (QWidget* w = widgetDi(*c))
                w->raise();
    // Has to come before mostraTraccia, which takes the list's size from the window's width and
    // height.
    setFixedSize(skin_.dimensione);
    // A new layout: the trace list, when it shows, is placed on it again and stays in front.
    if (tracciaVisibile())
        mostraTraccia(true);
    // A skin without a region must clear the mask, or the window would keep the outline of the
    // skin before it.
    if (skin_.regione)
        setMask(*skin_.regione);
    else
        clearMask();
    // All controls have just been painted, so the marks left over are thrown away to spare a
    // second repaint.
    skin_.prendiCambiati();
}

void Frm_Solo_Telefono::aggiornaTasti() {
    // Taking the set also empties it, so a mark is handled once. A marked key without a widget is
    // skipped here and gets its look from sincronizza.
    const QSet<std::int32_t> cambiati = skin_.prendiCambiati();
    for (const std::int32_t i : cambiati)
        if (TastoSkin* t = tasto(i))
            applica(t, skin_.tasti[static_cast<std::size_t>(i)]);
}

void Frm_Solo_Telefono::setTestoEtichetta(std::int32_t n, const QString& testo) {
    if (n < 0 || static_cast<std::size_t>(n) >= skin_.etichette.size())
        return;
    ControlloSkin& e = skin_.etichette[static_cast<std::size_t>(n)];
    // The same text again stops here, so LabelAggiuntiva_Change runs for real changes alone.
    if (e.testo == testo)
        return;
    e.testo = testo;
    // The skin's label as wide as it is: a longer text shows in a smaller font, or cut.
    if (auto* l = qobject_cast<QLabel*>(widgetDi(e)))
        TestoAdattato::mostra(l, testo);
    // Called after the model has the new text, so a handler that reads the label through skin_
    // finds the new value.
    puntatore_.LabelAggiuntiva_Change(n);
}

QString Frm_Solo_Telefono::testoEtichetta(std::int32_t n) const {
    if (n < 0 || static_cast<std::size_t>(n) >= skin_.etichette.size())
        return {};
    return skin_.etichette[static_cast<std::size_t>(n)].testo;
}

void Frm_Solo_Telefono::setTestoControllo(const QString& nome, const QString& testo) {
    ControlloSkin* c = skin_.controllo(nome);
    if (!c)
        return;
    c->testo = testo;
    if (auto* l = qobject_cast<QLabel*>(widgetDi(*c)))
        TestoAdattato::mostra(l, testo);
}

QString Frm_Solo_Telefono::testoControllo(const QString& nome) const {
    const ControlloSkin* c = skin_.controllo(nome);
    return c ? c->testo : QString();
}

void Frm_Solo_Telefono::keyPressEvent(QKeyEvent* e) {
    // Held until the method returns, so whatever the key handler sets off counts as the operator's
    // input.
    const InputOperatore operatore(inputOperatore_);
    // A handler that returns true has used up the key; without a handler, or when it returns
    // false, Qt's normal handling follows.
    if (gestoreTasti && gestoreTasti(e))
        return;
    QWidget::keyPressEvent(e);
}

void Frm_Solo_Telefono::tastoPremuto(std::int32_t i, Qt::MouseButton b) {
    const auto azione = puntatore_.imgTasti_MouseDown(i, pulsante(b));
    // The pressed look has to be painted before a drag starts, because exec() below does not
    // return until the drag is over.
    aggiornaTasti();
    if (azione != PuntatoreTasti::Azione::TrascinaChiamata)
        return;
    // The current call, dragged from the transfer key or the first line key, travels to whatever
    // takes it (an extension of the monitor, a speed key) as the key's name and tag.
    TastoSkin* t = tasto(i);
    if (!t)
        return;
    auto* mime = new QMimeData;
    // The payload is the control name, a bar and the tag: a key tagged line_1 travels as
    // "imgTasti|line_1" in UTF-8.
    mime->setData(
        UserMonitor::kMimeControllo,
        (QStringLiteral("imgTasti|") + skin_.tasti[static_cast<std::size_t>(i)].tag).toUtf8());
    auto* drag = new QDrag(t);
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction);
}

void Frm_Solo_Telefono::tastoMosso(std::int32_t i, Qt::MouseButtons b) {
    puntatore_.imgTasti_MouseMove(i, b.testFlag(Qt::RightButton));
    aggiornaTasti();
}

void Frm_Solo_Telefono::tastoRilasciato(std::int32_t i, Qt::MouseButton b, bool dentro) {
    // Told of every release, also outside the key or with another button, so that the press ends
    // in puntatore_; the test below decides whether it was a click.
    puntatore_.imgTasti_MouseUp(i);
    aggiornaTasti();
    if (b == Qt::LeftButton && dentro) {
        // Set before the signal goes out, so the slots of imgTasti_Click can already read which
        // key was clicked.
        puntatore_.UltimoTastoCliccato = i;
        const InputOperatore operatore(inputOperatore_);
        emit imgTasti_Click(i);
    }
}

bool Frm_Solo_Telefono::eventoDispNum(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        // A double click also passes here: Qt sends press, release, double click, release, so
        // dispNum_Click goes out once before dispNum_DblClick and once after it.
        if (e->button() == Qt::LeftButton)
            emit dispNum_Click();
        return false;
    }
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            const InputOperatore operatore(inputOperatore_);
            emit dispNum_DblClick();
        }
        return false;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Only the program's own controls: a text from elsewhere starts no call.
        auto* e = static_cast<QDragMoveEvent*>(event);
        if (!e->mimeData() || !e->mimeData()->hasFormat(UserMonitor::kMimeControllo)) {
            e->ignore();
            return true;
        }
        e->acceptProposedAction();
        // The signal goes out once as the drag enters; the moves that follow are just accepted, so
        // that the drop stays allowed.
        if (event->type() == QEvent::DragEnter)
            emit dispNum_DragOver();
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        const QMimeData* mime = e->mimeData();
        if (!mime || !mime->hasFormat(UserMonitor::kMimeControllo)) {
            e->ignore();
            return true;
        }
        QString nome, tag;
        UserMonitor::controlloTrascinato(mime, e->source(), nome, tag);
        // A monitor tile carries its extension as the drag's text.
        const QString id = mime->hasText() ? mime->text().trimmed() : QString();
        e->acceptProposedAction();
        const InputOperatore operatore(inputOperatore_);
        // The id is empty when the drag carries no text, as with the program's own keys, and the
        // receiver then has the tag to go by.
        emit dispNum_DragDrop(id, tag);
        return true;
    }
    default:
        return false;
    }
}

bool Frm_Solo_Telefono::eventFilter(QObject* watched, QEvent* event) {
    // The display's widget is looked up each time, since a skin load can replace it.
    if (const ControlloSkin* d = skin_.controllo(kDispNum); d && watched == widgetDi(*d))
        return eventoDispNum(event);
    if (watched != picSkin_)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (puntatore_.PicSkin_MouseDown(pulsante(e->button())) ==
            PuntatoreTasti::Azione::TrascinaFinestra) {
            trascinando_ = true;
            // The distance from the window's corner to the pointer: a press at 500, 300 on a
            // window at 450, 250 stores 50, 50, and a move to 520, 310 then puts the window at
            // 470, 260.
            trascina_ = e->globalPosition().toPoint() - pos();
        }
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        const auto azione = puntatore_.PicSkin_MouseMove(e->buttons().testFlag(Qt::LeftButton),
                                                         e->buttons().testFlag(Qt::RightButton),
                                                         e->position().toPoint());
        aggiornaTasti();
        // Both conditions are needed: trascina_ holds a valid distance only after a press that
        // began a window drag.
        if (azione == PuntatoreTasti::Azione::TrascinaFinestra && trascinando_)
            move(e->globalPosition().toPoint() - trascina_);
        return true;
    }
    case QEvent::MouseButtonRelease:
        // Any button's release ends the drag, so a later move cannot use the old distance.
        trascinando_ = false;
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}
