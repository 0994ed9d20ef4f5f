#include "presets/Xmls.h"

#include "presets/TextNumbers.h"

#include <algorithm>

namespace xmls {

namespace {
constexpr const char* kRootName = "SerializableClass";

void writeLine(std::string& out, int level, std::string_view line) {
    out.append(static_cast<size_t>(level) * 4, ' ');
    out.append(line);
    out.push_back('\n');
}

// Attribute values are escaped like member text. The names of this system are
// identifiers, which escaping leaves as they are; a type name read from a file
// may hold anything, and the document written must still be XML.
std::string attribute(const char* key, const std::string& value) {
    return std::string(" ") + key + "=\"" + escapeText(value) + "\"";
}

std::string classLine(const std::string& name, const Serializable& object) {
    const std::string nameAttribute = name.empty() ? "" : attribute("Name", name);
    return "<Class" + nameAttribute + attribute("Type", object.typeName()) + attribute("Version", object.version()) +
           ">";
}
} // namespace

int32_t xInt::value() const {
    int32_t number = 0;
    return readLeadingInt(text_, number) == NumberRead::Ok ? number : 0;
}

bool xBool::value() const {
    if (text_.size() != 4) return false;
    std::string upper = text_;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return upper == "TRUE";
}

std::string escapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "&quot;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

void Serializable::bindMember(const std::string& name, MemberBase& member, const std::string& initialText) {
    members_.emplace_back(name, &member);
    member.setText(initialText);
}

void Serializable::bindObject(const std::string& name, Serializable& child) { objects_.emplace_back(name, &child); }

void Serializable::bindCollection(const std::string& name, std::function<std::unique_ptr<Serializable>()> makeElement) {
    collections_.push_back({name, std::move(makeElement), {}});
}

std::vector<const Serializable*> Serializable::collectionElements(const std::string& name) const {
    std::vector<const Serializable*> elements;
    for (const Collection& c : collections_)
        if (c.name == name)
            for (const auto& e : c.elements) elements.push_back(e.get());
    return elements;
}

void Serializable::addCollectionElement(const std::string& name, std::unique_ptr<Serializable> element) {
    for (Collection& c : collections_)
        if (c.name == name) {
            c.elements.push_back(std::move(element));
            return;
        }
}

std::string Serializable::toXmlText() const {
    std::string out;
    writeLine(out, 0,
              "<" + std::string(kRootName) + attribute("Type", typeName_) + attribute("Version", version_) + ">");
    writeBody(out, 1);
    writeLine(out, 0, "</" + std::string(kRootName) + ">");
    return out;
}

void Serializable::writeBody(std::string& out, int level) const {
    for (const auto& [name, member] : members_)
        writeLine(out, level, "<Member" + attribute("Name", name) + ">" + escapeText(member->text()) + "</Member>");
    for (const auto& [name, child] : objects_) {
        writeLine(out, level, classLine(name, *child));
        child->writeBody(out, level + 1);
        writeLine(out, level, "</Class>");
    }
    for (const Collection& c : collections_) {
        writeLine(out, level, "<Collection" + attribute("Name", c.name) + ">");
        for (const auto& element : c.elements) {
            writeLine(out, level + 1, classLine("", *element));
            element->writeBody(out, level + 2);
            writeLine(out, level + 1, "</Class>");
        }
        writeLine(out, level, "</Collection>");
    }
}

bool Serializable::readXmlText(std::string_view text, std::string& error) {
    const std::optional<XmlElement> root = parseXmlDocument(text, error);
    if (!root) return false;
    if (root->name != kRootName) {
        error = "the root element is not " + std::string(kRootName);
        return false;
    }
    readElement(*root);
    return true;
}

bool Serializable::readXmlText(std::string_view text) {
    std::string error;
    return readXmlText(text, error);
}

void Serializable::readElement(const XmlElement& element) {
    typeName_ = element.attribute("Type");
    version_ = element.attribute("Version");
    for (const XmlElement& child : element.children) {
        if (child.name == "Member") {
            if (!child.text) continue;
            const std::string name = child.attribute("Name");
            for (auto& [boundName, member] : members_)
                if (boundName == name) member->setText(*child.text);
        } else if (child.name == "Class") {
            const std::string name = child.attribute("Name");
            for (auto& [boundName, object] : objects_)
                if (boundName == name) object->readElement(child);
        } else if (child.name == "Collection") {
            const std::string name = child.attribute("Name");
            for (Collection& c : collections_) {
                if (c.name != name) continue;
                for (const XmlElement& item : child.children) {
                    if (item.name != "Class") continue;
                    std::unique_ptr<Serializable> made = c.makeElement();
                    made->readElement(item);
                    c.elements.push_back(std::move(made));
                }
            }
        }
    }
}

} // namespace xmls
