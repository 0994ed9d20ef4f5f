#include "ui/DialogScreen.h"

#include "ui/Desktop.h"
#include "ui/DialogFrame.h"
#include "ui/DialogIcon.h"
#include "ui/DialogLayout.h"
#include "ui/GlfwLibrary.h"
#include "ui/ImguiConfig.h"
#include "utils/PluginLog.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_opengl3_loader.h>
#include <imgui_internal.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

namespace PAVO {

namespace {

// Button presses and keys of the first frames do nothing, so a key still held
// from the host (the Enter that confirmed a command) cannot answer the dialog.
constexpr int kIgnoredFrames = 3;
constexpr int kInitialWidth = 420;
constexpr int kInitialHeight = 400;

struct ObserverSlot {
    std::mutex mutex;
    DialogFrameObserver observer;
};

ObserverSlot& observerSlot() {
    static ObserverSlot slot;
    return slot;
}

DialogFrameObserver currentObserver() {
    ObserverSlot& slot = observerSlot();
    std::lock_guard lock(slot.mutex);
    return slot.observer;
}

// GLFW reports the reason of a failure through this callback, on the failing thread.
thread_local std::string lastGlfwError;
void recordGlfwError(int, const char* description) { lastGlfwError = description != nullptr ? description : ""; }

void logWindowFailure(const std::string& message) { writeLogLine(message, kLogError, false); }

// The interface library's back end sees a key only while it is down at the
// start of a frame; a press and release that arrive together would be lost.
// Enter and Escape are therefore latched here, from the key callback that the
// back end chains to.
void latchKey(GLFWwindow* window, int key, int, int action, int) {
    if (action != GLFW_PRESS) return;
    auto* keys = static_cast<DialogKeys*>(glfwGetWindowUserPointer(window));
    if (key == GLFW_KEY_ENTER || key == GLFW_KEY_KP_ENTER) keys->enter = true;
    if (key == GLFW_KEY_ESCAPE) keys->escape = true;
}

// GLFW has no caption hit test: a press on the top band, off every widget,
// drags the window while the button stays down.
class WindowDrag {
public:
    void update(GLFWwindow* window) {
        const ImGuiIO& io = ImGui::GetIO();
        if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
            active_ = false;
            return;
        }
        if (!active_) {
            active_ = ImGui::IsMouseClicked(ImGuiMouseButton_Left) && io.MousePos.y >= 0.0f &&
                      io.MousePos.y < kDragBandHeight && !ImGui::IsAnyItemHovered();
            grab_ = io.MousePos;
            return;
        }
        double x = 0.0, y = 0.0;
        glfwGetCursorPos(window, &x, &y);
        int left = 0, top = 0;
        glfwGetWindowPos(window, &left, &top);
        glfwSetWindowPos(window, left + static_cast<int>(x - grab_.x), top + static_cast<int>(y - grab_.y));
    }

private:
    bool active_ = false;
    ImVec2 grab_;
};

void renderFrame(GLFWwindow* window) {
    ImGui::Render();
    int width = 0, height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(kDialogClearColour[0], kDialogClearColour[1], kDialogClearColour[2], kDialogClearColour[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glfwSwapBuffers(window);
}

} // namespace

void setDialogFrameObserver(DialogFrameObserver observer) {
    ObserverSlot& slot = observerSlot();
    std::lock_guard lock(slot.mutex);
    slot.observer = std::move(observer);
}

DialogScreen::DialogScreen(std::string windowClassName, std::string iconPath, std::string supportMailAddress)
    : windowClassName_(std::move(windowClassName)), iconPath_(std::move(iconPath)),
      supportMailAddress_(std::move(supportMailAddress)) {}

DialogScreen::~DialogScreen() { release(); }

DialogAnswer DialogScreen::run(const DialogContent& content, const std::function<bool()>& stopRequested) {
    if (!makeWindow()) return {};
    placeAndShow(content);
    DialogAnswer answer = runFrames(content, stopRequested);
    // A dialog ended by a failed check of the interface library took its window with it.
    if (window_ != nullptr) glfwHideWindow(window_);
    return answer;
}

void DialogScreen::release() {
    if (window_ == nullptr) return;
    glfwDestroyWindow(window_);
    window_ = nullptr;
    glfwTerminate();
}

bool DialogScreen::makeWindow() {
    if (window_ != nullptr) return true;
    if (!hasDisplay()) {
        logWindowFailure("No display for the dialog window: DISPLAY and WAYLAND_DISPLAY are unset.");
        return false;
    }
    if (const std::string missing = loadGlfw(); !missing.empty()) {
        logWindowFailure("GLFW is not available for the dialog window: " + missing);
        return false;
    }
    glfwSetErrorCallback(&recordGlfwError);
    if (glfwInit() != GLFW_TRUE) {
        logWindowFailure("glfwInit() failed: " + lastGlfwError);
        return false;
    }
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_DECORATED, GLFW_FALSE);
    glfwWindowHint(GLFW_FLOATING, GLFW_TRUE);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    glfwWindowHint(GLFW_FOCUS_ON_SHOW, GLFW_FALSE);
    glfwWindowHint(GLFW_RED_BITS, 8);
    glfwWindowHint(GLFW_GREEN_BITS, 8);
    glfwWindowHint(GLFW_BLUE_BITS, 8);
    glfwWindowHint(GLFW_ALPHA_BITS, 8);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    glfwWindowHint(GLFW_STENCIL_BITS, 8);
    glfwWindowHint(GLFW_DOUBLEBUFFER, GLFW_TRUE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHintString(GLFW_X11_CLASS_NAME, windowClassName_.c_str());
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, windowClassName_.c_str());
    // GLFW makes the window and its OpenGL context together.
    window_ = glfwCreateWindow(kInitialWidth, kInitialHeight, "Dialog", nullptr, nullptr);
    if (window_ == nullptr) {
        logWindowFailure("glfwCreateWindow() failed: " + lastGlfwError);
        glfwTerminate();
        return false;
    }
    glfwMakeContextCurrent(window_);
    glfwSwapInterval(1);
    glfwSetWindowUserPointer(window_, &latchedKeys_);
    glfwSetKeyCallback(window_, &latchKey);
    writeLogLine("GLFW + OpenGL dialog window created.", kLogInfo, false);
    return true;
}

void DialogScreen::placeAndShow(const DialogContent& content) {
    const WindowSize size = dialogWindowSize(content, !iconPath_.empty());
    glfwSetWindowSize(window_, size.width, size.height);
    GLFWmonitor* screen = glfwGetPrimaryMonitor();
    if (const GLFWvidmode* mode = screen != nullptr ? glfwGetVideoMode(screen) : nullptr)
        glfwSetWindowPos(window_, (mode->width - size.width) / 2, (mode->height - size.height) / 2);
    glfwSetWindowShouldClose(window_, GLFW_FALSE);
    glfwShowWindow(window_);
    glfwFocusWindow(window_);
}

DialogAnswer DialogScreen::runFrames(const DialogContent& content, const std::function<bool()>& stopRequested) {
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    applyDialogLook();
    ImGui_ImplGlfw_InitForOpenGL(window_, true);
    if (!ImGui_ImplOpenGL3_Init("#version 130")) {
        logWindowFailure("OpenGL 3 is not available for the dialog window.");
        ImGui_ImplGlfw_Shutdown();
        ImGui::DestroyContext(context);
        return {};
    }

    DialogAnswer answer{true, false, {}};
    try {
        const DialogIcon icon(iconPath_);
        DialogFrame frame(content, icon.texture(), supportMailAddress_);
        WindowDrag drag;
        const DialogFrameObserver observer = currentObserver();
        latchedKeys_ = {}; // keys pressed before the dialog are not its answer
        for (int frameNumber = 0;; ++frameNumber) {
            if (observer) observer(frameNumber);
            glfwPollEvents();
            if (glfwWindowShouldClose(window_) || stopRequested()) break;
            const DialogKeys keys = std::exchange(latchedKeys_, {});
            ImGui_ImplOpenGL3_NewFrame();
            ImGui_ImplGlfw_NewFrame();
            ImGui::NewFrame();
            const std::optional<DialogAnswer> ended = frame.draw(frameNumber >= kIgnoredFrames, keys);
            drag.update(window_);
            renderFrame(window_);
            if (ended) {
                answer = *ended;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    } catch (const ImguiCheckFailure& failure) {
        writeLogLine(std::string("The dialog window's interface library failed its check ") + failure.what() +
                         "; the dialog was closed.",
                     kLogError, false);
        abandonInterface(context);
        return answer; // as if cancelled
    }
    endInterface(context);
    return answer;
}

void DialogScreen::endInterface(ImGuiContext* context) {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext(context);
}

void DialogScreen::abandonInterface(ImGuiContext* context) {
    // The library is unwound as far as it allows. A context it cannot end is
    // left behind rather than risk the host; the window goes in any case, with
    // the callbacks the library set on it, and the next dialog makes a new one.
    try {
        if (ImGui::GetCurrentContext()->WithinFrameScope) {
            ImGui::ErrorCheckEndFrameRecover(nullptr);
            ImGui::EndFrame();
        }
        endInterface(context);
    } catch (const ImguiCheckFailure&) {
        ImGui::SetCurrentContext(nullptr);
    }
    release();
}

} // namespace PAVO
