#pragma once
// The rubber band of the digital zoom. While the user drags over a video window, the
// rectangle from the press to the pointer is drawn over the picture with an inverting pen:
// each pixel of its outline shows the inverse of the picture under it, so the band shows on
// any picture. Every repaint draws the picture first and the band once on top of it, so a
// band that moves or ends leaves no trace.
//
// The band is a child of the video window that covers it and lets the mouse through; the
// window's owner keeps handling the presses and moves.
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <vector>

namespace media {

class CZoomBand : public QWidget {
public:
    explicit CZoomBand(QWidget* window);

    // Starts a band at `corner` in `window` (which becomes its parent), both corners there.
    void Start(QWidget* window, QPoint corner);
    // The moving corner, in the window's coordinates.
    void MoveTo(QPoint corner);
    // Takes the band away.
    void Stop();

    bool IsShown() const { return shown_; }
    // The pixels the outline covers: from the start corner to the moving corner, both
    // included, whichever way the drag went.
    QRect Band() const;

    // The outline of `band` as rectangles that cover each of its pixels exactly once.
    static std::vector<QRect> OutlineOf(const QRect& band);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Cover();

    QPoint start_;
    QPoint end_;
    bool shown_ = false;
};

}  // namespace media
