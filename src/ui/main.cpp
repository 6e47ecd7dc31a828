// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <QApplication>

#include "korax_version.h"
#include "platform/platform.h"
#include "text/message_text.h"
#include "ui/csv_files.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/vovizuroror_app.h"
#include "ui/window_icon.h"

namespace {

constexpr const char* HELP_TEXT =
    "Usage: korax [FILE.csv]...\n"
    "KORAX, the window: speech intelligibility (STIr) reports and histograms of\n"
    "ZELVANO measurement files. The CSV files named on its command line (or dropped\n"
    "on the window) are listed as if chosen with \"Choose files\"; then press\n"
    "\"Import and analyze\".\n"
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
    // Help and the version are answered before Qt looks for a display.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
        return print(HELP_TEXT);
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
        return print("korax " + std::string(korax::KORAX_VERSION) + "\n");
    // The CSV files named are opened as if chosen; anything else is named here.
    // cmd and PowerShell leave wildcards to the program, as korax-cli expands them.
    QStringList named;
    for (const std::string& arg : korax::platform::utf8_arguments(argc, argv)) {
        const std::vector<std::string> matches = korax::platform::files_named_by(arg);
        if (matches.empty()) named << QString::fromStdString(arg);  // named below as no file
        for (const std::string& file : matches) named << QString::fromStdString(file);
    }
    const korax::CsvSplit arguments = korax::split_csv_files(named);
    if (!arguments.others.isEmpty()) {
        const std::string line = "korax: not a CSV file to open (ignored: " +
                                 korax::message_text(arguments.others.join(QLatin1Char(' ')).toStdString()) +
                                 "); see korax --help\n";
        korax::platform::write_standard_text(korax::platform::StandardText::error, line);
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
    app.open_files(arguments.csv);
    root->show();
    return QApplication::exec();
}
