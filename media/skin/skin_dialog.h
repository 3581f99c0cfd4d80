#pragma once
// The behaviour every skinned dialog shares: no frame, the skin painted as background
// until the dialog starts closing, Enter and Esc swallowed unless the dialog gives them a
// meaning, a double click taken as a single press, and a drag anywhere on the body moves
// the window.
#include "media/skin/skin_manager.h"

#include <QDialog>

#include <memory>

namespace media::skin {

class CSkinDialog : public QDialog {
    Q_OBJECT
public:
    CSkinDialog(const SkinLayoutTable& table, QWidget* parent = nullptr);
    ~CSkinDialog() override;

    CSkinManager* Skin() const { return skin_.get(); }
    bool IsClosing() const { return closing_; }

protected:
    // Sets the closing flag (painting of the skin stops) and ends the dialog.
    void CloseWithResult(int result);
    // Called once, before the dialog is first shown or run; builds its controls and skin.
    virtual void OnInitDialog() {}

    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

public:
    // Builds the dialog (once) before it is first shown, however it is run.
    void setVisible(bool visible) override;
    // Makes sure OnInitDialog has run (a test may inspect a dialog it never showed).
    void EnsureInitialised();

private:
    std::unique_ptr<CSkinManager> skin_;
    bool closing_ = false;
    bool initialised_ = false;
    bool draggingWindow_ = false;
    QPoint dragOffset_;
};

}  // namespace media::skin
