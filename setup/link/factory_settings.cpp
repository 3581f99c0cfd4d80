#include "setup/link/factory_settings.h"

#include "setup/link/program_settings.h"

#include <algorithm>
#include <functional>

namespace setup {

namespace {

// The stored value when `valid` accepts it; a missing one is written back as `preset`.
QString ReadDefault(const QString& key, const QString& preset, const std::function<bool(const QString&)>& valid) {
    const std::optional<QString> stored = ReadProgramSetting(kDefaultsSection, key);
    if (!stored) {
        WriteProgramSetting(kDefaultsSection, key, preset);
        return preset;
    }
    return valid(*stored) ? *stored : preset;
}

bool IsDottedAddress(const QString& text) { return ParseIpv4(text.toStdString()).has_value(); }

}  // namespace

bool IsValidDvrPassword(const QString& text) {
    return text.size() == 6 &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('4'); });
}

FactoryDefaults LoadFactoryDefaults() {
    FactoryDefaults factory;
    factory.dvrPassword =
        ReadDefault(QStringLiteral("DefaultDvrPassword"), QStringLiteral("324132"), IsValidDvrPassword).toStdString();
    // Documentation addresses: neutral placeholders until the user enters the DDNS service's own.
    factory.dnsServerA =
        *ParseIpv4(ReadDefault(QStringLiteral("DefaultDnsServerA"), QStringLiteral("192.0.2.1"), IsDottedAddress)
                       .toStdString());
    factory.dnsServerB =
        *ParseIpv4(ReadDefault(QStringLiteral("DefaultDnsServerB"), QStringLiteral("192.0.2.2"), IsDottedAddress)
                       .toStdString());
    return factory;
}

}  // namespace setup
