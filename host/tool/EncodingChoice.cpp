#include "EncodingChoice.h"

#include "FileEncoding.h"
#include "ParamText.h"

#include <algorithm>
#include <vector>

namespace render {

namespace {

/// The label of the option the parameter holds; empty when it holds none of them.
std::string currentLabel(const ofxhost::Instance& instance, const ofxhost::Param& param) {
    const std::vector<std::string> labels = stringsOf(param, kOfxParamPropChoiceOption);
    const int current = instance.paramAs<int>(kEncodingParam);
    return current >= 0 && current < static_cast<int>(labels.size()) ? labels[current] : "";
}

} // namespace

std::optional<EncodingChoice> chooseEncoding(const ofxhost::Instance& instance, const Options& options,
                                             const std::string& file) {
    const ofxhost::Param* param = instance.params().find(kEncodingParam);
    if (param == nullptr) return std::nullopt;
    const auto set = [](const auto& assignment) { return assignment.first == kEncodingParam; };
    if (std::any_of(options.sets.begin(), options.sets.end(), set))
        return EncodingChoice{currentLabel(instance, *param), EncodingSource::CommandLine, ""};
    const std::optional<FileEncoding> stated = file.empty() ? std::nullopt : statedEncoding(file);
    if (stated && !stated->label.empty())
        return EncodingChoice{stated->label, EncodingSource::File, stated->statement, stated->ap0};
    return EncodingChoice{currentLabel(instance, *param), EncodingSource::Parameter, stated ? stated->statement : ""};
}

std::string encodingReason(const EncodingChoice& choice) {
    switch (choice.source) {
    case EncodingSource::CommandLine:
        return std::string("--set ") + kEncodingParam;
    case EncodingSource::File:
        return "the file states " + choice.statement;
    case EncodingSource::Parameter:
        break;
    }
    if (choice.statement.empty()) return "the parameter's value: the input states no encoding";
    return "the parameter's value: the file states " + choice.statement + ", which no " + kEncodingParam + " option is";
}

} // namespace render
