// Kovant, the DVR setup program: the model form, then the editor window.
#include "setup/editor/kovant_program.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return setup::RunKovant();
}
