#include "engine/ErrorBox.h"

#include "utils/PluginLog.h"

#include <atomic>

namespace PAVO {

namespace {
void logErrorBox(const std::string& title, const std::string& text) {
    writeLogLine(title + ": " + text, kLogError, false);
}

std::atomic<ErrorBoxPresenter> presenter{&logErrorBox};
} // namespace

void setErrorBoxPresenter(ErrorBoxPresenter p) { presenter.store(p ? p : &logErrorBox); }

void showErrorBox(const std::string& title, const std::string& text) { presenter.load()(title, text); }

} // namespace PAVO
