#pragma once
// Helpers the skin tests share: the programs' language libraries and screenshots.
#include "platform/resource_bundle.h"

#include <QImage>
#include <QString>

#include <memory>

class QWidget;

namespace skin_test {

// A library beside the programs ("TAVO_4CH_LangGerman.DLL"); the test fails without it.
std::shared_ptr<platform::ResourceBundle> LoadLibrary(const QString& fileName);

// Makes a library the current resources for the life of the object.
class ScopedResources {
public:
    explicit ScopedResources(std::shared_ptr<platform::ResourceBundle> bundle);
    ~ScopedResources();
    ScopedResources(const ScopedResources&) = delete;
    ScopedResources& operator=(const ScopedResources&) = delete;

private:
    std::shared_ptr<platform::ResourceBundle> previous_;
};

// Renders a widget and its children as they would appear on screen.
QImage Render(QWidget& widget);
// Saves a rendering under build/artifacts/screenshots/<name>.png for a person to look at.
void SaveScreenshot(const QImage& image, const QString& name);

}  // namespace skin_test
