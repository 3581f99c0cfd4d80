#pragma once
// The information box of the main window: program name, version and the layout in use.
#include "setup/editor/kovant_session.h"

#include <QDialog>

namespace setup {

class InfoForm : public QDialog {
    Q_OBJECT
public:
    InfoForm(const KovantSession& session, QWidget* parent = nullptr);

    void cmd_ok_Click();
};

}  // namespace setup
