#pragma once
// The element tree of an XML document read from outside input.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xmls {

/// One element: its name, attributes, child elements in document order, and
/// its text when the element's first child is text (white space kept,
/// references decoded). Text made only of white space does not count as a
/// child, so `<Member> </Member>` has no text.
struct XmlElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<XmlElement> children;
    std::optional<std::string> text;

    /// The value of attribute `attributeName`, or "" when it is absent.
    std::string attribute(std::string_view attributeName) const;
};

/// The most a preset document may hold; a look is a few kilobytes.
inline constexpr size_t kMaxDocumentBytes = 1 << 20;
/// The deepest element nesting accepted; preset documents nest four levels.
inline constexpr int kMaxElementDepth = 32;

/// Parses `text` into its root element. Refuses, with the reason in `error`:
/// more than kMaxDocumentBytes, text that is not UTF-8, a document type
/// declaration (and so every entity declaration), nesting deeper than
/// kMaxElementDepth, and anything that is not well-formed XML.
std::optional<XmlElement> parseXmlDocument(std::string_view text, std::string& error);

} // namespace xmls
