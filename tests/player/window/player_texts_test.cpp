// Zelpo_4CH's texts in its five languages: every text the windows take from the language
// library is in every library, and every text fits the control that shows it.
#include "media/app/program_paths.h"
#include "platform/resource_bundle.h"
#include "player/window/file_lists.h"
#include "player/window/file_search_dlg.h"
#include "player/window/player_dlg.h"
#include "player/window/progress_dlg.h"
#include "tests/media/skin/skin_test_support.h"
#include "tests/player/window/player_fixtures.h"
#include "tests/support/test_environment.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTabBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>

using namespace player;
namespace fs = std::filesystem;

namespace {

const char* const kLanguages[] = {"Eng", "Kor", "Spain", "German", "French"};

std::shared_ptr<platform::ResourceBundle> Library(const char* language) {
    return skin_test::LoadLibrary(QStringLiteral("Zelpo_4CH_Lang%1.DLL").arg(QLatin1String(language)));
}

QHash<int, QString> Table(const platform::ResourceBundle& bundle, const QString& entry) {
    return platform::ResourceBundle::ParseStringTable(bundle.Data(entry));
}

// The texts the windows show by id: the tooltips of the buttons, the about entry and the
// version, the messages and list titles; and the dialogs whose texts come from the library.
std::vector<int> NamedStringIds() {
    std::vector<int> ids = {101, 410};
    for (int id = 102; id <= 137; ++id)
        if (id != 133)
            ids.push_back(id);
    for (int id = 2000; id <= 2028; ++id)
        ids.push_back(id);
    return ids;
}
const QString kDialogs[] = {QStringLiteral("dialog/146.txt"), QStringLiteral("dialog/390.txt"),
                            QStringLiteral("dialog/408.txt")};

TEST(PlayerTexts, EveryTextTheWindowsTakeIsInEveryLanguage) {
    // The program's own set is English and names every text; each library has them all.
    const auto builtin = platform::ResourceBundle::Builtin();
    ASSERT_TRUE(builtin);
    const QHash<int, QString> english = Table(*builtin, QStringLiteral("strings.txt"));
    for (const int id : NamedStringIds())
        EXPECT_FALSE(english.value(id).isEmpty()) << "the English set lacks " << id;
    for (const char* language : kLanguages) {
        const auto library = Library(language);
        ASSERT_TRUE(library) << language;
        for (auto it = english.cbegin(); it != english.cend(); ++it) {
            const std::optional<QString> text = library->String(it.key());
            EXPECT_TRUE(text && !text->isEmpty()) << language << " lacks string " << it.key();
        }
        for (const QString& dialog : kDialogs) {
            const QHash<int, QString> englishControls = Table(*builtin, dialog);
            EXPECT_FALSE(englishControls.isEmpty()) << dialog.toStdString();
            const QHash<int, QString> controls = Table(*library, dialog);
            for (auto it = englishControls.cbegin(); it != englishControls.cend(); ++it)
                EXPECT_FALSE(controls.value(it.key()).isEmpty())
                    << language << " lacks control " << it.key() << " of " << dialog.toStdString();
        }
    }
}

// The direct children that show a text, and whether each fits: the text's own width within
// the control's, the control inside the dialog, and no two of them on top of each other.
void ExpectTextsFit(QWidget& dialog, int right, const std::string& what) {
    std::vector<QWidget*> shown;
    for (QWidget* child : dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->isHidden() || qobject_cast<QGroupBox*>(child) || qobject_cast<QTabBar*>(child))
            continue;
        shown.push_back(child);
        const bool text = qobject_cast<QAbstractButton*>(child) || qobject_cast<QLabel*>(child);
        if (text && child->objectName().toInt() != 0) {  // the skinned buttons show pictures
            EXPECT_LE(child->sizeHint().width(), child->width()) << what << ": control " << child->objectName().toStdString();
        }
        EXPECT_LE(child->geometry().right(), right) << what << ": control " << child->objectName().toStdString();
    }
    for (std::size_t a = 0; a < shown.size(); ++a)
        for (std::size_t b = a + 1; b < shown.size(); ++b)
            EXPECT_FALSE(shown[a]->geometry().intersects(shown[b]->geometry()))
                << what << ": controls " << shown[a]->objectName().toStdString() << " and "
                << shown[b]->objectName().toStdString() << " overlap";
}

TEST(PlayerTexts, SearchProgressAndFileListTextsFitInEveryLanguage) {
    // The search dialog lists the recording folder's names; the window lists a folder of one.
    const fs::path record = fs::path(media::DataFolder(QStringLiteral("Record")).toStdString());
    fs::create_directories(record);
    const fs::path folder = testing_support::MakeTempDir("texts");
    for (const fs::path& in : {record, folder})
        player_test::WriteBytes(in / "Entrance,20061119235959,Q,front door.xvr", {0});
    for (const char* language : kLanguages) {
        skin_test::ScopedResources resources(Library(language));
        {
            QTreeWidget visible, hidden;
            CFileSearchDlg search;
            search.SetResultLists(&visible, &hidden);
            search.EnsureInitialised();
            auto* tab = static_cast<QTabBar*>(search.Control(CFileSearchDlg::kTab));
            for (int page = 0; page < 2; ++page) {
                tab->setCurrentIndex(page);
                // Inside the groups that frame the video tab's rows (their right edge).
                ExpectTextsFit(search, 476, std::string(language) + " search tab " + std::to_string(page));
                skin_test::SaveScreenshot(skin_test::Render(search),
                                          QStringLiteral("player-search-%1-%2").arg(QLatin1String(language)).arg(page));
            }
        }
        {
            CProgressDlg progress;
            progress.SetTotal(123456);
            progress.SetProgress(12345);
            ExpectTextsFit(progress, progress.width() - 1, std::string(language) + " progress");
            skin_test::SaveScreenshot(skin_test::Render(progress),
                                      QStringLiteral("player-progress-%1").arg(QLatin1String(language)));
        }
        {
            // The file list shows the DVR name and the time whole, under whole titles.
            CPlayerDlg window;
            window.EnsureInitialised();
            window.FillFileLists(QString::fromStdString(folder.string()) + u'/');
            QTreeWidget* list = window.List1();
            ASSERT_EQ(list->topLevelItemCount(), 1) << language;
            for (int column = 0; column < 4; ++column) {
                EXPECT_LE(list->header()->sectionSizeHint(column), list->columnWidth(column))
                    << language << ": title of column " << column;
                EXPECT_LE(list->sizeHintForIndex(list->model()->index(0, column)).width(), list->columnWidth(column))
                    << language << ": text of column " << column;
            }
            EXPECT_EQ(list->topLevelItem(0)->text(1), "2006-11-19 23:59:59");
            skin_test::SaveScreenshot(skin_test::Render(window), QStringLiteral("player-list-%1").arg(QLatin1String(language)));
        }
    }
}

}  // namespace
