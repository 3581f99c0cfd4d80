#pragma once
// The behaviour every skinned dialog shares: no frame, the skin painted as background
// until the dialog starts closing, Enter and Esc swallowed unless the dialog gives them a
// meaning, a double click taken as a single press, and a drag anywhere on the body moves
// the window. Its system menu, when it has items, opens with a right click on the body,
// the context-menu key or Alt+Space.
#include "media/skin/skin_manager.h"

#include <QDialog>

#include <memory>

class QMenu;

namespace media::skin {

class CSkinDialog : public QDialog {
    Q_OBJECT
public:
    CSkinDialog(const SkinLayoutTable& table, QWidget* parent = nullptr);
    ~CSkinDialog() override;

    CSkinManager* Skin() const { return skin_.get(); }
    bool IsClosing() const { return closing_; }
    // Null until an item is appended.
    QMenu* SystemMenu() const { return systemMenu_; }
    void ShowSystemMenu(const QPoint& globalPosition);
    // Makes the shown window topmost or not in place. Changing the window flag the usual
    // way re-creates the window, hiding it first, and hiding a dialog ends its modal loop:
    // the program's, for a main window.
    void SetStaysOnTop(bool onTop);

protected:
    // Sets the closing flag (painting of the skin stops) and ends the dialog.
    void CloseWithResult(int result);
    // Called once, before the dialog is first shown or run; builds its controls and skin.
    virtual void OnInitDialog() {}
    // Appends an item to the system menu, after a separator when the menu holds items
    // already; choosing it calls OnSysCommand(id).
    void AppendSystemMenuItem(int id, const QString& text);
    virtual void OnSysCommand(int /*id*/) {}

    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

public:
    // Builds the dialog (once) before it is first shown, however it is run.
    void setVisible(bool visible) override;
    // Makes sure OnInitDialog has run (a test may inspect a dialog it never showed).
    void EnsureInitialised();

private:
    std::unique_ptr<CSkinManager> skin_;
    QMenu* systemMenu_ = nullptr;
    bool closing_ = false;
    bool initialised_ = false;
    bool draggingWindow_ = false;
    QPoint dragOffset_;
};

}  // namespace media::skin
