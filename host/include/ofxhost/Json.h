#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace ofxhost {

/// A JSON string literal with its quotes: quote, backslash and control
/// characters escaped (\b \f \n \r \t, others \u00XX); every other byte,
/// UTF-8 sequences included, passed through unchanged.
std::string jsonQuoted(std::string_view text);

/// Writes JSON to a stream, indented by two spaces per level. The caller
/// nests begin/end calls properly and gives each object member a key first.
class JsonWriter {
public:
    explicit JsonWriter(std::ostream& out);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    /// The key of the next object member.
    void key(std::string_view name);

    void value(std::string_view text);
    void value(const char* text) { value(std::string_view(text)); }
    void value(int number);
    void value(unsigned int number);
    void value(std::uint64_t number);
    /// Shortest text that reads back as the same double; null when not finite.
    void value(double number);
    void value(bool flag);
    void null();

private:
    void beforeValue();
    void open(char bracket);
    void close(char bracket);
    void newline();

    std::ostream& out_;
    /// Per open object or array: whether it has no member yet.
    std::vector<bool> levels_;
    bool afterKey_ = false;
};

} // namespace ofxhost
