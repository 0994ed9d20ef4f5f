#pragma once

#include <string>

namespace PAVO {

/// Shows a modal error message (title, text) to the user. The GPU path reports
/// the 16K limit and GPU memory errors this way.
using ErrorBoxPresenter = void (*)(const std::string& title, const std::string& text);

/// Installs the presenter (the dialog window does once it exists); null restores
/// the default, which writes the message to the log at level error.
void setErrorBoxPresenter(ErrorBoxPresenter presenter);

void showErrorBox(const std::string& title, const std::string& text);

} // namespace PAVO
