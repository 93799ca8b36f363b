/*
 * Builds and runs the main window: dial field, three lines, toggles, traces, popup menu and tray
 * icon. Typed texts and toggles are kept in the shared AppState, while calls and other windows are
 * reached through azioniChiamata and through callbacks that may be unset. Other code brings states
 * and numbers back through the methods that show them. An event filter on the child widgets
 * gathers typing, dragging and double clicks in one place. UsaTelefonoInterno decides whether
 * showing, hiding and placing act on the phone window or on this one.
 */
#include "ui/Frm_Main_Asterisk.h"

#include "shell/AppState.h"
#include "ui/AggiornamentoDifferito.h"
#include "ui/ListaTraccia.h"
#include "ui/TestoAdattato.h"
#include "ui/TwipsFinestra.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionButton>
#include <QSystemTrayIcon>
#include <QWindow>

namespace {
// The tray pictures: a round lamp, grey when not connected, green when connected.
QIcon lampada(const QColor& colore) {
    // The circle spans 3 to 29 in a 32-pixel picture, so the 2-pixel outline, one pixel of it
    // outside the circle, is not cut at the edges.
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(colore);
    g.setPen(QPen(Qt::black, 2));
    g.drawEllipse(3, 3, 26, 26);
    return QIcon(p);
}
} // namespace

Frm_Main_Asterisk::Frm_Main_Asterisk(AppState& state, QWidget* parent)
    : QMainWindow(parent, Qt::Tool | Qt::FramelessWindowHint), state_(state) {
    // Not in the task bar while the tray icon leads back to it; without a tray the task bar's
    // button is the way back to a minimised window.
    if (!trayDisponibile())
        setWindowFlag(Qt::Tool, false);
    setObjectName(QStringLiteral("Frm_Main_Asterisk"));
    setWindowTitle(QStringLiteral("BREVOXTEL"));
    iconaNonConnesso_ = new QIcon(lampada(QColor(150, 150, 150)));
    iconaConnesso_ = new QIcon(lampada(QColor(0, 190, 0)));
    setWindowIcon(*iconaNonConnesso_);
    // The order counts: the loop over the labels and aggiornaStato() need the widgets made by
    // costruisci(), and the tray icon takes the menu made by costruisciMenu().
    costruisci();
    costruisciMenu();
    // Labels carry texts from the PBX and the network (caller names, channels): never rich text.
    for (QLabel* l : findChildren<QLabel*>())
        l->setTextFormat(Qt::PlainText);
    Tray = new QSystemTrayIcon(*iconaNonConnesso_, this);
    connect(Tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Context)
            return; // the context menu is shown by the tray itself
        // Only a plain click shows or hides the window; other reasons, such as a middle click, are
        // ignored.
        if (r == QSystemTrayIcon::Trigger)
            mnuIconizza_Click();
    });
    Tray->setContextMenu(Menu);
    const double tpp = Twips::perPixel(this);
    resize(Twips::inPixel(13140, tpp), Twips::inPixel(6180, tpp));
    aggiornaStato();
}

Frm_Main_Asterisk::~Frm_Main_Asterisk() {
    // The two icons are no QObjects, so no parent frees them. The window and the tray hold shared
    // copies of their own, which stay valid.
    delete iconaNonConnesso_;
    delete iconaConnesso_;
}

void Frm_Main_Asterisk::costruisci() {
    centro_ = new QWidget(this);
    centro_->setAutoFillBackground(true);
    QPalette pal = centro_->palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    centro_->setPalette(pal);
    setCentralWidget(centro_);
    QWidget* c = centro_;
    auto nome = [](QWidget* w, const char* n) {
        w->setObjectName(QString::fromLatin1(n));
        return w;
    };

    Label1_0 = new QLabel(QStringLiteral("Numero da chiamare"), c);
    nome(Label1_0, "Label1_0");
    Label1_0->setStyleSheet(QStringLiteral("color: yellow; background: rgb(128,128,255);"));
    Twips::posiziona(Label1_0, 90, 0, 2145, 255);
    TxtNumeroDaChiamare = new QComboBox(c);
    nome(TxtNumeroDaChiamare, "TxtNumeroDaChiamare");
    TxtNumeroDaChiamare->setEditable(true);
    QFont grassetto = TxtNumeroDaChiamare->font();
    grassetto.setBold(true);
    TxtNumeroDaChiamare->setFont(grassetto);
    Twips::posiziona(TxtNumeroDaChiamare, 30, 210, 2895, 360);
    connect(TxtNumeroDaChiamare, &QComboBox::editTextChanged, this,
            &Frm_Main_Asterisk::TxtNumeroDaChiamare_Change);
    // The combo box has a line edit only because it was made editable above.
    if (TxtNumeroDaChiamare->lineEdit()) {
        connect(TxtNumeroDaChiamare->lineEdit(), &QLineEdit::returnPressed, this, [this] {
            if (azioniChiamata)
                azioniChiamata->cmdDialAsterisk_Click();
        });
        // Only what the operator types is read for hidden words: never a number the program
        // shows (a caller's, one PQ71 asked for), one picked from the list, or the list's
        // completion of a typed digit.
        connect(TxtNumeroDaChiamare->lineEdit(), &QLineEdit::textEdited, this,
                &Frm_Main_Asterisk::TxtNumeroDaChiamare_Digitato);
    }

    const int topLinea[3] = {660, 870, 1080};
    for (int i = 0; i < 3; ++i) {
        cmdLinea[i] = new QPushButton(QString::number(i + 1), c);
        cmdLinea[i]->setObjectName(QStringLiteral("cmdLinea_%1").arg(i));
        Twips::posiziona(cmdLinea[i], 30, topLinea[i], 380, 225);
        // The click is only announced: the bold key and the labels on view change when
        // mostraLineaCorrente() is called.
        connect(cmdLinea[i], &QPushButton::clicked, this, [this, i] { emit cmdLinea_Click(i); });
        lblStatoLINEA[i] = new QLabel(c);
        lblStatoLINEA[i]->setObjectName(QStringLiteral("lblStatoLINEA_%1").arg(i));
        lblStatoLINEA[i]->setWordWrap(true);
        Twips::posiziona(lblStatoLINEA[i], 450, 630, 2505, 465);
        lblNumero[i] = new QLabel(c);
        lblNumero[i]->setObjectName(QStringLiteral("lblNumero_%1").arg(i));
        Twips::posiziona(lblNumero[i], 450, 1080, 2505, 225);
        lblStatoLINEA[i]->setVisible(i == 0);
        lblNumero[i]->setVisible(i == 0);
    }
    cmdDialAsterisk = new QPushButton(QStringLiteral("☎"), c);
    nome(cmdDialAsterisk, "cmdDialAsterisk");
    cmdDialAsterisk->setToolTip(QStringLiteral("Chiama"));
    cmdDialAsterisk->setStyleSheet(QStringLiteral("color: green; font-size: 20px;"));
    Twips::posiziona(cmdDialAsterisk, 3090, 60, 615, 615);
    // azioniChiamata is looked up at the click, so it may be set after the window is built; until
    // then the operator gets a line in the connection trace.
    connect(cmdDialAsterisk, &QPushButton::clicked, this, [this] {
        if (azioniChiamata)
            azioniChiamata->cmdDialAsterisk_Click();
        else
            Mess(QStringLiteral("Chiamata non disponibile"));
    });
    cmdHangUp = new QPushButton(QStringLiteral("☎"), c);
    nome(cmdHangUp, "cmdHangUp");
    cmdHangUp->setToolTip(QStringLiteral("Riattacca"));
    cmdHangUp->setStyleSheet(QStringLiteral("color: red; font-size: 20px;"));
    Twips::posiziona(cmdHangUp, 3690, 60, 585, 615);
    connect(cmdHangUp, &QPushButton::clicked, this, [this] {
        if (azioniChiamata)
            azioniChiamata->cmdHangUP_Click();
        else
            Mess(QStringLiteral("Riaggancio non disponibile"));
    });
    auto* l1 = new QLabel(QStringLiteral("Interno "), c);
    nome(l1, "Label1_1");
    Twips::posiziona(l1, 3090, 690, 825, 195);
    TxtInterno = new QLineEdit(c);
    nome(TxtInterno, "TxtInterno");
    // The size is taken before mostraInterno() ever shrinks the font, so each later fit starts
    // from the designed one. A font set in pixels reports no point size, and fontInterno_ then
    // keeps the value it had.
    if (TxtInterno->font().pointSizeF() > 0)
        fontInterno_ = TxtInterno->font().pointSizeF();
    Twips::posiziona(TxtInterno, 3060, 870, 855, 315);
    // The box is the own channel: what the operator types is the channel in force.
    connect(TxtInterno, &QLineEdit::textEdited, this,
            [this](const QString& t) { state_.pannello.TxtInterno = t; });
    connect(TxtInterno, &QLineEdit::editingFinished, this, [this] { mostraInterno(); });
    auto* l11 = new QLabel(QStringLiteral("Coda"), c);
    nome(l11, "Label1_11");
    Twips::posiziona(l11, 3960, 690, 555, 195);
    TxtCoda = new QLineEdit(c);
    nome(TxtCoda, "TxtCoda");
    Twips::posiziona(TxtCoda, 3930, 870, 615, 315);
    // textEdited comes only from the operator's typing, so the setText() in aggiornaStato() does
    // not write back into the state.
    connect(TxtCoda, &QLineEdit::textEdited, this,
            [this](const QString& t) { state_.TxtCoda = t; });
    user_Monitor = new QLabel(c);
    nome(user_Monitor, "user_Monitor");
    user_Monitor->setAlignment(Qt::AlignCenter);
    user_Monitor->setFrameShape(QFrame::Box);
    user_Monitor->setStyleSheet(QStringLiteral("background: rgb(200,230,200); font-size: 9px;"));
    Twips::posiziona(user_Monitor, 4350, 60, 555, 585);

    // The three toggles are graphical: a button that stays down while checked, its caption
    // across the whole control.
    const QString toggle = QStringLiteral(
        "QCheckBox { border: 1px solid rgb(96,96,96); border-radius: 2px;"
        " background: rgb(224,224,224); padding: 0px 1px; spacing: 0px; }"
        "QCheckBox:checked { background: rgb(150,150,150); border-color: rgb(40,40,40); }"
        "QCheckBox::indicator { width: 0px; height: 0px; border: none; image: none; }");
    chkMini = new QCheckBox(QStringLiteral("mini"), c);
    chkMini->setStyleSheet(toggle);
    nome(chkMini, "chkMini");
    Twips::posiziona(chkMini, 4950, 30, 555, 285);
    // The box holds the state of the view even while hidden; AbilitaTastoMini() brings it into
    // sight.
    chkMini->setVisible(false);
    // Whoever changes the box (the operator, the start-up, the profile, a dial-field code), the
    // view follows and the profile keeps it.
    connect(chkMini, &QCheckBox::toggled, this, [this] {
        // Visualizza() copies the box into state_.chkMini, so it has to run before the save for
        // the profile to find the new view there.
        Visualizza();
        if (salvaProfilo)
            salvaProfilo();
    });
    chkPredictive = new QCheckBox(QStringLiteral("PD"), c);
    chkPredictive->setStyleSheet(toggle);
    nome(chkPredictive, "chkPredictive");
    chkPredictive->setToolTip(QStringLiteral("Chiamata in Predictive Dial"));
    Twips::posiziona(chkPredictive, 4950, 330, 435, 285);
    // toggled comes with any change of the box and keeps the state in step; clicked comes only
    // from the operator. impostaPredittivo() therefore changes the state without counting as a
    // click.
    connect(chkPredictive, &QCheckBox::toggled, this,
            [this](bool v) { state_.pannello.chkPredictive = v; });
    connect(chkPredictive, &QCheckBox::clicked, this, &Frm_Main_Asterisk::predittivoCliccato);
    chkMonitor = new QCheckBox(QStringLiteral("Mon"), c);
    chkMonitor->setStyleSheet(toggle);
    nome(chkMonitor, "chkMonitor");
    chkMonitor->setToolTip(QStringLiteral("Monitor Interni"));
    Twips::posiziona(chkMonitor, 5370, 330, 495, 285);
    // The monitor window follows the operator's click, not each change of the box: code that calls
    // setChecked() must also call chkMonitor_Click() if the window is to follow.
    connect(chkMonitor, &QCheckBox::clicked, this, &Frm_Main_Asterisk::chkMonitor_Click);
    connect(chkMonitor, &QCheckBox::toggled, this, &Frm_Main_Asterisk::monitorCambiato);
    cmdConnetti = new QPushButton(QStringLiteral("conn"), c);
    nome(cmdConnetti, "cmdConnetti");
    cmdConnetti->setToolTip(QStringLiteral("Connetti ad Asterisk Monitor"));
    cmdConnetti->setCheckable(true);
    Twips::posiziona(cmdConnetti, 5490, 30, 615, 285);
    connect(cmdConnetti, &QPushButton::clicked, this, [this] {
        // The key's pressed look follows the link, not the click.
        cmdConnetti->setChecked(FlagAutenticato);
        if (cmdConnetti_Click)
            cmdConnetti_Click();
    });
    cmdLanciaAgenda = new QPushButton(QStringLiteral("agenda"), c);
    nome(cmdLanciaAgenda, "cmdLanciaAgenda");
    Twips::posiziona(cmdLanciaAgenda, 5880, 330, 705, 315);
    connect(cmdLanciaAgenda, &QPushButton::clicked, this, [this] {
        if (cmdLanciaAgenda_Click)
            cmdLanciaAgenda_Click();
    });
    cmd_TelefonoInterno = new QPushButton(QStringLiteral("tel."), c);
    nome(cmd_TelefonoInterno, "cmd_TelefonoInterno");
    Twips::posiziona(cmd_TelefonoInterno, 6570, 330, 405, 315);
    connect(cmd_TelefonoInterno, &QPushButton::clicked, this,
            &Frm_Main_Asterisk::cmd_TelefonoInterno_Click);

    const int leftImg[3] = {6120, 6390, 6600};
    const int widthImg[3] = {255, 315, 315};
    const QString segni[3] = {QStringLiteral("▼"), QStringLiteral("_"), QStringLiteral("▣")};
    for (int i = 0; i < 3; ++i) {
        // These labels serve as window buttons. A QLabel has no click signal, so their presses are
        // caught in eventFilter(), which finds them by their index here.
        ImgMinimizza[i] = new QLabel(segni[i], c);
        ImgMinimizza[i]->setObjectName(QStringLiteral("ImgMinimizza_%1").arg(i));
        ImgMinimizza[i]->setAlignment(Qt::AlignCenter);
        ImgMinimizza[i]->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
        Twips::posiziona(ImgMinimizza[i], leftImg[i], 0, widthImg[i], 240);
    }
    FileListCodaOutgoing = new QListWidget(c);
    nome(FileListCodaOutgoing, "FileListCodaOutgoing");
    Twips::posiziona(FileListCodaOutgoing, 4650, 630, 2355, 675);
    connect(FileListCodaOutgoing, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* i) { emit fileInCodaCliccato(i->text()); });
    Command3 = new QPushButton(QStringLiteral("send imbo"), c);
    nome(Command3, "Command3");
    Twips::posiziona(Command3, 7140, 60, 885, 315);
    connect(Command3, &QPushButton::clicked, this, [this] {
        if (Command3_Click)
            Command3_Click();
    });
    lblstato = new QLabel(c);
    nome(lblstato, "lblstato");
    lblstato->setAutoFillBackground(true);
    lblstato->setStyleSheet(
        QStringLiteral("color: red; font-weight: bold; background: rgb(192,192,192);"));
    Twips::posiziona(lblstato, 0, 1320, 12915, 285);
    // The connection trace is emptied by the line that takes it over 1000 lines; the event
    // trace when it holds more than 1000 lines and the next one comes.
    List1 = new ListaTraccia(1000, ListaTraccia::Svuota::DopoAggiunta, c);
    nome(List1, "List1");
    Twips::posiziona(List1, 0, 1800, 13095, 1620);
    List2 = new ListaTraccia(1000, ListaTraccia::Svuota::PrimaAggiunta, c);
    nome(List2, "List2");
    Twips::posiziona(List2, 60, 3780, 13065, 1230);
    // The list's viewport is named, not the list itself, because the viewport is what receives the
    // mouse events.
    trascinano_ = {Label1_0, l1, l11, user_Monitor, FileListCodaOutgoing->viewport()};
    for (int i = 0; i < 3; ++i)
        trascinano_ << lblStatoLINEA[i] << lblNumero[i];
    for (QObject* o : std::as_const(trascinano_))
        o->installEventFilter(this);
    // This runs after the controls are made, since only those that exist now get the filter.
    // Widgets of the loop above are met again, but installing the same filter twice does not
    // deliver an event twice.
    for (QWidget* w : c->findChildren<QWidget*>())
        w->installEventFilter(this);
    // The captions are measured against the final sizes and styles, so this comes last.
    adattaDidascalie();
}

// The whole caption is read from the button itself. The method is therefore meant to run once:
// after an elision a second run would take the shortened caption for the whole one.
void Frm_Main_Asterisk::adattaDidascalie() {
    // The controls keep their design places and sizes, which were drawn for another font: a
    // caption that would be cut gets a smaller font, and when even the smallest does not fit it
    // is elided, with the whole caption as tooltip.
    constexpr qreal kPuntiMinimi = 6.0;
    auto spazio = [](QAbstractButton* b) {
        QStyleOptionButton opt;
        opt.initFrom(b);
        // The style measures the rectangle it is given, so the option carries the button's own
        // size with its origin at 0,0.
        opt.rect = QRect(QPoint(0, 0), b->size());
        // Check boxes and push buttons keep their caption in different parts of the control, so
        // the style is asked for the matching one.
        const bool casella = qobject_cast<QCheckBox*>(b) != nullptr;
        const QRect r = b->style()->subElementRect(
            casella ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents, &opt, b);
        // A little room for the focus frame around the caption.
        return r.width() - 4;
    };
    for (QAbstractButton* b : centro_->findChildren<QAbstractButton*>()) {
        // Buttons styled with a pixel size of their own (the call keys) are drawn as designed.
        if (b->text().isEmpty() || b->styleSheet().contains(QLatin1String("font-size")))
            continue;
        const QString intero = b->text();
        QFont f = b->font();
        qreal punti = f.pointSizeF() > 0 ? f.pointSizeF() : 9.0;
        while (QFontMetrics(f).horizontalAdvance(intero) > spazio(b) && punti > kPuntiMinimi) {
            // The size falls by half a point at a time and stops at 6: a 9-point caption is tried
            // at 8.5, 8 and so on, six steps at most.
            punti = std::max(kPuntiMinimi, punti - 0.5);
            f.setPointSizeF(punti);
        }
        b->setFont(f);
        const QFontMetrics fm(f);
        if (fm.horizontalAdvance(intero) <= spazio(b))
            continue;
        b->setText(fm.elidedText(intero, Qt::ElideRight, std::max(0, spazio(b))));
        // A button with a tooltip of its own, such as the connect key, keeps it even when its
        // caption is elided.
        if (b->toolTip().isEmpty())
            b->setToolTip(intero);
    }
}

void Frm_Main_Asterisk::costruisciMenu() {
    Menu = new QMenu(QStringLiteral("Menu"), this);
    Menu->setObjectName(QStringLiteral("Menu"));
    // Adds an entry to the menu and returns its action. The function may be empty, for entries
    // whose check mark is only read, as noCheckPrefissi() does, or whose handler is connected
    // afterwards.
    auto voce = [this](const char* nome, const QString& testo, std::function<void()> f) {
        QAction* a = Menu->addAction(testo);
        a->setObjectName(QString::fromLatin1(nome));
        connect(a, &QAction::triggered, this, [f = std::move(f)] {
            if (f)
                f();
        });
        return a;
    };
    // The caption is read at the click, so the action receives the text that mostraAzione() set
    // last.
    mnuAzione = voce("mnuAzione", QStringLiteral("Chiama"), [this] {
        if (azioniChiamata)
            azioniChiamata->mnuAzione_Click(mnuAzione->text());
    });
    mnuNoCheckPrefissi = voce("mnuNoCheckPrefissi", QStringLiteral("Non fissare prefisso"), {});
    mnuNoCheckPrefissi->setCheckable(true);
    mnuAgenda = voce("mnuAgenda", QStringLiteral("Agenda"), [this] {
        if (cmdLanciaAgenda_Click)
            cmdLanciaAgenda_Click();
    });
    mnuMonitor = voce("mnuMonitor", QStringLiteral("Monitor"), [this] {
        // setChecked() emits no clicked signal, so the handler that shows or hides the monitor
        // window is called by hand.
        chkMonitor->setChecked(!chkMonitor->isChecked());
        chkMonitor_Click();
    });
    mnuNascondiDTMF = voce("mnuNascondiDTMF", QStringLiteral("Nascondi Tasti DTMF"), [this] {
        // The state is flipped first and the check mark then set from it, so the mark always ends
        // up equal to the state.
        state_.NascondiTastiDTMF = !state_.NascondiTastiDTMF;
        aggiornaNascondiDTMF();
    });
    mnuNascondiDTMF->setCheckable(true);
    mnuIconizza =
        voce("mnuIconizza", QStringLiteral("Riduci a Icona"), [this] { mnuIconizza_Click(); });
    MnuPrimopiano =
        voce("MnuPrimopiano", QStringLiteral("Primo Piano"), [this] { MnuPrimopiano_Click(); });
    MnuPrimopiano->setCheckable(true);
    // The check mark is the setting; a triggered checkable action has already flipped it.
    disconnect(MnuPrimopiano, &QAction::triggered, nullptr, nullptr);
    // MnuPrimopiano_Click(), connected by voce(), flips the mark itself and would undo the flip of
    // the menu click. This connection takes its place and only copies the mark to the state before
    // applying it.
    connect(MnuPrimopiano, &QAction::triggered, this, [this] {
        state_.MnuPrimopiano = MnuPrimopiano->isChecked();
        GestPrimoPiano();
    });
    mnuVisibilesuAttivita =
        voce("mnuVisibilesuAttivita", QStringLiteral("Visibile su Attività"), {});
    mnuVisibilesuAttivita->setCheckable(true);
    // triggered comes from a choice in the menu, not from setChecked(), so
    // impostaVisibileSuAttivita() sets the mark without saving the profile.
    connect(mnuVisibilesuAttivita, &QAction::triggered, this, [this](bool v) {
        state_.mnuVisibilesuAttivita = v;
        if (salvaProfilo)
            salvaProfilo();
    });
    const QString angoli[3] = {QStringLiteral("Riposiziona alto/dx"),
                               QStringLiteral("Riposiziona basso/dx"),
                               QStringLiteral("Riposiziona alto/sx")};
    for (int i = 0; i < 3; ++i) {
        // The index goes unchanged to mnuRiposiziona_Click() and on to Twips::angolo(), so the
        // order of the captions must not change on its own.
        mnuRiposiziona[i] =
            voce("mnuRiposiziona", angoli[i], [this, i] { mnuRiposiziona_Click(i); });
        mnuRiposiziona[i]->setCheckable(true);
    }
    mnuHangup = voce("mnuHangup", QStringLiteral("Riattacca"), [this] {
        if (azioniChiamata)
            azioniChiamata->cmdHangUP_Click();
    });
    Menu->addSeparator();
    mnuFrmVortiqAction = voce("mnuFrmVortiq", QStringLiteral("FrmVortiq"), [this] {
        if (mnuFrmVortiq)
            mnuFrmVortiq();
    });
    mnuDebug = voce("mnuDebug", QStringLiteral("Debug"), {});
    mnuDebug->setCheckable(true);
    // The entry is not offered to the operator; debugAttivo() still reads its check mark.
    mnuDebug->setVisible(false);
    mnuConfigAction = voce("mnuConfig", QStringLiteral("Configurazione"), [this] {
        if (mnuConfig)
            mnuConfig();
    });
    Menu->addSeparator();
    mnuHelpAction = voce("mnuHelp", QStringLiteral("Help"), [this] {
        if (mnuHelp)
            mnuHelp();
    });
    mnuEsci = voce("mnuesci", QStringLiteral("Termina"), [this] { mnuEsci_Click(); });
    mnu_pwdxchmanAction =
        voce("mnu_pwdxchman", QStringLiteral("Password per Chiamata Manuale"), [this] {
            if (mnu_pwdxchman)
                mnu_pwdxchman();
        });
    mnu_registrazioniAction =
        voce("mnu_registrazioni", QStringLiteral("Registrazioni Vocali"), [this] {
            if (mnu_registrazioni)
                mnu_registrazioni();
        });
}

void Frm_Main_Asterisk::aggiornaStato() {
    const QString modo =
        state_.UsaTelefonoInterno ? QStringLiteral("softphone") : QStringLiteral("manager");
    lblstato->setText(QStringLiteral("Modo: %1  Server: %2:%3  Interno: %4")
                          .arg(modo, state_.pannello.wsRemoteHost)
                          .arg(state_.pannello.wsRemotePort)
                          .arg(state_.pannello.TxtInterno));
    // A box being typed in is left alone, or a refresh would overwrite what the operator is
    // writing.
    if (!TxtInterno->hasFocus())
        mostraInterno();
    if (!TxtCoda->hasFocus())
        TxtCoda->setText(state_.TxtCoda);
}

void Frm_Main_Asterisk::mostraInterno() {
    // The whole channel shows in the box, its technology prefix included ("IAX2/201"): a
    // smaller font when it is wider than the box, its beginning when even that is too wide,
    // and the whole text as the tooltip.
    const QString t = state_.pannello.TxtInterno;
    if (TxtInterno->text() != t)
        TxtInterno->setText(t);
    // Each fit starts again from the designed size, so a short channel shown after a long one is
    // drawn large again.
    QFont f = TxtInterno->font();
    f.setPointSizeF(fontInterno_);
    auto spazio = [this] {
        return TxtInterno->contentsRect().width() - TxtInterno->textMargins().left() -
               TxtInterno->textMargins().right() - 6;
    };
    constexpr qreal kPuntiMinimi = 6.0;
    while (QFontMetrics(f).horizontalAdvance(t) > spazio() && f.pointSizeF() > kPuntiMinimi)
        f.setPointSizeF(std::max(kPuntiMinimi, f.pointSizeF() - 0.5));
    TxtInterno->setFont(f);
    // A line edit scrolls to keep its cursor in sight, so putting the cursor at 0 is what brings
    // the beginning of a long channel into view.
    TxtInterno->setCursorPosition(0);
    TxtInterno->setToolTip(suggerimento(t));
}

void Frm_Main_Asterisk::Mess(const QString& cosa) {
    List1->addItem(cosa);
    List1->seguiUltima();
}

void Frm_Main_Asterisk::Inn(const QString&) {}

void Frm_Main_Asterisk::AzzeraFileLog() {
    state_.debugLog.AzzeraFileLog();
}

QString Frm_Main_Asterisk::suggerimento(const QString& testo) {
    // An empty text stays empty, so no tooltip is set at all instead of an empty paragraph.
    if (testo.isEmpty())
        return testo;
    // The text is escaped and wrapped as rich text on purpose: a name such as "<201>" shows as it
    // stands and is not taken for a tag. The pre-wrap style keeps the line breaks, which
    // mostraTile() uses to separate state and login.
    return QStringLiteral("<p style='white-space:pre-wrap'>") + testo.toHtmlEscaped() +
           QStringLiteral("</p>");
}

void Frm_Main_Asterisk::Ultimo2() {
    List2->seguiUltima();
}

void Frm_Main_Asterisk::tileInterno(const QString& id, const QString& stato) {
    // The state and the login arrive by separate calls; each stores its part and redraws the tile
    // from both, so either may come first.
    tileId_ = id;
    tileStato_ = stato;
    mostraTile();
}

void Frm_Main_Asterisk::statoLoginTile(const QString& statoLogin) {
    tileLogin_ = statoLogin;
    mostraTile();
}

void Frm_Main_Asterisk::mostraTile() {
    // The tile is as narrow as a monitor tile and shows the login as one does: a logged-out
    // extension greyed, the login text in the tooltip beside the state. Each is set only when
    // it changes: a style sheet set again is parsed and applied again.
    const QString testo = tileId_ + QLatin1Char('\n') + tileStato_;
    if (user_Monitor->text() != testo)
        user_Monitor->setText(testo);
    // Only this exact login text greys the tile; an empty or different one leaves it green.
    const bool fuori = tileLogin_ == QLatin1String("LOGGED_OUT");
    const QString stile = fuori ? QStringLiteral("background: rgb(200,200,200); "
                                                 "color: rgb(110,110,110); font-size: 9px;")
                                : QStringLiteral("background: rgb(200,230,200); font-size: 9px;");
    if (user_Monitor->styleSheet() != stile)
        user_Monitor->setStyleSheet(stile);
    QString suggerito = tileStato_;
    // The line break is added only between two texts: a state "A" and a login "B" give two lines,
    // a login alone gives one.
    if (!tileLogin_.isEmpty())
        suggerito += (suggerito.isEmpty() ? QString() : QStringLiteral("\n")) + tileLogin_;
    // The plain text is kept for the comparison because the label's own tooltip holds the escaped
    // form.
    if (suggerito != tileSuggerito_) {
        tileSuggerito_ = suggerito;
        user_Monitor->setToolTip(suggerimento(suggerito));
    }
}

// --- views and tray ---

void Frm_Main_Asterisk::Visualizza() {
    // The flag is set before the geometry because resizeEvent() reads it: in the mini view the
    // traces are left as they are.
    VisualizzazioneMini = chkMini->isChecked();
    state_.chkMini = VisualizzazioneMini;
    emit vistaMiniCambiata(VisualizzazioneMini);
    const double tpp = Twips::perPixel(this);
    // A minimised window is restored first, so that the new geometry applies to a window on view.
    if (isMinimized())
        showNormal();
    // The top left corner of the screen's available area (below a task bar at the top).
    const QScreen* s = screen();
    const QRect area = s ? s->availableGeometry() : QRect(0, 0, width(), height());
    if (VisualizzazioneMini) {
        // The width is the left edge of the call-file list plus its width, 7005 twips, so the
        // window ends where that list ends. The height of 1320 is the top of the status line,
        // which falls out of view together with the traces below it.
        setGeometry(area.x(), area.y(), Twips::inPixel(4650 + 2355, tpp),
                    Twips::inPixel(1320, tpp));
    } else {
        // The full view takes the height of the whole screen less 1400 twips, never more than the
        // available area. At 15 twips per pixel that is about 93 pixels, so a screen 1080 high
        // gives a window of about 987.
        int alto =
            s ? s->geometry().height() - Twips::inPixel(1400, tpp) : Twips::inPixel(6180, tpp);
        if (s)
            alto = std::min(alto, area.height());
        setGeometry(area.x(), area.y(), std::min(width(), std::max(1, area.width())), alto);
    }
}

void Frm_Main_Asterisk::vistaIniziale(bool mini) {
    // The box takes the view without its click: nothing is saved.
    {
        const QSignalBlocker fermo(chkMini);
        chkMini->setChecked(mini);
    }
    // Blocking the signals also held back the call to Visualizza() that a toggle makes, so it is
    // made here. It runs even when the box already had this value, a case in which toggled would
    // not come.
    Visualizza();
}

void Frm_Main_Asterisk::AbilitaTastoMini() {
    chkMini->setVisible(true);
}

void Frm_Main_Asterisk::SettaToolTip() {
    // A line number outside 0 to 2 is brought to the nearest one, so the array is never read out
    // of bounds.
    const int i = std::clamp(state_.LineaCorrenteAmi, 0, 2);
    QString t = testiStatoLinea_[i];
    if (FlagAutenticato)
        t += QStringLiteral(" Server ASTERISK CONNESSO ");
    Tray->setToolTip(suggerimento(t));
}

void Frm_Main_Asterisk::trayConnesso(bool connesso, const QString& tooltip) {
    Tray->setIcon(connesso ? *iconaConnesso_ : *iconaNonConnesso_);
    // The connect key shows the link: pressed while the manager link is logged in, and what a
    // click on it does then.
    cmdConnetti->setChecked(connesso);
    cmdConnetti->setToolTip(connesso ? QStringLiteral("Collegato ad Asterisk Monitor: disconnetti")
                                     : QStringLiteral("Connetti ad Asterisk Monitor"));
    // A null text leaves the tray's tooltip as it is, while an empty text that is not null clears
    // it.
    if (!tooltip.isNull())
        Tray->setToolTip(suggerimento(tooltip));
}

void Frm_Main_Asterisk::mostraTooltipTray(const QString& testo) {
    Tray->setToolTip(suggerimento(testo));
}

bool Frm_Main_Asterisk::trayDisponibile() const {
    // The system is asked each time, since a tray can appear or go away while the program runs.
    // The call needs no Tray object, so the constructor can use it before making one.
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void Frm_Main_Asterisk::mostraTray() {
    // The icon starts grey each time it is shown; trayConnesso() turns it green.
    Tray->setIcon(*iconaNonConnesso_);
    Tray->show();
}

void Frm_Main_Asterisk::nascondiTray() {
    Tray->hide();
}

void Frm_Main_Asterisk::nascondi() {
    // With the tray icon the window hides; without one it is minimised with a task bar button,
    // the only way back to it.
    if (trayDisponibile()) {
        hide();
        return;
    }
    if (windowFlags() & Qt::Tool) {
        setWindowFlag(Qt::Tool, false);
        // A change of window flags hides the window, so it is shown again before it is minimised.
        show();
    }
    showMinimized();
}

void Frm_Main_Asterisk::nascondiAllAvvio() {
    // With no tray icon to bring it back, a window hidden at the start could not be reached, so it
    // is shown instead.
    if (trayDisponibile())
        hide();
    else
        ripristina();
}

void Frm_Main_Asterisk::ripristina() {
    // The window leaves the minimised state first, so that the fit to the screen works on its
    // normal geometry; then it comes to the front and takes the focus.
    showNormal();
    Twips::dentroSchermo(this);
    raise();
    activateWindow();
}

void Frm_Main_Asterisk::mnuIconizza_Click() {
    // A minimised window still counts as visible for Qt, so both conditions are needed to know
    // whether the operator can see it.
    const bool visibile = isVisible() && !isMinimized();
    if (visibile) {
        nascondi();
        mnuIconizza->setText(QStringLiteral("Ripristina"));
        // The monitor and the address book go away with the main window. The monitor's check box
        // is not changed, which is how the way back knows whether to show it again.
        if (chkMonitor->isChecked() && finestraMonitor)
            finestraMonitor->hide();
        if (AgendaVisibile && finestraAgenda)
            finestraAgenda->hide();
        return;
    }
    mnuIconizza->setText(QStringLiteral("Riduci ad icona"));
    // In softphone mode the main window stays hidden: the toggle acts on the phone window, and
    // without one nothing more happens.
    if (state_.UsaTelefonoInterno) {
        if (!finestraTelefono)
            return;
        // The phone's new visibility is worked out once and given to all the windows, instead of
        // toggling each, so they cannot end up out of step.
        const bool ora = !finestraTelefono->isVisible();
        finestraTelefono->setVisible(ora);
        if (AgendaVisibile && finestraAgenda)
            finestraAgenda->setVisible(ora);
        if (chkMonitor->isChecked() && finestraMonitor)
            finestraMonitor->setVisible(ora);
        mnuIconizza->setText(ora ? QStringLiteral("Riduci ad icona")
                                 : QStringLiteral("Ripristina"));
        return;
    }
    ripristina();
    if (chkMonitor->isChecked() && finestraMonitor)
        finestraMonitor->show();
}

void Frm_Main_Asterisk::ImgMinimizza_Click(int index) {
    switch (index) {
    case 0:
        // The menu opens at the window's right edge, at the height of the mouse: the pointer is
        // mapped into the window for its y and the point is mapped back to the screen.
        mostraMenu(mapToGlobal(QPoint(width(), mapFromGlobal(QCursor::pos()).y())));
        break;
    case 1:
        nascondi();
        break;
    case 2:
        mnuIconizza_Click();
        break;
    default:
        break;
    }
}

void Frm_Main_Asterisk::mostraMenu(const QPoint& dove) {
    Menu->popup(dove);
}

void Frm_Main_Asterisk::chkMonitor_Click() {
    // Without a monitor window the box keeps its mark and nothing else happens.
    if (!finestraMonitor)
        return;
    finestraMonitor->setVisible(chkMonitor->isChecked());
}

void Frm_Main_Asterisk::cmd_TelefonoInterno_Click() {
    // The mode is set before anything else, so that the start of the softphone and
    // GestPrimoPiano() already see it. GestPrimoPiano() comes last, when the start may have
    // provided the phone window, and it also saves the profile.
    state_.UsaTelefonoInterno = true;
    if (avviaSoftphone)
        avviaSoftphone();
    hide();
    GestPrimoPiano();
}

void Frm_Main_Asterisk::mostraNumero(const QString& numero) {
    // With the signals blocked TxtNumeroDaChiamare_Change() does not run, so the number is shown
    // but state_.TxtNumeroDaChiamare keeps its value.
    const QSignalBlocker fermo(TxtNumeroDaChiamare);
    TxtNumeroDaChiamare->setEditText(numero);
}

void Frm_Main_Asterisk::aggiungiNumero(const QString& numero) {
    // The list changes, the field's text does not (adding to an empty list, or taking out the
    // item shown, would otherwise put a caller's number in the field).
    const QSignalBlocker fermo(TxtNumeroDaChiamare);
    const QString testo = TxtNumeroDaChiamare->currentText();
    // New numbers go to the end of the list, so taking out item 0 always drops the oldest when the
    // list is over its limit.
    TxtNumeroDaChiamare->addItem(numero);
    while (TxtNumeroDaChiamare->count() > static_cast<int>(AppState::kNumeriDaChiamare))
        TxtNumeroDaChiamare->removeItem(0);
    if (TxtNumeroDaChiamare->currentText() != testo)
        TxtNumeroDaChiamare->setEditText(testo);
}

void Frm_Main_Asterisk::mostraStatoLinea(int linea, const QString& testo) {
    if (linea < 0 || linea >= 3)
        return;
    // The full text is kept at once, before the label is fitted, so SettaToolTip() can already use
    // it in the same turn.
    testiStatoLinea_[linea] = testo;
    // One event sets a line's text and then adds the caller to it: the label is fitted once,
    // with what it says by the end of the turn.
    if (!etichetteLinea_)
        etichetteLinea_ = new AggiornamentoDifferito(this, [this] { mostraEtichetteLinea(); });
    etichetteDaMostrare_[linea] = true;
    etichetteLinea_->richiedi();
}

void Frm_Main_Asterisk::mostraEtichetteLinea() {
    for (int i = 0; i < 3; ++i) {
        if (!etichetteDaMostrare_[i])
            continue;
        etichetteDaMostrare_[i] = false;
        // Two lines of a small font at most; what still does not fit is cut, whole in the
        // label's tooltip. A text already fitted to a label of the same size stays as it is.
        if (testiStatoLinea_[i] == testiMostrati_[i] &&
            lblStatoLINEA[i]->size() == misureMostrate_[i])
            continue;
        testiMostrati_[i] = testiStatoLinea_[i];
        misureMostrate_[i] = lblStatoLINEA[i]->size();
        TestoAdattato::mostra(lblStatoLINEA[i], testiStatoLinea_[i]);
    }
}

void Frm_Main_Asterisk::mostraNumeroLinea(int linea, const QString& numero, const QString& nome) {
    if (linea < 0 || linea >= 3)
        return;
    // The label must hold the bare number: a double click hands its text to azioniChiamata as it
    // stands. The name goes to the tooltip.
    lblNumero[linea]->setText(numero);
    lblNumero[linea]->setToolTip(suggerimento(nome));
}

void Frm_Main_Asterisk::mostraLineaCorrente(int linea) {
    // A number outside 0 to 2 matches no line, so no key is bold and all the line labels are
    // hidden.
    for (int i = 0; i < 3; ++i) {
        QFont f = cmdLinea[i]->font();
        f.setBold(i == linea);
        cmdLinea[i]->setFont(f);
        lblNumero[i]->setVisible(i == linea);
        lblStatoLINEA[i]->setVisible(i == linea);
    }
    // The tray's tooltip goes by state_.LineaCorrenteAmi, not by the argument, so the caller has
    // to update the state first for the two to agree.
    SettaToolTip();
}

void Frm_Main_Asterisk::svuotaLinee() {
    for (int i = 0; i < 3; ++i) {
        lblNumero[i]->clear();
        lblStatoLINEA[i]->clear();
        testiStatoLinea_[i].clear();
        // The record of the fitted text is emptied with the label; otherwise the same text coming
        // back would count as already shown and the label would stay blank. Clearing the mark
        // below makes an update already requested pass over the line.
        testiMostrati_[i].clear();
        etichetteDaMostrare_[i] = false;
    }
}

void Frm_Main_Asterisk::mostraStato(const QString& testo) {
    lblstato->setText(testo);
}

void Frm_Main_Asterisk::mostraStatoDiLinea(int linea, const QString& testo) {
    lblstato->setText(testo);
    // The status bar is shared and the next message replaces this one; the key's tooltip keeps the
    // last status of its own line.
    if (linea >= 0 && linea < 3)
        cmdLinea[linea]->setToolTip(suggerimento(testo));
}

void Frm_Main_Asterisk::aggiungiEvento(const QString& riga) {
    List2->addItem(riga);
    Ultimo2();
}

void Frm_Main_Asterisk::svuotaTracce() {
    List1->clear();
    List2->clear();
}

void Frm_Main_Asterisk::abilitaChiamata(bool dial, bool hangup) {
    cmdDialAsterisk->setEnabled(dial);
    cmdHangUp->setEnabled(hangup);
    // The menu's hang-up entry follows the button here, while abilitaRiaggancio() changes the
    // button alone.
    mnuHangup->setEnabled(hangup);
}

void Frm_Main_Asterisk::abilitaRiaggancio(bool attivo) {
    cmdHangUp->setEnabled(attivo);
}

void Frm_Main_Asterisk::mostraAzione(const QString& caption) {
    mnuAzione->setText(caption);
}

void Frm_Main_Asterisk::mostraFileInCoda(const QStringList& file) {
    // The same files keep the list as it is (and the operator's selection in it).
    QStringList prima;
    for (int i = 0; i < FileListCodaOutgoing->count(); ++i)
        prima << FileListCodaOutgoing->item(i)->text();
    // Names and order both count, so the same files in another order also rebuild the list.
    if (prima == file)
        return;
    FileListCodaOutgoing->clear();
    FileListCodaOutgoing->addItems(file);
}

void Frm_Main_Asterisk::TxtNumeroDaChiamare_Change(const QString& testo) {
    // This runs for any change of the field that is not made with its signals blocked, typed or
    // set by the program.
    state_.TxtNumeroDaChiamare = testo;
}

void Frm_Main_Asterisk::TxtNumeroDaChiamare_Digitato(const QString& testo) {
    // The whole text of the field is examined at each edit, so a hidden word acts as soon as it is
    // recognised, without Enter. Callbacks that are not set are passed over.
    for (ParoleNascoste::Azione a : parole.azioni(testo)) {
        auto esegui = [](const std::function<void()>& f) {
            if (f)
                f();
        };
        switch (a) {
        case ParoleNascoste::Azione::Config:
            esegui(VisualizzaConfig);
            break;
        case ParoleNascoste::Azione::Inbo:
            // The word runs the same callback as the "send imbo" button.
            esegui(Command3_Click);
            break;
        case ParoleNascoste::Azione::Versioni:
            esegui(mostraVersioni);
            break;
        case ParoleNascoste::Azione::Limiti:
            esegui(mostraLimiti);
            break;
        case ParoleNascoste::Azione::NoSaldivox:
            esegui(chiudiCoda);
            break;
        case ParoleNascoste::Azione::ApriProfilo:
            esegui(apriProfilo);
            break;
        case ParoleNascoste::Azione::Debug:
            // One trace level: the debug log starts here.
            state_.debugLog.LivelloDebug = 2;
            AzzeraFileLog();
            break;
        }
    }
    // A word that did its work leaves the field: it is no number to dial. The field's own
    // change notice of this keystroke is still on its way, so the field is emptied right after.
    if (!parole.azioni(testo).isEmpty())
        QMetaObject::invokeMethod(
            this,
            [this, testo] {
                // The field is emptied only while it still holds the word; a text that came in
                // meanwhile is kept.
                if (TxtNumeroDaChiamare->currentText() == testo)
                    TxtNumeroDaChiamare->setEditText(QString());
            },
            Qt::QueuedConnection);
}

void Frm_Main_Asterisk::mnuEsci_Click() {
    // The flag has to be set before the window closes: without it closeEvent() refuses the close
    // and only hides the window. When esci is set the rest of the shutdown is left to it.
    state_.InChiusura = true;
    if (esci) {
        esci();
        return;
    }
    close();
    QApplication::quit();
}

// --- placement and always-on-top ---

void Frm_Main_Asterisk::applicaPrimoPiano(QWidget* w, bool sopra) {
    // Null is accepted, so GestPrimoPiano() can pass windows that are not there.
    if (!w)
        return;
    if (QWindow* h = w->windowHandle()) {
        // Setting the flag on the native window keeps it on the screen, while
        // QWidget::setWindowFlag() would hide it.
        h->setFlag(Qt::WindowStaysOnTopHint, sopra);
        return;
    }
    // Without a native window the widget's own flag is changed. That hides the widget, so its
    // visibility is noted first and given back afterwards.
    const bool visibile = w->isVisible();
    w->setWindowFlag(Qt::WindowStaysOnTopHint, sopra);
    if (visibile)
        w->show();
}

void Frm_Main_Asterisk::GestPrimoPiano() {
    const bool sopra = MnuPrimopiano->isChecked();
    applicaPrimoPiano(this, sopra);
    // The companion windows are touched only while they are in use: the monitor when its box is
    // checked, the phone in softphone mode.
    if (chkMonitor->isChecked())
        applicaPrimoPiano(finestraMonitor, sopra);
    if (state_.UsaTelefonoInterno)
        applicaPrimoPiano(finestraTelefono, sopra);
    if (salvaProfilo)
        salvaProfilo();
}

void Frm_Main_Asterisk::MnuPrimopiano_Click() {
    MnuPrimopiano->setChecked(!MnuPrimopiano->isChecked());
    state_.MnuPrimopiano = MnuPrimopiano->isChecked();
    GestPrimoPiano();
}

void Frm_Main_Asterisk::mnuRiposiziona_Click(int index) {
    if (!state_.UsaTelefonoInterno) {
        // Manager mode: the main window is the operator's window; it comes back wherever it
        // was (hidden, minimised, behind others), whole on the screen.
        mnuIconizza->setText(QStringLiteral("Riduci ad icona"));
        ripristina();
        if (chkMonitor->isChecked() && finestraMonitor)
            finestraMonitor->show();
        return;
    }
    // The three marks work as one choice: all are cleared, then the chosen corner is checked. An
    // index out of range leaves none checked.
    for (QAction* a : mnuRiposiziona)
        a->setChecked(false);
    if (index >= 0 && index < 3)
        mnuRiposiziona[index]->setChecked(true);
    QWidget* tel = finestraTelefono;
    if (!tel)
        return;
    const double tpp = Twips::perPixel(tel);
    const QScreen* s = tel->screen();
    if (s) {
        // The corners of the screen's free area (off the task bar and docks); the windows that
        // go with the phone follow it there.
        const QRect g = s->availableGeometry();
        // Sizes go to twips for the calculation and the result comes back to pixels. It is
        // relative to the free area, so the area's origin is added: on a second screen that starts
        // at 1920, a result of 0 lands at 1920. The frame's size is used so that the title bar and
        // borders count too.
        const auto p =
            Twips::angolo(index, Twips::daPixel(g.width(), tpp), Twips::daPixel(g.height(), tpp),
                          Twips::daPixel(tel->frameGeometry().width(), tpp),
                          Twips::daPixel(tel->frameGeometry().height(), tpp));
        if (p)
            tel->move(g.left() + Twips::inPixel(p->x(), tpp),
                      g.top() + Twips::inPixel(p->y(), tpp));
    }
    // The phone is shown at the end even when no corner was found, and a hidden or minimised one
    // comes back into view.
    tel->showNormal();
}

void Frm_Main_Asterisk::SeguiMouse() {
    // The window system carries out the move itself. That needs a native window and a mouse button
    // held down, so this is called from the handling of a press.
    if (QWindow* h = windowHandle())
        h->startSystemMove();
}

bool Frm_Main_Asterisk::BlockControlAlt() {
    // Shows or hides the operator's window. In softphone mode that is the phone, with the address
    // book and the monitor following it when they are in use; in manager mode it is this window
    // alone.
    if (state_.UsaTelefonoInterno) {
        if (finestraTelefono) {
            const bool ora = !finestraTelefono->isVisible();
            finestraTelefono->setVisible(ora);
            if (AgendaVisibile && finestraAgenda)
                finestraAgenda->setVisible(ora);
            if (chkMonitor->isChecked() && finestraMonitor)
                finestraMonitor->setVisible(ora);
            // A phone brought back this way goes on top whatever the check mark in the menu says.
            if (ora)
                applicaPrimoPiano(finestraTelefono, true);
        }
    } else if (isVisible() && !isMinimized()) {
        nascondi();
    } else {
        ripristina();
    }
    return true;
}

// --- events ---

void Frm_Main_Asterisk::keyPressEvent(QKeyEvent* e) {
    // No receiver is passed here, so tastiera() goes by the widget that has the focus.
    if (!tastiera(e))
        QMainWindow::keyPressEvent(e);
}

bool Frm_Main_Asterisk::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::MouseButtonDblClick && azioniChiamata)
        for (QLabel* l : lblNumero)
            if (o == l) {
                azioniChiamata->lblNumero_DblClick(l->text());
                return true;
            }
    if (e->type() == QEvent::MouseButtonPress) {
        for (int i = 0; i < 3; ++i)
            if (o == ImgMinimizza[i]) {
                // The press is used up here, so it does not go on to mousePressEvent(), which
                // would start to drag the window.
                ImgMinimizza_Click(i);
                return true;
            }
        // Labels, the call-file list and the own tile drag the window with any button.
        if (trascinano_.contains(o)) {
            SeguiMouse();
            // The press still reaches the widget, so a click in the call-file list also selects a
            // file.
            return false;
        }
    }
    if (e->type() == QEvent::KeyPress && tastiera(static_cast<QKeyEvent*>(e), o))
        return true;
    return QMainWindow::eventFilter(o, e);
}

// Gives keys typed anywhere in the window their meaning. True means that the key was used up;
// Delete and F7 do their work and return false, so the key is also passed on.
bool Frm_Main_Asterisk::tastiera(QKeyEvent* k, QObject* destinatario) {
    if (k->key() == Qt::Key_Delete) {
        TxtNumeroDaChiamare->setEditText(QString());
        TxtNumeroDaChiamare->setFocus();
        return false;
    }
    if (k->key() == Qt::Key_F7) {
        if (chkMonitor_F7)
            chkMonitor_F7();
        return false;
    }
    const QString t = k->text();
    // Keys without a text, such as the arrows, and combinations with Ctrl or Alt are not dialling
    // input and stay with the control.
    if (t.isEmpty() || (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    // The control the key goes to: the one that receives it, else the one with the focus.
    QObject* f = destinatario ? destinatario : QApplication::focusWidget();
    // The three text boxes handle their own typing; without this test a digit typed in the
    // extension box would land in the dial field.
    const bool campo = f && (f == TxtNumeroDaChiamare || f == TxtNumeroDaChiamare->lineEdit() ||
                             f == TxtInterno || f == TxtCoda);
    if (campo || (pannelloAperto && pannelloAperto()))
        return false;
    // Outside the fields a key starts a new number: with "201" in the field, a 5 typed on a button
    // leaves "5", and Backspace empties the field instead of taking one character. Enter, whose
    // text is not printable, stays with the control.
    if (k->key() == Qt::Key_Backspace)
        TxtNumeroDaChiamare->setEditText(QString());
    else if (t.at(0).isPrint())
        TxtNumeroDaChiamare->setEditText(t);
    else
        return false;
    // The key was typed by the operator, though not into the field.
    TxtNumeroDaChiamare_Digitato(TxtNumeroDaChiamare->currentText());
    // The focus moves to the field, so the keys that follow are typed there in the normal way.
    TxtNumeroDaChiamare->setFocus();
    return true;
}

void Frm_Main_Asterisk::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        mostraMenu(e->globalPosition().toPoint());
        return;
    }
    // Any button other than the right one drags the window, which has no title bar to be dragged
    // by.
    SeguiMouse();
}

void Frm_Main_Asterisk::mouseDoubleClickEvent(QMouseEvent*) {
    mnuIconizza_Click();
}

void Frm_Main_Asterisk::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    // The lists are tested because a resize may come before they are built. A minimised window and
    // the mini view keep the traces' sizes for the return to the full view.
    if (isMinimized() || VisualizzazioneMini || !List1 || !List2)
        return;
    const int w = centro_->width();
    const int h = centro_->height();
    // The event trace keeps its height at the bottom and the connection trace takes what is left
    // above it. With a height of 600, a top of 120 and a lower list of 82, the upper one gets 398
    // and ends at 518, where the lower one starts. When nothing is left it keeps its size.
    const int alto1 = h - List1->y() - List2->height();
    if (alto1 > 0)
        List1->setGeometry(0, List1->y(), w, alto1);
    List2->setGeometry(List2->x(), h - List2->height(), w, List2->height());
}

void Frm_Main_Asterisk::closeEvent(QCloseEvent* e) {
    // Closing the window only hides it; the program ends from "Termina".
    if (!state_.InChiusura) {
        e->ignore();
        // Going through the menu's handler hides the companion windows too and keeps the entry's
        // caption right. InChiusura, set by "Termina", is what lets a close through.
        mnuIconizza_Click();
        return;
    }
    QMainWindow::closeEvent(e);
}

void Frm_Main_Asterisk::impostaPrimoPiano(bool acceso) {
    // Only the mark changes: setChecked() emits no triggered, so the windows follow when
    // GestPrimoPiano() is called.
    MnuPrimopiano->setChecked(acceso);
}
void Frm_Main_Asterisk::impostaMini(bool acceso) {
    // Unlike vistaIniziale(), a change made here goes through toggled, so the view is laid out
    // again and the profile saved. Setting the value the box already has does nothing.
    chkMini->setChecked(acceso);
}
void Frm_Main_Asterisk::impostaVisibileSuAttivita(bool acceso) {
    mnuVisibilesuAttivita->setChecked(acceso);
}
void Frm_Main_Asterisk::impostaPredittivo(bool acceso) {
    chkPredictive->setChecked(acceso);
}
void Frm_Main_Asterisk::impostaMonitor(bool acceso) {
    // The monitor window is neither shown nor hidden here, since that belongs to the click; a
    // change still reaches monitorCambiato() through toggled.
    chkMonitor->setChecked(acceso);
}
void Frm_Main_Asterisk::mostraVoceConfigurazione(const QString& caption) {
    mnuConfigAction->setText(caption);
}
bool Frm_Main_Asterisk::noCheckPrefissi() const {
    return mnuNoCheckPrefissi->isChecked();
}
bool Frm_Main_Asterisk::debugAttivo() const {
    return mnuDebug->isChecked();
}

void Frm_Main_Asterisk::abilitaVociSoftphone(bool passwordChiamataManuale, bool registrazioni) {
    mnu_pwdxchmanAction->setEnabled(passwordChiamataManuale);
    mnu_registrazioniAction->setEnabled(registrazioni);
}

void Frm_Main_Asterisk::aggiornaNascondiDTMF() {
    mnuNascondiDTMF->setChecked(state_.NascondiTastiDTMF);
}
