/*
 * Shows a small fixed window with the list of function keys, and turns it into a page viewer when
 * the operator asks for the PBX features. The constructor lays out all the controls at once, the
 * text browser hidden. cmdFeatures_Click() reads the source page, enlarges the window so that the
 * browser covers it, writes a processed copy to the program folder and loads that copy.
 * showEvent() places the window once, and Escape closes it.
 */
#include "ui/Frm_Help.h"

#include "shell/AppState.h"
#include "shell/DialoghiUtente.h"
#include "shell/PaginaFunzioni.h"
#include "ui/TwipsFinestra.h"

#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSaveFile>
#include <QTextBrowser>
#include <QUrl>

Q_LOGGING_CATEGORY(lcHelp, "brevoxtel.help")

Frm_Help::Frm_Help(AppState& state, DialoghiUtente& dialoghi, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), s_(state),
      dlg_(dialoghi) {
    setObjectName(QStringLiteral("Frm_Help"));
    setWindowTitle(QStringLiteral("HELP TASTI FUNZIONE"));
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("QDialog { background: white; }"));
    const double tpp = Twips::perPixel(this);
    // A window of fixed size: the window manager puts no resize border under it.
    setFixedSize(Twips::inPixel(5415, tpp), Twips::inPixel(4125, tpp));
    static const char* const tasti[][2] = {
        {"F2", "Invio messaggio"},    {"F4", "Trasferisci"}, {"F7", "Monitor Operatori"},
        {"F8", "Casella Vocale WEB"}, {"F9", "Parcheggia"},  {"Esc", "Chiudi questa finestra"}};
    // Positions are in twips, one row each 420. The six rows start at 240 and the last one at
    // 2340, ending at 2640, above the hint at 3000. A seventh row would end at 3060 and run into
    // the hint.
    int top = 240;
    for (const auto& t : tasti) {
        auto* k = new QLabel(QString::fromUtf8(t[0]), this);
        k->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
        Twips::posiziona(k, 120, top, 700, 300);
        auto* m = new QLabel(QString::fromUtf8(t[1]), this);
        Twips::posiziona(m, 900, top, 4300, 300);
        top += 420;
    }
    auto* hint = new QLabel(
        QStringLiteral("Nella ricerca degli operatori, il prefisso + seleziona solo i loggati"),
        this);
    hint->setObjectName(QStringLiteral("Label2"));
    hint->setWordWrap(true);
    Twips::posiziona(hint, 120, 3000, 5200, 500);
    cmdFeatures = new QPushButton(QStringLiteral("Funzioni Centralino"), this);
    cmdFeatures->setObjectName(QStringLiteral("cmdFeatures"));
    Twips::posiziona(cmdFeatures, 510, 3600, 4335, 405);
    connect(cmdFeatures, &QPushButton::clicked, this, [this] { cmdFeatures_Click(); });
    WebBrowser1 = new QTextBrowser(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    // With links off the browser stays on the loaded page: a click on a link does not navigate.
    WebBrowser1->setOpenLinks(false);
    WebBrowser1->setOpenExternalLinks(false);
    Twips::posiziona(WebBrowser1, 120, 4320, 5295, 7455);
    // It lies below the window's bottom until the feature page fills the window with it.
    WebBrowser1->hide();
}

bool Frm_Help::cmdFeatures_Click() {
    // Both checks on the source page come before the window is touched, so a missing or unreadable
    // page leaves the key list on view.
    const QString sorgente = s_.percorso(paginaSorgente());
    QFile f(sorgente);
    if (!f.exists()) {
        dlg_.msgBox(QStringLiteral("File ") + paginaSorgente() + QStringLiteral(" mancante"));
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        qCWarning(lcHelp) << "feature page unreadable:" << sorgente;
        dlg_.msgBox(QStringLiteral("File ") + paginaSorgente() + QStringLiteral(" mancante"));
        return false;
    }
    const QString pagina = QString::fromLatin1(f.readAll());
    const double tpp = Twips::perPixel(this);
    // The screen's top left corner, as large as designed or as the screen allows, title bar
    // included; fixed at that size (never resizable on the way, so the window manager puts no
    // resize border under it).
    const QPoint angolo = Twips::areaDisponibile(frameGeometry().center()).topLeft();
    setFixedSize(Twips::misuraDentroSchermo(
        this, QSize(Twips::inPixel(12000, tpp), Twips::inPixel(12240, tpp)), angolo));
    Twips::dentroSchermo(this, angolo);
    WebBrowser1->setGeometry(0, 0, width(), height());
    WebBrowser1->show();
    const QString copia = s_.percorsi.programFile(QStringLiteral("features.html"));
    // QSaveFile writes to a temporary file and replaces the target only at commit(), so a failed
    // write leaves an earlier copy whole.
    QSaveFile out(copia);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(PaginaFunzioni::copia(pagina).toLatin1()) < 0 || !out.commit()) {
        qCWarning(lcHelp) << "feature page copy not written:" << copia;
        return false;
    }
    // The type is given so that the browser reads the copy as HTML without having to detect its
    // format.
    WebBrowser1->setSource(QUrl::fromLocalFile(copia), QTextDocument::HtmlResource);
    return true;
}

void Frm_Help::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (posizionata_)
        return;
    // Over the window that opened it, whole on the screen.
    posizionata_ = true;
    // The opener may be a child widget, so its top-level window is taken; one that is hidden or
    // minimised gives no useful place and null is passed instead.
    const QWidget* sopra = parentWidget() ? parentWidget()->window() : nullptr;
    Twips::centraSopra(this,
                       sopra && sopra->isVisible() && !sopra->isMinimized() ? sopra : nullptr);
}

void Frm_Help::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}
