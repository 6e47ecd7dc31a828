// "Display histograms": two new windows per press, all test points and the best 90 %.

#include <QWidget>

#include "plot/histogram_figure.h"
#include "report/histogram_data.h"
#include "ui/dialogs.h"
#include "ui/vovizuroror_app.h"

namespace korax {

void VOVIzurororApp::show_histograms() {
    if (!report_written || last_ST.empty()) {
        dialogs.information(root, "Info", "Please analyze the files first!");
        return;
    }
    _show_histograms(last_ST, last_Zs, last_As, "All STIr");
    _show_histograms(ninty_ST, ninty_Zs, ninty_As, "Best 90% STIr");
}

void VOVIzurororApp::_show_histograms(const std::vector<double>& ST, const std::vector<double>& Zs,
                                      const std::vector<double>& As, const QString& title) {
    // A child of the main window, so it closes with it; it keeps no link to the data.
    QWidget* window = create_histogram_window(root, histogram_figure_data(ST, Zs, As, title.toStdString()));
    window->show();
}

}  // namespace korax
