#pragma once
// Strings, pictures and sounds by id: a language library loaded from a file beside the
// program, or the program's own built-in set.
//
// A language library is a data-only Qt binary resource file; nothing in it is ever run.
// Inside a bundle, "strings.txt" holds the string table (one "<id><TAB><text>" per line,
// "\n", "\t" and "\\" escaped, "#" lines are comments) and every other entry is data
// named by a path: "bitmap/<id>.png" (skin pictures), "jpeg/<id>.jpg" (status pictures),
// "wave/<id>.wav" (sounds) and "dialog/<template id>.txt" (a dialog's texts, in the
// string table's form, id 0 being its caption); media/skin/skin_resources.h loads them.
#include <QByteArray>
#include <QHash>
#include <QString>

#include <filesystem>
#include <memory>
#include <optional>

namespace platform {

class ResourceBundle {
public:
    // Nothing when the file is missing or is not a resource library.
    static std::shared_ptr<ResourceBundle> Load(const std::filesystem::path& file);
    // The program's own resources, compiled in under ":/builtin" (empty when it has none).
    static std::shared_ptr<ResourceBundle> Builtin();

    ~ResourceBundle();
    ResourceBundle(const ResourceBundle&) = delete;
    ResourceBundle& operator=(const ResourceBundle&) = delete;

    std::optional<QString> String(int id) const;
    // The bytes of a named entry; empty when there is none.
    QByteArray Data(const QString& name) const;
    bool Contains(const QString& name) const;
    // The library's file name ("TAVO_4CH_LangKor.DLL"); empty for the built-in set.
    const QString& FileName() const { return fileName_; }

    // Parses a string table (exposed for the tests and the build's checks).
    static QHash<int, QString> ParseStringTable(const QByteArray& text);

private:
    ResourceBundle(QString root, QString file, QString fileName);

    QString root_;      // ":/builtin" or the map root of a registered library
    QString rccFile_;   // empty for the built-in set
    QString fileName_;
    QHash<int, QString> strings_;
};

// The process's resource handle: what dialogs, messages and pictures come from.
// Nothing set means the built-in set.
void SetCurrentResources(std::shared_ptr<ResourceBundle> bundle);
std::shared_ptr<ResourceBundle> CurrentResources();

// A string of the current resources; the built-in text when the library lacks the id;
// empty when neither has it.
QString LoadString(int id);
// A data entry of the current resources, falling back to the built-in set like LoadString.
QByteArray LoadResourceData(const QString& name);

}  // namespace platform
