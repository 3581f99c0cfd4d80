// The handlers of the setup tabs' lists, option buttons and sliders: each stores its field
// as soon as its control changes, by the user or by code; the Record tab's also switch its
// frames, keep the Mux frame-rate budget and open the schedule editor. The Event tab's two
// buttons open the motion-zone and e-mail windows.
#include "setup/editor/combo_lists.h"
#include "setup/editor/controls.h"
#include "setup/editor/email_address_form.h"
#include "setup/editor/frame_rate.h"
#include "setup/editor/main_form.h"
#include "setup/editor/main_form_scopes.h"
#include "setup/editor/motion_zone_form.h"
#include "setup/editor/schedule_setup.h"
#include "setup/link/message_ids.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSlider>

#include <algorithm>
#include <array>

namespace setup {

// Where a control's value goes: a byte of a part, in the entry of the selected channel for
// the per-channel fields; list fields may add 1 (the daylight-saving dates), and a few
// fields keep a second copy of the same value.
struct FieldLocation {
    enum class Entry { None, CameraChannel, CameraPtz, MuxChannel };
    PartId part;
    std::size_t offset;
    Entry entry = Entry::None;
    int add = 0;
    std::optional<std::size_t> copy = std::nullopt;
};

namespace {

using Entry = FieldLocation::Entry;
using Field = FieldLocation;

constexpr int kScheduleMode = 5;  // "SCHEDULE" in both record-mode lists

// Twips tops of the Record tab's two frames.
constexpr int kFrameMuxTop = 840;
constexpr int kFrameQuadTop = 1080;

QString Numbered(const char* name, int k) { return QString::fromLatin1(name) + QString::number(k); }

// The DVR's on-screen languages of the new layout, by list text.
constexpr std::array<const char*, 6> kOsdLanguageNames = {"ENGLISH", "KOREAN", "JAPANESE",
                                                          "SPANISH", "GERMAN", "FRENCH"};

}  // namespace

int MainForm::RecordChannel() const { return List(QStringLiteral("Combo_RecordChannel"))->currentIndex(); }

std::optional<std::size_t> MainForm::ResolveOffset(const FieldLocation& field) const {
    switch (field.entry) {
    case Entry::None: return field.offset;
    case Entry::CameraChannel: return camera::Channel(CameraChannel()) + field.offset;
    case Entry::CameraPtz: return camera::Ptz(CameraChannel()) + field.offset;
    case Entry::MuxChannel: {
        // No channel selected: no entry to store into.
        const int channel = RecordChannel();
        if (channel < 0 || channel >= camera::kChannels)
            return std::nullopt;
        return record::MuxChannel(channel) + field.offset;
    }
    }
    return std::nullopt;
}

void MainForm::StoreField(const FieldLocation& field, int value) {
    const std::optional<std::size_t> offset = ResolveOffset(field);
    if (!offset)
        return;
    const auto byte = static_cast<std::uint8_t>(value + field.add);
    StoreByte(field.part, *offset, byte);
    if (field.copy)
        StoreByte(field.part, *field.copy, byte);
}

void MainForm::ConnectFieldHandlers() {
    // A list without a selection has no value to store.
    const auto list = [this](QComboBox* control, const Field& field) {
        connect(control, &QComboBox::currentIndexChanged, this, [this, field](int index) {
            if (index >= 0)
                StoreField(field, index);
        });
    };
    const auto options = [this](const QString& name, const Field& field) {
        connect(Options(name), &OptionPair::selected, this, [this, field](int index) { StoreField(field, index); });
    };
    const auto slider = [this](const QString& name, const Field& field) {
        connect(Slider(name), &QSlider::valueChanged, this, [this, field](int value) { StoreField(field, value); });
    };
    const auto named = [](const char* name) { return QLatin1String(name); };

    // Camera tab: the channel entries of the channel that Combo_CameraSetup_Channel selects.
    list(List(named("Combo_Sequencetime")), {PartId::Camera, camera::kSequenceTime});
    list(List(named("Combo_PTZModelNo")), {PartId::Camera, camera::kPtzModel, Entry::CameraPtz});
    list(List(named("Combo_BaudRate")), {PartId::Camera, camera::kPtzBaudRate, Entry::CameraPtz});
    options(named("Covert"), {PartId::Camera, camera::kCovert, Entry::CameraChannel});
    options(named("PAN"), {PartId::Camera, camera::kPtzReversePan, Entry::CameraPtz});
    options(named("TILT"), {PartId::Camera, camera::kPtzReverseTilt, Entry::CameraPtz});
    options(named("ZOOM"), {PartId::Camera, camera::kPtzReverseZoom, Entry::CameraPtz});
    options(named("FOCUS"), {PartId::Camera, camera::kPtzReverseFocus, Entry::CameraPtz});
    slider(named("Slider_Contrast"), {PartId::Camera, camera::kContrast, Entry::CameraChannel});
    slider(named("Slider_Brightness"), {PartId::Camera, camera::kBrightness, Entry::CameraChannel});
    slider(named("Slider_Hue"), {PartId::Camera, camera::kHue, Entry::CameraChannel});
    slider(named("Slider_Sharpness"), {PartId::Camera, camera::kSharpness, Entry::CameraChannel});
    connect(List(named("Combo_CameraSetup_Channel")), &QComboBox::currentIndexChanged, this, [this](int channel) {
        if (channel >= 0)
            ShowCameraSettings();
    });

    // Event tab, in the copy of the layout in use (StoreByte's part).
    for (int k = 0; k < 4; ++k) {
        options(Numbered("SensorType", k + 1), {PartId::Event, event::SensorType(k)});
        list(List(Numbered("Combo_Sensor", k + 1)), {PartId::Event, event::SensorChannel(k)});
        options(Numbered("AlarmSensor", k + 1), {PartId::Event, event::AlarmOnSensor(k)});
        options(Numbered("AlarmMotion", k + 1), {PartId::Event, event::AlarmOnMotion(k)});
        options(Numbered("FtpSenser", k + 1), {PartId::Event, event::FtpOnSensor(k)});
        options(Numbered("FtpMotion", k + 1), {PartId::Event, event::FtpOnMotion(k)});
    }
    list(List(named("Combo_RelayTime")), {PartId::Event, event::kRelayTime});
    list(List(named("Combo_PostAlarmRecord")), {PartId::Event, event::kPostAlarmTime});
    list(List(named("Combo_FTPImage")), {PartId::Event, event::kFtpImageLength});
    list(List(named("Combo_EmailSend")), {PartId::Event, event::kMailSendPeriod});
    options(named("Prohibition"), {PartId::Event, event::kMailProhibition});
    list(List(named("Combo_ProhibitionStart")), {PartId::Event, event::kMailProhibitionStart});
    list(List(named("Combo_ProhibitionEnd")), {PartId::Event, event::kMailProhibitionEnd});
    options(named("Authentication"), {PartId::Event, event::kMailAuthentication});
    list(List(named("Combo_EventLog")), {PartId::Event, event::kEventLog});
    connect(List(named("Combo_MotionChannel")), &QComboBox::currentIndexChanged, this,
            &MainForm::Combo_MotionChannel_Click);
    connect(Slider(named("Slider_Sensitivity")), &QSlider::valueChanged, this, &MainForm::Slider_Sensitivity_Change);
    connect(detectionZoneButton_, &QPushButton::clicked, this, &MainForm::cmdDetectionSetting_Click);
    connect(mailAddressButton_, &QPushButton::clicked, this, &MainForm::cmd_EMailAddressSetting_Click);

    // Playback and Display tabs.
    list(List(named("Combo_Playback_Channel")), {PartId::Playback, playback::kChannel});
    options(named("StartPoint"), {PartId::Playback, playback::kStartingPoint});
    options(named("PlaybackAudio"), {PartId::Playback, playback::kAudio});
    options(named("Display_CameraName"), {PartId::Display, display::kCameraName});
    options(named("Display_TimeDate"), {PartId::Display, display::kTimeDate});
    options(named("DisplayHDD"), {PartId::Display, display::kHddStatus});
    options(named("Display_Borders"), {PartId::Display, display::kBorders});
    slider(named("Slider_AlphaBlending"), {PartId::Display, display::kAlphaBlending});

    // Network tab; the network type also places its sub-frame (connected with the window).
    list(List(named("Combo_NetworkType")), {PartId::Network, network::kType, Entry::None, 0, network::kTypeCopy});
    options(named("DDNSLink"), {PartId::Network, network::kDdnsLink});

    // System tab.
    options(named("PasswordRecordStop"), {PartId::System, systemset::kPasswordOnRecordStop});
    options(named("PasswordMenuEnter"), {PartId::System, systemset::kPasswordOnMenuEnter});
    options(named("PasswordSystemOff"), {PartId::System, systemset::kPasswordOnSystemOff});
    list(List(named("Combo_Autokeylock")), {PartId::System, systemset::kAutoKeyLock});
    options(named("TimeFormat"), {PartId::System, systemset::kTimeFormat});
    list(List(named("Combo_DateFormat")), {PartId::System, systemset::kDateFormat});
    options(named("DayLightSavingTime"), {PartId::System, systemset::kDaylightSaving});
    // Months and days are stored from 1.
    list(List(named("Combo_StartDateM")), {PartId::System, systemset::kDstStartMonth, Entry::None, 1});
    list(List(named("Combo_StartDateD")), {PartId::System, systemset::kDstStartDay, Entry::None, 1});
    list(List(named("Combo_EndDateM")), {PartId::System, systemset::kDstEndMonth, Entry::None, 1});
    list(List(named("Combo_EndDateD")), {PartId::System, systemset::kDstEndDay, Entry::None, 1});
    list(List(named("Combo_ApplyHour")), {PartId::System, systemset::kDstApplyHour});
    options(named("BuzzerSensor"), {PartId::System, systemset::kBuzzerSensor});
    options(named("BuzzerMotion"), {PartId::System, systemset::kBuzzerMotion});
    options(named("BuzzerVideoLoss"), {PartId::System, systemset::kBuzzerVideoLoss});
    connect(List(named("Combo_Language")), &QComboBox::currentIndexChanged, this, &MainForm::Combo_Language_Click);
    options(named("HddWriteMode"), {PartId::System, systemset::kHddWriteMode});
    list(List(named("Combo_HDDFunction")),
         {PartId::System, systemset::kHddFunction, Entry::None, 0, systemset::kHddFunctionCopy});
    list(List(named("Combo_Forced_Deletion")), {PartId::System, systemset::kForcedDeletion});
    for (int p = 0; p < systemset::kAuxPorts; ++p) {
        const bool input = p < 2;
        const int index = input ? p : p - 2;
        list(List(input ? named("Combo_AuxPortActiveIn") : named("Combo_AuxPortActiveOut"), index),
             {PartId::System, systemset::AuxActiveLevel(p)});
        list(List(input ? named("Combo_AuxPortFuctionIn") : named("Combo_AuxPortFuctionOut"), index),
             {PartId::System, systemset::AuxFunction(p)});
    }
}

// The sensitivity slider shows the chosen channel's sensitivity in Mux recording, the Quad
// sensitivity otherwise.
void MainForm::Combo_MotionChannel_Click(int channel) {
    if (channel < 0)
        return;
    const ViewingScope viewing(*this);
    const ConstPartBytes part = session_.record.Event();
    ShowSlider(Slider(QStringLiteral("Slider_Sensitivity")),
               part[IsQuadRecording() ? event::kQuadSensitivity : event::Sensitivity(channel)]);
}

void MainForm::Slider_Sensitivity_Change(int value) {
    std::size_t offset = event::kQuadSensitivity;
    if (!IsQuadRecording()) {
        const int channel = List(QStringLiteral("Combo_MotionChannel"))->currentIndex();
        if (channel < 0 || channel >= camera::kChannels)
            return;
        offset = event::Sensitivity(channel);
    }
    StoreByte(PartId::Event, offset, static_cast<std::uint8_t>(value));
}

// The DVR's on-screen language, in two bytes: the letter of the language in the new
// layout (a list text that is none of the six stores nothing), 17 x the position in the old.
void MainForm::Combo_Language_Click(int index) {
    if (index < 0)
        return;
    std::uint8_t value = 0;
    if (session_.record.layout == SettingsLayout::New) {
        const QString text = List(QStringLiteral("Combo_Language"))->itemText(index);
        const auto name = std::find_if(kOsdLanguageNames.begin(), kOsdLanguageNames.end(),
                                       [&](const char* n) { return text == QLatin1String(n); });
        if (name == kOsdLanguageNames.end())
            return;
        value = static_cast<std::uint8_t>(lists::kOsdLetters[name - kOsdLanguageNames.begin()]);
    } else {
        value = static_cast<std::uint8_t>(index * 17);
    }
    StoreByte(PartId::System, systemset::kOsdLanguage, value);
    StoreByte(PartId::System, systemset::kOsdLanguageCopy, value);
}

void MainForm::ConnectRecordTabHandlers() {
    const auto list = [this](const char* name, const Field& field) {
        connect(List(QLatin1String(name)), &QComboBox::currentIndexChanged, this, [this, field](int index) {
            if (index >= 0)
                StoreField(field, index);
        });
    };
    list("Combo_AudioSync", {PartId::Record, record::kAudioSync});
    list("Combo_MuxQuality", {PartId::Record, record::kQuality, Entry::MuxChannel});
    list("Combo_Quality", {PartId::Record, record::kQuadQuality});
    list("Combo_FrameRate", {PartId::Record, record::kQuadFrameRate});
    connect(Options(QStringLiteral("RecordAudio")), &OptionPair::selected, this, [this](int index) {
        StoreByte(PartId::Record, record::kQuadAudio, static_cast<std::uint8_t>(index));
    });
    connect(Options(QStringLiteral("RecordType")), &OptionPair::selected, this, &MainForm::RecordType_Click);
    connect(Options(QStringLiteral("Resolution")), &OptionPair::selected, this, &MainForm::Resolution_Click);
    connect(List(QStringLiteral("Combo_RecordChannel")), &QComboBox::currentIndexChanged, this,
            &MainForm::Combo_RecordChannel_Click);
    connect(List(QStringLiteral("Combo_Mux_FPS")), &QComboBox::currentIndexChanged, this,
            &MainForm::Combo_Mux_FPS_Click);
    connect(List(QStringLiteral("Combo_Mux_RecordMode")), &QComboBox::currentIndexChanged, this,
            [this](int index) { RecordMode_Click(false, index); });
    connect(List(QStringLiteral("Combo_RecordMode")), &QComboBox::currentIndexChanged, this,
            [this](int index) { RecordMode_Click(true, index); });
}

// Mux shows Frame_Mux and both resolutions; Quad shows Frame_Quad and records at 720 wide
// only. The tab is then shown again for the new type.
void MainForm::RecordType_Click(int index) {
    StoreByte(PartId::Record, record::kRecordType, static_cast<std::uint8_t>(index));
    OptionPair* resolution = Options(QStringLiteral("Resolution"));
    if (index != 0) {
        SetTwipsTop(frameQuad_, kFrameQuadTop);
        frameQuad_->show();
        frameMux_->hide();
        resolution->Button(1)->hide();
        resolution->Select(0);
        // Also when the 720-wide option was selected already and its handler did not run.
        StoreByte(PartId::Record, record::kQuadResolution, 0);
    } else {
        frameMux_->show();
        SetTwipsTop(frameMux_, kFrameMuxTop);
        frameQuad_->hide();
        resolution->Select(MuxResolution(session_.record));
        resolution->Button(1)->show();
    }
    const QScopedValueRollback switching(recordTypeSwitching_, true);
    ShowRecordSettings();
}

// Mux: the resolution, the selected channel's frame rate at it, and its limit in Max.
// Quad records at 720 wide whatever is chosen.
void MainForm::Resolution_Click(int index) {
    if (IsQuadRecording()) {
        StoreByte(PartId::Record, record::kQuadResolution, 0);
        return;
    }
    StoreByte(PartId::Record, record::kMuxResolution, static_cast<std::uint8_t>(index));
    const int channel = RecordChannel();
    QComboBox* frameRate = List(QStringLiteral("Combo_Mux_FPS"));
    const int before = frameRate->currentIndex();
    if (channel >= 0 && channel < camera::kChannels) {
        const ViewingScope viewing(*this);
        ShowList(frameRate, session_.record.record[record::MuxChannel(channel) + record::FrameRate(index)]);
    }
    // The total follows the resolution even where the channel's item stays the same.
    if (frameRate->currentIndex() == before)
        CheckMuxFrameRateBudget();
    max_->setText(QString::number(FrameRateLimit(session_.program.videoType, index)));
}

// The three Mux lists show the chosen channel's quality, frame rate and record mode.
void MainForm::Combo_RecordChannel_Click(int channel) {
    if (channel < 0 || channel >= camera::kChannels)
        return;
    const ViewingScope viewing(*this);
    const ConstPartBytes part = session_.record.record;
    const std::size_t entry = record::MuxChannel(channel);
    ShowList(List(QStringLiteral("Combo_MuxQuality")), part[entry + record::kQuality]);
    ShowList(List(QStringLiteral("Combo_Mux_FPS")), part[entry + record::FrameRate(MuxResolution(session_.record))]);
    ShowList(List(QStringLiteral("Combo_Mux_RecordMode")), part[entry + record::kRecordMode]);
}

void MainForm::Combo_Mux_FPS_Click(int index) {
    if (index < 0)
        return;
    const int channel = RecordChannel();
    if (channel >= 0 && channel < camera::kChannels) {
        StoreByte(PartId::Record, record::MuxChannel(channel) + record::FrameRate(MuxResolution(session_.record)),
                  static_cast<std::uint8_t>(index));
    }
    CheckMuxFrameRateBudget();
}

// A total above the limit is reported but kept: the tab's check refuses it before a save
// or a transfer, until a channel's rate is lowered.
void MainForm::CheckMuxFrameRateBudget() {
    ShowMuxFrameRateTotal();
    if (ShowingRecord())
        return;
    if (muxFrameRateTotal_ > FrameRateLimit(session_.program.videoType, MuxResolution(session_.record)))
        ShowMessageId(msg::kFrameRateTooHigh);
}

// "SCHEDULE" opens the schedule editor: when the user chooses it, or chooses a channel on
// it; never while a record is being shown (a file, a read from the DVR, a layout change,
// the record type's own re-show).
void MainForm::RecordMode_Click(bool quad, int index) {
    if (index < 0)
        return;
    std::size_t offset = record::kQuadRecordMode;
    if (!quad) {
        const int channel = RecordChannel();
        if (channel < 0 || channel >= camera::kChannels)
            return;
        offset = record::MuxChannel(channel) + record::kRecordMode;
    }
    StoreByte(PartId::Record, offset, static_cast<std::uint8_t>(index));
    if (session_.record.record[offset] != kScheduleMode)
        return;
    if (ShowingRecord() || session_.program.fileLoadInProgress || recordTypeSwitching_)
        return;
    OpenScheduleSetup();
}

void MainForm::OpenScheduleSetup() {
    if (!scheduleSetup_)
        scheduleSetup_ = std::make_unique<ScheduleSetup>(session_);
    scheduleSetup_->Load(RecordChannel());
    RunSideForm(*scheduleSetup_);
}

void MainForm::cmdDetectionSetting_Click() {
    if (!zoneForm_)
        zoneForm_ = std::make_unique<MotionDetectionZoneForm>(session_);
    zoneForm_->Load(List(QStringLiteral("Combo_MotionChannel"))->currentIndex());
    RunSideForm(*zoneForm_);
}

void MainForm::cmd_EMailAddressSetting_Click() {
    if (!emailForm_)
        emailForm_ = std::make_unique<EmailAddressSetting>(session_);
    emailForm_->Load();
    RunSideForm(*emailForm_);
}

void MainForm::RunSideForm(QDialog& form) {
    if (hooks_.runSideForm)
        hooks_.runSideForm(form);
    else
        form.exec();
}

}  // namespace setup
