// What a screen reader is told of the window's own controls, beyond what Qt tells of each kind.
#pragma once

namespace keldora {

// Installs the interfaces of the name boxes' lists, of the main window (whose hidden controls are
// none of a reader's business) and of the chart window. Once, after the application object.
void InstallAccessibility();

} // namespace keldora
