#pragma once
// The module class every module is: registration, describe and gathering
// from the module's descriptor.

#include "framework/BaseModule.h"
#include "framework/HostExtensions.h"
#include "framework/ModuleDescriptor.h"

#include <vector>

namespace PAVO {

/// The module that `Descriptor()` describes, whose block of the render
/// settings is `Block`. A module with nothing of its own but its descriptor is
/// this class; a module with rules between its parameters, or controls that
/// follow others, derives from it and adds them. A framing module declares
/// its own `describe`.
template <class Block, const ModuleDescriptor<Block>& (*Descriptor)()>
class TableModule : public BaseModule {
public:
    using Settings = Block;

    static const ModuleDescriptor<Block>& descriptor() { return Descriptor(); }

    /// Registers the module's common and own parameters; throws when the host lacks one.
    explicit TableModule(OFX::ImageEffect* owner) : BaseModule(owner, descriptor().identity) {
        registerParams(descriptor().table);
    }

    /// Declares a texture module's page, group, common parameters and own
    /// parameters (in the FilmLight order on FilmLight hosts).
    static void describe(const ParamToolkit& toolkit, const ModuleDescribeContext& context) {
        const ModuleDescriptor<Block>& d = descriptor();
        const ModuleGroup mg = describeTextureModule(toolkit, context, d.identity);
        d.table.describe(toolkit, {mg.group.name(), &mg.page},
                         isFilmLightHost() ? d.filmLightSectionOrder : std::vector<size_t>{});
    }

    bool isPassThrough() const override { return false; }

    /// The module's block of the render settings at render time `time`.
    Block gather(double time) const { return descriptor().gather(store(), time); }
};

} // namespace PAVO
