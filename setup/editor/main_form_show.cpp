// Showing the record on the seven tabs.
//
// A show routine selects list items, option buttons and slider positions like a user
// would, so the controls' handlers run for what changes; StoreByte writes nothing while a
// show routine runs. A stored byte outside its control's range is shown as the nearest
// choice and stays in the record as it is until the user changes the control.
#include "setup/editor/combo_lists.h"
#include "setup/editor/controls.h"
#include "setup/editor/frame_rate.h"
#include "setup/editor/main_form.h"
#include "setup/editor/main_form_scopes.h"
#include "setup/editor/text_fields.h"

#include <QComboBox>
#include <QLabel>
#include <QSlider>

#include <algorithm>

namespace setup {

namespace {

// Joins a control's base name and its number, so "SensorType" and 3 give "SensorType3". The result
// has to equal the name the tab's build routine gave the control.
QString Numbered(const char* name, int k) { return QString::fromLatin1(name) + QString::number(k); }

}  // namespace

// Turns a stored position into a list selection without changing the record. A negative position
// or an empty list gives no selection, and a position past the end gives the last item: with 12
// items, 200 selects item 11. Qt reports an index change only when the index really differs, so
// showing the same value twice does not run the change handler again.
void MainForm::ShowList(QComboBox* list, int position) {
    if (position < 0 || list->count() == 0)
        list->setCurrentIndex(-1);
    else
        list->setCurrentIndex(std::min(position, list->count() - 1));
}

// Treats the byte as a flag: 0 selects the first button and every other value the second, so a
// stored 255 looks the same as a stored 1.
void MainForm::ShowOption(OptionPair* pair, int value) { pair->Select(value == 0 ? 0 : 1); }

// Clamps to the slider's own limits, so they must be set before a value is shown. On a slider
// running from 0 to 7, a stored 200 stands at 7.
void MainForm::ShowSlider(QSlider* slider, int value) {
    slider->setValue(std::clamp(value, slider->minimum(), slider->maximum()));
}

// Finds the field's description by the control's name and reads the text from the record. The
// selected camera channel is passed for every box, on whichever tab it stands. When FieldText
// yields no value the box keeps the text it had; it is not emptied.
void MainForm::ShowTextBox(const QString& name) {
    const TextBoxSpec& spec = TextBox(name.toStdString());
    if (const std::optional<QString> text = FieldText(session_.record, spec, CameraChannel()))
        TextBoxControl(name)->setText(*text);
}

// A list with no selection has index -1, which becomes channel 0 here. The result therefore lies
// between 0 and kChannels - 1 and can be used for offsets even before a channel is selected.
int MainForm::CameraChannel() const {
    return std::clamp(List(QStringLiteral("Combo_CameraSetup_Channel"))->currentIndex(), 0, camera::kChannels - 1);
}

// Refreshes the whole form from the record. Each routine opens its own ShowingScope, so any one of
// them can also be called alone when a single tab has to be shown again.
void MainForm::CtrlValueSetting() {
    ShowCameraSettings();
    ShowRecordSettings();
    ShowEventSettings();
    ShowPlaybackSettings();
    ShowDisplaySettings();
    ShowNetworkSettings();
    ShowSystemSettings();
}

// Shows the camera picked in the channel list, which is itself left as it is. Two offsets are
// worked out from that one channel number, one for the picture and covert bytes and one for the
// PTZ bytes, so both groups describe the same camera.
void MainForm::ShowCameraSettings() {
    // Has to come before the first control is set and live until the routine returns; otherwise
    // the handlers would take the values being shown for the user's changes.
    const ShowingScope showing(*this);
    const ConstPartBytes part = session_.record.camera;
    const int n = CameraChannel();
    const std::size_t channel = camera::Channel(n);
    const std::size_t ptz = camera::Ptz(n);
    ShowTextBox(QStringLiteral("txtCameraName"));
    ShowList(List(QStringLiteral("Combo_PTZModelNo")), part[ptz + camera::kPtzModel]);
    ShowTextBox(QStringLiteral("txtPTZID"));
    ShowOption(Options(QStringLiteral("PAN")), part[ptz + camera::kPtzReversePan]);
    ShowOption(Options(QStringLiteral("TILT")), part[ptz + camera::kPtzReverseTilt]);
    ShowOption(Options(QStringLiteral("ZOOM")), part[ptz + camera::kPtzReverseZoom]);
    ShowOption(Options(QStringLiteral("FOCUS")), part[ptz + camera::kPtzReverseFocus]);
    ShowList(List(QStringLiteral("Combo_BaudRate")), part[ptz + camera::kPtzBaudRate]);
    ShowSlider(Slider(QStringLiteral("Slider_Contrast")), part[channel + camera::kContrast]);
    ShowSlider(Slider(QStringLiteral("Slider_Brightness")), part[channel + camera::kBrightness]);
    ShowSlider(Slider(QStringLiteral("Slider_Hue")), part[channel + camera::kHue]);
    ShowSlider(Slider(QStringLiteral("Slider_Sharpness")), part[channel + camera::kSharpness]);
    ShowOption(Options(QStringLiteral("Covert")), part[channel + camera::kCovert]);
    // Read at a fixed offset with no channel added: the sequence time is one value for all
    // cameras.
    ShowList(List(QStringLiteral("Combo_Sequencetime")), part[camera::kSequenceTime]);
}

// Shows either the quad or the mux settings. The Resolution buttons serve both and get their value
// from a different source in each branch; the remaining controls belong to one kind, and those of
// the other kind are not refreshed here.
void MainForm::ShowRecordSettings() {
    const ShowingScope showing(*this);
    const ConstPartBytes part = session_.record.record;
    ShowOption(Options(QStringLiteral("RecordType")), part[record::kRecordType]);
    if (IsQuadRecording()) {
        ShowOption(Options(QStringLiteral("Resolution")), part[record::kQuadResolution]);
        ShowList(List(QStringLiteral("Combo_Quality")), part[record::kQuadQuality]);
        ShowOption(Options(QStringLiteral("RecordAudio")), part[record::kQuadAudio]);
        ShowList(List(QStringLiteral("Combo_FrameRate")), part[record::kQuadFrameRate]);
        ShowList(List(QStringLiteral("Combo_RecordMode")), part[record::kQuadRecordMode]);
        return;
    }
    // Taken once and used twice: it sets the buttons and also picks which of the channel's
    // frame-rate bytes is shown below, so the two cannot disagree.
    const int resolution = MuxResolution(session_.record);
    ShowOption(Options(QStringLiteral("Resolution")), resolution);
    ShowList(List(QStringLiteral("Combo_AudioSync")), part[record::kAudioSync]);
    QComboBox* channelList = List(QStringLiteral("Combo_RecordChannel"));
    // Puts the view back on the first channel each time the tab is shown. If the list already
    // stands there no change is reported, so the lines below set the channel's controls
    // themselves. An empty list stays at -1, which the max() below turns into channel 0.
    channelList->setCurrentIndex(0);
    const std::size_t channel = record::MuxChannel(std::max(channelList->currentIndex(), 0));
    ShowList(List(QStringLiteral("Combo_MuxQuality")), part[channel + record::kQuality]);
    ShowList(List(QStringLiteral("Combo_Mux_FPS")), part[channel + record::FrameRate(resolution)]);
    ShowMuxFrameRateTotal();
    ShowList(List(QStringLiteral("Combo_Mux_RecordMode")), part[channel + record::kRecordMode]);
}

// Works out the total from the record and the texts of the frame-rate list, not from the list's
// selection, so the list must be filled first. The number is kept in muxFrameRateTotal_ as well as
// shown, and the two change together. It writes to the current_ label, which BuildRecordTab must
// have created.
void MainForm::ShowMuxFrameRateTotal() {
    QStringList items;
    const QComboBox* fps = List(QStringLiteral("Combo_Mux_FPS"));
    for (int i = 0; i < fps->count(); ++i)
        items << fps->itemText(i);
    muxFrameRateTotal_ = setup::MuxFrameRateTotal(session_.record, items);
    current_->setText(QString::number(muxFrameRateTotal_));
}

void MainForm::ShowEventSettings() {
    const ShowingScope showing(*this);
    const ConstPartBytes part = session_.record.Event();
    // With nothing selected the index is -1 and the first motion channel is shown. Quad recording
    // has a single sensitivity byte, so the channel then makes no difference to the slider.
    const int motionChannel = std::clamp(List(QStringLiteral("Combo_MotionChannel"))->currentIndex(), 0, 3);
    ShowSlider(Slider(QStringLiteral("Slider_Sensitivity")),
               part[IsQuadRecording() ? event::kQuadSensitivity : event::Sensitivity(motionChannel)]);
    // Control names count from 1 and the record's offsets from 0: "SensorType1" shows
    // SensorType(0) and "SensorType4" shows SensorType(3). The other numbered rows on this tab
    // follow the same rule.
    for (int k = 1; k <= 4; ++k)
        ShowOption(Options(Numbered("SensorType", k)), part[event::SensorType(k - 1)]);
    for (int k = 1; k <= 4; ++k)
        ShowList(List(Numbered("Combo_Sensor", k)), part[event::SensorChannel(k - 1)]);
    for (int k = 1; k <= 4; ++k)
        ShowOption(Options(Numbered("AlarmSensor", k)), part[event::AlarmOnSensor(k - 1)]);
    for (int k = 1; k <= 4; ++k)
        ShowOption(Options(Numbered("AlarmMotion", k)), part[event::AlarmOnMotion(k - 1)]);
    ShowList(List(QStringLiteral("Combo_RelayTime")), part[event::kRelayTime]);
    ShowList(List(QStringLiteral("Combo_PostAlarmRecord")), part[event::kPostAlarmTime]);
    ShowTextBox(QStringLiteral("txtFtpServerIP"));
    ShowTextBox(QStringLiteral("txtFtpID"));
    ShowTextBox(QStringLiteral("txtFtpPassword"));
    ShowTextBox(QStringLiteral("txtTargetPath"));
    ShowList(List(QStringLiteral("Combo_FTPImage")), part[event::kFtpImageLength]);
    for (int k = 1; k <= 4; ++k)
        ShowOption(Options(Numbered("FtpSenser", k)), part[event::FtpOnSensor(k - 1)]);
    for (int k = 1; k <= 4; ++k)
        ShowOption(Options(Numbered("FtpMotion", k)), part[event::FtpOnMotion(k - 1)]);
    ShowList(List(QStringLiteral("Combo_EmailSend")), part[event::kMailSendPeriod]);
    ShowOption(Options(QStringLiteral("Prohibition")), part[event::kMailProhibition]);
    ShowList(List(QStringLiteral("Combo_ProhibitionStart")), part[event::kMailProhibitionStart]);
    ShowList(List(QStringLiteral("Combo_ProhibitionEnd")), part[event::kMailProhibitionEnd]);
    ShowTextBox(QStringLiteral("txtSMTPServerIP"));
    ShowOption(Options(QStringLiteral("Authentication")), part[event::kMailAuthentication]);
    ShowTextBox(QStringLiteral("txtAuthenticationPassword"));
    // BuildEventTab hides this list, but it is still set, so that it agrees with the record.
    ShowList(List(QStringLiteral("Combo_EventLog")), part[event::kEventLog]);
}

void MainForm::ShowPlaybackSettings() {
    const ShowingScope showing(*this);
    const ConstPartBytes part = session_.record.playback;
    ShowList(List(QStringLiteral("Combo_Playback_Channel")), part[playback::kChannel]);
    ShowOption(Options(QStringLiteral("StartPoint")), part[playback::kStartingPoint]);
    ShowOption(Options(QStringLiteral("PlaybackAudio")), part[playback::kAudio]);
}

void MainForm::ShowDisplaySettings() {
    const ShowingScope showing(*this);
    const ConstPartBytes part = session_.record.display;
    ShowOption(Options(QStringLiteral("Display_CameraName")), part[display::kCameraName]);
    ShowOption(Options(QStringLiteral("Display_TimeDate")), part[display::kTimeDate]);
    ShowOption(Options(QStringLiteral("DisplayHDD")), part[display::kHddStatus]);
    ShowOption(Options(QStringLiteral("Display_Borders")), part[display::kBorders]);
    ShowSlider(Slider(QStringLiteral("Slider_AlphaBlending")), part[display::kAlphaBlending]);
}

// The boxes of all three connection types are filled, whichever type is stored, so a sub-frame
// holds the record's values when it comes into view. Only the type and the DDNS link are read from
// the part directly; the boxes find their own fields.
void MainForm::ShowNetworkSettings() {
    const ShowingScope showing(*this);
    const ConstPartBytes part = session_.record.Network();
    ShowTextBox(QStringLiteral("txtDNSServer1"));
    ShowTextBox(QStringLiteral("txtDNSPort1"));
    ShowTextBox(QStringLiteral("txtDNSServer2"));
    ShowTextBox(QStringLiteral("txtDNSPort2"));
    ShowTextBox(QStringLiteral("txtAdminPassword"));
    ShowTextBox(QStringLiteral("txtUserPassword"));
    ShowList(List(QStringLiteral("Combo_NetworkType")), part[network::kType]);
    ShowTextBox(QStringLiteral("txtPPPOEPort"));
    ShowTextBox(QStringLiteral("txtID"));
    ShowTextBox(QStringLiteral("txtPassword"));
    ShowTextBox(QStringLiteral("txtDHCPPort"));
    ShowOption(Options(QStringLiteral("DDNSLink")), part[network::kDdnsLink]);
    ShowTextBox(QStringLiteral("txtNetworkPort"));
    ShowTextBox(QStringLiteral("txtDNSAddress"));  // the new layout only
    ShowTextBox(QStringLiteral("txtIPAddress"));
    ShowTextBox(QStringLiteral("txtSubnetMask"));
    ShowTextBox(QStringLiteral("txtGateway"));
}

void MainForm::ShowSystemSettings() {
    const ShowingScope showing(*this);
    const ConstPartBytes part = session_.record.system;
    ShowTextBox(QStringLiteral("txtDVRName"));
    ShowTextBox(QStringLiteral("txtSystemPassword"));
    ShowOption(Options(QStringLiteral("PasswordRecordStop")), part[systemset::kPasswordOnRecordStop]);
    ShowOption(Options(QStringLiteral("PasswordMenuEnter")), part[systemset::kPasswordOnMenuEnter]);
    ShowOption(Options(QStringLiteral("PasswordSystemOff")), part[systemset::kPasswordOnSystemOff]);
    ShowList(List(QStringLiteral("Combo_Autokeylock")), part[systemset::kAutoKeyLock]);
    ShowOption(Options(QStringLiteral("TimeFormat")), part[systemset::kTimeFormat]);
    ShowList(List(QStringLiteral("Combo_DateFormat")), part[systemset::kDateFormat]);
    ShowOption(Options(QStringLiteral("DayLightSavingTime")), part[systemset::kDaylightSaving]);
    // Months and days are stored from 1; a stored 0 leaves the list with no selection.
    ShowList(List(QStringLiteral("Combo_StartDateM")), part[systemset::kDstStartMonth] - 1);
    // The byte is widened to int before the subtraction, so a stored 0 gives -1 and not 255, and
    // ShowList clears the selection. Day 31 becomes position 30. The hour below is stored from 0
    // and needs no shift.
    ShowList(List(QStringLiteral("Combo_StartDateD")), part[systemset::kDstStartDay] - 1);
    ShowList(List(QStringLiteral("Combo_EndDateM")), part[systemset::kDstEndMonth] - 1);
    ShowList(List(QStringLiteral("Combo_EndDateD")), part[systemset::kDstEndDay] - 1);
    ShowList(List(QStringLiteral("Combo_ApplyHour")), part[systemset::kDstApplyHour]);
    ShowOption(Options(QStringLiteral("BuzzerSensor")), part[systemset::kBuzzerSensor]);
    ShowOption(Options(QStringLiteral("BuzzerMotion")), part[systemset::kBuzzerMotion]);
    ShowOption(Options(QStringLiteral("BuzzerVideoLoss")), part[systemset::kBuzzerVideoLoss]);

    // The DVR's on-screen language: a letter in the new layout (any other byte leaves the
    // list as it is), 17 x the position in the old.
    QComboBox* language = List(QStringLiteral("Combo_Language"));
    const std::uint8_t osd = part[systemset::kOsdLanguage];
    if (session_.record.layout == SettingsLayout::New) {
        // The letter's place in the table is the list position, so the table and the list's items
        // must keep the same order.
        const char* letter = std::find(std::begin(lists::kOsdLetters), std::end(lists::kOsdLetters), static_cast<char>(osd));
        if (letter != std::end(lists::kOsdLetters))
            ShowList(language, static_cast<int>(letter - std::begin(lists::kOsdLetters)));
    } else {
        // 17 times a position repeats it in both halves of the byte: position 3 is stored as 51,
        // or 0x33, and the low half gives 3 back.
        ShowList(language, osd & 0x0F);
    }

    ShowOption(Options(QStringLiteral("HddWriteMode")), part[systemset::kHddWriteMode]);
    ShowList(List(QStringLiteral("Combo_Forced_Deletion")), part[systemset::kForcedDeletion]);
    ShowList(List(QStringLiteral("Combo_HDDFunction")), part[systemset::kHddFunction]);
    // The first two ports are inputs and the rest outputs, and each group's lists count from 0:
    // port 1 is input list 1, port 4 is output list 2. BuildSystemTab makes the same split, and
    // the two must stay in step.
    for (int p = 0; p < systemset::kAuxPorts; ++p) {
        const bool input = p < 2;
        const int index = input ? p : p - 2;
        ShowList(List(input ? QStringLiteral("Combo_AuxPortActiveIn") : QStringLiteral("Combo_AuxPortActiveOut"), index),
                 part[systemset::AuxActiveLevel(p)]);
        ShowList(List(input ? QStringLiteral("Combo_AuxPortFuctionIn") : QStringLiteral("Combo_AuxPortFuctionOut"), index),
                 part[systemset::AuxFunction(p)]);
    }
}

}  // namespace setup
