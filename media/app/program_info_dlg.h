#pragma once
// The programs' information box: the program's icon, the texts of its dialog template with
// the version line, and OK. The version line is shown with the build's revision letter
// put before its last character.
#include <QDialog>
#include <QHash>
#include <QString>

#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace media {

// "... (Ver.2.98)" becomes "... (Ver.2.98C)"; empty stays empty.
QString WithRevisionLetter(const QString& versionText);

// Where a program's box takes its texts and icon from.
struct ProgramInfoTemplate {
    int templateId = 100;       // its texts: 0 the caption, 1 the OK button, and the lines
    int iconBitmap = 0;         // the program's icon among the pictures
    int iconControl = 0;        // the icon's control id (0: none)
    int versionControl = 0;     // the version line
    std::vector<int> moreLines; // lines under it, shown as they stand
};
constexpr int kProgramInfoOk = 1;

class CProgramInfoDlg : public QDialog {
    Q_OBJECT
public:
    explicit CProgramInfoDlg(const ProgramInfoTemplate& source, QWidget* parent = nullptr,
                             Qt::WindowFlags flags = Qt::Dialog);
    ~CProgramInfoDlg() override;

    QLabel* IconLabel() const { return icon_; }
    QLabel* VersionLabel() const { return version_; }
    QPushButton* OkButton() const { return ok_; }
    // The template's text of a control (empty when it has none).
    QString TemplateText(int controlId) const;

protected:
    // Adds a button under OK.
    void AddButton(QPushButton* button);

private:
    ProgramInfoTemplate source_;
    QHash<int, QString> texts_;
    QLabel* icon_ = nullptr;
    QLabel* version_ = nullptr;
    QPushButton* ok_ = nullptr;
    QVBoxLayout* buttons_ = nullptr;
};

}  // namespace media
