#pragma once
// Private to MainForm's sources: the spans of time in which the controls' handlers store
// nothing, because the values the controls take are the record's own.
#include "setup/editor/main_form.h"

namespace setup {

// A show routine is running (show routines nest: a handler may show a tab again). Besides
// storing nothing, the handlers open no side window and give no frame-rate message.
class ShowingScope {
public:
    explicit ShowingScope(MainForm& form) : form_(form) { ++form_.showing_; }
    ~ShowingScope() { --form_.showing_; }
    ShowingScope(const ShowingScope&) = delete;
    ShowingScope& operator=(const ShowingScope&) = delete;

private:
    MainForm& form_;
};

// A selector the user changed (a channel, the resolution) shows the values it selects; the
// handlers of the controls it sets store nothing, but otherwise act as for the user's own
// choice (a channel on "SCHEDULE" opens the schedule editor).
class ViewingScope {
public:
    explicit ViewingScope(MainForm& form) : form_(form) { ++form_.viewing_; }
    ~ViewingScope() { --form_.viewing_; }
    ViewingScope(const ViewingScope&) = delete;
    ViewingScope& operator=(const ViewingScope&) = delete;

private:
    MainForm& form_;
};

}  // namespace setup
