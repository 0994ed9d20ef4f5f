/*
 * Draws one dialog per frame with ImGui: a borderless window filling the viewport, then an icon
 * with a badge, a title and message, a link line or input field depending on the kind, and the
 * buttons. draw calls these steps in that order. The input field's Enter result feeds the button
 * step of the same frame. Three members persist between frames: the input buffer, the first-frame
 * flag and the field's previous active state. applyDialogLook replaces the current context's style
 * and colours, so it belongs after the context is created.
 */
#include "ui/DialogFrame.h"

#include "utils/UserFolders.h"

#include <imgui.h>

#include <cfloat>
#include <cstdint>

namespace PAVO {

namespace {

// The window covers the whole viewport every frame, so it needs no title bar, resizing, moving,
// collapsing or stored settings of its own.
constexpr ImGuiWindowFlags kDialogWindowFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                                ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                                ImGuiWindowFlags_NoSavedSettings;
constexpr float kIconSize = 48.0f;
// The badge centre sits 36 px from the icon's top-left corner with radius 14, so the badge spans
// 22 to 50 px and reaches 2 px past the 48 px icon.
constexpr float kBadgeOffset = 36.0f;
constexpr float kBadgeRadius = 14.0f;
constexpr float kBadgeOutline = 2.0f;
constexpr float kSymbolScale = 1.5f;
constexpr float kButtonWidth = 80.0f;
constexpr float kButtonGap = 10.0f;
const ImVec4 kLinkColour(0.4f, 0.7f, 1.0f, 1.0f);

// Used for both the badge fill and the title text; any icon kind not listed falls to the
// information blue.
ImVec4 iconKindColour(int iconKind) {
    switch (iconKind) {
    case kDialogIconWarning:
        return {1.0f, 0.8f, 0.0f, 1.0f};
    case kDialogIconError:
        return {1.0f, 0.3f, 0.3f, 1.0f};
    default:
        return {0.3f, 0.6f, 1.0f, 1.0f};
    }
}

const char* iconKindSymbol(int iconKind) {
    switch (iconKind) {
    case kDialogIconWarning:
        return "!";
    case kDialogIconError:
        return "X";
    default:
        return "i";
    }
}

// Passing an explicit end lets ImGui take the length from the string instead of scanning for a
// terminator.
const char* textEnd(const std::string& text) { return text.data() + text.size(); }

// Text of any content, wrapped at the window's edge, never read as a format.
void wrappedText(const std::string& text) {
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text.data(), textEnd(text));
    ImGui::PopTextWrapPos();
}

void centreNextItems(int count) {
    // Example: two buttons need 2 × 80 + 10 = 170 px, so in a 420 px window the first starts at
    // (420 − 170) / 2 = 125.
    const float width = count * kButtonWidth + (count - 1) * kButtonGap;
    ImGui::SetCursorPosX((ImGui::GetWindowWidth() - width) * 0.5f);
}

// Buttons get their own identifiers, so labels may repeat or hold "##".
bool button(int id, const std::string& label) {
    ImGui::PushID(id);
    const bool pressed = ImGui::Button(label.c_str(), ImVec2(kButtonWidth, 0.0f));
    ImGui::PopID();
    return pressed;
}

// Every answer built here is marked as shown; only the yes flag and the text vary.
DialogAnswer ended(bool yes, std::string text = {}) { return {true, yes, std::move(text)}; }

} // namespace

void applyDialogLook() {
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowPadding = ImVec2(15.0f, 15.0f);
    style.WindowRounding = 8.0f;
    style.FramePadding = ImVec2(8.0f, 4.0f);
    style.FrameRounding = 4.0f;
    style.ItemSpacing = ImVec2(8.0f, 8.0f);
    style.GrabRounding = 4.0f;
    ImVec4* colours = style.Colors;
    colours[ImGuiCol_WindowBg] = ImVec4(0.10f, 0.10f, 0.12f, 1.00f);
    colours[ImGuiCol_FrameBg] = ImVec4(0.15f, 0.15f, 0.17f, 1.00f);
    colours[ImGuiCol_FrameBgHovered] = ImVec4(0.20f, 0.20f, 0.22f, 1.00f);
    colours[ImGuiCol_FrameBgActive] = ImVec4(0.25f, 0.25f, 0.27f, 1.00f);
    colours[ImGuiCol_Button] = ImVec4(0.20f, 0.25f, 0.30f, 1.00f);
    colours[ImGuiCol_ButtonHovered] = ImVec4(0.30f, 0.35f, 0.40f, 1.00f);
    colours[ImGuiCol_ButtonActive] = ImVec4(0.15f, 0.20f, 0.25f, 1.00f);
}

DialogFrame::DialogFrame(const DialogContent& content, unsigned iconTexture, std::string supportMailAddress)
    : content_(content), iconTexture_(iconTexture), supportMailAddress_(std::move(supportMailAddress)) {
    // fitInputText leaves at most 511 bytes, so the last byte of the zero-initialised buffer stays
    // the terminator ImGui needs.
    const std::string initial = fitInputText(content.inputText);
    initial.copy(input_.data(), initial.size());
}

// Position and size are set again every frame, so the dialog keeps filling the viewport after the
// window is resized.
std::optional<DialogAnswer> DialogFrame::draw(bool live, DialogKeys keys) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::Begin("##Dialog", nullptr, kDialogWindowFlags);
    drawIcon();
    drawTexts();
    bool enterInField = false;
    switch (content_.kind) {
    case DialogKind::withLink:
        // A link dialog without a link shows no link line; without a label, the link itself is
        // shown.
        if (!content_.link.empty())
            drawLinkLine(content_.linkLabel.empty() ? content_.link : content_.linkLabel, content_.link, live);
        break;
    case DialogKind::withHelpMail:
        // The address is what is shown, while the click opens a mail link whose body carries the
        // dialog's message.
        drawLinkLine(supportMailAddress_, helpMailLink(supportMailAddress_, content_.message), live);
        break;
    case DialogKind::input:
        enterInField = drawInputField(keys);
        break;
    case DialogKind::info:
    case DialogKind::yesNo:
        break;
    }
    const std::optional<DialogAnswer> answer = drawButtons(live, keys, enterInField);
    ImGui::End();
    // Cleared only after the whole frame, so the input field takes focus on the first frame alone.
    firstFrame_ = false;
    return answer;
}

void DialogFrame::drawIcon() const {
    // Without a texture neither the icon nor its badge is drawn, and the texts start at the top.
    if (iconTexture_ == 0) return;
    ImGui::SetCursorPosX((ImGui::GetWindowWidth() - kIconSize) * 0.5f);
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(iconTexture_)),
                 ImVec2(kIconSize, kIconSize));

    // The badge: the icon kind's symbol in a ring over the lower right of the icon.
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    const ImVec2 centre(corner.x + kBadgeOffset, corner.y + kBadgeOffset);
    drawList->AddCircleFilled(centre, kBadgeRadius, ImGui::ColorConvertFloat4ToU32(iconKindColour(content_.iconKind)));
    drawList->AddCircle(centre, kBadgeRadius, IM_COL32(255, 255, 255, 100), 0, kBadgeOutline);
    const char* symbol = iconKindSymbol(content_.iconKind);
    const float symbolSize = ImGui::GetFontSize() * kSymbolScale;
    // The symbol is measured at the enlarged size so that it can be centred on the badge.
    const ImVec2 extent = ImGui::GetFont()->CalcTextSizeA(symbolSize, FLT_MAX, 0.0f, symbol);
    drawList->AddText(ImGui::GetFont(), symbolSize, ImVec2(centre.x - extent.x * 0.5f, centre.y - extent.y * 0.5f),
                      IM_COL32_WHITE, symbol);
}

void DialogFrame::drawTexts() const {
    ImGui::Spacing();
    const float available = ImGui::GetContentRegionAvail().x;
    const float titleWidth = ImGui::CalcTextSize(content_.title.data(), textEnd(content_.title)).x;
    // The title is centred only when it fits on one line; a longer title wraps from the left edge.
    if (titleWidth < available) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (available - titleWidth) * 0.5f);
    ImGui::PushStyleColor(ImGuiCol_Text, iconKindColour(content_.iconKind));
    wrappedText(content_.title);
    ImGui::PopStyleColor();
    ImGui::Separator();
    ImGui::Spacing();
    wrappedText(content_.message);
    ImGui::Spacing();
}

void DialogFrame::drawLinkLine(const std::string& shown, const std::string& target, bool live) const {
    ImGui::Spacing();
    const ImVec2 position = ImGui::GetCursorScreenPos();
    // The selectable only takes the clicks; the text is drawn as it is over it.
    const bool clicked = ImGui::Selectable("##link", false, 0, ImGui::CalcTextSize(shown.data(), textEnd(shown)));
    // The hand cursor is the only hover cue, since the link text is drawn in the link colour
    // without an underline.
    if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    ImGui::GetWindowDrawList()->AddText(position, ImGui::ColorConvertFloat4ToU32(kLinkColour), shown.data(),
                                        textEnd(shown));
    // xdg-open opens web links and mail links alike.
    if (clicked && live) openFolder(target);
}

bool DialogFrame::drawInputField(DialogKeys keys) {
    ImGui::Spacing();
    ImGui::SetNextItemWidth(-FLT_MIN);
    // Asking for focus on every frame would pull it back each time the user clicks elsewhere.
    if (firstFrame_) ImGui::SetKeyboardFocusHere();
    // ImGui edits the buffer in place, and its size includes the terminator, so the text holds at
    // most 511 bytes.
    ImGui::InputText("##input", input_.data(), input_.size());
    // The field may already have let go of the focus when it saw the Enter key itself.
    const bool fieldActive = ImGui::IsItemActive();
    const bool enterInField = keys.enter && (fieldActive || inputWasActive_);
    // Kept for the next frame, when the field may already report itself inactive after handling
    // Enter.
    inputWasActive_ = fieldActive;
    return enterInField;
}

// Buttons are drawn even while not live, so the layout stays the same; only the answer is held
// back.
std::optional<DialogAnswer> DialogFrame::drawButtons(bool live, DialogKeys keys, bool enterInField) {
    ImGui::Spacing();
    ImGui::Spacing();
    switch (content_.kind) {
    case DialogKind::yesNo: {
        centreNextItems(2);
        const bool yes = button(0, content_.buttonLabel);
        ImGui::SameLine(0.0f, kButtonGap);
        const bool no = button(1, content_.noLabel);
        if (!live) return std::nullopt;
        // Enter answers yes wherever the focus is; when yes and no come in the same frame, yes
        // wins because it is checked first.
        if (yes || keys.enter) return ended(true);
        if (no || keys.escape) return ended(false);
        return std::nullopt;
    }
    case DialogKind::input: {
        centreNextItems(2);
        const bool ok = button(0, "OK");
        ImGui::SameLine(0.0f, kButtonGap);
        const bool cancel = button(1, "Cancel");
        if (!live) return std::nullopt;
        // Only an Enter seen in the field confirms, and the answer carries the buffer's text up to
        // its terminator.
        if (ok || enterInField) return ended(true, input_.data());
        if (cancel || keys.escape) return ended(false);
        return std::nullopt;
    }
    case DialogKind::info:
    case DialogKind::withLink:
    case DialogKind::withHelpMail: {
        centreNextItems(1);
        const bool pressed = button(0, content_.buttonLabel);
        // Single-button kinds always answer no, and the button, Enter or Escape ends them alike.
        if (live && (pressed || keys.enter || keys.escape)) return ended(false);
        return std::nullopt;
    }
    }
    // Reached only for a kind value outside the listed enumerators.
    return std::nullopt;
}

} // namespace PAVO
