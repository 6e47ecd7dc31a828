#include "ui/vovizuroror_app.h"

namespace korax {

void VOVIzurororApp::start_process_thread() {}

void VOVIzurororApp::cancel_process() { cancel_requested = true; }

void VOVIzurororApp::display_results() {}

}  // namespace korax
