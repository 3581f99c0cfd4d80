#pragma once
// Private to MainForm's sources: the spans of time in which the controls' handlers store
// nothing, because the values the controls take are the record's own. Spans nest.
#include "setup/editor/main_form.h"

namespace setup {

class CountedSpan {
public:
    explicit CountedSpan(int& counter) : counter_(counter) { ++counter_; }
    ~CountedSpan() { --counter_; }
    CountedSpan(const CountedSpan&) = delete;
    CountedSpan& operator=(const CountedSpan&) = delete;

private:
    int& counter_;
};

// A show routine is running. Besides storing nothing, the handlers open no side window and
// give no frame-rate message.
class ShowingScope : public CountedSpan {
public:
    explicit ShowingScope(MainForm& form) : CountedSpan(form.showing_) {}
};

// A selector the user changed (a channel, the resolution) shows the values it selects; the
// handlers of the controls it sets store nothing, but otherwise act as for the user's own
// choice (a channel on "SCHEDULE" opens the schedule editor).
class ViewingScope : public CountedSpan {
public:
    explicit ViewingScope(MainForm& form) : CountedSpan(form.viewing_) {}
};

}  // namespace setup
