#include "presets/XmlDocument.h"

#include "presets/TextNumbers.h"

#include <expat.h>

#include <memory>

namespace xmls {

namespace {

bool isWhiteSpaceOnly(const std::string& text) { return text.find_first_not_of(" \t\n\r") == std::string::npos; }

/// Builds the tree from expat's events. Text is kept only when it is the first
/// child node of its element; white space alone between nodes is no node.
class TreeBuilder {
public:
    explicit TreeBuilder(XML_Parser parser) : parser_(parser) {}

    std::optional<XmlElement> root;
    std::string refusal;

    static void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
        static_cast<TreeBuilder*>(data)->start(name, attributes);
    }
    static void XMLCALL onEnd(void* data, const XML_Char*) { static_cast<TreeBuilder*>(data)->end(); }
    static void XMLCALL onText(void* data, const XML_Char* text, int length) {
        static_cast<TreeBuilder*>(data)->pending_.append(text, static_cast<size_t>(length));
    }
    static void XMLCALL onComment(void* data, const XML_Char*) { static_cast<TreeBuilder*>(data)->otherNode(); }
    static void XMLCALL onInstruction(void* data, const XML_Char*, const XML_Char*) {
        static_cast<TreeBuilder*>(data)->otherNode();
    }
    static void XMLCALL onCdataBoundary(void* data) { static_cast<TreeBuilder*>(data)->closeText(); }
    static void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        static_cast<TreeBuilder*>(data)->refuse("document type declarations are not accepted");
    }

private:
    struct Open {
        XmlElement element;
        bool hasChildNode = false;
    };

    void refuse(const std::string& reason) {
        if (refusal.empty()) refusal = reason;
        XML_StopParser(parser_, XML_FALSE);
    }

    /// Ends the text run collected so far: it becomes the element's text when
    /// it is the element's first node, and white space alone is no node at all.
    void closeText() {
        if (open_.empty() || pending_.empty()) {
            pending_.clear();
            return;
        }
        Open& current = open_.back();
        if (!isWhiteSpaceOnly(pending_)) {
            if (!current.hasChildNode) current.element.text = std::move(pending_);
            current.hasChildNode = true;
        }
        pending_.clear();
    }

    /// A comment or processing instruction: a child node that is not text.
    void otherNode() {
        closeText();
        if (!open_.empty()) open_.back().hasChildNode = true;
    }

    void start(const XML_Char* name, const XML_Char** attributes) {
        closeText();
        if (static_cast<int>(open_.size()) >= kMaxElementDepth) {
            refuse("elements are nested deeper than " + std::to_string(kMaxElementDepth) + " levels");
            return;
        }
        if (!open_.empty()) open_.back().hasChildNode = true;
        Open next;
        next.element.name = name;
        for (const XML_Char** a = attributes; a[0] && a[1]; a += 2) next.element.attributes.emplace_back(a[0], a[1]);
        open_.push_back(std::move(next));
    }

    void end() {
        closeText();
        XmlElement done = std::move(open_.back().element);
        open_.pop_back();
        if (open_.empty())
            root = std::move(done);
        else
            open_.back().element.children.push_back(std::move(done));
    }

    XML_Parser parser_;
    std::vector<Open> open_;
    std::string pending_;
};

struct ParserDeleter {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

} // namespace

std::string XmlElement::attribute(std::string_view attributeName) const {
    for (const auto& [key, value] : attributes)
        if (key == attributeName) return value;
    return {};
}

std::optional<XmlElement> parseXmlDocument(std::string_view text, std::string& error) {
    if (text.size() > kMaxDocumentBytes) {
        error = "the file is larger than " + std::to_string(kMaxDocumentBytes) + " bytes";
        return std::nullopt;
    }
    if (!isValidUtf8(text)) {
        error = "the text is not valid UTF-8";
        return std::nullopt;
    }
    // The encoding is fixed, whatever the document declares.
    const std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate("UTF-8"));
    if (!parser) {
        error = "no memory for the XML parser";
        return std::nullopt;
    }
    TreeBuilder builder(parser.get());
    XML_SetUserData(parser.get(), &builder);
    XML_SetElementHandler(parser.get(), &TreeBuilder::onStart, &TreeBuilder::onEnd);
    XML_SetCharacterDataHandler(parser.get(), &TreeBuilder::onText);
    XML_SetCommentHandler(parser.get(), &TreeBuilder::onComment);
    XML_SetProcessingInstructionHandler(parser.get(), &TreeBuilder::onInstruction);
    XML_SetCdataSectionHandler(parser.get(), &TreeBuilder::onCdataBoundary, &TreeBuilder::onCdataBoundary);
    XML_SetStartDoctypeDeclHandler(parser.get(), &TreeBuilder::onDoctype);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

    const XML_Status status = XML_Parse(parser.get(), text.data(), static_cast<int>(text.size()), XML_TRUE);
    if (!builder.refusal.empty()) {
        error = builder.refusal;
        return std::nullopt;
    }
    if (status != XML_STATUS_OK) {
        error = std::string("not well-formed XML (") + XML_ErrorString(XML_GetErrorCode(parser.get())) + " at line " +
                std::to_string(XML_GetCurrentLineNumber(parser.get())) + ")";
        return std::nullopt;
    }
    if (!builder.root) {
        error = "the document has no element";
        return std::nullopt;
    }
    return std::move(builder.root);
}

} // namespace xmls
