#pragma once
// A module's parameters as data. Each entry carries everything about one
// parameter: its definition (name, kind, label, hint, default, range, flags),
// the layout group it is shown in, and where its value goes in the module's
// settings block. Describe, registration, the gathering of the block and the
// preset records all loop over the same entries, so nothing about a parameter
// is written twice.

#include "framework/ParamStore.h"
#include "framework/ParamToolkit.h"

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace PAVO {

/// Flags of a texture module's own parameters: every one is reset by the
/// module's reset button and greyed while the module is off; look values also
/// belong to presets, viewing aids do not.
inline constexpr ParamFlags kLookValueFlags{true, true, true, true};
inline constexpr ParamFlags kViewingAidFlags{false, true, true, true};

/// A group that lays out part of a module's parameters, inside `parent` (none:
/// the module's own group).
struct LayoutGroup {
    const char* name;
    const char* label;
    const char* hint;
    bool open;
    const LayoutGroup* parent = nullptr;
};

/// Declares parameters in order, each in its layout group, and every layout
/// group where its first parameter appears (its parents first).
class LayoutWriter {
public:
    /// `module`: the module's own group and the page every parameter goes on.
    LayoutWriter(const ParamToolkit& toolkit, const ParamPlacement& module) : toolkit_(toolkit), module_(module) {}

    /// Starts a new row of the page.
    void skipRow() const;
    void define(const ParamDef& def, const LayoutGroup* group);

private:
    ParamPlacement placementOf(const LayoutGroup* group);

    const ParamToolkit& toolkit_;
    ParamPlacement module_;
    std::vector<const LayoutGroup*> declared_;
};

/// The parameter table of a module whose settings block is `Block`.
template <class Block>
class ModuleTable {
public:
    /// Where a parameter's value goes in the block: a float member (the value
    /// through `convert`, by default rounded to float), an integer (integer and
    /// choice parameters), a boolean, or nowhere (values the module derives
    /// itself).
    using Member = std::variant<std::monostate, float Block::*, int32_t Block::*, bool Block::*>;

    struct Entry {
        ParamDef def;
        Member member;
        float (*convert)(double) = nullptr;
        const LayoutGroup* group = nullptr;

        /// The entry shown in `layout` instead of the module's own group.
        Entry in(const LayoutGroup& layout) const {
            Entry e = *this;
            e.group = &layout;
            return e;
        }
        /// The entry whose float member receives `f`(value).
        Entry converted(float (*f)(double)) const {
            Entry e = *this;
            e.convert = f;
            return e;
        }
    };
    /// Entries shown together; the page starts a new row between sections.
    using Section = std::vector<Entry>;

    ModuleTable(std::vector<Section> sections) : sections_(std::move(sections)) {}

    const std::vector<Section>& sections() const { return sections_; }

    template <class F>
    void forEachDef(F&& f) const {
        for (const Section& section : sections_)
            for (const Entry& e : section) f(e.def);
    }

    /// Declares the sections in the order `order` gives (indices into the
    /// sections; empty: table order), in the module's group `at`.
    void describe(const ParamToolkit& toolkit, const ParamPlacement& at, const std::vector<size_t>& order = {}) const {
        LayoutWriter layout(toolkit, at);
        const size_t count = order.empty() ? sections_.size() : order.size();
        for (size_t i = 0; i < count; ++i) {
            if (i > 0) layout.skipRow();
            for (const Entry& e : sections_.at(order.empty() ? i : order[i])) layout.define(e.def, e.group);
        }
    }

    /// Every member an entry names at render time `time`, read through
    /// `store`. Members no entry names are zero.
    Block gather(const OFXParamStore& store, double time) const {
        Block block{};
        for (const Section& section : sections_)
            for (const Entry& e : section) read(e, store, time, block);
        return block;
    }

    // Entry builders, `flags` as the framework registers the parameter.
    static Entry number(float Block::*member, const char* name, const char* label, const char* hint,
                        double defaultValue, double min, double max, const ParamFlags& flags = kLookValueFlags) {
        return {{name, ParamKind::Double, label, hint, defaultValue, min, max, {}, {}, flags, {}}, member};
    }
    static Entry integer(int32_t Block::*member, const char* name, const char* label, const char* hint,
                         int32_t defaultValue, double min, double max, const ParamFlags& flags = kLookValueFlags) {
        return {{name, ParamKind::Integer, label, hint, defaultValue, min, max, {}, {}, flags, {}}, member};
    }
    /// A choice: option labels in order, the default an index into them.
    static Entry choice(int32_t Block::*member, const char* name, const char* label, const char* hint,
                        int32_t defaultIndex, std::vector<std::string> options,
                        const ParamFlags& flags = kLookValueFlags) {
        return {{name, ParamKind::Choice, label, hint, defaultIndex, 0, 0, std::move(options), {}, flags, {}}, member};
    }
    static Entry toggle(bool Block::*member, const char* name, const char* label, const char* hint, bool defaultValue,
                        const ParamFlags& flags = kLookValueFlags) {
        return {{name, ParamKind::Boolean, label, hint, defaultValue, 0, 0, {}, {}, flags, {}}, member};
    }

private:
    static void read(const Entry& e, const OFXParamStore& store, double time, Block& block) {
        const std::string& name = e.def.name;
        if (const auto m = std::get_if<float Block::*>(&e.member); m && *m) {
            const double value = store.getDoubleAt(name, time);
            block.** m = e.convert ? e.convert(value) : static_cast<float>(value);
        } else if (const auto i = std::get_if<int32_t Block::*>(&e.member); i && *i) {
            block.** i = store.getIntAt(name, time);
        } else if (const auto b = std::get_if<bool Block::*>(&e.member); b && *b) {
            block.** b = store.getBoolAt(name, time);
        }
    }

    std::vector<Section> sections_;
};

} // namespace PAVO
