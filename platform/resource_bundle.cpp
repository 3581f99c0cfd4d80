/*
 * Serves strings and data entries from Qt resource trees, with one bundle current for the process.
 * Load registers a library under a root of its own, and the constructor reads the string table
 * through that root; the destructor takes the registration back. The free functions at the end ask
 * the current bundle first and the built-in one second. A mutex guards only which bundle is
 * current.
 */
#include "platform/resource_bundle.h"

#include <QFile>
#include <QFileInfo>
#include <QResource>

#include <atomic>
#include <mutex>

namespace platform {

namespace {

std::mutex g_currentMutex;
std::shared_ptr<ResourceBundle> g_current;
std::atomic<int> g_nextRoot{0};

QString Unescape(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A backslash that ends the text has nothing to escape and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            out.append(c);
            continue;
        }
        const QChar next = text[++i];
        if (next == QLatin1Char('n'))
            out.append(QLatin1Char('\n'));
        else if (next == QLatin1Char('t'))
            out.append(QLatin1Char('\t'));
        else
            out.append(next);
    }
    return out;
}

}  // namespace

QHash<int, QString> ResourceBundle::ParseStringTable(const QByteArray& text) {
    QHash<int, QString> table;
    const QString all = QString::fromUtf8(text);
    for (QStringView line : QStringView(all).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        // Skips a line without a tab and one whose id is empty; a line whose id is not a number is
        // dropped below. When an id occurs twice, the later line wins.
        if (tab <= 0)
            continue;
        bool ok = false;
        const int id = line.left(tab).toInt(&ok);
        if (ok)
            table.insert(id, Unescape(line.mid(tab + 1)));
    }
    return table;
}

ResourceBundle::ResourceBundle(QString root, QString file, QString fileName)
    : root_(std::move(root)), rccFile_(std::move(file)), fileName_(std::move(fileName)) {
    // Data builds its path from root_, so the table can be read only once root_ is set and the
    // library is registered.
    strings_ = ParseStringTable(Data(QStringLiteral("strings.txt")));
}

std::shared_ptr<ResourceBundle> ResourceBundle::Load(const std::filesystem::path& file) {
    const QString path = QString::fromStdString(file.string());
    if (!QFileInfo(path).isFile())
        return nullptr;
    // A fresh number for each load keeps two libraries, or one file loaded twice, from mixing
    // their entries under one root.
    const QString root = QStringLiteral("/lang%1").arg(g_nextRoot.fetch_add(1));
    if (!QResource::registerResource(path, root))
        return nullptr;
    return std::shared_ptr<ResourceBundle>(
        new ResourceBundle(QLatin1Char(':') + root, path, QString::fromStdString(file.filename().string())));
}

std::shared_ptr<ResourceBundle> ResourceBundle::Builtin() {
    static const std::shared_ptr<ResourceBundle> builtin(
        new ResourceBundle(QStringLiteral(":/builtin"), QString(), QString()));
    return builtin;
}

ResourceBundle::~ResourceBundle() {
    // Unregistering needs the same file and root as registering: ":/lang0" loses its colon and
    // becomes "/lang0".
    if (!rccFile_.isEmpty())
        QResource::unregisterResource(rccFile_, root_.mid(1));
}

std::optional<QString> ResourceBundle::String(int id) const {
    const auto it = strings_.constFind(id);
    if (it == strings_.constEnd())
        return std::nullopt;
    return *it;
}

QByteArray ResourceBundle::Data(const QString& name) const {
    QFile file(root_ + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool ResourceBundle::Contains(const QString& name) const {
    return QFileInfo(root_ + QLatin1Char('/') + name).isFile();
}

void SetCurrentResources(std::shared_ptr<ResourceBundle> bundle) {
    std::lock_guard lock(g_currentMutex);
    g_current = std::move(bundle);
}

std::shared_ptr<ResourceBundle> CurrentResources() {
    std::lock_guard lock(g_currentMutex);
    // The caller gets a share in the bundle, which keeps its library registered even if another
    // becomes current meanwhile.
    return g_current ? g_current : ResourceBundle::Builtin();
}

QString LoadString(int id) {
    // An id whose text is empty still counts as found, so a library can blank out a built-in
    // string.
    if (auto text = CurrentResources()->String(id))
        return *text;
    return ResourceBundle::Builtin()->String(id).value_or(QString());
}

QByteArray LoadResourceData(const QString& name) {
    QByteArray data = CurrentResources()->Data(name);
    // Unlike a string, an empty entry cannot be told from a missing one, and both fall back.
    return data.isEmpty() ? ResourceBundle::Builtin()->Data(name) : data;
}

}  // namespace platform
