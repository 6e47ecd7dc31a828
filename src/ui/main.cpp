#include <QApplication>

#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/vovizuroror_app.h"

int main() {
    // The program takes no command line; Qt still wants a program name.
    static int argc = 1;
    static char name[] = "korax";
    static char* argv[] = {name, nullptr};
    QApplication application(argc, argv);

    auto* root = new korax::MainWindow;  // owned by the application object
    korax::QtDialogs dialogs;
    korax::VOVIzurororApp app(root, dialogs);
    root->on_close_request = [&app] { app.on_close(); };
    root->show();
    return QApplication::exec();
}
