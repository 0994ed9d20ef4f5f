#pragma once

#include <ofxsupport/Params.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace PAVO {

/// Parameter kinds as module tables and the value store number them. Push
/// buttons are only declared: they hold no value and are never registered.
enum class ParamKind : int {
    Double = 0,
    Integer = 1,
    Boolean = 2,
    String = 3,
    Choice = 4,
    StringChoice = 5,
    PushButton = 6
};

/// A parameter value: double, int32 (integers and choice indices), bool or
/// string (strings and string-choice values), in this alternative order.
using ParamValue = std::variant<double, int32_t, bool, std::string>;

/// How the framework treats a registered parameter.
struct ParamFlags {
    bool inPreset = false;      ///< captured into and applied from presets; edits mark the preset custom
    bool followsEnable = false; ///< greyed while the module is switched off
    bool resetByModule = false; ///< set back to its default by the module's reset button
    bool changeHandled = false; ///< in the instance's map: a change runs the instance's change flow
};

/// A registered host parameter and its flags.
struct ParamEntry {
    OFX::Param* param = nullptr;
    ParamKind kind = ParamKind::String;
    ParamFlags flags;
};

using ParamMap = std::unordered_map<std::string, ParamEntry>;

/// Reads and writes parameter values by name. Getters throw
/// std::runtime_error("Param not found: " + name) for an unknown name; setters
/// ignore unknown names.
class IParamValueStore {
public:
    virtual ~IParamValueStore() = default;
    virtual double getDouble(const std::string& name) const = 0;
    virtual int32_t getInt(const std::string& name) const = 0;
    virtual bool getBool(const std::string& name) const = 0;
    virtual std::string getString(const std::string& name) const = 0;
    virtual void setDouble(const std::string& name, double value) = 0;
    virtual void setInt(const std::string& name, int32_t value) = 0;
    virtual void setBool(const std::string& name, bool value) = 0;
    virtual void setString(const std::string& name, const std::string& value) = 0;
    virtual ParamValue getValue(const std::string& name) const = 0;
    virtual void setValue(const std::string& name, const ParamValue& value) = 0;
    /// 0 double, 1 integer, 2 boolean, 3 string (and unknown kinds), 4 choice, 5 string choice.
    virtual int getType(const std::string& name) const = 0;
    virtual std::vector<std::string> getNames() const = 0;
    virtual bool has(const std::string& name) const = 0;
    using PresetValueVisitor = std::function<void(const std::string& name, int type, const ParamValue& value)>;
    /// Visits every parameter that belongs to presets.
    virtual void forEachPresetValue(const PresetValueVisitor& visit) const = 0;
};

/// The value store over one parameter map, which it must not outlive.
class OFXParamStore : public IParamValueStore {
public:
    explicit OFXParamStore(const ParamMap& map) : map_(map) {}

    double getDouble(const std::string& name) const override;
    int32_t getInt(const std::string& name) const override;
    bool getBool(const std::string& name) const override;
    std::string getString(const std::string& name) const override;
    void setDouble(const std::string& name, double value) override;
    void setInt(const std::string& name, int32_t value) override;
    void setBool(const std::string& name, bool value) override;
    void setString(const std::string& name, const std::string& value) override;
    ParamValue getValue(const std::string& name) const override;
    void setValue(const std::string& name, const ParamValue& value) override;
    int getType(const std::string& name) const override;
    std::vector<std::string> getNames() const override;
    bool has(const std::string& name) const override;
    void forEachPresetValue(const PresetValueVisitor& visit) const override;

    /// Values at a render time, read while the settings of a frame are gathered.
    bool getBoolAt(const std::string& name, double time) const;
    double getDoubleAt(const std::string& name, double time) const;
    int32_t getIntAt(const std::string& name, double time) const;

private:
    const ParamEntry& entry(const std::string& name) const;
    const ParamEntry* find(const std::string& name) const;

    const ParamMap& map_;
};

/// Marks the calling thread as rendering while the object lives. Hosts forbid
/// parameter sets during a render; the guarded setters report them.
class RenderThreadMark {
public:
    RenderThreadMark();
    ~RenderThreadMark();
    RenderThreadMark(const RenderThreadMark&) = delete;
    RenderThreadMark& operator=(const RenderThreadMark&) = delete;

    static bool isSet();

private:
    bool previous_;
};

/// Sets a value the way module code must: a set from a rendering thread is
/// logged as a warning (and still made).
void guardedSet(const OFX::BooleanParam& param, bool value);
void guardedSet(const OFX::StringParam& param, const std::string& value);
void guardedSet(const OFX::StrChoiceParam& param, const std::string& value);

} // namespace PAVO
