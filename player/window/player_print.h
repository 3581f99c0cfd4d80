#pragma once
// The player's form of the capture dialog: its Save is the shared one; its Print knows
// whether the picture is a video frame or a still file's (by the last three letters of the
// file name) and lays the page out accordingly, with "File Name : <name>" as its footer.
// The main window also prints through it without showing it.
#include "media/still/capture_dlg.h"

#include <QImage>
#include <QRect>

#include <array>

namespace player {

// Draws `picture` stretched into `target`: mode 2 the picture less its 10-pixel border;
// otherwise with `quad` quarter 0-3 (top left, top right, bottom left, bottom right; the
// right and lower quarters take the odd column and row), else the whole picture.
void DrawQuadrant(QPainter& painter, const QRect& target, const QImage& picture, int quarter, bool quad, int mode);
// The same into a new image of `size`.
QImage QuadrantImage(const QImage& picture, const QSize& size, int quarter, bool quad, int mode);

class CPlayerCaptureDlg : public media::CCaptureDlg {
    Q_OBJECT
public:
    explicit CPlayerCaptureDlg(QWidget* parent = nullptr, media::CaptureDialogServices services = {});

    // The pictures to print, slot 0-3 (a single channel's is always slot 0), and their
    // captions; the file shown (whose name ends the page and chooses its layout).
    void SetPrintPicture(int slot, const QImage& picture);
    void SetPrintCaption(int slot, const QString& caption);
    void SetFileName(const QString& fileName);
    // Channel 0-3 or 255 (all four), and whether the pictures hold the four channels as
    // quarters; set directly, without a capture source.
    void SetPrintSource(int channel, bool quadPicture);

    // Print: the page on the default printer, then "Printing completed.".
    void OnPlayerPrint();
    void PrintVideoFrame(QPainter& painter);
    void PrintStillImage(QPainter& painter);

    int PrintChannel() const { return printChannel_; }

protected:
    void OnInitDialog() override;

private:
    void DrawFooter(QPainter& painter);
    void Caption(QPainter& painter, const QPoint& at, int width, const QString& text);

    media::CaptureDialogServices printServices_;
    std::array<QImage, 4> printPictures_;
    std::array<QString, 4> printCaptions_;
    QString fileName_;
    int printChannel_ = media::kQuadCaptureIndex;
    bool printQuadPicture_ = false;
};

}  // namespace player
