/*
 * Puts the fonts and captions of the interface language on a window, finds message texts with an
 * English fallback, and lets a form catch Enter ahead of its controls. The caption pass and the
 * Enter preview both walk the children that exist at the time of the call, so a form must create
 * its controls before calling either.
 */
#include "setup/editor/form_language.h"

#include "setup/editor/controls.h"
#include "setup/link/language_strings.h"

#include "platform/message_box.h"
#include "platform/resource_bundle.h"

#include <QKeyEvent>
#include <QWidget>

#include <filesystem>
#include <system_error>

// The built-in English table lives in this library; make sure it is registered before
// the first message asks for it.
static void RegisterBuiltinStrings() {
    // The initialiser of a local static runs once, on the first call. The function stands outside
    // the namespace because Q_INIT_RESOURCE cannot be used inside one.
    static const bool registered = [] {
        Q_INIT_RESOURCE(ktr_setup_editor_builtin);
        return true;
    }();
    (void)registered;
}

namespace setup {

namespace {
constexpr char kGridTag[] = "Grid";
}

QFont FormFont(std::int32_t languageId) {
    QFont font(FormFontName(languageId));
    font.setPointSize(9);
    return font;
}

void ApplyLanguageToForm(std::int32_t languageId, QWidget* form) {
    ApplyLanguageToForm(LanguageTable::Load(languageId), languageId, form);
}

void ApplyLanguageToForm(const LanguageTable& table, std::int32_t languageId, QWidget* form) {
    const QFont font = FormFont(languageId);
    form->setFont(font);
    // A tag of 0 means no caption id, and the title stays as it is.
    if (const int tag = CaptionTag(form))
        form->setWindowTitle(table.Text(tag));
    for (QWidget* control : form->findChildren<QWidget*>()) {
        // This test comes before the caption test, so a control tagged as a grid keeps its caption
        // even if it has a caption id too.
        if (control->property("Tag").toString() == QLatin1String(kGridTag)) {
            QFont gridFont = font;
            // The size follows from the font family, not the language id: a language given another
            // family than Arial gets the 11 pt grid as well.
            if (font.family() != QLatin1String("Arial"))
                gridFont.setPointSize(11);
            control->setFont(gridFont);
        } else if (const int tag = CaptionTag(control)) {
            control->setFont(font);
            SetCaption(control, table.Text(tag));
        }
    }
}

QString MessageText(int id, std::int32_t languageId) {
    QString text = GetLanguageString(id, languageId);
    if (text.isEmpty()) {
        RegisterBuiltinStrings();
        // An id that the built-in table lacks too gives an empty text, not an error.
        text = platform::ResourceBundle::Builtin()->String(id).value_or(QString());
    }
    return text;
}

void ShowProgramMessage(const QString& text) {
    platform::ShowMessage(text, kProgramTitle, platform::MessageButtons::Ok, platform::MessageIcon::None);
}

void ShowLanguageMessage(int id, std::int32_t languageId) { ShowProgramMessage(MessageText(id, languageId)); }

}  // namespace setup

namespace setup {

QString LibraryMissingMessage(std::int32_t interfaceLanguageId, const QString& libraryFile) {
    if (interfaceLanguageId == 1042)
        return libraryFile + QString::fromUtf8("을 로드할 수 없습니다.");
    return QStringLiteral("'%1' Load Error").arg(libraryFile);
}

bool LanguageLibraryPresent(std::int32_t languageId) {
    const std::filesystem::path library = LanguageLibraryPath(languageId);
    std::error_code ec;
    // The error_code overload makes a path that cannot be examined count as absent instead of
    // throwing.
    return !library.empty() && std::filesystem::is_regular_file(library, ec);
}

namespace {

class EnterKeyPreview : public QObject {
public:
    EnterKeyPreview(QObject* parent, std::function<void()> onEnter) : QObject(parent), onEnter_(std::move(onEnter)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Key_Return is the main key and Key_Enter the one on the number pad.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                onEnter_();
                // Returning true swallows the key, so the focused control or a default button does
                // not act on it a second time.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onEnter_;
};

}  // namespace

void PreviewEnterKey(QWidget* form, std::function<void()> onEnter) {
    // The form is the filter's parent, so Qt deletes the filter together with the form.
    auto* preview = new EnterKeyPreview(form, std::move(onEnter));
    form->installEventFilter(preview);
    for (QWidget* control : form->findChildren<QWidget*>())
        control->installEventFilter(preview);
}

}  // namespace setup
