/*
 * Builds the main window and keeps its tabs, menus and status panels in step with the session. The
 * constructor creates the menus, status bar, buttons and tabs, then connects the handlers, and
 * runs Form_Load last, because that looks controls up by name and needs them to exist. The Add
 * functions and the menu builder enter controls in tables keyed by name, and a lookup of an
 * unknown name throws. StoreByte changes a byte of the record, except while the record is being
 * shown. Closing the window saves the link choice that the next start reads.
 */
#include "setup/editor/main_form.h"

#include "setup/editor/controls.h"
#include "setup/editor/email_address_form.h"
#include "setup/editor/form_language.h"
#include "setup/editor/motion_zone_form.h"
#include "setup/editor/schedule_setup.h"
#include "setup/editor/text_fields.h"
#include "setup/link/factory_settings.h"
#include "setup/link/language_strings.h"
#include "setup/link/program_settings.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>

#include <stdexcept>

namespace setup {

namespace {

// Form_Load reads this setting and closeEvent writes it, so both must use the same section and
// key.
const QString kCommunicationSection = QStringLiteral("Communication");
const QString kValueKey = QStringLiteral("Value");

struct TabButton {
    const char* frameName;
    const char* caption;
};
// The position in this table is the tab's number throughout: it selects the frame, its size, its
// button and the builder called in the constructor. Reordering the rows means reordering those
// too.
constexpr TabButton kTabs[kSetupTabCount] = {
    {"CameraSetup", "Camera Setup"},   {"RecordSetup", "Record Setup"},   {"EventSetup", "Event Setup"},
    {"PlayBackSetup", "Playback Setup"}, {"DisplaySetup", "Display Setup"}, {"NetworkSetup", "Network Setup"},
    {"SystemSetup", "System Setup"},
};
// Caption ids follow the tab order: the Camera tab has 101 and the System tab 101 + 6 = 107.
constexpr int kFirstTabCaption = 101;

// The design sizes of the setup frames (the Record and Network heights are set again at
// every visit).
constexpr QSize kTabSizes[kSetupTabCount] = {
    {9900, 5040}, {9900, MainForm::kRecordSetupHeight}, {10260, 6840}, {6000, 1860},
    {6000, 2700}, {9900, MainForm::kNetworkHeightNew}, {10260, 6720},
};

// The menu items whose captions are language strings.
struct MenuCaption {
    const char* name;
    int id;
};
// An item not listed here, such as Menu_Spain or Menu_Com1, keeps its built-in caption in every
// language. The names must match those given in BuildMenus.
constexpr MenuCaption kMenuCaptions[] = {
    {"Menu_File", 240},     {"Menu_Open", 241},    {"Menu_Save", 242},     {"Menu_Exit", 243},
    {"Menu_System", 244},   {"Menu_UpLoad", 245},  {"Menu_DownLoad", 246}, {"Menu_default", 247},
    {"Menu_Option", 248},   {"Menu_Network", 249}, {"Menu_Serial", 250},   {"Menu_Language", 251},
    {"Menu_English", 252},  {"Menu_Korean", 253},  {"Menu_Japan", 290},    {"Menu_About", 254},
};

// The Language items and the identifiers they stand for.
struct LanguageItem {
    const char* name;
    const char* caption;
    std::int32_t languageId;
};
// This table drives the creation of the items, their click handlers and their check marks, so a
// new row reaches all three. A translated caption needs a row in kMenuCaptions as well.
constexpr LanguageItem kLanguageItems[] = {
    {"Menu_English", "English", 1033}, {"Menu_Korean", "Korean", 1042}, {"Menu_Japan", "Japanese", 1041},
    {"Menu_Spain", "Spanish", 3082},   {"Menu_German", "German", 1031}, {"Menu_French", "French", 1036},
};

// The hash returns a null pointer for a name it does not hold. Throwing here reports a misspelt
// name at the lookup instead of letting a caller use the null.
template <class T>
T* Required(const QHash<QString, T*>& controls, const QString& name) {
    T* control = controls.value(name);
    if (!control)
        throw std::out_of_range("no control named " + name.toStdString());
    return control;
}

// Makes the table key for one member of a group: "Combo_X" with index 2 becomes "Combo_X(2)".
QString IndexedName(const QString& name, int index) { return QStringLiteral("%1(%2)").arg(name).arg(index); }

}  // namespace

MainForm::MainForm(KovantSession& session, Hooks hooks, QWidget* parent)
    : QMainWindow(parent), session_(session), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("MainForm"));
    setFont(FormFont(1033));

    // The client widget has to be set before the builders run, since BuildButtonColumn takes it
    // from centralWidget().
    auto* form = new QWidget(this);
    form->setObjectName(QStringLiteral("MainFormClient"));
    setCentralWidget(form);

    BuildMenus();
    BuildStatusBar();
    BuildButtonColumn();

    frame_ = new QWidget(form);
    frame_->setObjectName(QStringLiteral("Frame"));
    SetTwipsGeometry(frame_, {2280, 90, 10290, 6900});
    // The frame is in place before the loop below centres the tabs, and it is lowered so that it
    // cannot cover its siblings.
    frame_->lower();

    for (int i = 0; i < kSetupTabCount; ++i) {
        QGroupBox* tab = MakeFrame(form, QLatin1String(kTabs[i].frameName), QLatin1String(kTabs[i].caption),
                                   kFirstTabCaption + i, {0, 0, kTabSizes[i].width(), kTabSizes[i].height()});
        // The tabs start hidden; Form_Load opens the first through Menu_Click(0).
        tab->hide();
        setupFrames_[i] = tab;
        CentreOnFrame(tab);
    }
    BuildCameraTab(setupFrames_[0]);
    BuildRecordTab(setupFrames_[1]);
    BuildEventTab(setupFrames_[2]);
    BuildPlaybackTab(setupFrames_[3]);
    BuildDisplayTab(setupFrames_[4]);
    BuildNetworkTab(setupFrames_[5]);
    BuildSystemTab(setupFrames_[6]);

    // This runs after the tab builders because it connects the boxes registered so far; a box
    // added later would need its own connection.
    for (SetupTextBox* box : textBoxes_)
        connect(box, &SetupTextBox::lostFocus, this, &MainForm::OnTextFieldLostFocus);
    // The network type places its sub-frame, whoever changes it (the field itself is
    // stored by the list's handler).
    connect(List(QStringLiteral("Combo_NetworkType")), &QComboBox::currentIndexChanged, this, [this](int type) {
        // A combo box reports -1 when nothing is selected, for example after it is cleared, and
        // there is no sub-frame to place for that.
        if (type >= 0)
            LayoutNetworkSubFrames(type);
    });
    ConnectFieldHandlers();
    ConnectRecordTabHandlers();
    // The lambda takes the id by value, so each item keeps its own language.
    for (const LanguageItem& entry : kLanguageItems) {
        connect(MenuItem(QLatin1String(entry.name)), &QAction::triggered, this,
                [this, id = entry.languageId] { SwitchUiLanguage(id); });
    }
    // Greying an item does not stop Form_Load from setting its check mark afterwards.
    DisableCommandsNotYetAvailable();

    Form_Load();
}

MainForm::~MainForm() {
    // Widgets losing the focus while the window is taken down store nothing.
    unloading_ = true;
}

void MainForm::BuildMenus() {
    QMenuBar* bar = menuBar();
    // The name serves both as the object name and as the key that MenuItem looks up.
    const auto item = [this](QMenu* menu, const char* name, const char* caption) {
        QAction* action = menu->addAction(QString::fromUtf8(caption));
        action->setObjectName(QLatin1String(name));
        menuItems_.insert(QLatin1String(name), action);
        return action;
    };
    // The owner's type is left open because both a menu bar and a menu can hold a submenu. The
    // table gets the submenu's action, since that is what carries its caption and its enabled
    // state.
    const auto submenu = [this](auto* owner, const char* name, const char* caption) {
        QMenu* menu = owner->addMenu(QString::fromUtf8(caption));
        menu->setObjectName(QLatin1String(name));
        menu->menuAction()->setObjectName(QLatin1String(name));
        menuItems_.insert(QLatin1String(name), menu->menuAction());
        return menu;
    };

    QMenu* file = submenu(bar, "Menu_File", "File(&F)");
    connect(item(file, "Menu_Open", "Open(&O)"), &QAction::triggered, this, &MainForm::Menu_Open_Click);
    connect(item(file, "Menu_Save", "Save(&S)"), &QAction::triggered, this, &MainForm::Menu_Save_Click);
    file->addSeparator()->setObjectName(QStringLiteral("seperate"));
    connect(item(file, "Menu_Exit", "Exit(&X)"), &QAction::triggered, this, &MainForm::Menu_Exit_Click);

    QMenu* system = submenu(bar, "Menu_System", "System Parameter(&S)");
    connect(item(system, "Menu_UpLoad", "Read From DVR"), &QAction::triggered, this, &MainForm::Menu_UpLoad_Click);
    connect(item(system, "Menu_DownLoad", "Write To DVR"), &QAction::triggered, this,
            &MainForm::Menu_DownLoad_Click);
    connect(item(system, "Menu_default", "Default Value Setting"), &QAction::triggered, this,
            &MainForm::Menu_default_Click);

    // The link items are the serial and HTTP links' to fill; the window only shows their
    // check marks.
    QMenu* link = submenu(bar, "Menu_Option", "Communication(&C)");
    item(link, "Menu_Network", "Network")->setCheckable(true);
    QMenu* serial = submenu(link, "Menu_Serial", "Serial");
    // The names run from Menu_Com1 to Menu_Com4; Form_Load and DisableCommandsNotYetAvailable
    // build the same names again.
    for (int port = 1; port <= 4; ++port) {
        const QByteArray name = "Menu_Com" + QByteArray::number(port);
        const QByteArray caption = "Com" + QByteArray::number(port);
        item(serial, name.constData(), caption.constData())->setCheckable(true);
    }

    QMenu* language = submenu(bar, "Menu_Language", "Language(&L)");
    for (const LanguageItem& entry : kLanguageItems)
        item(language, entry.name, entry.caption)->setCheckable(true);

    QMenu* version = submenu(bar, "Menu_Version", "Version(&V)");
    QAction* old = item(version, "Menu_Old", "Old Version");
    QAction* current = item(version, "Menu_New", "New Version");
    old->setCheckable(true);
    current->setCheckable(true);
    // Slots run in the order they were connected, so the layout switch happens first and the check
    // marks are put right after it. Qt has already toggled the clicked item by the time triggered
    // is sent.
    connect(old, &QAction::triggered, this, &MainForm::Menu_Old_Click);
    connect(current, &QAction::triggered, this, &MainForm::Menu_New_Click);
    // Choosing an item does not move its check mark; the layout switch sets the marks.
    for (QAction* action : {old, current})
        connect(action, &QAction::triggered, this, [this] { SetLayoutCheckMarks(); });

    // This item sits directly on the bar without a menu, so neither helper above fits and it is
    // registered by hand.
    QAction* about = bar->addAction(QStringLiteral("Information(&A)"));
    about->setObjectName(QStringLiteral("Menu_About"));
    menuItems_.insert(QStringLiteral("Menu_About"), about);
    connect(about, &QAction::triggered, this, &MainForm::Menu_About_Click);

    // Tagging waits until the items named in the table are registered, because it finds them by
    // name.
    for (const MenuCaption& caption : kMenuCaptions)
        SetCaptionTag(menuItems_.value(QLatin1String(caption.name)), caption.id);
}

// The link choice and the transfers are greyed while no transfer module is given (it
// connects the Communication items itself): a transfer needs a link.
void MainForm::DisableCommandsNotYetAvailable() {
    QStringList items;
    if (!hooks_.transfer) {
        // The Serial submenu itself stays enabled; its four ports are what is greyed.
        items << QStringLiteral("Menu_UpLoad") << QStringLiteral("Menu_DownLoad") << QStringLiteral("Menu_Network");
        for (int port = 1; port <= 4; ++port)
            items << QStringLiteral("Menu_Com%1").arg(port);
    }
    for (const QString& name : items)
        MenuItem(name)->setEnabled(false);
}

void MainForm::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    const auto panel = [this, bar](const char* key, int width, int stretch) {
        auto* label = new QLabel(bar);
        label->setObjectName(QLatin1String(key));
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        // A width of 0 means no fixed width: the last panel has stretch 1 instead and takes the
        // space the other two leave.
        if (width > 0)
            label->setFixedWidth(TwipsToPixels(width));
        bar->addWidget(label, stretch);
        statusPanels_.insert(QLatin1String(key), label);
    };
    panel("status", 450, 0);
    panel("Comport", 1800, 0);
    panel("Setup", 0, 1);
}

void MainForm::BuildButtonColumn() {
    QWidget* form = centralWidget();
    // There are seven tab buttons and an eighth for the defaults, which is hidden and gets no
    // handler here. They stand 720 twips apart and are 600 high, so the button at i = 2 has its
    // top at 1530 and the gaps are 120.
    for (int i = 0; i < 8; ++i) {
        const bool tabButton = i < kSetupTabCount;
        QPushButton* button = MakeButton(form, QStringLiteral("Menu"),
                                         tabButton ? QLatin1String(kTabs[i].caption)
                                                   : QStringLiteral("Default Value Setting"),
                                         tabButton ? kFirstTabCaption + i : 0, {150, 90 + 720 * i, 1950, 600});
        SetControlIndex(button, i);
        buttonFace_ = button->palette().color(QPalette::Button);
        button->setVisible(tabButton);
        if (tabButton)
            connect(button, &QPushButton::clicked, this, [this, i] { Menu_Click(i); });
        menuButtons_[i] = button;
    }
    QPushButton* port = MakeButton(form, QStringLiteral("cmdPort"), QStringLiteral("Port"), 0, {150, 5850, 1950, 600});
    port->hide();
}

// Start-up: the new layout, the lists, the Camera tab, the factory defaults shown on every
// tab, and the link chosen last time.
void MainForm::Form_Load() {
    ProgramState& program = session_.program;
    SettingsRecord& record = session_.record;

    muxFrameRateTotal_ = 0;
    // The layout is fixed before any defaults are written to the record. The network tab is
    // brought to the same layout at once, with its height and its DNS row.
    record.layout = SettingsLayout::New;
    SetLayoutCheckMarks();
    QGroupBox* network = SetupFrame(SetupTab::Network);
    SetTwipsHeight(network, kNetworkHeightNew);
    // The height has just changed, so the tab must be centred again.
    CentreOnFrame(network);
    dnsAddressLabel_->show();
    TextBoxControl(QStringLiteral("txtDNSAddress"))->show();
    UpdateTitle();

    if (program.languageLibraryLoaded) {
        ApplyLanguageToForm(program.languageId, this);
        ApplyMenuLanguageTexts();
    } else {
        // Without a language library the captions stay as built, and there is nothing to switch
        // to.
        MenuItem(QStringLiteral("Menu_Language"))->setEnabled(false);
    }
    setFixedSize(TwipsToPixels(kFormWidth), TwipsToPixels(kFormHeight));
    SetLanguageCheckMarks();

    // The lists must be filled before the setCurrentIndex calls below, since selecting item 0 of
    // an empty list has no effect.
    FillComboLists();
    Menu_Click(0);

    // The factory values are loaded before the network and system defaults, which are both made
    // from them.
    session_.factory = LoadFactoryDefaults();
    List(QStringLiteral("Combo_RecordChannel"))->setCurrentIndex(0);
    SetCameraDefaults(record);
    List(QStringLiteral("Combo_CameraSetup_Channel"))->setCurrentIndex(0);
    SetRecordDefaults(record);
    SetEventDefaults(record);
    List(QStringLiteral("Combo_MotionChannel"))->setCurrentIndex(0);
    SetPlaybackDefaults(record);
    SetDisplayDefaults(record);
    SetNetworkDefaults(record, session_.factory);
    SetSystemDefaults(record, session_.factory);
    UpdateFrameRateLimitLabel();
    // This comes after the defaults of every tab are in the record, so no control is set from a
    // half-filled one.
    CtrlValueSetting();

    // "0" selects the network. A missing or empty entry counts as "1", the serial link. Another
    // text leaves the session's mode as it was and restores no port.
    const QString link = ReadProgramSetting(kCommunicationSection, kValueKey).value_or(QString());
    if (link == QLatin1String("0")) {
        session_.communicationMode = 0;
        MenuItem(QStringLiteral("Menu_Network"))->setChecked(true);
    } else if (link.isEmpty() || link == QLatin1String("1")) {
        session_.communicationMode = 1;
        // The hook may be empty, as when the window is created without a transfer module.
        if (hooks_.restoreSerialPort)
            hooks_.restoreSerialPort(*this);
    }

    // Whether a port is open is read from the check marks of the Com items, so this must follow
    // the hook above, which has the chance to set them.
    bool portOpen = false;
    for (int port = 1; port <= 4; ++port)
        portOpen = portOpen || MenuItem(QStringLiteral("Menu_Com%1").arg(port))->isChecked();
    QLabel* setup = StatusPanel(QStringLiteral("Setup"));
    if (portOpen) {
        // For another model name the panel keeps the text it had.
        if (program.modelName == "4CH DVR" || program.modelName == "1CH DVR")
            setup->setText(QStringLiteral("9600 8-N-1"));
    } else {
        // With no port checked the panel names the network, in Spanish for language 3082.
        setup->setText(program.languageId == 3082 ? QStringLiteral("Red") : QStringLiteral("Network"));
    }
}

// Exactly one Language item is checked: the interface language's (none for another
// identifier).
void MainForm::SetLanguageCheckMarks() {
    // setChecked does not send triggered, so updating the marks cannot start another language
    // switch.
    for (const LanguageItem& entry : kLanguageItems)
        MenuItem(QLatin1String(entry.name))->setChecked(entry.languageId == session_.program.languageId);
}

void MainForm::ApplyMenuLanguageTexts() {
    // Menu items are actions, not widgets, so the walk in ApplyLanguageToForm does not reach them.
    // The table is loaded once for all the captions.
    const LanguageTable table = LanguageTable::Load(session_.program.languageId);
    for (const MenuCaption& caption : kMenuCaptions)
        MenuItem(QLatin1String(caption.name))->setText(table.Text(caption.id));
}

void MainForm::closeEvent(QCloseEvent* event) {
    // The mode is stored as "0" or "1", the texts Form_Load compares with. It is written on
    // closing, not when the link is changed.
    WriteProgramSetting(kCommunicationSection, kValueKey, QString::number(session_.communicationMode));
    QMainWindow::closeEvent(event);
}

void MainForm::StoreByte(PartId part, std::size_t offset, std::uint8_t value) {
    // Setting a control from the record raises the same change signals as a user's edit, so these
    // must not be written back as new values.
    if (ShowingRecord() || viewing_ > 0)
        return;
    const PartBytes bytes = session_.record.Part(part);
    // The check comes before the write, so a wrong offset cannot touch bytes beyond the part: a
    // part of 10 bytes accepts the offsets 0 to 9.
    if (offset >= bytes.size())
        throw std::out_of_range("field outside its part");
    bytes[offset] = value;
}

QLabel* MainForm::StatusPanel(const QString& key) const { return Required(statusPanels_, key); }

int MainForm::VisibleTab() const {
    for (int i = 0; i < kSetupTabCount; ++i) {
        // isVisibleTo asks whether the tab would show if the client widget did. It therefore gives
        // the right answer during start-up too, when the window is not on screen yet and isVisible
        // would be false.
        if (setupFrames_[i]->isVisibleTo(centralWidget()))
            return i;
    }
    // -1 tells the caller that no tab is open.
    return -1;
}

QComboBox* MainForm::List(const QString& name) const { return Required(lists_, name); }

QComboBox* MainForm::List(const QString& name, int index) const {
    // The key must be formed exactly as AddList forms it when it registers the list.
    return Required(lists_, IndexedName(name, index));
}

OptionPair* MainForm::Options(const QString& name) const { return Required(options_, name); }

QSlider* MainForm::Slider(const QString& name) const { return Required(sliders_, name); }

SetupTextBox* MainForm::TextBoxControl(const QString& name) const { return Required(textBoxes_, name); }

QAction* MainForm::MenuItem(const QString& name) const { return Required(menuItems_, name); }

void MainForm::ShowMessageId(int id) const { ShowLanguageMessage(id, session_.program.languageId); }

QComboBox* MainForm::AddList(QWidget* parent, const QString& name, const QRect& twips, int index) {
    QComboBox* list = MakeList(parent, name, twips, index);
    // A negative index means a list that stands alone and is found by its plain name. Inserting a
    // key twice replaces the first entry, so two lists with one name would leave the earlier one
    // out of reach.
    lists_.insert(index >= 0 ? IndexedName(name, index) : name, list);
    return list;
}

OptionPair* MainForm::AddOptions(QWidget* parent, const QString& name, const QString& caption0,
                                 const QString& caption1, const QRect& twips) {
    OptionPair* pair = MakeOptionPair(parent, name, caption0, caption1, twips);
    options_.insert(name, pair);
    return pair;
}

QSlider* MainForm::AddSlider(QWidget* parent, const QString& name, int maximum, const QRect& twips) {
    QSlider* slider = MakeSlider(parent, name, maximum, twips);
    sliders_.insert(name, slider);
    return slider;
}

SetupTextBox* MainForm::AddTextBox(QWidget* parent, const QString& name, const QRect& twips) {
    // The key filter set below keeps a reference to this specification, so it must live as long as
    // the box.
    const TextBoxSpec& spec = TextBox(name.toStdString());
    auto* box = new SetupTextBox(parent);
    box->setObjectName(name);
    box->SetMasked(spec.masked);
    // The filter follows the layout in use at every key (the server boxes take host names in
    // the new layout and dotted addresses in the old).
    box->SetKeyFilter([this, &spec](int code) {
        // A box with no commit rule in the current layout falls back on its new-layout field, so
        // there is a filter to apply in either case.
        const BoxField& field =
            spec.In(session_.record.layout).rule != CommitRule::None ? spec.In(session_.record.layout) : spec.newLayout;
        return KeyFilterFunction(field.filter)(code);
    });
    // Unlike the filter, the input limit is set once, from the new layout.
    box->SetInputLimit(spec.In(SettingsLayout::New).limit);
    SetTwipsGeometry(box, twips);
    // Being in this table is what gets the box its lost-focus handler in the constructor and lets
    // TextBoxControl find it.
    textBoxes_.insert(name, box);
    return box;
}

}  // namespace setup
