#pragma once
// tessaline-render run in-process against a bundle, in a private HOME with a
// folder for the files a test writes and reads.

#include "RenderCommand.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace rendertest {

using Arguments = std::vector<std::string>;
using Strings = std::vector<std::string>;

class RenderRunTest : public ::testing::Test {
protected:
    explicit RenderRunTest(std::string bundle) : bundle_(std::move(bundle)) {
        std::filesystem::create_directory(folder_);
    }

    /// Runs the tool on `bundle` with the arguments; out_ and err_ hold what it wrote.
    int run(Arguments arguments, bool errIsTerminal = false) {
        arguments.insert(arguments.begin(), {"--bundle", bundle_});
        out_.str("");
        err_.str("");
        return render::run(arguments, out_, err_, errIsTerminal);
    }
    std::string file(const std::string& name) const { return (folder_ / name).string(); }
    /// Every file and folder under the test's folder, relative and sorted.
    Strings contents() const {
        Strings names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_))
            names.push_back(std::filesystem::relative(entry.path(), folder_).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    testsupport::TempHome home_;
    const std::filesystem::path folder_ = home_.root() / "files";
    std::ostringstream out_;
    std::ostringstream err_;

private:
    std::string bundle_;
};

inline std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace rendertest
