// The menu commands of the main window: settings files, transfers, factory defaults, the
// layout conversion, the information box and Exit.
#include "setup/editor/form_language.h"
#include "setup/editor/info_form.h"
#include "setup/editor/main_form.h"
#include "setup/link/layout_conversion.h"
#include "setup/link/message_ids.h"
#include "setup/link/settings_file.h"

#include "platform/message_box.h"

#include <QCoreApplication>
#include <QFileDialog>

#include <filesystem>

namespace setup {

namespace {

QString ChooseSettingsFile(MainForm& form, FileDialogKind kind) {
    const std::int32_t language = form.Session().program.languageId;
    QFileDialog dialog(&form, MessageText(kind == FileDialogKind::Open ? msg::kOpenDialogTitle : msg::kSaveDialogTitle,
                                          language));
    dialog.setNameFilter(QStringLiteral("Kovant File (*.kvf)"));
    dialog.setDefaultSuffix(QStringLiteral("kvf"));
    if (kind == FileDialogKind::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// Keeps the schedule editor shut while a loaded file is being shown.
class FileLoadScope {
public:
    explicit FileLoadScope(ProgramState& program) : program_(program) { program_.fileLoadInProgress = true; }
    ~FileLoadScope() { program_.fileLoadInProgress = false; }
    FileLoadScope(const FileLoadScope&) = delete;
    FileLoadScope& operator=(const FileLoadScope&) = delete;

private:
    ProgramState& program_;
};

std::filesystem::path LocalPath(const QString& file) { return std::filesystem::path(file.toStdString()); }

}  // namespace

// Open: the file is read whole and checked first; a file that is not a settings file, or
// cannot be read, is reported and changes nothing.
void MainForm::Menu_Open_Click() {
    const QString file = hooks_.chooseFile ? hooks_.chooseFile(*this, FileDialogKind::Open)
                                           : ChooseSettingsFile(*this, FileDialogKind::Open);
    if (file.isEmpty())
        return;
    LoadedSettings loaded;
    const SettingsFileError error = ReadSettingsFile(LocalPath(file), loaded);
    if (error != SettingsFileError::None) {
        ShowMessageId(msg::ForFileError(error));
        return;
    }
    const FileLoadScope loading(session_.program);
    ApplyLoadedSettings(loaded, session_.record);
    ApplyVideoType(loaded.videoType);
    if (session_.record.layout == SettingsLayout::New)
        NewVersionSetting();
    else
        OldVersionSetting();
    CtrlValueSetting();
}

void MainForm::Menu_Save_Click() {
    if (!CollectControlValues())
        return;
    const QString file = hooks_.chooseFile ? hooks_.chooseFile(*this, FileDialogKind::Save)
                                           : ChooseSettingsFile(*this, FileDialogKind::Save);
    if (file.isEmpty())
        return;
    const SettingsFileError error = WriteSettingsFile(LocalPath(file), session_.record, session_.program.videoType);
    if (error != SettingsFileError::None) {
        ShowMessageId(msg::ForFileError(error));
        return;
    }
    const std::int32_t language = session_.program.languageId;
    platform::ShowMessage(MessageText(msg::kFileSaved, language), MessageText(msg::kFileSavedTitle, language),
                          platform::MessageButtons::Ok, platform::MessageIcon::None);
}

// Ends the program at once; unlike closing the window, nothing is saved.
void MainForm::Menu_Exit_Click() {
    if (hooks_.exitProgram)
        hooks_.exitProgram();
    else
        QCoreApplication::exit(0);
}

void MainForm::Menu_UpLoad_Click() {
    if (!CollectControlValues())
        return;
    if (hooks_.transfer)
        hooks_.transfer(*this, TransferDirection::ReadFromDvr);
}

void MainForm::Menu_DownLoad_Click() {
    if (!CollectControlValues())
        return;
    if (hooks_.transfer)
        hooks_.transfer(*this, TransferDirection::WriteToDvr);
}

// Factory defaults on every tab, without a question: unsaved edits are discarded.
void MainForm::Menu_default_Click() {
    SettingsRecord& record = session_.record;
    SetCameraDefaults(record);
    ShowCameraSettings();
    SetRecordDefaults(record);
    ShowRecordSettings();
    SetEventDefaults(record);
    ShowEventSettings();
    SetPlaybackDefaults(record);
    ShowPlaybackSettings();
    SetDisplayDefaults(record);
    ShowDisplaySettings();
    SetNetworkDefaults(record, session_.factory);
    ShowNetworkSettings();
    SetSystemDefaults(record, session_.factory);
    ShowSystemSettings();
}

void MainForm::Menu_Old_Click() { ConvertTo(SettingsLayout::Old); }

void MainForm::Menu_New_Click() { ConvertTo(SettingsLayout::New); }

// The visible tab is checked first; the record is then converted, the window switched and
// the record shown. Choosing the layout in use changes nothing: there is nothing to
// convert, and copying the other layout's copies over the settings would lose them.
void MainForm::ConvertTo(SettingsLayout target) {
    if (!CollectControlValues())
        return;
    if (!ConvertLayout(session_.record, target, session_.factory))
        return;
    SwitchWindowLayout(target);
    CtrlValueSetting();
}

void MainForm::Menu_About_Click() {
    InfoForm info(session_, this);
    info.exec();
}

}  // namespace setup
