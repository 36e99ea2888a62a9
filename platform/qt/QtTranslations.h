// Qt's own texts, such as a message box's Close button, in the language of the user's desktop.
// SPDX-License-Identifier: MIT
#pragma once

namespace platform::qt {

// Loads Qt's translation of its own texts for the user's locale (LANGUAGE, LC_ALL, LC_MESSAGES and
// LANG, in gettext's order) from Qt's translations folder and installs it into the running
// application; a second call in the same application does nothing. Without a translation for the
// locale Qt's texts stay English. Needs the application object.
void install_qt_translations();

} // namespace platform::qt
