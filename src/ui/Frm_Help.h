#pragma once

#include <QDialog>

class AppState;
class DialoghiUtente;
class QPushButton;
class QTextBrowser;

// The help window: the softphone's function keys and, on request, the PBX's feature page from
// PQ71's data folder, shown in a plain text browser (no scripts, nothing loaded from the
// network).
class Frm_Help : public QDialog {
    Q_OBJECT
public:
    Frm_Help(AppState& state, DialoghiUtente& dialoghi, QWidget* parent = nullptr);

    // Builds the shown copy of the feature page and shows it; false when the page is missing or
    // the copy could not be written.
    bool cmdFeatures_Click();

    static QString paginaSorgente() {
        return QStringLiteral("Z:\\work\\pq71\\dati\\features.html");
    }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // Placed at its first showing; later showings keep where the operator left it.
    bool posizionata_ = false;
    // Controls (tests find them by object name).
    QPushButton* cmdFeatures = nullptr;
    QTextBrowser* WebBrowser1 = nullptr;

    AppState& s_;
    DialoghiUtente& dlg_;
};
