#pragma once
// The first window of Kovant: the installer confirms the DVR model and chooses the video
// standard. Loading it settles the interface language for the whole run: the saved
// choice, or the system's language the first time.
#include "setup/editor/kovant_session.h"

#include <QDialog>

class QComboBox;

namespace setup {

class OptionPair;

class SelectModel : public QDialog {
    Q_OBJECT
public:
    // Builds the form and runs its load: language, model list, video standard.
    explicit SelectModel(KovantSession& session, QWidget* parent = nullptr);

    // OK: stores the video standard for the next start and closes with Accepted; the
    // caller then opens the main window.
    void cmd_ok_Click();
    // Close: ends the program; nothing is saved.
    void cmd_Close_Click();

private:
    void Form_Load();
    void SettleInterfaceLanguage();

    KovantSession& session_;
    QComboBox* comboModel_;
    OptionPair* videoType_;
};

}  // namespace setup
