#pragma once
// What the viewer's dialog tests share: stored values, the viewer's language libraries,
// screenshots.
#include "media/app/language.h"
#include "platform/resource_bundle.h"

#include <QImage>
#include <QString>

#include <memory>

class QWidget;

namespace viewer_test {

// A shared value under the Environments key, "<none>" when missing.
QString Stored(const QString& name);
void Store(const QString& name, const QString& value);
void Forget(const QString& name);

QString LibraryName(int languageIndex);

// Makes one of the viewer's libraries the resources in use (with its language index)
// for the life of the object.
class ScopedLanguage {
public:
    explicit ScopedLanguage(int languageIndex);
    ~ScopedLanguage();
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;

private:
    std::shared_ptr<platform::ResourceBundle> previous_;
    int previousIndex_;
};

// Saves how a widget looks under build/artifacts/screenshots/viewer-<name>.png.
void Screenshot(QWidget& widget, const QString& name);

}  // namespace viewer_test
