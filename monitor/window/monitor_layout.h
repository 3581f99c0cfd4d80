/*
 * Fixed geometry, ids and picture numbers for the main window, all compile-time constants without
 * state. Per-channel ids come in blocks and are reached as the block's first id plus a channel
 * index from 0 to 3. The per-channel point arrays use the same index, in the order top left, top
 * right, bottom left, bottom right. Channel controls have one set of places for the four-picture
 * layout and another for the single one, and both must fit inside the repainted video area.
 */
#pragma once
// Where the main window's controls sit, in client pixels, and the ids they answer to.
#include <QPoint>
#include <QRect>

#include <array>

namespace monitor::layout {

// Must equal CMonitorDlg::kChannels: the window loops over its own count while using the id blocks
// laid out here.
constexpr int kChannels = 4;

// Control ids.
constexpr int kVideoWindow = 1000;   // 1000-1003
constexpr int kCaption = 1005;       // 1005-1008
constexpr int kClock = 1020;
constexpr int kDiskUsed = 1056, kDiskFree = 1057;
constexpr int kModeText = 1078, kInfoBox = 1079, kLogo = 1082, kVolume = 1083;
constexpr int kMotionIndicator = 1087;  // 1087-1090
constexpr int kSensorIndicator = 1094;  // 1094-1097
constexpr int kZoomButton = 768;

// Command ids (rows 0-36 of the skin table are 700-736).
constexpr int kFirstCommand = 700;
// The channel buttons take 700-703 and 704 follows at once, so the block has no room to grow.
constexpr int kChannelButton = 700, kQuadButton = 704, kCaptureAll = 705, kRecordAll = 706, kSound = 707;
constexpr int kFirstCamera = 708, kCameraButtons = 8;
constexpr int kConnect = 716, kPlayer = 717, kFullScreen = 718, kSetup = 719;
constexpr int kDvrRecord = 720, kDvrSearch = 721, kDvrBackup = 722, kDvrSetup = 723, kClose = 724;
// Three adjoining blocks of four: 725-728, 729-732 and 733-736. The record button of channel index
// 2 is 733 + 2 = 735.
constexpr int kOnOff = 725, kCaptureChannel = 729, kRecordChannel = 733;

// Rows of the skin table.
constexpr int RowOf(int commandId) { return commandId - kFirstCommand; }
constexpr int kCameraRow = 8, kCameraRowCount = 8;
// Equals RowOf(kDvrRecord), 720 - 700; the four rows end at 723, so the close button stays
// outside.
constexpr int kDvrRow = 20, kDvrRowCount = 4;

constexpr std::array<QPoint, kChannels> kQuadVideo = {QPoint(29, 59), QPoint(351, 59), QPoint(29, 326),
                                                      QPoint(351, 326)};
constexpr QSize kQuadVideoSize(320, 240);
constexpr QRect kSingleVideo(30, 72, 640, 480);
constexpr std::array<QPoint, kChannels> kQuadCaption = {QPoint(85, 36), QPoint(406, 36), QPoint(85, 303),
                                                        QPoint(406, 303)};
constexpr QSize kQuadCaptionSize(173, 20);
// Ends at x = 525, short of the On/Off button at 550. The wider form below ends at 545 and still
// clears it.
constexpr QRect kSingleCaption(85, 33, 440, 25);
// After full screen the single caption comes back a little wider.
constexpr QRect kSingleCaptionAfterFullScreen(85, 33, 460, 25);

constexpr QSize kSmallButton(26, 22);
// On/Off, Capture and Record of a channel: quad places and the single place.
constexpr std::array<QPoint, kChannels> kQuadOnOff = {QPoint(261, 35), QPoint(583, 35), QPoint(261, 302),
                                                      QPoint(583, 302)};
constexpr std::array<QPoint, kChannels> kQuadCapture = {QPoint(291, 35), QPoint(613, 35), QPoint(291, 302),
                                                        QPoint(613, 302)};
constexpr std::array<QPoint, kChannels> kQuadRecord = {QPoint(321, 35), QPoint(643, 35), QPoint(321, 302),
                                                       QPoint(643, 302)};
constexpr QPoint kSingleOnOff(550, 35), kSingleCapture(582, 35), kSingleRecord(612, 35);

constexpr std::array<QPoint, kChannels> kQuadMotion = {QPoint(32, 35), QPoint(355, 35), QPoint(32, 302),
                                                       QPoint(355, 302)};
constexpr std::array<QPoint, kChannels> kQuadSensor = {QPoint(57, 35), QPoint(378, 35), QPoint(57, 302),
                                                       QPoint(378, 302)};
constexpr QPoint kSingleMotion(32, 35), kSingleSensor(57, 35);
constexpr QSize kIndicatorSize(24, 22);

constexpr QRect kClockRect(689, 121, 167, 20);
constexpr QRect kModeRect(690, 169, 162, 23);
constexpr QRect kInfoRect(688, 219, 166, 85);
constexpr QRect kLogoRect(738, 26, 65, 65);
constexpr QRect kVolumeRect(575, 571, 85, 40);
constexpr QRect kPlaybackPanel(672, 357, 198, 214);
// Encloses both layouts: the quad pictures reach x = 671 and y = 566, the single one 670 and 552,
// against edges at 673 and 567.
constexpr QRect kVideoArea(27, 29, 646, 538);  // repainted when the layout changes

// Pictures.
constexpr int kQuadBackground = 130, kSingleBackground = 358;
constexpr int kClockPicture = 351, kModePicture = 383;
constexpr int kMotionPicture = 247, kSensorPicture = 246;
constexpr int kVolumeChannel = 391, kVolumeThumb = 388, kVolumeThumbActive = 390;
constexpr int kAlarmWave = 408;

}  // namespace monitor::layout
