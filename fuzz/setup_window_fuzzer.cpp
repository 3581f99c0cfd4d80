// Kovant's main window shown a record it did not make (a ".kvf" file or a DVR may hold any
// bytes), then every tab checked and collected as a command does, in both layouts and
// both video standards. Showing must store nothing, no side window may open, and a second
// round of showing and collecting must change nothing more.
//
// Input: one byte choosing the layout (bit 0) and the video standard (bit 1), then the
// bytes of the record's parts in transfer order (missing bytes are zero).
#include "setup/editor/main_form.h"

#include "platform/message_box.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace setup;

namespace {

struct Window {
    KovantSession session;
    std::unique_ptr<MainForm> form;
};

std::array<Window, 2> g_windows;  // NTSC, PAL

void ShowAndCollect(MainForm& form) {
    form.CtrlValueSetting();
    for (int tab = 0; tab < kSetupTabCount; ++tab) {
        form.Menu_Click(tab);
        form.CollectControlValues();
    }
}

}  // namespace

// The system's font library keeps memory it never frees (as in scripts/lsan.supp).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The window's settings (factory values) go to a folder of the run's own.
    const std::filesystem::path config = std::filesystem::temp_directory_path() / "ktr-fuzz-setup-window";
    std::filesystem::create_directories(config);
    ::setenv("KTR_CONFIG_DIR", config.c_str(), 0);
    static QApplication app(*argc, *argv);
    // Refusals of collected values are answered as a user would.
    static platform::MessageInterceptor messages([](const platform::MessageRequest&) {
        return platform::MessageResult::Ok;
    });
    for (int standard = 0; standard < 2; ++standard) {
        Window& window = g_windows[standard];
        window.session.program.modelName = "4CH DVR";
        window.session.program.languageId = 1033;
        window.session.program.videoType = standard == 0 ? VideoType::Ntsc : VideoType::Pal;
        MainForm::Hooks hooks;
        hooks.runSideForm = [](QDialog&) { std::abort(); };
        window.form = std::make_unique<MainForm>(window.session, std::move(hooks));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    Window& window = g_windows[(data[0] >> 1) & 1];
    MainForm& form = *window.form;
    SettingsRecord& record = window.session.record;
    const SettingsLayout layout = (data[0] & 1) ? SettingsLayout::New : SettingsLayout::Old;

    // The same view for every input: the first tab, channel 1 in every selector.
    form.Menu_Click(0);
    for (const char* selector : {"Combo_CameraSetup_Channel", "Combo_RecordChannel", "Combo_MotionChannel"})
        form.List(QLatin1String(selector))->setCurrentIndex(0);

    record = SettingsRecord{};
    record.layout = layout;
    std::size_t at = 1;
    for (int part = 0; part < kPartCount; ++part) {
        const PartBytes bytes = record.Part(static_cast<PartId>(part));
        const std::size_t count = std::min(bytes.size(), size - std::min(size, at));
        std::copy_n(data + at, count, bytes.begin());
        at += bytes.size();
    }
    if (layout == SettingsLayout::New)
        form.NewVersionSetting();
    else
        form.OldVersionSetting();

    const SettingsRecord given = record;
    form.CtrlValueSetting();
    if (!(record == given))
        std::abort();  // showing stored something

    ShowAndCollect(form);
    const SettingsRecord collected = record;
    ShowAndCollect(form);
    if (!(record == collected))
        std::abort();  // collecting what it showed changed the record again
    return 0;
}
