#pragma once
// Kovant's editor window: the menus, the column of tab buttons, the seven setup tabs that
// show the DVR's configuration record, and the status bar.
//
// The record reaches the controls only through CtrlValueSetting and the seven show
// routines. Lists, option buttons and sliders store their field as soon as they change,
// through StoreByte; text boxes store theirs when they lose the focus, and
// CollectControlValues checks and stores the visible tab before every command that saves,
// transfers or changes the layout.
#include "setup/editor/kovant_session.h"

#include <QColor>
#include <QHash>
#include <QMainWindow>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QDialog;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QSlider;

namespace setup {

class EmailAddressSetting;
struct FieldLocation;
class MotionDetectionZoneForm;
class OptionPair;
class ScheduleSetup;
class SetupTextBox;
struct TextBoxSpec;

enum class TransferDirection { ReadFromDvr, WriteToDvr };
enum class FileDialogKind { Open, Save };

// The seven setup tabs, in the order of the tab buttons.
enum class SetupTab { Camera = 0, Record, Event, Playback, Display, Network, System };
inline constexpr int kSetupTabCount = 7;

class MainForm : public QMainWindow {
    Q_OBJECT
public:
    // What the window asks of the rest of the program; each has a sensible default.
    struct Hooks {
        // Start-up in serial mode: reopen the serial port used last time.
        std::function<void(MainForm&)> restoreSerialPort;
        // Read From DVR / Write To DVR, once the visible tab has been checked.
        std::function<void(MainForm&, TransferDirection)> transfer;
        // The settings-file dialogs: the chosen file, or empty for Cancel. Default: the
        // file dialogs.
        std::function<QString(MainForm&, FileDialogKind)> chooseFile;
        // File > Exit. Default: leave the event loop.
        std::function<void()> exitProgram;
        // Runs a side window (schedule, motion zones, e-mail addresses), loaded and
        // ready, until it closes. Default: its own modal event loop.
        std::function<void(QDialog&)> runSideForm;
    };

    // Builds the window and runs its start-up: layout, lists, defaults shown on every tab.
    explicit MainForm(KovantSession& session, Hooks hooks = {}, QWidget* parent = nullptr);
    ~MainForm() override;

    KovantSession& Session() { return session_; }
    SettingsRecord& Record() { return session_.record; }

    // Shows the whole record on the seven tabs.
    void CtrlValueSetting();
    void ShowCameraSettings();
    void ShowRecordSettings();
    void ShowEventSettings();
    void ShowPlaybackSettings();
    void ShowDisplaySettings();
    void ShowNetworkSettings();
    void ShowSystemSettings();

    // Checks and stores the text boxes of the visible tab (on the Record tab, the Mux
    // frame-rate budget). False after a refusal, whose message has been shown.
    bool CollectControlValues();

    // Put the window into the old or new layout (the record is converted and shown by
    // the caller).
    void OldVersionSetting();
    void NewVersionSetting();

    // The tab buttons: shows setup frame `index` (0 to 6).
    void Menu_Click(int index);

    // The video standard, from the model form or a settings file: title, frame-rate lists
    // and limits follow it.
    void ApplyVideoType(VideoType videoType);

    // Menu commands.
    void Menu_Open_Click();
    void Menu_Save_Click();
    void Menu_Exit_Click();
    void Menu_UpLoad_Click();
    void Menu_DownLoad_Click();
    void Menu_default_Click();
    void Menu_Old_Click();
    void Menu_New_Click();
    void Menu_About_Click();

    // The write path of the lists', option buttons' and sliders' handlers: one byte of a
    // field in the part of the layout in use. While the record is being shown, or a
    // selector shows another channel's values, it writes nothing, so that showing never
    // stores a value the user did not change (a byte out of its list's range is shown as
    // the nearest item and kept until edited).
    void StoreByte(PartId part, std::size_t offset, std::uint8_t value);
    bool ShowingRecord() const { return showing_ > 0; }

    std::uint16_t MuxFrameRateTotal() const { return muxFrameRateTotal_; }
    // The label `Max`: the frame-rate limit of the stored Mux resolution and the video
    // standard.
    void UpdateFrameRateLimitLabel();
    // Places the network sub-frame of a network type (the network-type list and the
    // layout switch).
    void LayoutNetworkSubFrames(int networkType);
    // The status bar's panels by key: "status", "Comport", "Setup".
    QLabel* StatusPanel(const QString& key) const;
    // The index of the visible setup frame; -1 while none is.
    int VisibleTab() const;

    // Controls by name (the names of the form's design).
    QComboBox* List(const QString& name) const;
    QComboBox* List(const QString& name, int index) const;
    OptionPair* Options(const QString& name) const;
    QSlider* Slider(const QString& name) const;
    SetupTextBox* TextBoxControl(const QString& name) const;
    QAction* MenuItem(const QString& name) const;
    QGroupBox* SetupFrame(SetupTab tab) const { return setupFrames_[static_cast<int>(tab)]; }
    QWidget* ContainerFrame() const { return frame_; }

    // A message box of the program with the text of a language string.
    void ShowMessageId(int id) const;

    // Layout constants, in twips.
    static constexpr int kNetworkHeightOld = 6015;
    static constexpr int kNetworkHeightNew = 6495;
    static constexpr int kNetworkSubFrameTopOld = 3840;
    static constexpr int kNetworkSubFrameTopNew = 4320;
    static constexpr int kRecordSetupHeight = 3500;
    static constexpr int kFormWidth = 12720;
    static constexpr int kFormHeight = 8000;

protected:
    // Closing the window: the link choice is kept for the next start, then the program ends.
    void closeEvent(QCloseEvent* event) override;

private:
    friend class ShowingScope;
    friend class ViewingScope;

    void Form_Load();
    void BuildMenus();
    void BuildStatusBar();
    void BuildButtonColumn();
    void BuildCameraTab(QGroupBox* tab);
    void BuildRecordTab(QGroupBox* tab);
    void BuildEventTab(QGroupBox* tab);
    void BuildPlaybackTab(QGroupBox* tab);
    void BuildDisplayTab(QGroupBox* tab);
    void BuildNetworkTab(QGroupBox* tab);
    void BuildSystemTab(QGroupBox* tab);
    void ApplyMenuLanguageTexts();
    void DisableCommandsNotYetAvailable();

    // Control factories that also index the control by name.
    QComboBox* AddList(QWidget* parent, const QString& name, const QRect& twips, int index = -1);
    OptionPair* AddOptions(QWidget* parent, const QString& name, const QString& caption0, const QString& caption1,
                           const QRect& twips);
    QSlider* AddSlider(QWidget* parent, const QString& name, int maximum, const QRect& twips);
    SetupTextBox* AddTextBox(QWidget* parent, const QString& name, const QRect& twips);
    // Rows of a caption and an option pair, one under the other.
    struct LabelledRow {
        const char* caption;
        int tag;
        const char* name;
    };
    struct RowColumns {
        int labelLeft, labelWidth, controlLeft, controlWidth, top, pitch;
    };
    void AddOptionRows(QWidget* frame, std::initializer_list<LabelledRow> rows, const RowColumns& at,
                       const char* caption0 = "OFF", const char* caption1 = "ON");

    // Lists, layout.
    void FillComboLists();
    void FillFrameRateLists();
    void FillLayoutLists();
    void SetServerBoxLimits();
    void CentreOnFrame(QWidget* setupFrame);
    void SwitchWindowLayout(SettingsLayout layout);
    void SetResolutionCaptions();
    void SetLayoutCheckMarks();
    void UpdateTitle();
    bool IsQuadRecording() const;

    // Showing values in controls.
    void ShowList(QComboBox* list, int position);
    void ShowOption(OptionPair* pair, int value);
    void ShowSlider(QSlider* slider, int value);
    void ShowTextBox(const QString& name);
    void ShowMuxFrameRateTotal();
    int CameraChannel() const;

    // Text boxes.
    void OnTextFieldLostFocus(SetupTextBox* box);
    bool CommitBox(SetupTextBox* box, bool keepWhenEmptied = false);
    bool CollectBoxes(std::initializer_list<const char*> names);
    bool CollectRecordTab();

    // The layout conversion behind the Version menu.
    void ConvertTo(SettingsLayout target);

    // The lists', option buttons' and sliders' handlers (main_form_handlers.cpp).
    void ConnectFieldHandlers();
    void ConnectRecordTabHandlers();
    std::optional<std::size_t> ResolveOffset(const FieldLocation& field) const;
    void StoreField(const FieldLocation& field, int value);
    void Combo_MotionChannel_Click(int channel);
    void Slider_Sensitivity_Change(int value);
    void Combo_Language_Click(int index);
    void RecordType_Click(int index);
    void Resolution_Click(int index);
    void Combo_RecordChannel_Click(int channel);
    void Combo_Mux_FPS_Click(int index);
    void RecordMode_Click(bool quad, int index);
    // Recomputes the Mux total; over the limit, message 287 (not while a record is shown).
    void CheckMuxFrameRateBudget();
    int RecordChannel() const;
    void cmdDetectionSetting_Click();
    void cmd_EMailAddressSetting_Click();
    void OpenScheduleSetup();
    void RunSideForm(QDialog& form);

    // The Language menu (main_form_language.cpp).
    void SwitchUiLanguage(std::int32_t languageId);
    void SetLanguageCheckMarks();

    KovantSession& session_;
    Hooks hooks_;

    QWidget* frame_ = nullptr;  // the area the setup frames are centred on
    std::array<QGroupBox*, kSetupTabCount> setupFrames_{};
    std::array<QPushButton*, 8> menuButtons_{};
    QColor buttonFace_;
    QGroupBox* frameMux_ = nullptr;
    QGroupBox* frameQuad_ = nullptr;
    QGroupBox* staticIp_ = nullptr;
    QGroupBox* dhcp_ = nullptr;
    QGroupBox* pppoe_ = nullptr;
    QLabel* dnsAddressLabel_ = nullptr;    // Label5(21), "DNS IP"
    QLabel* motionChannelLabel_ = nullptr; // Label2(0), "Channel" on the Event tab
    QLabel* current_ = nullptr;
    QLabel* max_ = nullptr;
    QPushButton* detectionZoneButton_ = nullptr;
    QPushButton* mailAddressButton_ = nullptr;

    QHash<QString, QComboBox*> lists_;
    QHash<QString, OptionPair*> options_;
    QHash<QString, QSlider*> sliders_;
    QHash<QString, SetupTextBox*> textBoxes_;
    QHash<QString, QAction*> menuItems_;
    QHash<QString, QLabel*> statusPanels_;

    // The side windows, each made on first use.
    std::unique_ptr<ScheduleSetup> scheduleSetup_;
    std::unique_ptr<MotionDetectionZoneForm> zoneForm_;
    std::unique_ptr<EmailAddressSetting> emailForm_;

    std::uint16_t muxFrameRateTotal_ = 0;
    int showing_ = 0;
    int viewing_ = 0;
    bool recordTypeSwitching_ = false;
    bool committing_ = false;
    bool unloading_ = false;
};

}  // namespace setup
