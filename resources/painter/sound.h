#pragma once
// The event sound: a short two-note chime, 8000 Hz, 16-bit, mono, as a WAV file.
#include <QByteArray>

namespace painter {

QByteArray MakeChime();

}  // namespace painter
