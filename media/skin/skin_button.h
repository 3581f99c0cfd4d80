#pragma once
// A button drawn from three pictures (normal, hover, pressed) with a tooltip whose text
// is the string of the button's control id.
#include "media/skin/skin_layout.h"

#include <QAbstractButton>
#include <QPixmap>

namespace media::skin {

class CSkinButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Picture { Normal, Hover, Pressed };

    explicit CSkinButton(QWidget* parent = nullptr);
    ~CSkinButton() override;

    int ControlId() const { return controlId_; }
    void SetControlId(int id) { controlId_ = id; }

    // First skinning: loads the three pictures and takes the rectangle (the drawn size).
    void SetBitmaps(const SkinRect& rect, const SkinLook& look);
    // Re-skinning: the same, and the button repaints.
    void ChangeBitmaps(const SkinRect& rect, const SkinLook& look);

    // No text: nothing changes. Otherwise the tooltip takes the text and is switched on or off.
    void SetToolTipText(const QString& text, bool activate);
    // The string of that id; an empty string leaves the tooltip as it is.
    void SetToolTipText(int stringId, bool activate);
    QString ToolTipText() const { return toolTipText_; }
    bool ToolTipActive() const { return toolTipActive_; }

    const SkinLook& Look() const { return look_; }
    const SkinRect& Rect() const { return rect_; }
    bool IsHovered() const { return hover_; }
    // The picture a paint shows now: pressed while held down, else hover while the mouse
    // is over the button, else normal.
    Picture CurrentPicture() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void LoadPictures(const SkinRect& rect, const SkinLook& look);

    int controlId_ = 0;
    SkinRect rect_;
    SkinLook look_;
    QPixmap normal_;
    QPixmap hoverPicture_;
    QPixmap pressed_;
    bool hover_ = false;
    QString toolTipText_;
    bool toolTipActive_ = false;
};

}  // namespace media::skin
