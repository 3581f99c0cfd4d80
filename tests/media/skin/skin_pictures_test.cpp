// The pictures the build drew: every bitmap a program's windows can ask for is in each
// of its language libraries at the size of its button, and the programs' main windows,
// put together from them, are saved for a person to look at.
#include "media/skin/skin_manager.h"
#include "media/skin/skin_resources.h"
#include "skin_test_support.h"

#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace media::skin;

namespace {

const char* const kLanguages[] = {"Eng", "Kor", "Spain", "German", "French"};

// Every bitmap id the table's windows use, with the least size it must have.
std::map<int, QSize> WantedBitmaps(const SkinLayoutTable& table) {
    std::map<int, QSize> wanted;
    auto want = [&](int id, const SkinRect& rect) {
        QSize& size = wanted[id];
        size = size.expandedTo(QSize(rect.Width(), rect.Height()));
    };
    for (const auto& row : table.rows)
        for (int id : {row.look.normal, row.look.pressed, row.look.hover})
            want(id, row.rect);
    for (const auto& variant : table.variants)
        for (int id : {variant.look.normal, variant.look.pressed, variant.look.hover})
            want(id, table.rows[variant.row].rect);
    for (const auto& extra : table.extraButtons)
        for (int id : {extra.off.normal, extra.off.pressed, extra.off.hover, extra.on.normal})
            want(id, extra.rect);
    for (const auto& window : table.windows) {
        QSize& size = wanted[window.background];
        for (int row = window.firstRow; row < window.firstRow + window.rowCount; ++row)
            size = size.expandedTo(QSize(table.rows[row].rect.right, table.rows[row].rect.bottom));
    }
    return wanted;
}

// A window put together from its skin, without any of its other controls.
class SkinnedWindow : public QWidget {
public:
    SkinnedWindow(const SkinLayoutTable& table, const SkinWindow& window) : skin(this, table) {
        skin.ApplySkin(window);
    }
    CSkinManager skin;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        skin.PaintBackground(painter);
    }
};

}  // namespace

TEST(SkinPictures, EveryLibraryHoldsEveryPictureAtItsSize) {
    for (const SkinLayoutTable* table : {&MonitorSkinLayout(), &PlayerSkinLayout(), &ViewerSkinLayout()}) {
        const auto wanted = WantedBitmaps(*table);
        std::set<int> backgrounds;
        for (const auto& window : table->windows)
            backgrounds.insert(window.background);
        for (const char* language : kLanguages) {
            const QString library = QStringLiteral("%1_Lang%2.DLL").arg(QString::fromStdString(table->program), language);
            skin_test::ScopedResources resources(skin_test::LoadLibrary(library));
            ASSERT_EQ(platform::CurrentResources()->FileName(), library);
            for (const auto& [id, size] : wanted) {
                const QByteArray data = platform::CurrentResources()->Data(BitmapResourceName(id));
                QImage picture;
                ASSERT_TRUE(picture.loadFromData(data, "PNG")) << library.toStdString() << " bitmap " << id;
                EXPECT_GE(picture.width(), size.width()) << library.toStdString() << " bitmap " << id;
                EXPECT_GE(picture.height(), size.height()) << library.toStdString() << " bitmap " << id;
                // Buttons are drawn at their own size (two browse buttons share a picture a
                // few pixels taller than one of them); backgrounds are as large as they like.
                if (!backgrounds.count(id)) {
                    EXPECT_LE(picture.width() - size.width(), 2) << library.toStdString() << " bitmap " << id;
                    EXPECT_LE(picture.height() - size.height(), 2) << library.toStdString() << " bitmap " << id;
                }
            }
        }
    }
}

// The rows of a light button's picture that carry its label: bands of rows with dark ink
// inside the border, as (first row, height) pairs.
std::vector<std::pair<int, int>> InkBands(const QImage& picture) {
    std::vector<std::pair<int, int>> bands;
    for (int y = 3; y < picture.height() - 3; ++y) {
        bool ink = false;
        for (int x = 4; x < picture.width() - 4 && !ink; ++x)
            ink = qGray(picture.pixel(x, y)) < 110;
        if (!ink)
            continue;
        if (!bands.empty() && bands.back().first + bands.back().second == y)
            ++bands.back().second;
        else
            bands.emplace_back(y, 1);
    }
    return bands;
}

TEST(SkinPictures, LongLabelsBreakOnTwoLinesInsteadOfShrinking) {
    const struct {
        const char* library;
        int bitmap;
        std::size_t lines;
    } buttons[] = {
        {"TAVO_4CH_LangEng.DLL", 287, 1},     // "Cancel"
        {"TAVO_4CH_LangEng.DLL", 295, 2},     // "Prev.Result"
        {"TAVO_4CH_LangGerman.DLL", 287, 2},  // "Abbrechen"
        {"TAVO_4CH_LangGerman.DLL", 262, 2},  // "Hinzufügen"
        {"TAVO_4CH_LangFrench.DLL", 340, 2},  // "Enregistrer"
        {"TAVO_4CH_LangSpain.DLL", 365, 2},   // "Reproducir"
        {"Brenlo_4CH_LangGerman.DLL", 371, 2},  // "Abbrechen"
    };
    for (const auto& button : buttons) {
        const auto bundle = skin_test::LoadLibrary(QString::fromLatin1(button.library));
        ASSERT_TRUE(bundle);
        QImage picture;
        ASSERT_TRUE(picture.loadFromData(bundle->Data(BitmapResourceName(button.bitmap)), "PNG"));
        const auto bands = InkBands(picture);
        EXPECT_EQ(bands.size(), button.lines) << button.library << " " << button.bitmap;
        // Letters with ascenders at a legible size stand at least 7 pixels tall.
        for (const auto& [top, height] : bands)
            EXPECT_GE(height, 7) << button.library << " " << button.bitmap << " at row " << top;
    }
}

TEST(SkinPictures, StatusPicturesAndSounds) {
    const struct {
        const char* program;
        std::vector<int> jpegs;
        int wave;
    } programs[] = {
        {"TAVO_4CH", {344, 333, 334, 416, 420}, 408},
        {"Zelpo_4CH", {409, 262}, 0},
        {"Brenlo_4CH", {380, 381, 382, 441}, 440},
    };
    for (const auto& program : programs) {
        for (const char* language : kLanguages) {
            const auto bundle = skin_test::LoadLibrary(QStringLiteral("%1_Lang%2.DLL").arg(program.program, language));
            ASSERT_TRUE(bundle);
            for (int id : program.jpegs) {
                QImage picture;
                EXPECT_TRUE(picture.loadFromData(bundle->Data(JpegResourceName(id)), "JPG")) << program.program << id;
                EXPECT_EQ(picture.size(), QSize(320, 240));
            }
            if (program.wave && QLatin1String(language) == QLatin1String("Eng")) {
                const QByteArray wave = bundle->Data(WaveResourceName(program.wave));
                ASSERT_GT(wave.size(), 44);
                EXPECT_TRUE(wave.startsWith("RIFF"));
                EXPECT_EQ(wave.mid(8, 8), QByteArray("WAVEfmt "));
                EXPECT_LT(wave.size(), 64 * 1024);  // small enough to loop from memory
            }
        }
    }
    // The client's own sound is built in, whichever library is loaded.
    skin_test::ScopedResources korean(skin_test::LoadLibrary(QStringLiteral("TAVO_4CH_LangKor.DLL")));
    EXPECT_TRUE(LoadProgramWave(408).startsWith("RIFF"));
}

TEST(SkinPictures, MainWindowsPutTogether) {
    const struct {
        const SkinLayoutTable& table;
        const char* window;
        const char* language;
    } windows[] = {
        {MonitorSkinLayout(), "main", "Eng"},     {MonitorSkinLayout(), "main-single", "Kor"},
        {PlayerSkinLayout(), "main", "Eng"},      {ViewerSkinLayout(), "main", "Eng"},
        {ViewerSkinLayout(), "main", "German"}, {MonitorSkinLayout(), "playback-control", "French"},
    };
    for (const auto& w : windows) {
        const QString program = QString::fromStdString(w.table.program);
        skin_test::ScopedResources resources(
            skin_test::LoadLibrary(QStringLiteral("%1_Lang%2.DLL").arg(program, w.language)));
        const SkinWindow* window = w.table.FindWindow(w.window);
        ASSERT_NE(window, nullptr);
        SkinnedWindow shown(w.table, *window);
        const QImage image = skin_test::Render(shown);
        EXPECT_EQ(image.size(), LoadSkinBitmap(window->background).size());
        // Each button shows its normal picture at its row's place (where the table puts
        // two buttons on one place, the window hides one of them; those are left out).
        auto placeOf = [&](int row) {
            const auto& rect = w.table.rows[row].rect;
            return QRect(rect.left, rect.top, rect.Width(), rect.Height());
        };
        for (int row = window->firstRow; row < window->firstRow + window->rowCount; ++row) {
            const auto& entry = w.table.rows[row];
            const QRect place = placeOf(row);
            bool shared = false;
            for (int other = window->firstRow; other < window->firstRow + window->rowCount; ++other)
                shared = shared || (other != row && placeOf(other).intersects(place));
            if (shared)
                continue;
            const QImage normal = LoadSkinBitmap(entry.look.normal).toImage().convertToFormat(QImage::Format_RGB32);
            EXPECT_EQ(image.copy(place), normal.copy(QRect(QPoint(0, 0), place.size()))) << w.table.program << " " << w.window << " row " << row << " at " << place.x() << "," << place.y();
        }
        skin_test::SaveScreenshot(image, QStringLiteral("skin-%1-%2-%3").arg(program, w.window, w.language));
    }
}
