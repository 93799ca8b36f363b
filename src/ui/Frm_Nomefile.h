#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;

// The small dialog that asks for a recording's new file name. It does not wait: the answer
// goes to `risposta` once, with the confirmed name, or with nothing when the dialog is closed
// otherwise. It deletes itself when closed.
class Frm_Nomefile : public QWidget {
    Q_OBJECT
public:
    // `soloData` gives the date-only name ("solo data").
    Frm_Nomefile(const QString& proposta, std::function<QString()> soloData,
                 std::function<void(std::optional<QString>)> risposta, QWidget* parent = nullptr);
    ~Frm_Nomefile() override;

    void Command1_Click();
    void Command2_Click();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void rispondi(std::optional<QString> nome);

    // Controls (tests find them by object name).
    QLabel* Label1 = nullptr;
    QLineEdit* Txt_File = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPointer<QMessageBox> domanda_;

    std::function<QString()> soloData_;
    std::function<void(std::optional<QString>)> risposta_;
};
