// The Language menu: the interface language changes at once, for the main window and its
// menus and for every side window opened afterwards, and is kept for the next start.
#include "setup/editor/form_language.h"
#include "setup/editor/main_form.h"
#include "setup/link/language_strings.h"
#include "setup/link/program_settings.h"

#include <QLabel>

namespace setup {

namespace {

constexpr std::int32_t kSpanish = 3082;

}  // namespace

void MainForm::SwitchUiLanguage(std::int32_t languageId) {
    ProgramState& program = session_.program;
    const InterfaceLanguage* chosen = FindInterfaceLanguage(languageId);
    const std::int32_t current = program.languageId;
    if (!chosen)
        return;

    // A missing library is reported in the words of the interface in use. With the same
    // language chosen again, or an interface language of no library, the switch goes on.
    if (!LanguageLibraryPresent(languageId) && current != languageId && FindInterfaceLanguage(current)) {
        ShowProgramMessage(LibraryMissingMessage(current, QLatin1String(chosen->libraryFile)));
        SetLanguageCheckMarks();  // the item the user chose keeps no check mark
        return;
    }

    program.languageId = languageId;
    SetLanguageCheckMarks();
    if (!program.languageLibraryLoaded)
        return;
    WriteProgramSetting(QStringLiteral("Language"), QStringLiteral("Value"), QLatin1String(chosen->settingValue));
    ApplyLanguageToForm(languageId, this);
    ApplyMenuLanguageTexts();

    // The link panel says "Network" in its language; a serial port's settings stay as they are.
    QLabel* setup = StatusPanel(QStringLiteral("Setup"));
    if (languageId == kSpanish && setup->text() == QLatin1String("Network"))
        setup->setText(QStringLiteral("Red"));
    else if (languageId != kSpanish && setup->text() == QLatin1String("Red"))
        setup->setText(QStringLiteral("Network"));
}

}  // namespace setup
