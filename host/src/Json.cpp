#include "ofxhost/Json.h"

#include <charconv>
#include <cmath>

namespace ofxhost {

std::string jsonQuoted(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string quoted = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            quoted += "\\\"";
            break;
        case '\\':
            quoted += "\\\\";
            break;
        case '\b':
            quoted += "\\b";
            break;
        case '\f':
            quoted += "\\f";
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '\r':
            quoted += "\\r";
            break;
        case '\t':
            quoted += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                quoted += "\\u00";
                quoted += kHex[(static_cast<unsigned char>(c) >> 4) & 0xf];
                quoted += kHex[static_cast<unsigned char>(c) & 0xf];
            } else {
                quoted += c;
            }
        }
    }
    quoted += '"';
    return quoted;
}

JsonWriter::JsonWriter(std::ostream& out) : out_(out) {}

void JsonWriter::newline() { out_ << '\n' << std::string(levels_.size() * 2, ' '); }

void JsonWriter::beforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (levels_.empty()) return;
    if (!levels_.back()) out_ << ',';
    levels_.back() = false;
    newline();
}

void JsonWriter::open(char bracket) {
    beforeValue();
    out_ << bracket;
    levels_.push_back(true);
}

void JsonWriter::close(char bracket) {
    const bool empty = levels_.back();
    levels_.pop_back();
    if (!empty) newline();
    out_ << bracket;
    if (levels_.empty()) out_ << '\n';
}

void JsonWriter::beginObject() { open('{'); }

void JsonWriter::endObject() { close('}'); }

void JsonWriter::beginArray() { open('['); }

void JsonWriter::endArray() { close(']'); }

void JsonWriter::key(std::string_view name) {
    beforeValue();
    out_ << jsonQuoted(name) << ": ";
    afterKey_ = true;
}

void JsonWriter::value(std::string_view text) {
    beforeValue();
    out_ << jsonQuoted(text);
}

void JsonWriter::value(int number) {
    beforeValue();
    out_ << number;
}

void JsonWriter::value(unsigned int number) {
    beforeValue();
    out_ << number;
}

void JsonWriter::value(std::uint64_t number) {
    beforeValue();
    out_ << number;
}

void JsonWriter::value(double number) {
    if (!std::isfinite(number)) {
        null();
        return;
    }
    beforeValue();
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    out_.write(buffer, result.ptr - buffer);
}

void JsonWriter::value(bool flag) {
    beforeValue();
    out_ << (flag ? "true" : "false");
}

void JsonWriter::null() {
    beforeValue();
    out_ << "null";
}

} // namespace ofxhost
