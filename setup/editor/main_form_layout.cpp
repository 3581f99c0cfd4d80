// The window's layout: the lists' items, the tab switch, and the old and new layouts.
#include "setup/editor/combo_lists.h"
#include "setup/editor/controls.h"
#include "setup/editor/frame_rate.h"
#include "setup/editor/main_form.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

namespace setup {

namespace {

// Highlight of the chosen tab button.
const QColor kChosenTabColour(255, 224, 192);

// These boxes share one input limit that depends on the layout; SetServerBoxLimits goes through
// them by name.
constexpr const char* kServerBoxes[] = {"txtDNSServer1", "txtDNSServer2", "txtFtpServerIP", "txtSMTPServerIP"};

// Puts `items` into the list without selecting anything and without running its handler,
// keeping the position it had selected (-1 for none).
void Refill(QComboBox* list, const QStringList& items, int keepPosition = -1) {
    // Qt selects item 0 when items are added to an empty list, and clearing a list changes its
    // index too. Without the blocker those changes would run the field handlers, which store the
    // index, and filling a list would write 0 over the record.
    const QSignalBlocker quiet(list);
    list->clear();
    list->addItems(items);
    // A position past the end of the new items becomes -1: position 7 in a list of 5 leaves
    // nothing selected. As signals are blocked, the byte in the record keeps its value.
    list->setCurrentIndex(keepPosition < list->count() ? keepPosition : -1);
}

}  // namespace

// Reads the layout and the video type from the session, so both must be set before the call. The
// lists that depend on them are filled by the three helpers at the end, which are also used when
// either changes later.
void MainForm::FillComboLists() {
    using namespace lists;
    // For the lists that store their index, the order of the items is the encoding in the record:
    // inserting or moving an item changes what a stored byte means.
    const struct {
        const char* name;
        QStringList items;
    } fixed[] = {
        {"Combo_CameraSetup_Channel", Channels()},
        {"Combo_BaudRate", BaudRates()},
        {"Combo_Sequencetime", SequenceTimes()},
        {"Combo_Quality", Qualities()},
        {"Combo_RecordMode", RecordModes()},
        {"Combo_AudioSync", ChannelOrNone()},
        {"Combo_RecordChannel", Channels()},
        {"Combo_MuxQuality", Qualities()},
        {"Combo_Mux_RecordMode", RecordModes()},
        {"Combo_MotionChannel", Channels()},
        {"Combo_Sensor1", ChannelOrNone()},
        {"Combo_Sensor2", ChannelOrNone()},
        {"Combo_Sensor3", ChannelOrNone()},
        {"Combo_Sensor4", ChannelOrNone()},
        {"Combo_RelayTime", RelayTimes()},
        {"Combo_PostAlarmRecord", PostAlarmTimes()},
        {"Combo_FTPImage", FtpImageCounts()},
        {"Combo_EmailSend", MailSendPeriods()},
        {"Combo_ProhibitionStart", Hours()},
        {"Combo_ProhibitionEnd", Hours()},
        {"Combo_EventLog", Channels()},
        {"Combo_Playback_Channel", Channels()},
        {"Combo_NetworkType", NetworkTypes()},
        {"Combo_Autokeylock", AutoKeyLocks()},
        {"Combo_DateFormat", DateFormats()},
        {"Combo_StartDateM", Months()},
        {"Combo_EndDateM", Months()},
        {"Combo_StartDateD", Days()},
        {"Combo_EndDateD", Days()},
        {"Combo_ApplyHour", Hours()},
        {"Combo_HDDFunction", HddFunctions()},
        {"Combo_Forced_Deletion", ForcedDeletion()},
    };
    for (const auto& list : fixed)
        Refill(List(QLatin1String(list.name)), list.items);
    // ConnectFieldHandlers numbers the ports across both groups: ports 0 and 1 are the two inputs,
    // and port p from 2 up is output list p - 2, so port 3 is output list 1. The loop bounds here
    // have to agree with that split.
    for (int i = 0; i < 2; ++i) {
        Refill(List(QStringLiteral("Combo_AuxPortActiveIn"), i), AuxActiveLevels());
        Refill(List(QStringLiteral("Combo_AuxPortFuctionIn"), i), AuxInputFunctions());
    }
    for (int i = 0; i < 3; ++i) {
        Refill(List(QStringLiteral("Combo_AuxPortActiveOut"), i), AuxActiveLevels());
        Refill(List(QStringLiteral("Combo_AuxPortFuctionOut"), i), AuxOutputFunctions());
    }
    FillLayoutLists();
    FillFrameRateLists();
    SetServerBoxLimits();
}

// The PTZ protocols and the DVR's on-screen languages differ between the layouts; both
// lists are left with no selection until the record is shown.
void MainForm::FillLayoutLists() {
    const SettingsLayout layout = session_.record.layout;
    Refill(List(QStringLiteral("Combo_PTZModelNo")), lists::PtzModels(layout));
    Refill(List(QStringLiteral("Combo_Language")), lists::OsdLanguages(layout));
}

// The frame-rate items of the video standard in use; a list keeps its selected position.
void MainForm::FillFrameRateLists() {
    const QStringList items = lists::FrameRates(session_.program.videoType);
    for (const char* name : {"Combo_FrameRate", "Combo_Mux_FPS"}) {
        QComboBox* list = List(QLatin1String(name));
        // The current index is taken as an argument, before Refill clears the list.
        Refill(list, items, list->currentIndex());
    }
}

// A dotted IPv4 address in the old layout, a host name of a 32-character field in the new.
void MainForm::SetServerBoxLimits() {
    // The longest dotted address, four groups of three digits and three dots, has 15 characters;
    // the new limit is one less than the field's length.
    const int limit = session_.record.layout == SettingsLayout::New ? 31 : 15;
    for (const char* name : kServerBoxes)
        TextBoxControl(QLatin1String(name))->SetInputLimit(limit);
}

// Uses the frame's present size, so any change of height must come first. With an area starting at
// 100 and 1000 wide, a frame 600 wide is placed at 100 + (1000 - 600) / 2 = 300.
void MainForm::CentreOnFrame(QWidget* setupFrame) {
    const TwipsRect area = TwipsGeometry(frame_);
    const TwipsRect own = TwipsGeometry(setupFrame);
    SetTwipsTopLeft(setupFrame, area.left() + (area.width() - own.width()) / 2,
                    area.top() + (area.height() - own.height()) / 2);
}

// Shows the network sub-frame of the type (any type but 0 and 1 is PPPoE) at the top of
// the layout; in the new layout the DNS address row goes with it (hidden for DHCP). The
// old layout leaves that row alone: it stays hidden there.
void MainForm::LayoutNetworkSubFrames(int networkType) {
    const bool isNew = session_.record.layout == SettingsLayout::New;
    QGroupBox* shown = networkType == 0 ? staticIp_ : networkType == 1 ? dhcp_ : pppoe_;
    // Only the sub-frame about to be shown is moved; the other two keep their old tops until a
    // later call chooses them.
    SetTwipsTop(shown, isNew ? kNetworkSubFrameTopNew : kNetworkSubFrameTopOld);
    if (isNew) {
        dnsAddressLabel_->setVisible(networkType != 1);
        TextBoxControl(QStringLiteral("txtDNSAddress"))->setVisible(networkType != 1);
    }
    for (QGroupBox* subFrame : {staticIp_, dhcp_, pppoe_})
        subFrame->setVisible(subFrame == shown);
}

void MainForm::SetLayoutCheckMarks() {
    const bool isNew = session_.record.layout == SettingsLayout::New;
    MenuItem(QStringLiteral("Menu_New"))->setChecked(isNew);
    MenuItem(QStringLiteral("Menu_Old"))->setChecked(!isNew);
}

void MainForm::UpdateTitle() {
    const bool isNew = session_.record.layout == SettingsLayout::New;
    setWindowTitle(QString::fromLatin1(isNew ? "Kovant(New Version) - " : "Kovant(Old Version) - ") +
                   QString::fromStdString(session_.program.modelName) +
                   (session_.program.videoType == VideoType::Ntsc ? QStringLiteral("(NTSC)") : QStringLiteral("(PAL)")));
}

// Any record type but Mux (0) is shown, and treated, as Quad.
bool MainForm::IsQuadRecording() const { return session_.record.record[record::kRecordType] != 0; }

// Uses the Mux resolution even while Quad is the record type, the same limit that
// CheckMuxFrameRateBudget compares the total with.
void MainForm::UpdateFrameRateLimitLabel() {
    max_->setText(QString::number(FrameRateLimit(session_.program.videoType, MuxResolution(session_.record))));
}

// The button's position is the stored resolution value: 0 is 720 wide, 1 is 360 wide. The video
// standard changes only the number of lines in the text.
void MainForm::SetResolutionCaptions() {
    const bool pal = session_.program.videoType == VideoType::Pal;
    OptionPair* resolution = Options(QStringLiteral("Resolution"));
    resolution->Button(0)->setText(pal ? QStringLiteral("720 x 576") : QStringLiteral("720 x 480"));
    resolution->Button(1)->setText(pal ? QStringLiteral("360 x 288") : QStringLiteral("360 x 240"));
}

// An index outside the tabs still repaints the buttons, so -1 clears every highlight, but the
// frames stay as they were.
void MainForm::Menu_Click(int index) {
    for (int i = 0; i < static_cast<int>(menuButtons_.size()); ++i) {
        QPalette palette = menuButtons_[i]->palette();
        palette.setColor(QPalette::Button, i == index ? kChosenTabColour : buttonFace_);
        menuButtons_[i]->setPalette(palette);
    }
    if (index < 0 || index >= kSetupTabCount)
        return;

    QGroupBox* chosen = setupFrames_[index];
    // Heights are set before CentreOnFrame, which would otherwise centre the frame by its former
    // height.
    if (index == static_cast<int>(SetupTab::Record))
        SetTwipsHeight(chosen, kRecordSetupHeight);
    if (index == static_cast<int>(SetupTab::Network))
        SetTwipsHeight(chosen, session_.record.layout == SettingsLayout::New ? kNetworkHeightNew : kNetworkHeightOld);
    CentreOnFrame(chosen);
    chosen->show();
    for (QGroupBox* other : setupFrames_) {
        if (other != chosen)
            other->hide();
    }

    const SettingsRecord& rec = session_.record;
    // Focus is set last because Qt passes it on to another widget when the one holding it is
    // hidden, as may just have happened with the previous tab.
    switch (static_cast<SetupTab>(index)) {
    case SetupTab::Camera: break;  // the start-up's call, before the window is shown
    case SetupTab::Record:
        SetResolutionCaptions();
        Options(QStringLiteral("RecordType"))->Button(IsQuadRecording() ? 1 : 0)->setFocus();
        break;
    // Quad has a single sensitivity for all channels, so the channel list has no use there and is
    // hidden. This is decided at each opening of the tab, since the record type can change on the
    // Record tab in between.
    case SetupTab::Event: {
        const bool mux = !IsQuadRecording();
        QComboBox* channel = List(QStringLiteral("Combo_MotionChannel"));
        channel->setVisible(mux);
        motionChannelLabel_->setVisible(mux);
        if (mux)
            channel->setFocus();
        else
            detectionZoneButton_->setFocus();
        break;
    }
    case SetupTab::Playback: List(QStringLiteral("Combo_Playback_Channel"))->setFocus(); break;
    case SetupTab::Display:
        // Any stored value but 0 counts as the second option. This moves the focus only and does
        // not select the button.
        Options(QStringLiteral("Display_CameraName"))->Button(rec.display[display::kCameraName] == 0 ? 0 : 1)->setFocus();
        break;
    case SetupTab::Network: TextBoxControl(QStringLiteral("txtDNSServer1"))->setFocus(); break;
    case SetupTab::System: TextBoxControl(QStringLiteral("txtDVRName"))->setFocus(); break;
    }
}

void MainForm::OldVersionSetting() { SwitchWindowLayout(SettingsLayout::Old); }

void MainForm::NewVersionSetting() { SwitchWindowLayout(SettingsLayout::New); }

// The layout is stored first because the helpers called below read it from the session. The PTZ
// and language lists end up without a selection, so the record has to be shown again afterwards to
// fill them in.
void MainForm::SwitchWindowLayout(SettingsLayout layout) {
    const bool isNew = layout == SettingsLayout::New;
    session_.record.layout = layout;
    SetLayoutCheckMarks();

    QGroupBox* network = SetupFrame(SetupTab::Network);
    SetTwipsHeight(network, isNew ? kNetworkHeightNew : kNetworkHeightOld);
    CentreOnFrame(network);
    // LayoutNetworkSubFrames leaves the DNS row alone in the old layout, so it is hidden here; for
    // the new layout that call shows or hides it by network type.
    if (!isNew) {
        dnsAddressLabel_->hide();
        TextBoxControl(QStringLiteral("txtDNSAddress"))->hide();
    }
    // The type comes from the Network part of the layout being switched to, not from the list on
    // screen.
    LayoutNetworkSubFrames(session_.record.Part(PartId::Network, layout)[network::kType]);

    UpdateTitle();
    FillLayoutLists();
    SetServerBoxLimits();
}

// The comparison has to precede the assignment, and the assignment the helpers, which read the
// type from the session. The frame-rate lists are refilled only on a change; the title, captions
// and limit are refreshed on every call, so they are also right when the type is the one already
// set.
void MainForm::ApplyVideoType(VideoType videoType) {
    const bool changed = session_.program.videoType != videoType;
    session_.program.videoType = videoType;
    if (changed)
        FillFrameRateLists();
    UpdateTitle();
    SetResolutionCaptions();
    UpdateFrameRateLimitLabel();
}

}  // namespace setup
