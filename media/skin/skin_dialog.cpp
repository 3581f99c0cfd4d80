/*
 * Builds a frameless dialog whose content is set up late and whose body serves as its title bar.
 * Showing it passes through setVisible, which has OnInitDialog run once before the first show. The
 * mouse handlers share draggingWindow_ and dragOffset_ from press to release, and closing_ tells
 * paintEvent to leave the window alone once it is going away.
 */
#include "media/skin/skin_dialog.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace media::skin {

CSkinDialog::CSkinDialog(const SkinLayoutTable& table, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), skin_(std::make_unique<CSkinManager>(this, table)) {
    // Qt does not erase the body before paintEvent, so a paint skipped while closing adds no blank
    // background.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CSkinDialog::~CSkinDialog() = default;

void CSkinDialog::EnsureInitialised() {
    if (initialised_)
        return;
    // Set before OnInitDialog so that a show made from inside it does not build the dialog again.
    initialised_ = true;
    closing_ = false;
    OnInitDialog();
}

void CSkinDialog::setVisible(bool visible) {
    if (visible)
        EnsureInitialised();
    QDialog::setVisible(visible);
}

void CSkinDialog::CloseWithResult(int result) {
    // Set before done(), which hides the dialog, so that a paint on the way out already finds it.
    closing_ = true;
    done(result);
}

void CSkinDialog::paintEvent(QPaintEvent*) {
    if (closing_)
        return;
    QPainter painter(this);
    skin_->PaintBackground(painter);
}

void CSkinDialog::AppendSystemMenuItem(int id, const QString& text) {
    if (systemMenu_ == nullptr)
        systemMenu_ = new QMenu(this);
    else if (!systemMenu_->isEmpty())
        systemMenu_->addSeparator();
    QAction* item = systemMenu_->addAction(text);
    item->setData(id);
    connect(item, &QAction::triggered, this, [this, id] { OnSysCommand(id); });
}

void CSkinDialog::ShowSystemMenu(const QPoint& globalPosition) {
    if (systemMenu_ != nullptr && !systemMenu_->isEmpty())
        systemMenu_->popup(globalPosition);
}

void CSkinDialog::SetStaysOnTop(bool onTop) {
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
    // overrideWindowFlags only records the flags in the widget; the native window, if there is one
    // yet, is given them separately below.
    overrideWindowFlags(flags);
    if (QWindow* window = windowHandle())
        window->setFlags(flags);
}

void CSkinDialog::contextMenuEvent(QContextMenuEvent* event) {
    if (systemMenu_ == nullptr) {
        QDialog::contextMenuEvent(event);
        return;
    }
    ShowSystemMenu(event->globalPos());
    event->accept();
}

void CSkinDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::AltModifier && systemMenu_ != nullptr) {
        ShowSystemMenu(mapToGlobal(QPoint(0, 0)));
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();  // neither ends a skinned dialog
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void CSkinDialog::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        draggingWindow_ = true;
        // The pointer's place within the window, which mouseMoveEvent keeps constant: a press at
        // (500, 300) in a window at (420, 280) gives (80, 20), and a pointer at (510, 300) then
        // puts the window at (430, 280).
        dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void CSkinDialog::mouseMoveEvent(QMouseEvent* event) {
    if (draggingWindow_ && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - dragOffset_);
        event->accept();
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void CSkinDialog::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        draggingWindow_ = false;
    QDialog::mouseReleaseEvent(event);
}

void CSkinDialog::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void CSkinDialog::closeEvent(QCloseEvent* event) {
    closing_ = true;
    QDialog::closeEvent(event);
}

}  // namespace media::skin
