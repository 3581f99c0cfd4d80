#pragma once
// The factory values of the record that are settings of the program, not constants in
// code: section "Defaults" of Kovant's settings.
//
//   "DefaultDvrPassword"  the DVR's default password, six digits 1 to 4 ("324132")
//   "DefaultDnsServerA"   first DDNS server, dotted IPv4 ("192.0.2.1")
//   "DefaultDnsServerB"   second DDNS server, dotted IPv4 ("192.0.2.2")
//
// A missing value takes its preset, which is written back so that the user finds it and
// can change it. A stored value the DVR cannot take (a password that is not six digits
// 1 to 4, an address that is not dotted IPv4) is not used: the preset serves instead and
// the stored text is left for the user to correct.
#include "setup/link/settings_record.h"

#include <QString>

namespace setup {

inline const QString kDefaultsSection = QStringLiteral("Defaults");

FactoryDefaults LoadFactoryDefaults();

// True for six characters, each a digit 1 to 4.
bool IsValidDvrPassword(const QString& text);

}  // namespace setup
