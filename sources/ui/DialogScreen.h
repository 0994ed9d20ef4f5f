#pragma once

#include "ui/DialogContent.h"
#include "ui/DialogFrame.h"

#include <functional>
#include <string>

struct GLFWwindow;
struct ImGuiContext;

namespace PAVO {

/// The dialog window with its OpenGL context, used only on the dialog thread.
/// It is made at the first dialog, hidden between dialogs and released at
/// the end of the thread.
class DialogScreen {
public:
    /// `windowClassName` names the window to the desktop (its X11 class).
    DialogScreen(std::string windowClassName, std::string iconPath, std::string supportMailAddress);
    ~DialogScreen();
    DialogScreen(const DialogScreen&) = delete;
    DialogScreen& operator=(const DialogScreen&) = delete;

    /// Shows one dialog until it ends, the desktop closes it or
    /// `stopRequested` turns true; the last two end it without a choice. When
    /// the window cannot be made (no display, no GLFW or OpenGL) this logs
    /// why and returns at once with an answer that was not shown.
    DialogAnswer run(const DialogContent& content, const std::function<bool()>& stopRequested);

    /// Destroys the window and its context and ends GLFW.
    void release();

private:
    bool makeWindow();
    void placeAndShow(const DialogContent& content);
    DialogAnswer runFrames(const DialogContent& content, const std::function<bool()>& stopRequested);
    /// Ends the interface library's context and its back ends.
    void endInterface(ImGuiContext* context);
    /// Ends them after a failed check of the library, and releases the window.
    void abandonInterface(ImGuiContext* context);

    std::string windowClassName_;
    std::string iconPath_;
    std::string supportMailAddress_;
    GLFWwindow* window_ = nullptr;
    DialogKeys latchedKeys_; // filled by the window's key callback
};

/// Called on the dialog thread at the start of every frame with the frame's
/// number, 0 first. Tests drive real dialogs from here; null removes it.
using DialogFrameObserver = std::function<void(int frame)>;
void setDialogFrameObserver(DialogFrameObserver observer);

} // namespace PAVO
