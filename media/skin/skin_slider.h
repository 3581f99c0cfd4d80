#pragma once
// A horizontal slider drawn entirely from pictures: a channel stretched over the control,
// a fill up to the position and a thumb in three states. It reports like a trackbar
// (a scroll notice with the position) and tells when the mouse lets go of it.
#include "media/skin/slider_geometry.h"

#include <QAbstractSlider>
#include <QPixmap>

namespace media::skin {

// The trackbar's scroll notice codes.
enum SliderNotice {
    TB_LINEUP = 0,
    TB_LINEDOWN = 1,
    TB_PAGEUP = 2,
    TB_PAGEDOWN = 3,
    TB_THUMBPOSITION = 4,
    TB_THUMBTRACK = 5,
    TB_TOP = 6,
    TB_BOTTOM = 7,
    TB_ENDTRACK = 8,
};

// The picture of the part of the track left of the position.
constexpr int kSliderFillBitmap = 389;

class CSkinSlider : public QAbstractSlider {
    Q_OBJECT
public:
    explicit CSkinSlider(QWidget* parent = nullptr);
    ~CSkinSlider() override;

    // Loads the channel, the thumb, the dragged thumb and the focused thumb (0: the thumb
    // picture) and the fill; the margin is kept clear of the thumb at each end.
    void SetBitmaps(int channelId, int thumbId, int dragThumbId, int focusThumbId, int margin);
    // A program whose fill picture has another id says so, before or after SetBitmaps.
    void SetFillBitmapId(int id);

    // Moves the thumb to the cursor and the position with it; true when the position changed.
    bool SetPosFromPoint(int x);
    // Reports a scroll notice with the current position.
    void NotifyParent(int code);

    SliderGeometry Geometry() const;
    int ThumbX() const { return thumbX_; }
    int ThumbY() const { return thumbY_; }
    bool IsDragging() const { return dragging_; }

signals:
    // The trackbar's WM_HSCROLL: a notice code and the position.
    void HScroll(int code, int position);
    // The mouse button went up after a press on the slider.
    void VolumeChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void RedrawNow();

    int fillId_ = kSliderFillBitmap;
    int margin_ = 0;
    QPixmap channel_;
    QPixmap fill_;
    QPixmap thumb_;
    QPixmap dragThumb_;
    QPixmap focusThumb_;
    int thumbX_ = 0;
    int thumbY_ = 0;
    bool moved_ = false;
    bool dragging_ = false;
};

}  // namespace media::skin
