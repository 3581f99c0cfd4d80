#pragma once
// "Zelpo_4CH Information": the program's icon, its version and OK.
#include <QDialog>

class QLabel;

namespace player {

// The version text with the build letter put before its closing parenthesis.
QString VersionWithLetter(const QString& version, QChar letter);

class CPlayerAboutDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kVersionText = 410;
    explicit CPlayerAboutDlg(QWidget* parent = nullptr);
    QString VersionText() const;

private:
    QLabel* version_ = nullptr;
};

}  // namespace player
