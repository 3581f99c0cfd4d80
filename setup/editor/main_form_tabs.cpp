// The controls of the seven setup tabs, placed in twips inside their frames.
#include "setup/editor/controls.h"
#include "setup/editor/main_form.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace setup {

namespace {

// Controls 330 high in rows 360 apart leave 30 twips between one line and the next. A larger
// height without a larger row step would make neighbouring controls overlap.
constexpr int kH = 330;       // a line of text: lists, boxes, labels, option buttons
constexpr int kRow = 360;     // rows inside a frame
constexpr int kFirst = 300;   // the first row under a frame's caption
// This is 90 more than a line of text, which is why sliders are placed 45 twips above their row:
// the extra height is then shared evenly above and below the label beside them.
constexpr int kSliderH = 420; // a slider with its ticks

// Frame-caption ids of the rows used on several tabs.
constexpr int kSensor = 170, kMotion = 171, kPort = 191, kPassword = 168, kChannel = 110;

// Fixes the height at one text line, so callers give only left, top and width. A caption that
// occurs more than once passes the same tag each time: "Camera Name" has 111 on both the camera
// and the display tab. Pure value or range texts such as "(0~9999)" pass 0.
QLabel* Label(QWidget* parent, const char* caption, int tag, int left, int top, int width,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    return MakeLabel(parent, QString::fromUtf8(caption), tag, {left, top, width, kH}, align);
}

// Builds the names of controls that come in numbered sets, such as "Combo_Sensor2". The show
// routines build the same strings to find the controls again, so both sides must count from 1.
QString Numbered(const char* name, int k) { return QString::fromLatin1(name) + QString::number(k); }

}  // namespace

// Lays out a column of labelled option pairs. Each row takes its own caption, tag and name, while
// the columns and the two button captions are shared, so a pair with other wording, such as the 24
// and 12 of the time format, needs its own AddOptions call. The top moves down by the pitch after
// each row: starting at 300 with a pitch of 360, the rows stand at 300, 660 and 1020.
void MainForm::AddOptionRows(QWidget* frame, std::initializer_list<LabelledRow> rows, const RowColumns& at,
                             const char* caption0, const char* caption1) {
    int top = at.top;
    for (const LabelledRow& row : rows) {
        Label(frame, row.caption, row.tag, at.labelLeft, top, at.labelWidth);
        AddOptions(frame, QLatin1String(row.name), QLatin1String(caption0), QLatin1String(caption1),
                   {at.controlLeft, top, at.controlWidth, kH});
        top += at.pitch;
    }
}

// Puts the channel and picture frames on the left and the PTZ frame on the right. Positions count
// from the corner of the direct parent, so a frame can be moved without touching what it holds.
// The names given here are the strings ShowCameraSettings looks controls up by; the compiler can't
// check that they match, so a rename has to be made on both sides.
void MainForm::BuildCameraTab(QGroupBox* tab) {
    QGroupBox* channel = MakeFrame(tab, QStringLiteral("fraChannel"), QStringLiteral("Channel"), kChannel,
                                   {180, 300, 4680, 1620});
    // CameraChannel() reads this list's position, and through it every per-camera control on the
    // tab depends on this selection.
    AddList(channel, QStringLiteral("Combo_CameraSetup_Channel"), {180, kFirst, 1500, kH});
    Label(channel, "Camera Name", 111, 180, 720, 1500);
    AddTextBox(channel, QStringLiteral("txtCameraName"), {1740, 720, 2760, kH});
    Label(channel, "Covert", 297, 180, 1140, 1500);
    AddOptions(channel, QStringLiteral("Covert"), QStringLiteral("OFF"), QStringLiteral("ON"), {1740, 1140, 1800, kH});

    QGroupBox* picture = MakeFrame(tab, QStringLiteral("fraPicture"), QStringLiteral("Picture Setting"), 113,
                                   {180, 2040, 4680, 2160});
    // One row for each slider, from top to bottom. The order decides only the placing, since the
    // show routine finds each slider by its name.
    const struct {
        const char* caption;
        int tag;
        const char* name;
    } sliders[] = {{"Contrast", 114, "Slider_Contrast"},
                   {"Brightness", 115, "Slider_Brightness"},
                   {"Hue", 116, "Slider_Hue"},
                   {"Sharpness", 117, "Slider_Sharpness"}};
    int y = kFirst;
    for (const auto& row : sliders) {
        Label(picture, row.caption, row.tag, 180, y, 1320);
        // The first label covers 300 to 630 and its slider 255 to 675, so both have the same
        // middle line. The step of 450 puts the next slider at 705, which keeps 30 twips free; the
        // usual row of 360 would be too small for sliders.
        AddSlider(picture, QLatin1String(row.name), 15, {1560, y - 45, 2940, kSliderH});
        y += 450;
    }

    QGroupBox* ptz = MakeFrame(tab, QStringLiteral("fraPtz"), QStringLiteral("PTZ Setup"), 112, {5040, 300, 4680, 3900});
    Label(ptz, "Model No.", 120, 180, kFirst, 1440);
    AddList(ptz, QStringLiteral("Combo_PTZModelNo"), {1680, kFirst, 2760, kH});
    Label(ptz, "PTZ ID", 121, 180, 720, 1440);
    AddTextBox(ptz, QStringLiteral("txtPTZID"), {1680, 720, 900, kH});
    Label(ptz, "(0~255)", 0, 2670, 720, 1200);
    // A frame inside the PTZ frame, so its position counts from that frame and not from the tab.
    // Its four rows end at 1710 of its 1830 twips, which leaves no space for a fifth.
    QGroupBox* reverse = MakeFrame(ptz, QStringLiteral("fraReverse"), QStringLiteral("Reverse Control"), 122,
                                   {180, 1140, 4320, 1830});
    AddOptionRows(reverse, {{"Pan", 123, "PAN"}, {"Tilt", 124, "TILT"}, {"Zoom", 125, "ZOOM"}, {"Focus", 126, "FOCUS"}},
                  {180, 1200, 1440, 2160, kFirst, kRow}, "NO", "YES");
    QGroupBox* rs485 = MakeFrame(ptz, QStringLiteral("fraRs485"), QStringLiteral("RS-485 Setting"), 127,
                                 {180, 3060, 4320, 750});
    Label(rs485, "Baud Rate", 128, 180, kFirst, 1200);
    AddList(rs485, QStringLiteral("Combo_BaudRate"), {1440, kFirst, 1800, kH});

    // Stands on the tab itself, outside the channel frame, because the value belongs to all
    // cameras and does not change with the selected channel.
    Label(tab, "Sequence Time(sec)", 119, 5220, 4440, 2160);
    AddList(tab, QStringLiteral("Combo_Sequencetime"), {7440, 4440, 1200, kH});
}

// The record type and the resolution lie directly on the tab, because they apply to both kinds of
// recording. Below them two frames share almost the same area, mux from 840 to 2940 and quad from
// 1080 to 2700, so no more than one of them should be visible at a time.
void MainForm::BuildRecordTab(QGroupBox* tab) {
    Label(tab, "Record Type", 129, 240, kFirst, 1500);
    AddOptions(tab, QStringLiteral("RecordType"), QStringLiteral("MUX"), QStringLiteral("QUAD"), {1800, kFirst, 2400, kH});
    Label(tab, "Resolution", 130, 4680, kFirst, 1380);
    AddOptions(tab, QStringLiteral("Resolution"), QStringLiteral("720 x 480"), QStringLiteral("360 x 240"),
               {6120, kFirst, 3480, kH});

    frameMux_ = MakeFrame(tab, QStringLiteral("Frame_Mux"), QString(), 0, {240, 840, 9420, 2100});
    Label(frameMux_, "Channel", kChannel, 240, 240, 1200);
    AddList(frameMux_, QStringLiteral("Combo_RecordChannel"), {1500, 240, 1200, kH});
    Label(frameMux_, "Audio Sync", 135, 5520, 240, 1500);
    AddList(frameMux_, QStringLiteral("Combo_AudioSync"), {7080, 240, 1500, kH});
    // The three columns start 2640 apart and are 2400 wide, with each heading straight above its
    // list. The quad frame repeats these columns, so the lists keep their places across the form
    // when the frames are exchanged.
    Label(frameMux_, "Quality", 131, 240, 720, 2400);
    Label(frameMux_, "Frame Rate(FPS)", 133, 2880, 720, 2400);
    Label(frameMux_, "Record Mode", 134, 5520, 720, 2400);
    AddList(frameMux_, QStringLiteral("Combo_MuxQuality"), {240, 1050, 2400, kH});
    AddList(frameMux_, QStringLiteral("Combo_Mux_FPS"), {2880, 1050, 2400, kH});
    AddList(frameMux_, QStringLiteral("Combo_Mux_RecordMode"), {5520, 1050, 2400, kH});
    // Five labels that read as one line, "(Current 0 Max )", with the two numbers filled in
    // separately. Each starts exactly where the one before ends: 2880 + 960 = 3840, then 4380,
    // 4920 and 5460. Widening one means moving all those after it.
    Label(frameMux_, "(Current", 136, 2880, 1560, 960);
    // The pointer is kept because ShowMuxFrameRateTotal writes the total here. The 0 stands until
    // the first total has been worked out.
    current_ = Label(frameMux_, "0", 0, 3840, 1560, 540, Qt::AlignCenter);
    current_->setObjectName(QStringLiteral("Current"));
    Label(frameMux_, "Max", 137, 4380, 1560, 540);
    max_ = Label(frameMux_, "", 0, 4920, 1560, 540, Qt::AlignCenter);
    max_->setObjectName(QStringLiteral("Max"));
    Label(frameMux_, ")", 0, 5460, 1560, 240);
    for (QLabel* value : {current_, max_}) {
        // The font is copied, changed and set again, because changing the copy alone has no effect
        // on the label. Starting from the label's own font keeps its family and size.
        QFont bold = value->font();
        bold.setBold(true);
        value->setFont(bold);
    }

    frameQuad_ = MakeFrame(tab, QStringLiteral("Frame_Quad"), QString(), 0, {240, 1080, 9420, 1620});
    Label(frameQuad_, "Quality", 131, 240, 240, 2400);
    Label(frameQuad_, "Frame Rate(FPS)", 133, 2880, 240, 2400);
    Label(frameQuad_, "Record Mode", 134, 5520, 240, 2400);
    AddList(frameQuad_, QStringLiteral("Combo_Quality"), {240, 570, 2400, kH});
    AddList(frameQuad_, QStringLiteral("Combo_FrameRate"), {2880, 570, 2400, kH});
    AddList(frameQuad_, QStringLiteral("Combo_RecordMode"), {5520, 570, 2400, kH});
    Label(frameQuad_, "Audio", 132, 240, 1080, 1200);
    AddOptions(frameQuad_, QStringLiteral("RecordAudio"), QStringLiteral("OFF"), QStringLiteral("ON"),
               {1500, 1080, 1920, kH});
    // The quad frame is made after the mux frame and would lie on top of it, so it starts hidden
    // and the form opens with the mux settings in view.
    frameQuad_->hide();
}

void MainForm::BuildEventTab(QGroupBox* tab) {
    // The columns start at 1230, 2670, 4110 and 5550. With option pairs 1410 wide the last one
    // ends at 6960, just inside the frames' 7050, so a wider step needs wider frames too.
    constexpr int kGridLeft = 1230, kGridStep = 1440;  // the four sensor / channel columns

    QGroupBox* motion = MakeFrame(tab, QStringLiteral("fraMotion"), QStringLiteral("Motion Detection Setting"), 145,
                                  {150, 270, 7050, 720});
    // Kept in a member, unlike most captions, so that other methods of the form can reach the
    // label later. The same goes for the Detection Zone button below.
    motionChannelLabel_ = Label(motion, "Channel", kChannel, 150, kFirst, 780);
    motionChannelLabel_->setObjectName(QStringLiteral("Label2"));
    SetControlIndex(motionChannelLabel_, 0);
    AddList(motion, QStringLiteral("Combo_MotionChannel"), {960, kFirst, 960, kH});
    Label(motion, "Sensitivity", 153, 2040, kFirst, 960);
    AddSlider(motion, QStringLiteral("Slider_Sensitivity"), 7, {3000, kFirst - 45, 1380, kSliderH});
    detectionZoneButton_ = MakeButton(motion, QStringLiteral("cmdDetectionSetting"), QStringLiteral("Detection Zone"),
                                      154, {4560, 270, 1830, 390});

    // Adds one option pair for each of the four columns. The name takes k from 1 while the column
    // counts from 0, so k = 3 makes the pair ending in 3 at 1230 + 2 x 1440 = 4110. Subtracting 30
    // from the width keeps neighbouring pairs apart.
    const auto optionRow = [this](QWidget* frame, const char* prefix, const char* caption0, const char* caption1,
                                  int y) {
        for (int k = 1; k <= 4; ++k)
            AddOptions(frame, Numbered(prefix, k), QLatin1String(caption0), QLatin1String(caption1),
                       {kGridLeft + kGridStep * (k - 1), y, kGridStep - 30, kH});
    };

    QGroupBox* sensors = MakeFrame(tab, QStringLiteral("fraSensor"), QStringLiteral("Sensor Setting"), 146,
                                   {150, 1080, 7050, 1440});
    const char* sensorCaptions[] = {"Sensor 1", "Sensor 2", "Sensor 3", "Sensor 4"};
    // The tags run with the columns from 156 to 159, so the four captions must keep consecutive
    // tags. The next number, 160, is already used by "Channel Link".
    for (int k = 0; k < 4; ++k)
        Label(sensors, sensorCaptions[k], 156 + k, kGridLeft + kGridStep * k, 270, kGridStep - 60, Qt::AlignCenter);
    Label(sensors, "Sensor Type", 155, 150, 630, 1080);
    optionRow(sensors, "SensorType", "N.O.", "N.C.", 630);
    Label(sensors, "Channel Link", 160, 150, 990, 1080);
    // Narrower than an option pair and set in by 60, which leaves a gap of 180 between one list
    // and the next.
    for (int k = 1; k <= 4; ++k)
        AddList(sensors, Numbered("Combo_Sensor", k), {kGridLeft + kGridStep * (k - 1) + 60, 990, kGridStep - 180, kH});

    // Alarm output and FTP upload: on each sensor and on motion of each channel, then one list.
    const auto triggerFrame = [&](const char* name, const char* caption, int tag, int top, const char* onSensor,
                                  const char* onMotion, const char* listCaption, int listTag, const char* list) {
        // Both trigger frames have the same three rows, at 300, 660 and 1020, and the last ends at
        // 1350 of the 1440 height. The caller supplies the names, so each frame gets controls of
        // its own and the show routine can set them separately.
        QGroupBox* frame = MakeFrame(tab, QLatin1String(name), QLatin1String(caption), tag, {150, top, 7050, 1440});
        Label(frame, "Sensor", kSensor, 150, kFirst, 1140);
        optionRow(frame, onSensor, "OFF", "ON", kFirst);
        Label(frame, "Motion", kMotion, 150, kFirst + kRow, 1140);
        optionRow(frame, onMotion, "OFF", "ON", kFirst + kRow);
        Label(frame, listCaption, listTag, 150, kFirst + 2 * kRow, 1800);
        AddList(frame, QLatin1String(list), {2010, kFirst + 2 * kRow, 1080, kH});
    };
    triggerFrame("fraAlarm", "Alarm Output", 147, 2610, "AlarmSensor", "AlarmMotion", "Relay Time(sec)", 165,
                 "Combo_RelayTime");
    // The prefixes must agree letter for letter with those in ShowEventSettings, "FtpSenser"
    // included. This frame starts at 4140, 90 below the end of the alarm frame at 2610 + 1440 =
    // 4050.
    triggerFrame("fraFtpTrigger", "FTP Trigger Setting", 150, 4140, "FtpSenser", "FtpMotion", "FTP Length of Image",
                 292, "Combo_FTPImage");

    Label(tab, "Post Alarm Record(sec)", 148, 300, 5730, 2160);
    AddList(tab, QStringLiteral("Combo_PostAlarmRecord"), {2520, 5730, 1080, kH});
    // The event log is kept in the record, but the DVR has no use for it on this tab.
    QLabel* eventLogLabel = Label(tab, "Event Log", 0, 3840, 5730, 1080);
    eventLogLabel->setObjectName(QStringLiteral("lblEventLog"));
    eventLogLabel->hide();
    // Hidden but still created, because ShowEventSettings looks the list up by name and sets it. A
    // control hidden explicitly stays hidden when its tab is shown.
    AddList(tab, QStringLiteral("Combo_EventLog"), {4980, 5730, 1080, kH})->hide();

    // Begins the right-hand column at 7290, past the left frames, which end at 150 + 7050 = 7200.
    // The address box has a line to itself to use the full width, while the shorter fields share a
    // line with their captions.
    QGroupBox* ftp = MakeFrame(tab, QStringLiteral("fraFtp"), QStringLiteral("FTP Setting"), 149, {7290, 270, 2880, 2190});
    Label(ftp, "FTP Server Address", 166, 150, kFirst, 3000);
    AddTextBox(ftp, QStringLiteral("txtFtpServerIP"), {150, 630, 2610, kH});
    Label(ftp, "ID", 167, 150, 1020, 900);
    AddTextBox(ftp, QStringLiteral("txtFtpID"), {1200, 1020, 1560, kH});
    Label(ftp, "Password", kPassword, 150, 1380, 900);
    AddTextBox(ftp, QStringLiteral("txtFtpPassword"), {1200, 1380, 1560, kH});
    Label(ftp, "Target Path", 169, 150, 1740, 1020);
    AddTextBox(ftp, QStringLiteral("txtTargetPath"), {1200, 1740, 1560, kH});

    QGroupBox* mail = MakeFrame(tab, QStringLiteral("fraMail"), QStringLiteral("E-Mail Setting"), 151,
                                {7290, 2550, 2880, 4140});
    Label(mail, "Send(Period)", 172, 150, kFirst, 1080);
    AddList(mail, QStringLiteral("Combo_EmailSend"), {1260, kFirst, 1500, kH});
    // Nested in the mail frame, so the buttons and both hour lists can be moved together. It ends
    // at 690 + 1410 = 2100, and the next row of the mail frame starts at 2160.
    QGroupBox* prohibition = MakeFrame(mail, QStringLiteral("fraProhibition"), QStringLiteral("Prohibition Setting"),
                                       293, {90, 690, 2700, 1410});
    AddOptions(prohibition, QStringLiteral("Prohibition"), QStringLiteral("No"), QStringLiteral("Yes"),
               {120, kFirst, 1800, kH});
    Label(prohibition, "Start Hour", 294, 120, 660, 1200);
    AddList(prohibition, QStringLiteral("Combo_ProhibitionStart"), {1380, 660, 900, kH});
    Label(prohibition, "End Hour", 295, 120, 1020, 1200);
    AddList(prohibition, QStringLiteral("Combo_ProhibitionEnd"), {1380, 1020, 900, kH});
    Label(mail, "SMTP Server Address", 174, 150, 2160, 3000);
    AddTextBox(mail, QStringLiteral("txtSMTPServerIP"), {150, 2490, 2610, kH});
    Label(mail, "Authentication", 229, 150, 2880, 1260);
    AddOptions(mail, QStringLiteral("Authentication"), QStringLiteral("No"), QStringLiteral("Yes"),
               {1410, 2880, 1380, kH});
    Label(mail, "Password", kPassword, 150, 3240, 900);
    AddTextBox(mail, QStringLiteral("txtAuthenticationPassword"), {1200, 3240, 1560, kH});
    mailAddressButton_ = MakeButton(mail, QStringLiteral("cmd_EMailAddressSetting"),
                                    QStringLiteral("E-Mail Address Setting"), 291, {150, 3630, 2610, 390});
}

// Three rows 420 apart placed directly on the tab, with captions at 360 and controls at 2520. The
// display tab uses the same two columns and the same step.
void MainForm::BuildPlaybackTab(QGroupBox* tab) {
    Label(tab, "Channel", kChannel, 360, 360, 2040);
    AddList(tab, QStringLiteral("Combo_Playback_Channel"), {2520, 360, 1500, kH});
    Label(tab, "Starting Point", 175, 360, 780, 2040);
    AddOptions(tab, QStringLiteral("StartPoint"), QStringLiteral("FIRST"), QStringLiteral("LAST"), {2520, 780, 2400, kH});
    Label(tab, "Audio", 132, 360, 1200, 2040);
    AddOptions(tab, QStringLiteral("PlaybackAudio"), QStringLiteral("OFF"), QStringLiteral("ON"),
               {2520, 1200, 2400, kH});
}

void MainForm::BuildDisplayTab(QGroupBox* tab) {
    AddOptionRows(tab,
                  {{"Camera Name", 111, "Display_CameraName"},
                   {"Time/Date", 176, "Display_TimeDate"},
                   {"HDD Status", 177, "DisplayHDD"},
                   {"Borders", 178, "Display_Borders"}},
                  {360, 2040, 2520, 2400, 360, 420});
    // Continues the rows above by hand: four rows from 360 in steps of 420 end where this one
    // starts, 360 + 4 x 420 = 2040. Adding an option row means moving the label and the slider
    // down by 420.
    Label(tab, "Alpha Blending", 179, 360, 2040, 2040);
    AddSlider(tab, QStringLiteral("Slider_AlphaBlending"), 7, {2520, 2040 - 45, 2400, kSliderH});
}

// Lays out the parts common to all connection types first, then three sub-frames with the fields
// of one type each. The boxes of all three exist from the start, so ShowNetworkSettings can fill
// them without asking which one is visible.
void MainForm::BuildNetworkTab(QGroupBox* tab) {
    Label(tab, "Network Type", 180, 240, 360, 1500);
    AddList(tab, QStringLiteral("Combo_NetworkType"), {1800, 360, 1500, kH});

    QGroupBox* ddns = MakeFrame(tab, QStringLiteral("fraDdns"), QStringLiteral("DDNS Setup"), 230,
                                {240, 900, 9420, 1500});
    // Makes one server line: caption, address box, port caption, port box and range text. The
    // range is just a label here; no limit is passed to AddTextBox.
    const auto serverRow = [&](const char* caption, int tag, const char* server, const char* port, int y) {
        Label(ddns, caption, tag, 150, y, 2100);
        AddTextBox(ddns, QLatin1String(server), {2310, y, 3300, kH});
        Label(ddns, "Port", kPort, 5790, y, 720);
        AddTextBox(ddns, QLatin1String(port), {6540, y, 900, kH});
        Label(ddns, "(0~9999)", 0, 7500, y, 1200);
    };
    serverRow("DDNS Server Address1", 188, "txtDNSServer1", "txtDNSPort1", kFirst);
    serverRow("DDNS Server Address2", 190, "txtDNSServer2", "txtDNSPort2", kFirst + kRow);
    Label(ddns, "DDNS Link", 231, 150, kFirst + 2 * kRow, 2100);
    AddOptions(ddns, QStringLiteral("DDNSLink"), QStringLiteral("OFF"), QStringLiteral("ON"),
               {2310, kFirst + 2 * kRow, 1800, kH});

    QGroupBox* login = MakeFrame(tab, QStringLiteral("fraLogin"), QStringLiteral("Remote Connection Login Password"),
                                 185, {240, 2640, 9420, 780});
    Label(login, "Admin", 186, 150, kFirst, 900);
    AddTextBox(login, QStringLiteral("txtAdminPassword"), {1110, kFirst, 1500, kH});
    Label(login, "User", 187, 3000, kFirst, 900);
    AddTextBox(login, QStringLiteral("txtUserPassword"), {3960, kFirst, 1500, kH});

    // The DNS address row of the new layout, in the 480 twips above the sub-frame.
    dnsAddressLabel_ = Label(tab, "DNS IP", 189, 390, 3900, 1920);
    dnsAddressLabel_->setObjectName(QStringLiteral("Label5"));
    SetControlIndex(dnsAddressLabel_, 21);
    AddTextBox(tab, QStringLiteral("txtDNSAddress"), {2460, 3900, 2400, kH});

    // Gives each sub-frame the same place and size and hides it, so showing one means hiding the
    // one before. Until one is shown the area stays empty. The height of 2055 is enough for the
    // largest, the static one, whose fourth row ends at 1710.
    const auto subFrame = [&](const char* name, const char* caption) {
        QGroupBox* frame = MakeFrame(tab, QLatin1String(name), QLatin1String(caption), 0,
                                     {240, kNetworkSubFrameTopNew, 9420, 2055});
        frame->hide();
        return frame;
    };
    // The port flag chooses between a wide box of 2400 and a narrow one of 900 followed by the
    // range text. That text starts at 3180, which is 2220 + 900 and a gap of 60.
    const auto boxRow = [&](QWidget* frame, const char* caption, int tag, const char* box, int y, bool port) {
        Label(frame, caption, tag, 150, y, 1920);
        AddTextBox(frame, QLatin1String(box), {2220, y, port ? 900 : 2400, kH});
        if (port)
            Label(frame, "(0~9999)", 0, 3180, y, 1200);
    };
    // The returned frames are kept in members, since they have to be shown and hidden after the
    // tab is built. Each has a port box under its own name, so the three ports are separate fields
    // and not one shared box.
    staticIp_ = subFrame("StaticIP", "STATIC");
    boxRow(staticIp_, "IP Address", 182, "txtIPAddress", kFirst, false);
    boxRow(staticIp_, "Subnet Mask", 183, "txtSubnetMask", kFirst + kRow, false);
    boxRow(staticIp_, "Gateway", 184, "txtGateway", kFirst + 2 * kRow, false);
    boxRow(staticIp_, "Port", kPort, "txtNetworkPort", kFirst + 3 * kRow, true);
    dhcp_ = subFrame("DHCP", "DHCP");
    boxRow(dhcp_, "Port", kPort, "txtDHCPPort", kFirst, true);
    pppoe_ = subFrame("PPPoE", "PPPoE");
    boxRow(pppoe_, "ID", 167, "txtID", kFirst, false);
    boxRow(pppoe_, "Password", kPassword, "txtPassword", kFirst + kRow, false);
    boxRow(pppoe_, "Port", kPort, "txtPPPOEPort", kFirst + 2 * kRow, true);
}

// Uses two columns: the left frames run from 240 to 5280 and the right ones start at 5400. The
// frames in a column are stacked with gaps of 120, so making one taller means moving those below
// it, and on the left also the language and key-lock rows.
void MainForm::BuildSystemTab(QGroupBox* tab) {
    Label(tab, "DVR Name", 192, 240, 330, 1560);
    AddTextBox(tab, QStringLiteral("txtDVRName"), {1860, 330, 2880, kH});

    QGroupBox* password = MakeFrame(tab, QStringLiteral("fraPassword"), QStringLiteral("Password Setting"), 201,
                                    {240, 780, 5040, 2220});
    Label(password, "System Password", 193, 150, kFirst, 1800);
    AddTextBox(password, QStringLiteral("txtSystemPassword"), {2010, kFirst, 1500, kH});
    QGroupBox* apply = MakeFrame(password, QStringLiteral("fraPasswordApply"), QStringLiteral("Password Apply"), 202,
                                 {150, 690, 4740, 1440});
    // Passes no button captions, so the defaults from the declaration of AddOptionRows apply, as
    // they do for the buzzer rows below. Changing those defaults changes these rows and the
    // display tab's as well.
    AddOptionRows(apply,
                  {{"Record Stop", 203, "PasswordRecordStop"},
                   {"Menu Enter", 204, "PasswordMenuEnter"},
                   {"System OFF", 205, "PasswordSystemOff"}},
                  {150, 1800, 2010, 1800, kFirst, kRow});

    QGroupBox* time = MakeFrame(tab, QStringLiteral("fraTimeDate"), QStringLiteral("Time/Date"), 194,
                                {240, 3120, 5040, 2520});
    Label(time, "Time Format", 210, 150, kFirst, 1950);
    AddOptions(time, QStringLiteral("TimeFormat"), QStringLiteral("24"), QStringLiteral("12"), {2160, kFirst, 1800, kH});
    Label(time, "Date Format", 211, 150, kFirst + kRow, 1950);
    AddList(time, QStringLiteral("Combo_DateFormat"), {2160, kFirst + kRow, 1800, kH});
    Label(time, "Day Light Saving Time", 212, 150, kFirst + 2 * kRow, 1950);
    AddOptions(time, QStringLiteral("DayLightSavingTime"), QStringLiteral("OFF"), QStringLiteral("ON"),
               {2160, kFirst + 2 * kRow, 1800, kH});
    // Places a month list, a slash and a day list on the row with the given number: row 3 is at
    // 300 + 3 x 360 = 1380. The slash fills the space from 3000 to 3240 exactly. The lists show
    // months and days from 1, while the record's value is shifted by one when shown.
    const auto dateRow = [&](const char* caption, int tag, const char* month, const char* day, int row) {
        const int top = kFirst + row * kRow;
        Label(time, caption, tag, 150, top, 1950);
        AddList(time, QLatin1String(month), {2160, top, 840, kH});
        Label(time, "/", 296, 3000, top, 240, Qt::AlignCenter);
        AddList(time, QLatin1String(day), {3240, top, 840, kH});
    };
    dateRow("Start Date(M/D)", 213, "Combo_StartDateM", "Combo_StartDateD", 3);
    dateRow("End Date(M/D)", 214, "Combo_EndDateM", "Combo_EndDateD", 4);
    // Row 5 follows the two date rows and ends at 2430 of the frame's 2520, so the frame is full.
    Label(time, "Apply Hour", 215, 150, kFirst + 5 * kRow, 1950);
    AddList(time, QStringLiteral("Combo_ApplyHour"), {2160, kFirst + 5 * kRow, 840, kH});

    Label(tab, "Language", 196, 390, 5790, 1950);
    AddList(tab, QStringLiteral("Combo_Language"), {2400, 5790, 1800, kH});
    Label(tab, "Auto Key Lock", 206, 390, 6180, 1950);
    AddList(tab, QStringLiteral("Combo_Autokeylock"), {2400, 6180, 1800, kH});

    QGroupBox* buzzer = MakeFrame(tab, QStringLiteral("fraBuzzer"), QStringLiteral("Buzzer"), 195, {5400, 270, 4620, 1440});
    AddOptionRows(buzzer,
                  {{"Sensor", kSensor, "BuzzerSensor"},
                   {"Motion", kMotion, "BuzzerMotion"},
                   {"Video Loss", 216, "BuzzerVideoLoss"}},
                  {150, 1800, 2010, 1800, kFirst, kRow});

    QGroupBox* hdd = MakeFrame(tab, QStringLiteral("fraHdd"), QStringLiteral("Hdd Setup"), 198, {5400, 1830, 4620, 1440});
    Label(hdd, "Write Mode", 218, 150, kFirst, 1500);
    AddOptions(hdd, QStringLiteral("HddWriteMode"), QStringLiteral("Once"), QStringLiteral("Overwrite"),
               {1740, kFirst, 2760, kH});
    Label(hdd, "Removable HDD Function", 219, 150, kFirst + kRow, 2400);
    AddList(hdd, QStringLiteral("Combo_HDDFunction"), {2580, kFirst + kRow, 1890, kH});
    Label(hdd, "Forced deletion (days before)", 298, 150, kFirst + 2 * kRow, 2400);
    AddList(hdd, QStringLiteral("Combo_Forced_Deletion"), {2580, kFirst + 2 * kRow, 1200, kH});

    QGroupBox* aux = MakeFrame(tab, QStringLiteral("fraAux"), QStringLiteral("Aux port"), 199, {5400, 3390, 4620, 2520});
    Label(aux, "I/O", 223, 150, kFirst, 900);
    Label(aux, "Active", 224, 1110, kFirst, 1140);
    Label(aux, "Function", 225, 2370, kFirst, 2100);
    const char* ports[] = {"1 IN", "2 IN", "3 OUT", "4 OUT", "5 OUT"};
    // Ports are numbered straight through in the captions, but the lists have one name for inputs
    // and one for outputs, with the index starting again at 0. "4 OUT" is p = 3 and becomes output
    // index 1. The number of captions, this loop's limit and the count used by ShowSystemSettings
    // must agree, or a list would be looked up that was never made.
    for (int p = 0; p < 5; ++p) {
        const bool input = p < 2;
        const int index = input ? p : p - 2;
        // The added 1 skips the heading row: the first port stands at 660 and the fifth at 2100,
        // ending at 2430 of the frame's 2520.
        const int top = kFirst + (p + 1) * kRow;
        Label(aux, ports[p], 0, 150, top, 900);
        AddList(aux, input ? QStringLiteral("Combo_AuxPortActiveIn") : QStringLiteral("Combo_AuxPortActiveOut"),
                {1110, top, 1140, kH}, index);
        // The name and the index together pick out one list, so the spelling "Fuction" and the
        // index rule have to be the same in ShowSystemSettings.
        AddList(aux, input ? QStringLiteral("Combo_AuxPortFuctionIn") : QStringLiteral("Combo_AuxPortFuctionOut"),
                {2370, top, 2100, kH}, index);
    }
}

}  // namespace setup
