#pragma once
// The small window a folder listing or a search pass shows while it runs: how many files
// were listed out of how many candidates, a 30-step bar and a "Search Stop" button.
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace player {

// 12345 as "12,345": no decimals, groups of three, "," between them.
QString FormatCount(int value);

class CProgressDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplate = 146;
    static constexpr int kSteps = 30;
    enum ControlId { kTitle = 1083, kStop = 1084, kBar = 1085, kCounter = 1086, kCounterLabel = 1087 };

    explicit CProgressDlg(QWidget* parent = nullptr);

    // "0 / <total> 개", the bar at its first step.
    void SetTotal(int total);
    // One step further, "<count> / <total> 개".
    void SetProgress(int count);
    void OnSearchStop();

    QString CounterText() const;
    int BarValue() const;
    QPushButton* StopButton() const { return stop_; }

signals:
    // The owner stops its walk when this arrives.
    void stopRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowCounter(const QString& text);

    QLabel* counter_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* stop_ = nullptr;
    QString totalText_;
    int total_ = 0;
};

}  // namespace player
