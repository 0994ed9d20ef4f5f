#pragma once
// A module's stage as the device pipeline drives it: bound to its block of the
// render settings, so that the stage itself sees only that block.

#include "engine/TessalineModulesSettings.h"
#include "framework/ModuleStage.h"

#include <memory>

namespace PAVO {

class RenderStage {
public:
    virtual ~RenderStage() = default;

    /// GPU memory the stage's images and filters take per frame pixel.
    virtual double bytesPerPixel() const = 0;
    virtual void allocate(const StageSetup& setup, const TessalineModulesSettings& settings) = 0;
    virtual void giveBack(ISpatialFilterPool& pool) = 0;
    virtual void resize(const StageSetup& setup) = 0;
    virtual bool enabled(const TessalineModulesSettings& settings) const = 0;
    virtual void prepare(const StageSetup& setup, const TessalineModulesSettings& settings) = 0;
    virtual void release() = 0;
    virtual StageOutcome run(const StageRun& run, const TessalineModulesSettings& settings) const = 0;
};

/// `Stage` reading the block `Block` (a member pointer of the settings record).
template <ModuleStage Stage, auto Block>
class BoundStage final : public RenderStage {
public:
    double bytesPerPixel() const override { return Stage::kBytesPerPixel; }
    void allocate(const StageSetup& setup, const TessalineModulesSettings& s) override {
        stage_.allocate(setup, s.*Block);
    }
    void giveBack(ISpatialFilterPool& pool) override { stage_.giveBack(pool); }
    void resize(const StageSetup& setup) override { stage_.resize(setup); }
    bool enabled(const TessalineModulesSettings& s) const override { return (s.*Block).enabled; }
    void prepare(const StageSetup& setup, const TessalineModulesSettings& s) override {
        stage_.prepare(setup, s.*Block);
    }
    void release() override { stage_.release(); }
    StageOutcome run(const StageRun& run, const TessalineModulesSettings& s) const override {
        return stage_.run(run, s.*Block);
    }

private:
    Stage stage_;
};

} // namespace PAVO
