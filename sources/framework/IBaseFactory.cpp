#include "framework/IBaseFactory.h"

#include <atomic>

namespace PAVO {

namespace {
// Every instance records the factory as it is made, on whatever thread the
// host creates it, while render and dialog threads of other instances read it.
std::atomic<IBaseFactory*> recordedFactory{nullptr};
} // namespace

IBaseFactory* baseFactory() { return recordedFactory.load(std::memory_order_acquire); }
void setBaseFactory(IBaseFactory* factory) { recordedFactory.store(factory, std::memory_order_release); }

} // namespace PAVO
