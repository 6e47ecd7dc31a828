// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>
#include <cstring>
#include <string>

#include <QApplication>

#include "korax_version.h"
#include "platform/platform.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/vovizuroror_app.h"
#include "ui/window_icon.h"

int main(int argc, char** argv) {
    // The program takes no command line, except that packaging tools and users
    // may ask for its version without a window opening.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        const std::string line = "korax " + std::string(korax::KORAX_VERSION) + "\n";
        korax::platform::set_binary_standard_output();  // "\n" on Windows too, as korax-cli writes it
        return std::fputs(line.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
    }

    // Qt still wants a program name; it is given nothing else.
    static int qt_argc = 1;
    static char name[] = "korax";
    static char* qt_argv[] = {name, nullptr};
    QApplication application(qt_argc, qt_argv);
#ifdef KORAX_PACKAGED
    korax::use_icon_source(korax::IconSource::packaged);
#endif

    auto* root = new korax::MainWindow;  // owned by the application object
    korax::QtDialogs dialogs;
    korax::VOVIzurororApp app(root, dialogs);
    root->on_close_request = [&app] { return app.on_close(); };
    root->show();
    return QApplication::exec();
}
