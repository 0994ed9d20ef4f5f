// A failed check inside Dear ImGui throws instead of aborting the process.

#include "ui/ImguiConfig.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

namespace {

TEST(ImguiCheck, AFailedCheckInsideTheLibraryThrows) {
    ImGuiContext* context = ImGui::CreateContext();
    // A style value popped that was never pushed: the library's own misuse check.
    try {
        ImGui::PopStyleVar();
        ADD_FAILURE() << "the check did not fail";
    } catch (const PAVO::ImguiCheckFailure& failure) {
        EXPECT_EQ(std::string(failure.what()).rfind("Size > 0 (imgui.h:", 0), 0u) << failure.what();
    }
    // The library goes on working.
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, 0.5f);
    ImGui::PopStyleVar();
    ImGui::DestroyContext(context);
}

} // namespace
