/*
 * Decodes an image file into RGBA pixels and uploads them to an OpenGL texture in the current
 * context, deleting the texture on destruction. An empty path or a failed decode leaves texture 0.
 */
#include "ui/DialogIcon.h"

#include "utils/PluginLog.h"

#include <imgui_impl_opengl3_loader.h>
#include <stb_image.h>

#include <memory>

namespace PAVO {

DialogIcon::DialogIcon(const std::string& path) {
    if (path.empty()) return;
    int width = 0, height = 0, channels = 0;
    const std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
        stbi_load(path.c_str(), &width, &height, &channels, 4), &stbi_image_free);
    if (!pixels) {
        writeLogLine("Failed to load icon for dialog: " + path, kLogWarning, false);
        return;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Rows of 8-bit RGBA are four-byte aligned, as OpenGL expects by default.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.get());
    texture_ = texture;
}

DialogIcon::~DialogIcon() {
    if (texture_ == 0) return;
    // The stored name is copied into a GLuint because glDeleteTextures takes a pointer to that
    // type.
    const GLuint texture = texture_;
    glDeleteTextures(1, &texture);
}

} // namespace PAVO
