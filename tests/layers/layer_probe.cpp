// SPDX-License-Identifier: GPL-3.0-or-later
// Built by the layer tests (CMakeLists.txt here) as a source of one layer: it
// includes a header of that layer, which must compile, and with
// KORAX_PROBE_FORBIDDEN also one of a layer it must not see, which must not.
#include KORAX_PROBE_ALLOWED
#ifdef KORAX_PROBE_FORBIDDEN
#include KORAX_PROBE_FORBIDDEN
#endif

int korax_layer_probe() { return 0; }
