// Kovant, the DVR setup program: the model form, then the editor window.
#include "setup/editor/main_form.h"
#include "setup/editor/select_model.h"
#include "setup/editor/transfer_commands.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kovant"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    setup::KovantSession session;
    setup::SelectModel selectModel(session);
    if (selectModel.exec() != QDialog::Accepted)
        return 0;  // Close, or the window closed from its frame: the program ends

    setup::TransferCommands link(session);
    setup::MainForm mainForm(session, link.Hooks());
    link.Attach(mainForm);
    mainForm.show();
    return QApplication::exec();
}
