/*
 * Lets the user choose the DVR model and video standard, and settles the interface language. The
 * constructor builds the controls, connects them and ends with Form_Load, which takes the language
 * and video type from the program settings. Selections go into session_.program at once through
 * the signal handlers; cmd_ok_Click then saves the video type and accepts, while Close rejects.
 */
#include "setup/editor/select_model.h"

#include "setup/editor/controls.h"
#include "setup/editor/form_language.h"
#include "setup/link/language_strings.h"
#include "setup/link/program_settings.h"

#include "platform/system_language.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace setup {

namespace {

const QString kLanguageSection = QStringLiteral("Language");
const QString kVideoTypeSection = QStringLiteral("VideoType");
const QString kValueKey = QStringLiteral("Value");

// The saved name must match exactly, case included; null means the table does not have it.
const InterfaceLanguage* LanguageBySettingValue(const QString& value) {
    for (const InterfaceLanguage& language : kInterfaceLanguages) {
        if (value == QLatin1String(language.settingValue))
            return &language;
    }
    return nullptr;
}

}  // namespace

SelectModel::SelectModel(KovantSession& session, QWidget* parent) : QDialog(parent), session_(session) {
    setObjectName(QStringLiteral("SelectModel"));
    setWindowTitle(QStringLiteral("Select Model"));
    SetCaptionTag(this, 238);
    setFont(FormFont(1033));
    setFixedSize(TwipsToPixels(4320), TwipsToPixels(2580));

    auto* label = MakeLabel(this, QStringLiteral("Model"), 235, {300, 300, 1080, 330});
    label->setObjectName(QStringLiteral("Label1"));
    comboModel_ = MakeList(this, QStringLiteral("Combo_Model"), {1440, 300, 2580, 330});

    QGroupBox* frame = MakeFrame(this, QStringLiteral("Frame1"), QStringLiteral("Video Type"), 236,
                                 {300, 840, 3720, 780});
    videoType_ = MakeOptionPair(frame, QStringLiteral("Video_Type"), QStringLiteral("NTSC"), QStringLiteral("PAL"),
                                {360, 330, 3000, 330});

    QPushButton* ok = MakeButton(this, QStringLiteral("cmd_OK"), QStringLiteral("OK"), 233, {780, 1860, 1320, 420});
    QPushButton* close =
        MakeButton(this, QStringLiteral("cmd_Close"), QStringLiteral("Close"), 237, {2220, 1860, 1320, 420});

    connect(comboModel_, &QComboBox::currentIndexChanged, this,
            [this] { session_.program.modelName = comboModel_->currentText().toStdString(); });
    connect(videoType_, &OptionPair::selected, this,
            [this](int index) { session_.program.videoType = index == 0 ? VideoType::Ntsc : VideoType::Pal; });
    connect(ok, &QPushButton::clicked, this, &SelectModel::cmd_ok_Click);
    connect(close, &QPushButton::clicked, this, &SelectModel::cmd_Close_Click);

    // Comes last, because it fills the controls created above and applies the language texts to
    // them.
    Form_Load();
}

void SelectModel::Form_Load() {
    PreviewEnterKey(this, [this] { cmd_ok_Click(); });
    SettleInterfaceLanguage();

    comboModel_->addItem(QStringLiteral("4CH DVR"));
    comboModel_->setCurrentIndex(0);
    // addItem on an empty list already makes entry 0 current, so setCurrentIndex(0) emits nothing;
    // the session is set directly rather than left to the signal.
    session_.program.modelName = comboModel_->currentText().toStdString();

    const QString videoType = ReadProgramSetting(kVideoTypeSection, kValueKey).value_or(QString());
    // A missing, empty or "0" setting selects NTSC, any other text PAL.
    videoType_->Select(videoType.isEmpty() || videoType == QLatin1String("0") ? 0 : 1);
    session_.program.videoType = videoType_->Selected() == 0 ? VideoType::Ntsc : VideoType::Pal;
}

void SelectModel::SettleInterfaceLanguage() {
    ProgramState& program = session_.program;
    const QString saved = ReadProgramSetting(kLanguageSection, kValueKey).value_or(QString());
    if (saved.isEmpty()) {
        // First start: the system's language, remembered by name (English for any other).
        program.languageId = platform::SystemLanguageId();
        // For a system language outside the table only the saved name becomes English: languageId
        // keeps the system's id, the lookup further down finds nothing and this run shows the
        // design texts.
        const InterfaceLanguage* language = FindInterfaceLanguage(program.languageId);
        WriteProgramSetting(kLanguageSection, kValueKey,
                            QLatin1String(language ? language->settingValue : "English"));
    } else if (const InterfaceLanguage* language = LanguageBySettingValue(saved)) {
        // A saved name that the table lacks does not get here, and languageId stays as it was.
        program.languageId = language->id;
    }

    // Cleared first, so that both the early return and a missing library leave it false. The
    // schedule and zone windows test it in their Load before they apply any language texts.
    program.languageLibraryLoaded = false;
    const InterfaceLanguage* language = FindInterfaceLanguage(program.languageId);
    if (!language)
        return;  // no library for this language: the design texts serve
    if (LanguageLibraryPresent(program.languageId)) {
        program.languageLibraryLoaded = true;
        ApplyLanguageToForm(program.languageId, this);
    } else {
        ShowProgramMessage(LibraryMissingMessage(program.languageId, QLatin1String(language->libraryFile)));
    }
}

void SelectModel::cmd_ok_Click() {
    session_.loginPassword.assign(6, '\0');
    // Stored as the enum's number, which Form_Load compares as text at the next start.
    WriteProgramSetting(kVideoTypeSection, kValueKey,
                        QString::number(static_cast<int>(session_.program.videoType)));
    accept();
}

// The session keeps the model and video type chosen so far; it is the saved video type that stays
// as it was.
void SelectModel::cmd_Close_Click() { reject(); }

}  // namespace setup
