#pragma once
// A small object serializer: objects whose fields are held as text, written as
// XML line by line and read back by name into an existing tree of objects.

#include "presets/XmlDocument.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace xmls {

/// One value held as text.
class MemberBase {
public:
    virtual ~MemberBase() = default;
    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }

protected:
    MemberBase() = default;
    // Initial texts are given to the base rather than assigned in a derived
    // constructor, which GCC 12 misreads at -O3 as an overlapping copy.
    explicit MemberBase(std::string text) : text_(std::move(text)) {}

    std::string text_;
};

/// Text as it stands.
class xString : public MemberBase {};

/// A 32-bit integer in decimal; text that holds no number, or one that
/// overflows, reads as 0 ("12abc" reads as 12).
class xInt : public MemberBase {
public:
    xInt() : MemberBase("0") {}
    int32_t value() const;
    void setValue(int32_t value) { text_ = std::to_string(value); }
};

/// "true" or "false"; reads true exactly when the text is "true" in any letter case.
class xBool : public MemberBase {
public:
    xBool() : MemberBase("false") {}
    bool value() const;
    void setValue(bool value) { text_ = std::string(value ? "true" : "false"); }
};

/// Replaces the five XML special characters by their entities, in one pass;
/// every other byte is copied unchanged.
std::string escapeText(std::string_view text);

/// The base of every object that can be written. Members and child objects are
/// referenced, not owned: they must outlive the object they are bound to.
class Serializable {
public:
    Serializable() = default;
    virtual ~Serializable() = default;
    Serializable(const Serializable&) = delete;
    Serializable& operator=(const Serializable&) = delete;

    const std::string& typeName() const { return typeName_; }
    void setTypeName(std::string name) { typeName_ = std::move(name); }
    const std::string& version() const { return version_; }
    void setVersion(std::string version) { version_ = std::move(version); }

    /// Binds `member` under `name` (written in binding order) and sets its text.
    void bindMember(const std::string& name, MemberBase& member, const std::string& initialText);
    /// Binds a child object under `name`; it is written with its own type name and version.
    void bindObject(const std::string& name, Serializable& child);
    /// Registers a collection whose elements `makeElement` makes, empty at first.
    void bindCollection(const std::string& name, std::function<std::unique_ptr<Serializable>()> makeElement);
    /// The elements of collection `name` (none when there is no such collection).
    std::vector<const Serializable*> collectionElements(const std::string& name) const;
    /// Appends an element the object then owns to collection `name`.
    void addCollectionElement(const std::string& name, std::unique_ptr<Serializable> element);

    /// The whole document: no declaration, four spaces per level, a line feed after every line.
    std::string toXmlText() const;
    /// Reads a document into what is bound. True when `text` is accepted XML
    /// (see parseXmlDocument) whose root element is "SerializableClass";
    /// otherwise false, `error` says why, and nothing is changed.
    bool readXmlText(std::string_view text, std::string& error);
    bool readXmlText(std::string_view text);
    /// Reads one element into this object: its Type and Version, then every
    /// "Member", "Class" and "Collection" child whose name is bound.
    void readElement(const XmlElement& element);

private:
    struct Collection {
        std::string name;
        std::function<std::unique_ptr<Serializable>()> makeElement;
        std::vector<std::unique_ptr<Serializable>> elements;
    };

    void writeBody(std::string& out, int level) const;

    std::string typeName_ = "Serializable";
    std::string version_ = "1";
    std::vector<std::pair<std::string, MemberBase*>> members_;
    std::vector<std::pair<std::string, Serializable*>> objects_;
    std::vector<Collection> collections_;
};

} // namespace xmls
