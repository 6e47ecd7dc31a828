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

namespace {

constexpr const char* HELP_TEXT =
    "Usage: korax\n"
    "KORAX, the window: speech intelligibility (STIr) reports and histograms of\n"
    "ZELVANO measurement files. It takes no files or options on its command line:\n"
    "choose the files in the window with \"Choose files\", then press \"Import and\n"
    "analyze\".\n"
    "\n"
    "  -h, --help  show this help and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "The manual: man korax. The same report for files named on a command line:\n"
    "korax-cli (man korax-cli, korax-cli --help).\n";

int print(const std::string& text) {
    korax::platform::set_binary_standard_output();  // "\n" on Windows too, as korax-cli writes it
    return std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // The program takes no command line, except that packaging tools and users
    // may ask for help or the version, answered before Qt looks for a display.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
        return print(HELP_TEXT);
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
        return print("korax " + std::string(korax::KORAX_VERSION) + "\n");
    if (argc > 1) {
        std::string line = "korax: the window takes no arguments (ignored:";
        for (int i = 1; i < argc; ++i) line += std::string(" ") + argv[i];
        line += "); see korax --help\n";
        std::fputs(line.c_str(), stderr);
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
