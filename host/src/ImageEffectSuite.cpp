// The image-effect suite: effect property and parameter sets, clips, images
// lent to the plug-in, and image memory.

#include "Guard.h"
#include "Suites.h"
#include "ofxhost/Effect.h"
#include "ofxhost/Host.h"
#include "ofxhost/Instance.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <set>

namespace ofxhost::detail {
namespace {

/// A block of image memory; its address is the handle the plug-in holds.
struct ImageMemory {
    void* data = nullptr;
    int locks = 0;
};

std::mutex gMemoryMutex;
std::set<ImageMemory*> gMemory;

constexpr std::size_t kAlignment = 64;

template <class Body>
OfxStatus onEffect(OfxImageEffectHandle handle, Body&& body) {
    return guarded([&] {
        Effect* effect = Effect::fromHandle(handle);
        return effect == nullptr ? kOfxStatErrBadHandle : body(*effect);
    });
}

template <class Body>
OfxStatus onClip(OfxImageClipHandle handle, Body&& body) {
    return guarded([&] {
        Clip* clip = Clip::fromHandle(handle);
        return clip == nullptr ? kOfxStatErrBadHandle : body(*clip);
    });
}

template <class Body>
OfxStatus onMemory(OfxImageMemoryHandle handle, Body&& body) {
    return guarded([&] {
        std::lock_guard lock(gMemoryMutex);
        auto* memory = reinterpret_cast<ImageMemory*>(handle);
        return gMemory.contains(memory) ? body(*memory) : kOfxStatErrBadHandle;
    });
}

OfxStatus getPropertySet(OfxImageEffectHandle imageEffect, OfxPropertySetHandle* propHandle) {
    return onEffect(imageEffect, [&](Effect& effect) {
        if (propHandle == nullptr) return kOfxStatErrValue;
        *propHandle = effect.properties().handle();
        return kOfxStatOK;
    });
}

OfxStatus getParamSet(OfxImageEffectHandle imageEffect, OfxParamSetHandle* paramSet) {
    return onEffect(imageEffect, [&](Effect& effect) {
        if (paramSet == nullptr) return kOfxStatErrValue;
        *paramSet = effect.params().handle();
        return kOfxStatOK;
    });
}

OfxStatus clipDefine(OfxImageEffectHandle imageEffect, const char* name, OfxPropertySetHandle* propertySet) {
    return onEffect(imageEffect, [&](Effect& effect) {
        auto* descriptor = dynamic_cast<EffectDescriptor*>(&effect);
        if (descriptor == nullptr) return kOfxStatErrBadHandle;
        if (name == nullptr) return kOfxStatErrValue;
        Clip& clip = descriptor->defineClip(name);
        if (propertySet != nullptr) *propertySet = clip.properties().handle();
        return kOfxStatOK;
    });
}

OfxStatus clipGetHandle(OfxImageEffectHandle imageEffect, const char* name, OfxImageClipHandle* clipHandle,
                        OfxPropertySetHandle* propertySet) {
    return onEffect(imageEffect, [&](Effect& effect) {
        if (dynamic_cast<Instance*>(&effect) == nullptr) return kOfxStatErrBadHandle;
        if (name == nullptr || clipHandle == nullptr) return kOfxStatErrValue;
        Clip* clip = effect.findClip(name);
        if (clip == nullptr) return kOfxStatErrUnknown;
        *clipHandle = clip->handle();
        if (propertySet != nullptr) *propertySet = clip->properties().handle();
        return kOfxStatOK;
    });
}

OfxStatus clipGetPropertySet(OfxImageClipHandle clipHandle, OfxPropertySetHandle* propHandle) {
    return onClip(clipHandle, [&](Clip& clip) {
        if (propHandle == nullptr) return kOfxStatErrValue;
        *propHandle = clip.properties().handle();
        return kOfxStatOK;
    });
}

OfxStatus clipGetImage(OfxImageClipHandle clipHandle, OfxTime, const OfxRectD*, OfxPropertySetHandle* imageHandle) {
    return onClip(clipHandle, [&](Clip& clip) {
        if (clip.instance() == nullptr) return kOfxStatErrBadHandle;
        if (imageHandle == nullptr) return kOfxStatErrValue;
        PropertySet* image = clip.lendImage(clip.instance()->currentRenderScale());
        if (image == nullptr) return kOfxStatFailed;
        *imageHandle = image->handle();
        return kOfxStatOK;
    });
}

OfxStatus clipReleaseImage(OfxPropertySetHandle imageHandle) {
    return guarded([&] {
        Host* host = Host::current();
        PropertySet* image = PropertySet::fromHandle(imageHandle);
        return host != nullptr && image != nullptr && host->releaseImage(image) ? kOfxStatOK : kOfxStatErrBadHandle;
    });
}

OfxStatus clipGetRegionOfDefinition(OfxImageClipHandle clipHandle, OfxTime, OfxRectD* bounds) {
    return onClip(clipHandle, [&](Clip& clip) {
        if (clip.instance() == nullptr) return kOfxStatErrBadHandle;
        if (bounds == nullptr) return kOfxStatErrValue;
        const ImageBuffer* image = clip.image();
        if (const Clip* source = clip.instance()->findClip(kOfxImageEffectSimpleSourceClipName);
            image == nullptr && source != nullptr)
            image = source->image();
        if (image == nullptr) return kOfxStatFailed;
        *bounds = {0.0, 0.0, static_cast<double>(image->width()), static_cast<double>(image->height())};
        return kOfxStatOK;
    });
}

int abortRender(OfxImageEffectHandle) { return 0; }

OfxStatus imageMemoryAlloc(OfxImageEffectHandle, size_t nBytes, OfxImageMemoryHandle* memoryHandle) {
    return guarded([&] {
        if (memoryHandle == nullptr) return kOfxStatErrValue;
        const std::size_t rounded = (std::max<std::size_t>(nBytes, 1) + kAlignment - 1) / kAlignment * kAlignment;
        void* data = std::aligned_alloc(kAlignment, rounded);
        if (data == nullptr) return kOfxStatErrMemory;
        auto* memory = new ImageMemory{data, 0};
        std::lock_guard lock(gMemoryMutex);
        gMemory.insert(memory);
        *memoryHandle = reinterpret_cast<OfxImageMemoryHandle>(memory);
        return kOfxStatOK;
    });
}

OfxStatus imageMemoryFree(OfxImageMemoryHandle memoryHandle) {
    return onMemory(memoryHandle, [&](ImageMemory& memory) {
        gMemory.erase(&memory);
        std::free(memory.data);
        delete &memory;
        return kOfxStatOK;
    });
}

OfxStatus imageMemoryLock(OfxImageMemoryHandle memoryHandle, void** returnedPtr) {
    return onMemory(memoryHandle, [&](ImageMemory& memory) {
        if (returnedPtr == nullptr) return kOfxStatErrValue;
        ++memory.locks;
        *returnedPtr = memory.data;
        return kOfxStatOK;
    });
}

OfxStatus imageMemoryUnlock(OfxImageMemoryHandle memoryHandle) {
    return onMemory(memoryHandle, [&](ImageMemory& memory) {
        if (memory.locks > 0) --memory.locks;
        return kOfxStatOK;
    });
}

} // namespace

const OfxImageEffectSuiteV1* imageEffectSuite() {
    static const OfxImageEffectSuiteV1 suite = {
        getPropertySet,     getParamSet,      clipDefine,       clipGetHandle,
        clipGetPropertySet, clipGetImage,     clipReleaseImage, clipGetRegionOfDefinition,
        abortRender,        imageMemoryAlloc, imageMemoryFree,  imageMemoryLock,
        imageMemoryUnlock,
    };
    return &suite;
}

} // namespace ofxhost::detail
