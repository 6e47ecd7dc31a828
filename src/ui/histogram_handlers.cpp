#include "ui/vovizuroror_app.h"

namespace korax {

void VOVIzurororApp::show_histograms() {}

}  // namespace korax
