/*
 * Loads language libraries, swaps the current resources for a while, and turns widgets into images
 * for the skin tests and others that borrow these helpers.
 */
#include "skin_test_support.h"

#include "platform/paths.h"
#include "tests/support/test_environment.h"

#include <QDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace skin_test {

std::shared_ptr<platform::ResourceBundle> LoadLibrary(const QString& fileName) {
    auto bundle = platform::ResourceBundle::Load(platform::ProgramDirectory() / fileName.toStdString());
    // A function that returns a value cannot use ASSERT, so the caller still gets the null bundle
    // and has to check it.
    EXPECT_TRUE(bundle) << "missing language library " << fileName.toStdString();
    return bundle;
}

ScopedResources::ScopedResources(std::shared_ptr<platform::ResourceBundle> bundle)
    : previous_(platform::CurrentResources()) {
    platform::SetCurrentResources(std::move(bundle));
}

// Puts back what was current at construction, so nested objects must end in reverse order, as
// locals do.
ScopedResources::~ScopedResources() { platform::SetCurrentResources(previous_); }

QImage Render(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels; the fill makes unpainted areas the same on each run.
    image.fill(Qt::black);
    widget.render(&image);
    return image;
}

void SaveScreenshot(const QImage& image, const QString& name) {
    const QString dir = QString::fromStdString((testing_support::BuildDir() / "artifacts" / "screenshots").string());
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_TRUE(image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"))) << name.toStdString();
}

}  // namespace skin_test
