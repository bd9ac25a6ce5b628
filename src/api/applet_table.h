// What the Java binding needs to know of the table of applet sessions.
#pragma once

namespace kiv {

/// Whether no applet session is open. Takes the global lock.
bool IsAppletMapEmpty();

} // namespace kiv
